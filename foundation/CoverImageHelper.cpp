#include "foundation/CoverImageHelper.h"

#include "foundation/PictureDecoder.h"

namespace CoverImageHelper
{
    juce::String addCoverImage (juce::ValueTree tree, const juce::Image& image)
    {
        if (! tree.isValid() || ! image.isValid())
            return {};

        // A tick reading is unique within a run; a saved key finds nothing in
        // the next run's cache, which then decodes the text again.
        const auto key = juce::Time::getHighResolutionTicks();
        juce::ImageCache::addImageToCache (image, key);

        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        const auto text = juce::Base64::toBase64 (png.getData(), png.getDataSize());

        tree.setProperty (CoverImageHashPropertyId, key, nullptr);
        return text;
    }

    juce::Image getCoverImage (juce::ValueTree tree)
    {
        const auto* keyValue = tree.getPropertyPointer (CoverImageHashPropertyId);
        const juce::int64 key = keyValue != nullptr ? (juce::int64) *keyValue : -1;

        if (key != -1)
        {
            auto cached = juce::ImageCache::getFromHashCode (key);
            if (cached.isValid())
                return cached;
        }

        const auto text = tree.getProperty (CoverImagePropertyId).toString();
        if (text.isEmpty())
            return {};

        juce::MemoryOutputStream bytes;
        if (! juce::Base64::convertFromBase64 (bytes, text))
            return {};

        return decodeCover (bytes.getData(), bytes.getDataSize());
    }

    juce::Image decodeCover (const void* data, size_t size)
    {
        // Not JUCE's readers: a corrupt picture in a library file crashes
        // them, and they allocate whatever size the header states.
        return PictureDecoder::decode (data, size, maxCoverSide, maxCoverSide);
    }
}
