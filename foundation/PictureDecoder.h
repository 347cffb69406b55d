#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes a PNG or JPEG picture from outside with the system's libpng and
// libjpeg, every failure of theirs caught where it happens. JUCE's own
// readers, built on the same libraries, return from their error handlers,
// which libpng and libjpeg do not allow: a corrupt picture then crashes the
// process. The size in the picture's header is checked against the limits
// before any pixel is allocated.
class PictureDecoder
{
public:
    // The picture, or an invalid image when the bytes are no PNG or JPEG
    // these libraries read whole, or its size is over the limits.
    static juce::Image decode (const void* data, size_t size, int maxWidth, int maxHeight);

private:
    PictureDecoder() = delete;
};
