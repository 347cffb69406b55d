#include "foundation/CoverImageHelper.h"
#include "foundation/PictureDecoder.h"

#include <gtest/gtest.h>

#include <functional>

#include <zlib.h>

namespace
{
    juce::MemoryBlock encoded (juce::ImageFileFormat&& format, const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        format.writeImageToStream (image, out);
        return { out.getData(), out.getDataSize() };
    }

    // A picture with something in it: a gradient, half transparent where it has alpha.
    juce::Image picture (juce::Image::PixelFormat format, int width, int height)
    {
        juce::Image image (format, width, height, true);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 8), (juce::uint8) (y * 8), 200,
                                                      (juce::uint8) (format == juce::Image::ARGB ? 128 : 255)));
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                    || std::abs (p.getBlue() - q.getBlue()) > tolerance || std::abs (p.getAlpha() - q.getAlpha()) > tolerance)
                    return false;
            }
        return true;
    }
}

TEST (PictureDecoder, WholePicturesDecodeAsJuceDoesAndBrokenOnesAreRefusedWithoutACrash)
{
    const auto png = encoded (juce::PNGImageFormat(), picture (juce::Image::RGB, 30, 20));
    const auto pngWithAlpha = encoded (juce::PNGImageFormat(), picture (juce::Image::ARGB, 12, 9));
    const auto jpeg = encoded (juce::JPEGImageFormat(), picture (juce::Image::RGB, 17, 40));

    // JUCE's own reader crashes on these: libpng's error handler returns.
    auto badChecksum = png;
    badChecksum[29] = (char) (badChecksum[29] ^ 0x55);
    const juce::MemoryBlock pngCut (png.getData(), png.getSize() - 30);
    auto jpegGarbled = jpeg;
    for (size_t i = 2; i < 40; ++i)
        jpegGarbled[i] = (char) 0x17;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool decodes;
    };

    const Case cases[] = {
        { "a PNG", png, true },
        { "a PNG with alpha", pngWithAlpha, true },
        { "a JPEG", jpeg, true },
        { "a PNG whose header chunk fails its checksum", badChecksum, false },
        { "a PNG cut short", pngCut, false },
        { "a JPEG whose markers are garbled", jpegGarbled, false },
        { "a GIF", juce::MemoryBlock ("GIF89a\x10\x00\x10\x00\x00\x00\x00;", 14), false },
        { "text", juce::MemoryBlock ("not a picture at all", 20), false },
        { "nothing", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = PictureDecoder::decode (c.bytes.getData(), c.bytes.getSize(), 4096, 4096);
        ASSERT_EQ (image.isValid(), c.decodes);
        if (c.decodes)
        {
            EXPECT_TRUE (samePixels (image, juce::ImageFileFormat::loadFrom (c.bytes.getData(), c.bytes.getSize()), 1));
        }
    }
}

TEST (PictureDecoder, APictureOverTheLimitsIsRefusedBeforeItsPixelsAreMade)
{
    const auto png = encoded (juce::PNGImageFormat(), picture (juce::Image::RGB, 30, 20));
    const auto jpeg = encoded (juce::JPEGImageFormat(), picture (juce::Image::RGB, 30, 20));

    for (const auto* bytes : { &png, &jpeg })
    {
        EXPECT_TRUE (PictureDecoder::decode (bytes->getData(), bytes->getSize(), 30, 20).isValid());
        EXPECT_FALSE (PictureDecoder::decode (bytes->getData(), bytes->getSize(), 29, 20).isValid());
        EXPECT_FALSE (PictureDecoder::decode (bytes->getData(), bytes->getSize(), 30, 19).isValid());
    }
}

TEST (PictureDecoder, ACoverInALibraryFileIsDecodedTheSameWay)
{
    const auto png = encoded (juce::PNGImageFormat(), picture (juce::Image::RGB, 30, 20));
    auto badChecksum = png;
    badChecksum[29] = (char) (badChecksum[29] ^ 0x55);
    // A header stating 60000 x 60000 with its checksum put right: refused unmade.
    auto huge = png;
    for (int at : { 16, 20 })
    {
        huge[at] = 0; huge[at + 1] = 0; huge[at + 2] = (char) 0xea; huge[at + 3] = 0x60;
    }
    const auto crc = ::crc32 (0, static_cast<const Bytef*> (huge.getData()) + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = (char) ((crc >> (24 - 8 * i)) & 0xff);

    struct Case { const char* name; juce::MemoryBlock bytes; bool decodes; };
    const Case cases[] = {
        { "a PNG cover", png, true },
        { "a cover whose header fails its checksum", badChecksum, false },
        { "a cover over the size limit", huge, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ValueTree entry ("SongEntry");
        entry.setProperty (CoverImageHelper::CoverImagePropertyId, juce::Base64::toBase64 (c.bytes.getData(), c.bytes.getSize()), nullptr);
        EXPECT_EQ (CoverImageHelper::getCoverImage (entry).isValid(), c.decodes);
    }
}
