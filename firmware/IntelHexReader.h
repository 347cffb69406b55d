#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

// An Intel HEX firmware image read into contiguous runs of data. A file that
// is anything but a clean image is refused whole, so a device is never
// flashed with half of one: a record with a non-hex character or a bad
// checksum, a missing end-of-file record (exactly ":00000001FF"), a non-zero
// extended segment address (type 2, which this device does not use), an
// address record of the wrong size, or data that overlaps data already read.
class IntelHexReader
{
public:
    // Start address to the bytes of one contiguous run, in ascending order.
    std::map<uint32_t, std::vector<uint8_t>> segments;

    uint16_t extendedLinearAddress = 0;
    uint16_t extendedSegmentAddress = 0;
    uint32_t startSegmentAddress = 0;
    uint32_t startLinearAddress = 0;

    // Reads the whole text; false for a bad image (see above), with what was
    // wrong and the offset where it was found in getError().
    bool read (const char* text, size_t size);
    bool read (const juce::MemoryBlock& file) { return read (static_cast<const char*> (file.getData()), file.getSize()); }

    juce::String getError() const { return error; }

    // True when the 4 bytes at the address lie in one segment and equal the
    // value's bytes in little-endian order.
    bool containsWordAt (uint32_t address, uint32_t value) const;

private:
    bool fail (const juce::String& why, size_t offset);
    bool addData (uint32_t address, const uint8_t* bytes, size_t count, size_t offset);

    // The run the last data record went into, and where the next one would continue it.
    std::vector<uint8_t>* currentSegment = nullptr;
    uint64_t expectedNextAddress = 0;
    uint64_t currentSegmentLimit = 0;  // start of the run after the current one

    juce::String error;
};
