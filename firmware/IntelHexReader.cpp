#include "firmware/IntelHexReader.h"

#include <cstring>

namespace
{
    int hexValue (char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    constexpr uint64_t addressSpace = 0x100000000ull;
}

bool IntelHexReader::fail (const juce::String& why, size_t offset)
{
    error = why + " at offset " + juce::String ((juce::int64) offset);
    return false;
}

bool IntelHexReader::addData (uint32_t address, const uint8_t* bytes, size_t count, size_t offset)
{
    if (count == 0)
        return true;

    const uint64_t end = (uint64_t) address + count;
    if (end > addressSpace)
        return fail ("data beyond the 32-bit address space", offset);

    if (currentSegment == nullptr || address != expectedNextAddress)
    {
        currentSegment = nullptr;

        // A run that ends here continues; the run after it bounds its growth.
        auto next = segments.upper_bound (address);
        if (next != segments.begin())
        {
            auto previous = std::prev (next);
            const uint64_t previousEnd = (uint64_t) previous->first + previous->second.size();
            if (previousEnd == address)
                currentSegment = &previous->second;
            else if (previousEnd > address)
                return fail ("data overlaps data already read", offset);
        }

        if (currentSegment == nullptr)
            currentSegment = &segments[address];

        currentSegmentLimit = next == segments.end() ? addressSpace : next->first;
    }

    if (end > currentSegmentLimit)
        return fail ("data overlaps data already read", offset);

    currentSegment->insert (currentSegment->end(), bytes, bytes + count);
    expectedNextAddress = end;
    return true;
}

bool IntelHexReader::read (const char* text, size_t size)
{
    segments.clear();
    extendedLinearAddress = extendedSegmentAddress = 0;
    startSegmentAddress = startLinearAddress = 0;
    currentSegment = nullptr;
    error = {};

    if (size == 0 || text[0] != ':')
        return fail ("no record", 0);

    std::vector<uint8_t> record;
    size_t position = 0;

    for (;;)
    {
        if (size - position < 11)
            return fail ("record cut short", position);

        auto byteAt = [&] (size_t index, uint8_t& value)
        {
            const int high = hexValue (text[index]), low = hexValue (text[index + 1]);
            // Shifting a non-digit's -1 would be undefined.
            if (high < 0 || low < 0)
                return false;
            value = (uint8_t) ((high << 4) | low);
            return true;
        };

        uint8_t header[4];
        for (size_t i = 0; i < 4; ++i)
            if (! byteAt (position + 1 + 2 * i, header[i]))
                return fail ("non-hex character", position);

        const size_t count = header[0];
        const uint16_t recordAddress = (uint16_t) ((header[1] << 8) | header[2]);
        const int type = header[3];

        if (size - position < 2 * count + 11)
            return fail ("record cut short", position);
        if (type > 5)
            return fail ("unknown record type " + juce::String (type), position);

        if (type == 1 && std::memcmp (text + position, ":00000001FF", 11) == 0)
            return true;

        record.resize (count + 1);
        unsigned sum = header[0] + header[1] + header[2] + header[3];
        for (size_t i = 0; i <= count; ++i)
        {
            if (! byteAt (position + 9 + 2 * i, record[i]))
                return fail ("non-hex character", position);
            sum += record[i];
        }
        if ((sum & 0xff) != 0)
            return fail ("bad checksum", position);

        const bool isAddressRecord = type >= 2;
        const size_t addressSize = (type == 2 || type == 4) ? 2 : 4;
        if (isAddressRecord && count != addressSize)
            return fail ("address record of the wrong size", position);

        auto wordAt = [&] (size_t index) { return (uint32_t) ((record[index] << 8) | record[index + 1]); };

        switch (type)
        {
            case 0:
                if (! addData (((uint32_t) extendedLinearAddress << 16) + recordAddress, record.data(), count, position))
                    return false;
                break;
            case 2:
                extendedSegmentAddress = (uint16_t) wordAt (0);
                // Segment addressing would move data where this reader does not put it.
                if (extendedSegmentAddress != 0)
                    return fail ("extended segment address in use", position);
                break;
            case 3: startSegmentAddress = (wordAt (0) << 16) | wordAt (2); break;
            case 4: extendedLinearAddress = (uint16_t) wordAt (0); break;
            case 5: startLinearAddress = (wordAt (0) << 16) | wordAt (2); break;
            default: break;  // an end-of-file record written otherwise has no effect
        }

        position += 2 * count + 11;
        while (position < size && text[position] != ':')
            ++position;
        if (position >= size)
            return fail ("no end-of-file record", position);
    }
}

bool IntelHexReader::containsWordAt (uint32_t address, uint32_t value) const
{
    for (const auto& [start, bytes] : segments)
    {
        if (start > address || (uint64_t) start + bytes.size() <= address)
            continue;

        const size_t offset = address - start;
        if (bytes.size() - offset < 4)
            return false;

        for (size_t i = 0; i < 4; ++i)
            if (bytes[offset + i] != (uint8_t) (value >> (8 * i)))
                return false;
        return true;
    }
    return false;
}
