#pragma once

#include "firmware/FirmwareUpdaterUtility.h"
#include "tests/support/UniqueTempFolder.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <map>
#include <mutex>
#include <vector>

namespace firmwaretest
{
    // A temporary folder, removed with the object.
    struct TempFolder
    {
        explicit TempFolder (const juce::String& prefix = "mivu-firmware-test")
            : folder (mivutest::makeUniqueTempFolder (prefix))
        {
        }

        ~TempFolder() { folder.deleteRecursively(); }

        juce::File operator/ (const juce::String& path) const { return folder.getChildFile (path); }

        juce::File folder;
    };

    // Records every wait of the drivers and the service instead of sleeping,
    // so the tests see the waits in order without spending them.
    struct RecordedSleeps
    {
        RecordedSleeps()
            : scoped ([this] (int ms)
              {
                  std::lock_guard<std::mutex> guard (lock);
                  waits.push_back (ms);
              })
        {}

        std::vector<int> get()
        {
            std::lock_guard<std::mutex> guard (lock);
            return waits;
        }

        std::mutex lock;
        std::vector<int> waits;
        FirmwareUpdaterUtility::ScopedSleepFunction scoped;
    };

    inline juce::MemoryBlock bytesOf (const std::vector<uint8_t>& bytes)
    {
        return juce::MemoryBlock (bytes.data(), bytes.size());
    }

    // Deterministic data of a given size, with a seed so runs differ.
    inline std::vector<uint8_t> patternBytes (size_t size, int seed)
    {
        std::vector<uint8_t> bytes (size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (uint8_t) ((i * 7 + (size_t) seed * 31 + (i >> 8)) & 0xff);
        return bytes;
    }

    // The records of an Intel HEX image of the given runs, made by srec_cat,
    // without its end-of-file record so images can be joined.
    inline juce::String srecCatRecords (const std::map<uint32_t, std::vector<uint8_t>>& runs)
    {
        TempFolder work ("mivu-srec");
        juce::StringArray arguments { "srec_cat" };
        int index = 0;
        for (const auto& [address, bytes] : runs)
        {
            const auto input = work / ("run" + juce::String (index++) + ".bin");
            input.replaceWithData (bytes.data(), bytes.size());
            arguments.addArray ({ input.getFullPathName(), "-binary", "-offset", "0x" + juce::String::toHexString ((juce::int64) address) });
        }
        const auto output = work / "image.hex";
        arguments.addArray ({ "-o", output.getFullPathName(), "-intel", "-address-length=4", "-output_block_size=32" });

        juce::ChildProcess process;
        if (! process.start (arguments) || ! process.waitForProcessToFinish (30000) || process.getExitCode() != 0)
            return {};

        juce::StringArray records;
        for (auto& line : juce::StringArray::fromLines (output.loadFileAsString()))
            if (line.startsWithChar (':') && line != ":00000001FF")
                records.add (line);
        return records.joinIntoString ("\n") + "\n";
    }

    inline const juce::String endRecord { ":00000001FF\n" };

    // A complete image: 64 KiB at 0x08000000 with "MIVU" at 0x0800FFF0, and a
    // second run at 0x08020000 after a gap.
    struct FirmwareImage
    {
        std::map<uint32_t, std::vector<uint8_t>> runs;
        juce::String text;

        static FirmwareImage twoSegments (int seed = 1)
        {
            FirmwareImage image;
            auto main = patternBytes (0x10000, seed);
            const uint8_t marker[] = { 0x4D, 0x49, 0x56, 0x55 };
            std::copy (std::begin (marker), std::end (marker), main.begin() + 0xFFF0);
            image.runs[0x08000000] = main;
            image.runs[0x08020000] = patternBytes (300, seed + 1);
            image.text = srecCatRecords (image.runs) + endRecord;
            return image;
        }

        bool writeTo (const juce::File& file) const { return file.replaceWithText (text, false, false, "\n"); }
    };

    // A zip archive of the given files (name to content), with an optional
    // entry in a sub-folder.
    inline juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& files)
    {
        TempFolder work ("mivu-zip");
        juce::ZipFile::Builder builder;
        for (const auto& [name, content] : files)
        {
            const auto file = work / name;
            file.getParentDirectory().createDirectory();
            file.replaceWithData (content.getData(), content.getSize());
            builder.addFile (file, 9, name);
        }

        juce::MemoryBlock archive;
        juce::MemoryOutputStream stream (archive, false);
        builder.writeToStream (stream, nullptr);
        stream.flush();
        return archive;
    }

    inline juce::MemoryBlock textBlock (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    inline juce::String sha256Of (const juce::MemoryBlock& block)
    {
        return juce::SHA256 (block).toHexString();
    }
}
