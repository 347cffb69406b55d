#include "firmware/DfuUpdaterUtility.h"
#include "firmware/IntelHexReader.h"
#include "tests/firmware/FirmwareFixtures.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace
{
    bool readText (IntelHexReader& reader, const juce::String& text)
    {
        return reader.read (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // A record of the given type and bytes with its checksum.
    juce::String record (int type, uint16_t address, std::vector<uint8_t> data)
    {
        unsigned sum = (unsigned) data.size() + (address >> 8) + (address & 0xff) + (unsigned) type;
        juce::String text = ":" + juce::String::toHexString ((int) data.size()).paddedLeft ('0', 2)
                          + juce::String::toHexString ((int) address).paddedLeft ('0', 4)
                          + juce::String::toHexString (type).paddedLeft ('0', 2);
        for (auto byte : data)
        {
            text << juce::String::toHexString ((int) byte).paddedLeft ('0', 2);
            sum += byte;
        }
        return (text + juce::String::toHexString ((int) ((0x100 - (sum & 0xff)) & 0xff)).paddedLeft ('0', 2)).toUpperCase() + "\n";
    }
}

TEST (IntelHexReader, ImagesMadeBySrecCatGiveTheirRunsAsSegments)
{
    const auto image = FirmwareImage::twoSegments();
    ASSERT_TRUE (image.text.isNotEmpty()) << "srec_cat did not run";

    // A run that goes on after a jump to another address joins its earlier
    // segment; a type 2 record of zero moves nothing; CR LF line ends are fine.
    const std::map<uint32_t, std::vector<uint8_t>> firstPart { { 0x08000000, patternBytes (0x100, 5) },
                                                                { 0x08020000, patternBytes (64, 6) } };
    const std::map<uint32_t, std::vector<uint8_t>> secondPart { { 0x08000100, patternBytes (0x80, 7) } };
    auto appended = firstPart;
    auto& joined = appended[0x08000000];
    joined.insert (joined.end(), secondPart.at (0x08000100).begin(), secondPart.at (0x08000100).end());

    struct Case
    {
        const char* name;
        juce::String text;
        std::map<uint32_t, std::vector<uint8_t>> segments;
    };

    const Case cases[] = {
        { "two segments with a gap", image.text, image.runs },
        { "append after a jump", srecCatRecords (firstPart) + srecCatRecords (secondPart) + endRecord, appended },
        { "zero type 2 record", record (2, 0, { 0, 0 }) + image.text, image.runs },
        { "CR LF", image.text.replace ("\n", "\r\n"), image.runs },
        { "type 4 moves data", record (4, 0, { 0x08, 0x01 }) + record (0, 0x10, { 1, 2, 3 }) + endRecord,
          { { 0x08010010, { 1, 2, 3 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IntelHexReader reader;
        ASSERT_TRUE (readText (reader, c.text)) << reader.getError();
        EXPECT_EQ (reader.segments, c.segments);
    }
}

TEST (IntelHexReader, ABrokenImageIsRefusedWhole)
{
    const auto good = FirmwareImage::twoSegments().text;
    const auto withoutEnd = good.replace (endRecord, "");
    const auto firstData = good.fromFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\n", true, false);
    auto badChecksum = good;
    badChecksum = badChecksum.replaceSection (badChecksum.indexOf (firstData) + (int) firstData.length() - 2, 1,
                                              firstData[firstData.length() - 2] == '0' ? "1" : "0");

    // A non-hex digit with a checksum that still adds up if it were read as 0.
    const auto nonHex = record (4, 0, { 0x08, 0x00 }) + record (0, 0, { 0x00, 0x20 }).replace (":020000000020", ":02000000G020")
                        + endRecord;

    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "empty", {} },
        { "not a record", "hello\n" + good },
        { "lower-case end record", good.replace (":00000001FF", ":00000001ff") },
        { "no end record", withoutEnd },
        { "bad checksum", badChecksum },
        { "non-hex digit", nonHex },
        { "non-zero type 2", record (2, 0, { 0x10, 0x00 }) + good },
        { "unknown type", record (6, 0, {}) + good },
        { "cut short", good.substring (0, 30) },
        { "repeated record", record (4, 0, { 0x08, 0x00 }) + record (0, 0, { 1, 2, 3, 4 }) + record (0, 0x10, { 5 })
                             + record (0, 0, { 1, 2, 3, 4 }) + endRecord },
        { "run grows into the next", record (4, 0, { 0x08, 0x00 }) + record (0, 4, { 1, 2 }) + record (0, 0, { 1, 2, 3, 4, 5 })
                                     + endRecord },
        { "address record of the wrong size", record (4, 0, { 0x08 }) + good },
        { "no hex digits at all", ":zzzzzzzzzzzz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IntelHexReader reader;
        EXPECT_FALSE (readText (reader, c.text));
        EXPECT_TRUE (reader.getError().isNotEmpty());
    }
}

TEST (IntelHexReader, MarkerMustLieWholeInOneSegment)
{
    const uint32_t at = DfuUpdaterUtility::firmwareImageMarkerAddress;
    const auto marker = DfuUpdaterUtility::firmwareImageMarker;

    // The marker's last two bytes read first, then the run that ends where
    // they start: two segments side by side.
    const auto split = srecCatRecords ({ { at + 2, { 0x56, 0x55, 0, 0 } } })
                     + srecCatRecords ({ { 0x08000000, [&] { auto b = patternBytes (at + 2 - 0x08000000, 2);
                                                               b[at - 0x08000000] = 0x4D; b[at + 1 - 0x08000000] = 0x49; return b; }() } })
                     + endRecord;

    const struct
    {
        const char* name;
        juce::String text;
        bool found;
    } cases[] = {
        { "whole", FirmwareImage::twoSegments().text, true },
        { "split across two segments", split, false },
        { "other bytes", srecCatRecords ({ { at, { 0x4D, 0x49, 0x56, 0x56 } } }) + endRecord, false },
        { "too few bytes", srecCatRecords ({ { at, { 0x4D, 0x49, 0x56 } } }) + endRecord, false },
        { "nothing there", srecCatRecords ({ { 0x08000000, { 1 } } }) + endRecord, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IntelHexReader reader;
        ASSERT_TRUE (readText (reader, c.text)) << reader.getError();
        EXPECT_EQ (reader.containsWordAt (at, marker), c.found);
    }
}
