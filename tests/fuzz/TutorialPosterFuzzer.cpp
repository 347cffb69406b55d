// Reads arbitrary bytes as a tutorial poster: the size check the player
// makes before anything is decoded, then, for what it lets through and is
// small, the framework's decoder itself.
//
// Properties:
// - bytes the check gives a size decode to an image of exactly that size,
//   or to none: the check reads the picture as the decoder does (for a GIF
//   the image descriptor it reaches, not the screen size).

#include "gui/video/VideoPlaybackComponent.h"

#include "tests/fuzz/FuzzSetup.h"

#include <juce_graphics/juce_graphics.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto stated = VideoPlaybackComponent::statedImageSize (fuzzsetup::bytesOf (data, size));

    // Larger ones are refused by the player, or too slow to decode here.
    if (stated.isEmpty() || stated.getWidth() > 1024 || stated.getHeight() > 1024)
        return 0;

    const auto image = juce::ImageFileFormat::loadFrom (data, size);
    FUZZ_CHECK (! image.isValid() || image.getBounds() == stated);
    return 0;
}
