#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// Cover images of song, preset and loop entries: a Base64 PNG text in the
// entry, and a key into the framework's image cache so a cover is decoded
// once per run.
namespace CoverImageHelper
{
    inline const juce::Identifier CoverImagePropertyId { "coverImage" };
    inline const juce::Identifier CoverImageHashPropertyId { "coverImageHash" };

    // A cover from a file larger than this on either side is not decoded.
    constexpr int maxCoverSide = 4096;

    // Decodes a cover's PNG or JPEG bytes safely, within maxCoverSide;
    // invalid for anything else.
    juce::Image decodeCover (const void* data, size_t size);

    // Caches the image under a new key, sets "coverImageHash" on the tree and
    // returns the Base64 PNG text for the caller to store in "coverImage".
    // Empty text, and nothing changed, for an invalid tree or image.
    juce::String addCoverImage (juce::ValueTree tree, const juce::Image& image);

    // The cached image for the entry's key, else the image decoded from its
    // text; invalid when neither gives one.
    juce::Image getCoverImage (juce::ValueTree tree);
}
