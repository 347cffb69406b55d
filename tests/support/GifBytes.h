#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace mivutest
{
    // A GIF image descriptor (',' first) of the given size, with a tiny
    // image after it: a clear code and the end code.
    inline std::string gifDescriptor (int width, int height)
    {
        std::string descriptor (1, ',');
        for (int value : { 0, 0, width, height })
        {
            descriptor += (char) (value & 0xff);
            descriptor += (char) ((value >> 8) & 0xff);
        }
        descriptor += std::string (1, '\0');     // no colour table, not interlaced
        descriptor += '\x02';                    // LZW minimum code size
        descriptor += std::string ("\x01\x2c\x00", 3);
        return descriptor;
    }

    // A GIF89a of this screen size without a colour table: `blocks`, then the trailer.
    inline juce::MemoryBlock gifImage (int screenWidth, int screenHeight, const std::string& blocks)
    {
        std::string bytes = "GIF89a";
        for (int value : { screenWidth, screenHeight })
        {
            bytes += (char) (value & 0xff);
            bytes += (char) ((value >> 8) & 0xff);
        }
        bytes += std::string (3, '\0');
        bytes += blocks;
        bytes += ';';
        return juce::MemoryBlock (bytes.data(), bytes.size());
    }
}
