// Reads arbitrary bytes as an Intel HEX firmware file, and hands the same
// file to the DFU driver, which checks it and writes its segment files up to
// its first device command. The driver's tool is a file that cannot be run,
// so that command fails to start and nothing is ever flashed.
//
// Properties:
// - segments are non-empty, ascending and never overlap, inside 32 bits;
// - the image written out again as Intel HEX reads back to the same bytes;
// - the driver reaches a device command only for an image that reads, has
//   the marker and a main-flash segment, and by then has written exactly one
//   file per segment holding its bytes.

#include "firmware/DfuUpdaterUtility.h"
#include "firmware/IntelHexReader.h"

#include "tests/fuzz/FuzzSetup.h"

#include <map>

namespace
{
    using Segments = std::map<uint32_t, std::vector<uint8_t>>;

    // Adjacent runs joined, so two readings of the same bytes compare equal
    // however their records were cut.
    Segments joined (const Segments& segments)
    {
        Segments result;
        for (const auto& [start, bytes] : segments)
        {
            if (! result.empty())
            {
                auto& [lastStart, lastBytes] = *result.rbegin();
                if ((uint64_t) lastStart + lastBytes.size() == start)
                {
                    lastBytes.insert (lastBytes.end(), bytes.begin(), bytes.end());
                    continue;
                }
            }
            result[start] = bytes;
        }
        return result;
    }

    juce::String record (int type, uint16_t address, const uint8_t* bytes, size_t count)
    {
        juce::String line (":");
        int sum = (int) count + (address >> 8) + (address & 0xFF) + type;
        line << juce::String::toHexString ((int) count).paddedLeft ('0', 2)
             << juce::String::toHexString ((int) address).paddedLeft ('0', 4)
             << juce::String::toHexString (type).paddedLeft ('0', 2);
        for (size_t i = 0; i < count; ++i)
        {
            line << juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2);
            sum += bytes[i];
        }
        line << juce::String::toHexString ((-sum) & 0xFF).paddedLeft ('0', 2) << "\n";
        return line.toUpperCase();
    }

    juce::String toIntelHex (const Segments& segments)
    {
        juce::String text;
        int upper = -1;
        for (const auto& [start, bytes] : segments)
        {
            for (size_t offset = 0; offset < bytes.size();)
            {
                const auto address = (uint64_t) start + offset;
                if ((int) (address >> 16) != upper)
                {
                    upper = (int) (address >> 16);
                    const uint8_t high[] { (uint8_t) (upper >> 8), (uint8_t) upper };
                    text << record (4, 0, high, 2);
                }
                const auto toBoundary = 0x10000 - (size_t) (address & 0xFFFF);
                const auto count = std::min ({ (size_t) 16, bytes.size() - offset, toBoundary });
                text << record (0, (uint16_t) address, bytes.data() + offset, count);
                offset += count;
            }
        }
        return text + ":00000001FF\n";
    }

    juce::File& unrunnableTool()
    {
        static juce::File tool;
        return tool;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsetup::startJuce();

    // Outside the per-input folder: a file that exists but cannot be run.
    unrunnableTool() = fuzzsetup::scratchFolder().getSiblingFile (fuzzsetup::scratchFolder().getFileName() + "-tool");
    FUZZ_CHECK (unrunnableTool().replaceWithText ("not a program\n"));
    unrunnableTool().setExecutePermission (false);
    std::atexit ([] { unrunnableTool().deleteFile(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    IntelHexReader reader;
    const bool read = reader.read (reinterpret_cast<const char*> (data), size);

    if (read)
    {
        uint64_t end = 0;
        for (const auto& [start, bytes] : reader.segments)
        {
            FUZZ_CHECK (! bytes.empty());
            FUZZ_CHECK (start >= end);
            end = (uint64_t) start + bytes.size();
            FUZZ_CHECK (end <= 0x100000000ull);
        }

        IntelHexReader again;
        const auto text = toIntelHex (reader.segments);
        FUZZ_CHECK (again.read (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        FUZZ_CHECK (joined (again.segments) == joined (reader.segments));
    }

    const bool acceptable = read
                            && reader.containsWordAt (DfuUpdaterUtility::firmwareImageMarkerAddress,
                                                      DfuUpdaterUtility::firmwareImageMarker)
                            && reader.segments.count (DfuUpdaterUtility::mainFlashAddress) == 1;

    const auto file = fuzzsetup::writeScratchFile ("firmware.hex", data, size);
    FirmwareUpdaterUtility::ScopedSleepFunction noWaits ([] (int) {});
    DfuUpdaterUtility driver;
    driver.updaterExecutable = unrunnableTool();

    bool reachedDevice = false;
    driver.onLog = [&] (const juce::String& text)
    {
        if (! text.startsWith ("Executing:") || reachedDevice)
            return;

        reachedDevice = true;
        FUZZ_CHECK (acceptable);

        const auto written = driver.firmwareFolder.findChildFiles (juce::File::findFilesAndDirectories, false);
        FUZZ_CHECK ((size_t) written.size() == reader.segments.size());
        for (const auto& [start, bytes] : reader.segments)
        {
            juce::MemoryBlock content;
            FUZZ_CHECK (driver.firmwareFolder.getChildFile ("0x" + juce::String::toHexString ((juce::int64) start) + ".bin")
                            .loadFileAsData (content));
            FUZZ_CHECK (content == juce::MemoryBlock (bytes.data(), bytes.size()));
        }
    };

    FUZZ_CHECK (! driver.performUpdate ({}, file, nullptr));
    FUZZ_CHECK (reachedDevice == acceptable);
    return 0;
}
