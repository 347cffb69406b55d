#include "tests/support/ContentUploadPeerFixture.h"

using namespace contenttest;

// The application's engine finds the device itself, reads its state back and
// keeps polling while the content travels.
class ContentUploadE2E : public ContentPeerFixture
{
protected:
    ContentUploadE2E() { viaDetection = true; }
};

// What a user relies on: a mode's content sent to the device comes back from
// it unchanged when the preset is pulled again.
TEST_F (ContentUploadE2E, AModesContentUploadedAndPulledBackGivesTheSameTexts)
{
    const auto mode = MivuMode::bass;
    const std::vector<juce::String> modifiers { b64 (counting (177, 1)), b64 (counting (177, 2)) };
    const std::vector<juce::String> seekers { b64 (counting (28, 3)), b64 (counting (28, 4)), b64 (counting (28, 5)) };
    const auto bezier = b64 (counting (256, 6));
    const auto eventCurves = b64 (counting (14, 7));
    const auto gestureCurves = b64 (counting (47, 8));
    const auto events = b64 (counting (1234, 9));

    client.setModifiers (mode, modifiers);
    client.setSeekers (mode, seekers);
    client.setBezierCurves (mode, bezier);
    client.setEventCurveAssignments (mode, eventCurves);
    client.setGestureCurveAssignments (mode, gestureCurves);

    auto loop = loopData (mode);
    loop.setProperty (MivuLoopData::WriteIndexPropertyId, 77, nullptr);
    loop.setProperty (MivuLoopData::RecordStartTimePropertyId, 10, nullptr);
    loop.setProperty (MivuLoopData::RecordStopTimePropertyId, 192000, nullptr);
    loop.setProperty (MivuLoopData::LastEventTimePropertyId, 191000, nullptr);
    loop.setProperty (MivuLoopData::NBarsPropertyId, 8, nullptr);
    loop.setProperty (MivuLoopData::EventDataPropertyId, events, nullptr);
    client.toggleValue (MivuProperties::TriggerSendBassLoopsPropertyId, false);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return content.getLoopEvents (2).size() == 1234; }, 10000));

    // Forget everything on this side, the way the engine writes (nothing is sent).
    engine->properties.setModifiers (mode, {});
    engine->properties.setSeekers (mode, {});
    engine->properties.setBezierCurves (mode, {});
    engine->properties.setEventCurveAssignments (mode, {});
    engine->properties.setGestureCurveAssignments (mode, {});
    for (const auto* id : { &MivuLoopData::WriteIndexPropertyId, &MivuLoopData::RecordStartTimePropertyId,
                            &MivuLoopData::RecordStopTimePropertyId, &MivuLoopData::LastEventTimePropertyId,
                            &MivuLoopData::NBarsPropertyId })
        loop.setProperty (*id, 0, nullptr);
    loop.setProperty (MivuLoopData::EventDataPropertyId, juce::String(), nullptr);

    peer.clearReceived();
    client.toggleValue (MivuProperties::RequestBassPresetDataPropertyId, false);

    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return engine->properties.getRawModifierList (mode) == modifiers
               && engine->properties.getRawSeekerList (mode) == seekers
               && bezierText (mode) == bezier && eventCurvesText (mode) == eventCurves
               && gestureCurvesText (mode) == gestureCurves
               && loop.getProperty (MivuLoopData::EventDataPropertyId).toString() == events
               && (int) loop.getProperty (MivuLoopData::NBarsPropertyId) == 8;
    }, 10000));

    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::WriteIndexPropertyId), 77);
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::RecordStartTimePropertyId), 10);
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::RecordStopTimePropertyId), 192000);
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::LastEventTimePropertyId), 191000);

    // The pull stops the transport first; reading sent nothing back up.
    const auto log = commandLog();
    EXPECT_EQ (log[0], "set 7/2 [6]");
    EXPECT_EQ (log[1], "get 3/27");
    EXPECT_FALSE (log.contains ("save 8"));
    EXPECT_FALSE (log.contains ("save 9"));
}
