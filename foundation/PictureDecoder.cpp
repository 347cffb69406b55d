#include "foundation/PictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace
{
    juce::Image decodePng (const void* data, size_t size, int maxWidth, int maxHeight)
    {
        // The simplified interface keeps libpng's errors inside its own calls.
        png_image png {};
        png.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory (&png, data, size) == 0)
            return {};

        if (png.width == 0 || png.height == 0 || png.width > (png_uint_32) maxWidth || png.height > (png_uint_32) maxHeight)
        {
            png_image_free (&png);
            return {};
        }

        // JUCE's ARGB pixels lie in memory as blue, green, red, alpha.
        png.format = PNG_FORMAT_BGRA;
        juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false);
        bool read = false;
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            read = pixels.pixelStride == 4
                && png_image_finish_read (&png, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr) != 0;

            for (int y = 0; read && y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
        }
        // Freed after a failed read too.
        png_image_free (&png);
        return read ? image : juce::Image();
    }

    struct JpegErrors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    [[noreturn]] void leaveOnError (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }

    void ignoreMessage (j_common_ptr) {}
    void ignoreWarning (j_common_ptr, int) {}

    // Each stage keeps to plain data, as a jump out of libjpeg lands in it.
    bool readJpegHeader (jpeg_decompress_struct& info, JpegErrors& errors, const void* data, size_t size)
    {
        if (setjmp (errors.jump) != 0)
            return false;

        jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);
        if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
            return false;
        // JUCE's RGB pixels lie in memory as blue, green, red.
        info.out_color_space = JCS_EXT_BGR;
        return true;
    }

    bool readJpegRows (jpeg_decompress_struct& info, JpegErrors& errors, juce::uint8* rows, int lineStride, int height)
    {
        if (setjmp (errors.jump) != 0)
            return false;

        jpeg_start_decompress (&info);
        if (info.output_components != 3 || (int) info.output_height != height)
            return false;

        while ((int) info.output_scanline < height)
        {
            JSAMPROW row = rows + (size_t) info.output_scanline * (size_t) lineStride;
            if (jpeg_read_scanlines (&info, &row, 1) != 1)
                return false;
        }
        jpeg_finish_decompress (&info);
        return true;
    }

    juce::Image decodeJpeg (const void* data, size_t size, int maxWidth, int maxHeight)
    {
        jpeg_decompress_struct info {};
        JpegErrors errors {};
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = leaveOnError;
        errors.manager.output_message = ignoreMessage;
        errors.manager.emit_message = ignoreWarning;
        jpeg_create_decompress (&info);

        juce::Image image;
        if (readJpegHeader (info, errors, data, size) && info.image_width > 0 && info.image_height > 0
            && info.image_width <= (JDIMENSION) maxWidth && info.image_height <= (JDIMENSION) maxHeight)
        {
            image = juce::Image (juce::Image::RGB, (int) info.image_width, (int) info.image_height, false);
            bool read = false;
            {
                const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
                read = pixels.pixelStride == 3 && readJpegRows (info, errors, pixels.data, pixels.lineStride, pixels.height);
            }
            if (! read)
                image = {};
        }

        jpeg_destroy_decompress (&info);
        return image;
    }
}

juce::Image PictureDecoder::decode (const void* data, size_t size, int maxWidth, int maxHeight)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (data == nullptr || size < 8)
        return {};

    const juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0)
        return decodePng (data, size, maxWidth, maxHeight);

    if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decodeJpeg (data, size, maxWidth, maxHeight);

    return {};
}
