#include "firmware/DfuUpdaterUtility.h"
#include "tests/firmware/FirmwareFixtures.h"
#include "tests/firmware/StandInDfuTool.h"

#include <gtest/gtest.h>

using namespace firmwaretest;
using mivutest::StandInDfuTool;

namespace
{
    struct DfuRun
    {
        DfuRun()
        {
            tool.setListingCase ("device");
            utility = std::make_unique<DfuUpdaterUtility>();
            utility->updaterExecutable = tool.executable;
            utility->onError = [this] (const juce::String& text) { errors.add (text); };
            utility->onLog = [this] (const juce::String& text) { logs.add (text); };
        }

        bool flash (const juce::String& hexText)
        {
            hexFile.replaceWithText (hexText, false, false, "\n");
            return utility->performUpdate ("/dev/ttyACM0", hexFile, nullptr);
        }

        StandInDfuTool tool;
        TempFolder hexFolder { "mivu dfu image" };
        juce::File hexFile { hexFolder / "Mivu_Fw.hex" };
        RecordedSleeps sleeps;
        std::unique_ptr<DfuUpdaterUtility> utility;
        juce::StringArray errors, logs;
    };

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }
}

TEST (DfuFlashing, SegmentsGoToTheDeviceMainFlashLastWithoutWritingOptionBytes)
{
    DfuRun run;
    // A folder the user keeps beside the image is never the working folder.
    const auto besideTheImage = run.hexFolder / "firmware/notes.txt";
    besideTheImage.create();

    const auto image = FirmwareImage::twoSegments();
    ASSERT_TRUE (run.flash (image.text)) << run.errors.joinIntoString ("\n");
    EXPECT_TRUE (run.errors.isEmpty()) << run.errors.joinIntoString ("\n");

    const auto work = run.utility->firmwareFolder;
    ASSERT_TRUE (work.isDirectory());
    EXPECT_FALSE (work.isAChildOf (run.hexFolder.folder));

    const std::vector<juce::StringArray> expected {
        { "-l" },
        { "-d", "0483:df11", "-a", "1", "-s", "0x1fff0000:44:force", "-U", work.getChildFile ("option_bytes.bin").getFullPathName() },
        { "-d", "0483:df11", "-a", "0", "-s", "0x8020000:force", "-D", work.getChildFile ("0x8020000.bin").getFullPathName() },
        { "-d", "0483:df11", "-a", "0", "-s", "0x8000000:force:leave", "-D", work.getChildFile ("0x8000000.bin").getFullPathName() },
    };
    EXPECT_EQ (run.tool.runs(), expected);

    const auto received = run.tool.receivedFiles();
    ASSERT_EQ (received.size(), 2);
    EXPECT_EQ (contentOf (received[0]), bytesOf (image.runs.at (0x08020000)));
    EXPECT_EQ (contentOf (received[1]), bytesOf (image.runs.at (0x08000000)));
    EXPECT_EQ (run.utility->optionBytes.getSize(), 44u);

    // The tool's progress lines become ours; its other lines pass unchanged.
    EXPECT_TRUE (run.logs.contains ("Updating firmware (Segment: 0x8020000) - Erasing: 100%"));
    EXPECT_TRUE (run.logs.contains ("Updating firmware (Segment: 0x8020000) - Downloading: 40%"));
    EXPECT_TRUE (run.logs.contains ("Updating firmware (Segment: 0x8000000) - Downloading: 100%"));
    EXPECT_TRUE (run.logs.contains ("Download done."));
    EXPECT_FALSE (run.logs.joinIntoString ("\n").contains ("Download\t["));

    // The option bytes paced 1 s after the listing, a 2 s pause after them,
    // then the downloads paced 2 s apart.
    EXPECT_EQ (run.sleeps.get(), (std::vector<int> { 1000, 2000, 2000, 2000 }));

    run.utility.reset();
    EXPECT_FALSE (work.exists());
    EXPECT_TRUE (besideTheImage.existsAsFile());
}

TEST (DfuFlashing, FailuresStopAtTheirStepWithTheirText)
{
    const auto good = FirmwareImage::twoSegments().text;

    struct Case
    {
        const char* name;
        juce::String hex;
        const char* listing;
        std::initializer_list<int> exitCodes;
        juce::StringArray errors;
        size_t runs;
    };

    const Case cases[] = {
        { "bad image", good.replace (":00000001FF", ""), "device", {},
          { "Invalid Firmware file found. Bad file format - DFU" }, 0 },
        { "no device", good, "none", {}, { "Unable to find device in DFU mode" }, 1 },
        { "option bytes not read", good, "device", { 1 },
          { "Options bytes not read - ", "Unable to read option bytes from device" }, 2 },
        { "first segment refused", good, "device", { 0, 74 },
          { "Unable to send memory segment to device '0x8020000'" }, 3 },
        { "main segment refused", good, "device", { 0, 0, 74 },
          { "Unable to send memory segment to device '0x8000000'" }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DfuRun run;
        run.tool.setListingCase (c.listing);
        run.tool.queueExitCodes (c.exitCodes);

        EXPECT_FALSE (run.flash (c.hex));
        ASSERT_EQ (run.errors.size(), c.errors.size()) << run.errors.joinIntoString ("\n");
        for (int i = 0; i < c.errors.size(); ++i)
            EXPECT_TRUE (run.errors[i].startsWith (c.errors[i])) << run.errors[i];
        EXPECT_EQ (run.tool.runs().size(), c.runs);
    }
}

TEST (DfuFlashing, ImagesThatCannotBeFlashedWholeAreRefusedBeforeAnyDeviceCommand)
{
    const uint32_t marker = DfuUpdaterUtility::firmwareImageMarkerAddress;
    auto markerOnly = patternBytes (0x100, 3);
    markerOnly[0xF0] = 0x4D; markerOnly[0xF1] = 0x49; markerOnly[0xF2] = 0x56; markerOnly[0xF3] = 0x55;

    const struct
    {
        const char* name;
        juce::String hex;
        const char* error;
    } cases[] = {
        { "marker differs", srecCatRecords ({ { 0x08000000, patternBytes (0x10000, 1) } }) + endRecord,
          "Invalid Firmware file found. Signature not found - DFU" },
        { "no segment at the main flash", srecCatRecords ({ { marker - 0xF0, markerOnly } }) + endRecord,
          "Invalid Firmware file found. No segment at 0x8000000 - DFU" },
        { "type 2 in use", ":020000021000EC\n" + FirmwareImage::twoSegments().text,
          "Invalid Firmware file found. Bad file format - DFU" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DfuRun run;
        EXPECT_FALSE (run.flash (c.hex));
        EXPECT_EQ (run.errors, juce::StringArray { c.error });
        EXPECT_TRUE (run.tool.runs().empty());
    }

    DfuRun missing;
    EXPECT_FALSE (missing.utility->performUpdate ({}, missing.hexFolder / "absent.hex", nullptr));
    missing.utility->updaterExecutable = juce::File();
    EXPECT_FALSE (missing.flash (FirmwareImage::twoSegments().text));
    EXPECT_TRUE (missing.errors.isEmpty());
    EXPECT_TRUE (missing.tool.runs().empty());
}

TEST (DfuFlashing, AThreadAskedToExitFlashesNothing)
{
    DfuRun run;
    run.hexFile.replaceWithText (FirmwareImage::twoSegments().text);

    struct IdleThread : juce::Thread
    {
        IdleThread() : juce::Thread ("idle") {}
        void run() override {}
    } thread;
    thread.signalThreadShouldExit();

    EXPECT_FALSE (run.utility->performUpdate ({}, run.hexFile, &thread));
    EXPECT_TRUE (run.tool.runs().empty());
    EXPECT_TRUE (run.errors.isEmpty());
}

TEST (DfuFlashing, DebiansDfuUtilWithoutADeviceFindsNone)
{
    const juce::File dfuUtil ("/usr/bin/dfu-util");
    ASSERT_TRUE (dfuUtil.existsAsFile()) << "scripts/install-deps installs dfu-util";

    DfuRun run;
    run.utility->updaterExecutable = dfuUtil;
    EXPECT_FALSE (run.flash (FirmwareImage::twoSegments().text));
    EXPECT_TRUE (run.errors.contains ("Unable to find device in DFU mode")) << run.errors.joinIntoString ("\n");
}

TEST (DfuFlashing, ProgressLinesNameTheSegment)
{
    const struct
    {
        const char* line;
        const char* text;
    } cases[] = {
        { "Download\t[=========================] 100%        65536 bytes", "Updating firmware (Segment: 0x8020000) - Downloading: 100%" },
        { "Erase   \t[====                     ]  17%", "Updating firmware (Segment: 0x8020000) - Erasing: 17%" },
        { "Download done.", "" },
        { "Downloading element to address = 0x08020000, size = 300", "" },
        { "Erase done.", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DfuUpdaterUtility::progressText (c.line, 0x8020000), c.text) << c.line;
}
