#include "foundation/RuntimeProperties.h"
#include "tests/firmware/ServiceRig.h"

#include <gtest/gtest.h>

using namespace firmwaretest;

namespace
{
    // The application's side of a quit, over the rig's run-time tree: a
    // request writes 1, fires the trigger with itself left out and reads
    // back what the listeners left; "quitState" 1 lets a put-off quit go.
    struct QuittingApplication : RuntimeProperties
    {
        explicit QuittingApplication (juce::ValueTree runtime)
        {
            wrap (runtime);
            onQuitStateChange = [this] (QuitState state)
            {
                if (state == QuitStateQuit)
                    agreedAtMs = juce::Time::currentTimeMillis();
            };
            startListening();
        }

        int requestQuit()
        {
            setValue<int> (QuitStateQuit, PreferredQuitStatePropertyId, false);
            triggerSystemRequestedQuit();
            return readValue<int> (getValueTree(), PreferredQuitStatePropertyId);
        }

        juce::int64 agreedAtMs = 0;
    };

    juce::StringArray logFileTexts (const ServiceRig& rig)
    {
        juce::StringArray texts;
        for (auto& line : juce::StringArray::fromLines (rig.logFile().loadFileAsString()))
            if (line.isNotEmpty())
                texts.add (line.fromFirstOccurrenceOf (" - ", false, false));
        return texts;
    }
}

TEST (FirmwareUpdateQuit, AQuitDuringAFlashWaitsForThatFileThenGoesOnAndTheLogFileSaysWhatWasLeft)
{
    ServiceRig rig;
    QuittingApplication app (rig.runtime);
    rig.touch.setState ("run-seconds", "1");

    TempFolder chosen { "mivu-chosen" };
    const auto first = chosen / "a_touch.cyacd", second = chosen / "b_touch.cyacd";
    first.replaceWithText (":00\n");
    second.replaceWithText (":00\n");
    rig.service->updateFromFiles ({ first, second }, "/dev/ttyACM0");

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.touch.runs().size() == 1; }, 30000));
    EXPECT_EQ (app.requestQuit(), RuntimeProperties::QuitStateStay) << "put off while the tool runs";
    EXPECT_EQ (app.requestQuit(), RuntimeProperties::QuitStateStay) << "asked again, still put off";
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return app.agreedAtMs != 0; }, 30000));
    ASSERT_TRUE (rig.waitForPass());

    // The quit went on only once the file's tool had ended; the second file
    // was never started.
    ASSERT_EQ (rig.touch.endTimesMs().size(), 1u);
    EXPECT_GE ((double) app.agreedAtMs + 1.0, rig.touch.endTimesMs()[0]);
    EXPECT_EQ (rig.touch.runs().size(), 1u);
    EXPECT_TRUE (rig.statuses.contains ("Finishing Upload Before Quit"));
    EXPECT_EQ (rig.statuses[rig.statuses.size() - 1], "Upload Failed");

    const auto texts = logFileTexts (rig);
    int putOffLines = 0;
    for (auto& text : texts)
        putOffLines += text == "Quit requested - finishing a_touch.cyacd first" ? 1 : 0;
    EXPECT_EQ (putOffLines, 1) << texts.joinIntoString ("\n");
    EXPECT_TRUE (texts.contains ("Update stopped by quit - not flashed: b_touch.cyacd"));
    EXPECT_EQ (texts[texts.size() - 1], "Upload Failed");
}

TEST (FirmwareUpdateQuit, AQuitWhileNothingIsFlashedStopsThePassAtOnceAndTheLogFileSaysWhatWasLeft)
{
    ServiceRig rig;
    QuittingApplication app (rig.runtime);
    rig.publishFeed ({ { "0.16.0", ServiceRig::fullBundle() } });
    // The device does not come back after the HEX file: the pass waits.
    rig.deviceGone = true;

    rig.service->requestUpdate ("0.16.0", "/dev/ttyACM0");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return rig.logTexts().contains ("Waiting for Mivu to restart"); }, 60000));
    EXPECT_EQ (app.requestQuit(), RuntimeProperties::QuitStateQuit);

    // The application then ends the service.
    FirmwareUpdaterService::resetInstance();

    const auto texts = logFileTexts (rig);
    EXPECT_TRUE (inOrder (texts, { "Quit requested - update stopped", "Unable to reconnect Mivu",
                                   "Not flashed - Mivu_touch_0.16.0.cyacd, esp32_fw_0.16.0.zip" }))
        << texts.joinIntoString ("\n");
    EXPECT_TRUE (rig.touch.runs().empty());
    EXPECT_TRUE (rig.esp32.runs().empty());
    rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
}

TEST (FirmwareUpdateQuit, ARunWithoutAFlashingStageLeavesTheLogFileOfTheLastOne)
{
    ServiceRig rig;
    rig.logFile().replaceWithText ("1 Feb 2023 3:07:05pm - Upload Successful\r\n");

    // A pass that fails before flashing, and a refused drop.
    rig.publishFeed ({});
    rig.service->requestUpdate ({}, "/dev/ttyACM0");
    ASSERT_TRUE (rig.waitForPass());
    rig.service->updateFromFiles ({ juce::File ("/nowhere/notes.txt") }, "/dev/ttyACM0");
    FirmwareUpdaterService::resetInstance();

    EXPECT_EQ (rig.logFile().loadFileAsString(), "1 Feb 2023 3:07:05pm - Upload Successful\r\n");
    rig.service = &FirmwareUpdaterService::getInstance (rig.appData.folder, juce::ValueTree ("MivuApp"), rig.runtime);
}
