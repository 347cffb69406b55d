#include "tests/support/ContentUploadPeerFixture.h"

#include "content/BezierCurvesEntry.h"
#include "tests/support/LogCapture.h"

using namespace contenttest;

namespace
{
    std::vector<Bytes> records (size_t count, size_t size, int seed)
    {
        std::vector<Bytes> list;
        for (size_t i = 0; i < count; ++i)
            list.push_back (counting (size, seed + (int) i));
        return list;
    }

    std::vector<juce::String> texts (const std::vector<Bytes>& list)
    {
        std::vector<juce::String> t;
        for (const auto& b : list)
            t.push_back (b64 (b));
        return t;
    }

    Bytes metadataBlock (int part, juce::uint32 writeIndex, juce::uint32 stop, juce::uint16 bars)
    {
        Bytes b (24, 0);
        b[2] = (juce::uint8) part;
        for (int i = 0; i < 4; ++i)
        {
            b[(size_t) (4 + i)] = (juce::uint8) (writeIndex >> (8 * i));
            b[(size_t) (12 + i)] = (juce::uint8) (stop >> (8 * i));
            b[(size_t) (16 + i)] = (juce::uint8) ((stop - 1) >> (8 * i));
        }
        b[20] = (juce::uint8) (bars & 0xFF);
        b[21] = (juce::uint8) (bars >> 8);
        return b;
    }
}

class PresetPieces : public ContentPeerFixture {};

TEST_F (PresetPieces, AModeIsReadBackPieceByPieceInOrderAndLandsInTheTree)
{
    const int part = 2; // Bass
    const auto modifiers = records (20, 177, 1);
    const auto seekers = records (24, 28, 40);
    const auto events = counting (4096, 7);
    const auto bezier = counting (256, 3), eventCurves = counting (14, 4), gestureCurves = counting (47, 5);

    content.setRecords (TYPE_MODIFIER, part, modifiers);
    content.setRecords (TYPE_MR_SKR, part, seekers);
    content.setLoopMetadata (part, metadataBlock (part, 5, 96000, 16));
    content.setLoopEvents (part, events);
    content.setTable (TYPE_BEZIER, part, bezier);
    content.setTable (TYPE_EVENT_CURVES, part, eventCurves);
    content.setTable (TYPE_GESTURE_CURVES, part, gestureCurves);

    engine->queueRequestPresetPieces (MivuMode::bass);
    ASSERT_TRUE (waitForLogLine ("get 3/10"));

    juce::StringArray expected { "get 3/27" };
    for (int i = 0; i < 8; ++i) expected.add ("blob 1 part 2");
    for (int i = 0; i < 2; ++i) expected.add ("blob 3 part 2");
    expected.add ("blob 6 part 2");
    for (int i = 0; i < 9; ++i) expected.add ("blob 5 part 2");
    expected.addArray ({ "blob 7 part 2", "blob 9 part 2", "blob 8 part 2", "get 3/10" });
    EXPECT_EQ (commandLog().joinIntoString (", "), expected.joinIntoString (", "));

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return gestureCurvesText (MivuMode::bass) == b64 (gestureCurves); }, 5000));
    EXPECT_EQ (engine->properties.getRawModifierList (MivuMode::bass), texts (modifiers));
    EXPECT_EQ (engine->properties.getRawSeekerList (MivuMode::bass), texts (seekers));
    EXPECT_EQ (bezierText (MivuMode::bass), b64 (bezier));
    EXPECT_EQ (eventCurvesText (MivuMode::bass), b64 (eventCurves));

    const auto loop = loopData (MivuMode::bass);
    EXPECT_EQ (loop.getProperty (MivuLoopData::EventDataPropertyId).toString(), b64 (events));
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::WriteIndexPropertyId), 5);
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::RecordStopTimePropertyId), 96000);
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::LastEventTimePropertyId), 95999);
    EXPECT_EQ ((int) loop.getProperty (MivuLoopData::NBarsPropertyId), 16);

    EXPECT_EQ (deviceTree().getProperty ("progressMessage").toString(), "Downloading Bass");
}

TEST_F (PresetPieces, ARecordReadStopsOnceTheAnnouncedRecordsHaveArrived)
{
    struct Case { juce::uint16 type; MivuMode::ModeId mode; size_t count; size_t size; int blocks; };
    const Case cases[] = {
        { TYPE_MODIFIER, MivuMode::lead, 2, 177, 1 },   // 354 record bytes: all in the first range
        { TYPE_MODIFIER, MivuMode::chords, 3, 177, 2 }, // 531: one more range
        { TYPE_MR_SKR, MivuMode::drums, 0, 28, 1 },     // none announced
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type) + " " + MivuMode::getModeName (c.mode).toStdString());
        peer.clearReceived();
        const auto part = (int) ContentBlocks::getDevicePartNumber (c.mode);
        const auto list = records (c.count, c.size, 9);
        content.setRecords (c.type, part, list);

        // Something to be replaced, written the way the engine writes, so nothing is uploaded.
        const std::vector<juce::String> before { b64 (counting (c.size, 99)) };
        const bool modifiers = c.type == TYPE_MODIFIER;
        const auto current = [&] { return modifiers ? engine->properties.getRawModifierList (c.mode)
                                                    : engine->properties.getRawSeekerList (c.mode); };
        modifiers ? engine->properties.setModifiers (c.mode, before) : engine->properties.setSeekers (c.mode, before);

        modifiers ? engine->queueRequestModifierData (c.mode) : engine->queueRequestSeekerData (c.mode);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return current() == texts (list); }, 5000));

        engine->queueRequestTempo();
        ASSERT_TRUE (waitForLogLine ("get 7/7"));
        EXPECT_EQ (blobLines (c.type).size(), c.blocks);
    }
}

TEST_F (PresetPieces, AFailedFirstChunkWritesThePieceDefaults)
{
    struct Case
    {
        juce::uint16 type;
        MivuMode::ModeId mode;
        std::function<void (Mivu&)> request;
        std::function<bool()> hasDefault;
        juce::String error;
    };

    const Case cases[] = {
        { TYPE_MR_SKR, MivuMode::drums, [] (Mivu& e) { e.queueRequestSeekerData (MivuMode::drums); },
          [this] { return engine->properties.getRawSeekerList (MivuMode::drums) == ContentBlocks::getDefaultSeekers (MivuMode::drums); },
          "Failed queueRequestSeekerData (Drums) - setting to defaults" },
        { TYPE_MODIFIER, MivuMode::chords, [] (Mivu& e) { e.queueRequestModifierData (MivuMode::chords); },
          [this] { return engine->properties.getRawModifierList (MivuMode::chords) == ContentBlocks::getDefaultModifiers (MivuMode::chords); },
          "Failed queueRequestModifierData (Chords) - setting to defaults" },
        { TYPE_BEZIER, MivuMode::lead, [] (Mivu& e) { e.queueRequestBezierCurves (MivuMode::lead); },
          [this] { return bezierText (MivuMode::lead) == BezierCurvesEntry::getDefaultBeziderCurvesString(); },
          "Failed queueRequest(TYPE_BEZIER)Curves (Lead) - setting to defaults" },
        { TYPE_GESTURE_CURVES, MivuMode::bass, [] (Mivu& e) { e.queueRequestGestureCurveAssignments (MivuMode::bass); },
          [this] { return gestureCurvesText (MivuMode::bass) == ContentBlocks::getDefaultGestureCurveAssignments(); },
          "Failed queueRequest(TYPE_GESTURE_CURVES)Curves (Bass) - setting to defaults" },
        { TYPE_ML_META_XFER, MivuMode::drums, [] (Mivu& e) { e.queueRequestLooperMetadata (MivuMode::drums); },
          [this] { return (int) loopData (MivuMode::drums).getProperty (MivuLoopData::NBarsPropertyId) == 0; },
          "Failed queueRequestLooperMetadata (Drums) - setting to defaults" },
        { TYPE_ML_DATA_XFER, MivuMode::drums, [] (Mivu& e) { e.queueRequestLooperEventData (MivuMode::drums); },
          [this] { return loopData (MivuMode::drums).getProperty (MivuLoopData::EventDataPropertyId).toString().isEmpty(); },
          "Failed queueRequestLooperEventData (Drums) - setting to defaults" },
    };

    // Content the defaults must replace.
    engine->properties.setSeekers (MivuMode::drums, { b64 (counting (28, 1)) });
    engine->properties.setBezierCurves (MivuMode::lead, b64 (counting (256, 1)));
    engine->properties.setGestureCurveAssignments (MivuMode::bass, b64 (counting (47, 1)));
    loopData (MivuMode::drums).setProperty (MivuLoopData::NBarsPropertyId, 8, nullptr);
    loopData (MivuMode::drums).setProperty (MivuLoopData::EventDataPropertyId, b64 (counting (30, 1)), nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error.toStdString());
        content.failReadChunk (c.type, ContentBlocks::getDevicePartNumber (c.mode));
        c.request (*engine);
        ASSERT_TRUE (mivutest::pumpUntil (c.hasDefault, 5000));
        EXPECT_TRUE (MivuProperties::getCriticalCommsErrors().contains (c.error));
    }
}

TEST_F (PresetPieces, ACurveReadTheDeviceCannotServeLeavesTheCurvesAndReportsNothing)
{
    const auto mine = b64 (counting (256, 8));
    engine->properties.setBezierCurves (MivuMode::chords, mine);
    const auto errorsBefore = MivuProperties::getCriticalCommsErrors().size();

    peer.setGetReply (7, 7, { 0x2E, 0xE0 });
    engine->queueRequestBezierCurves (MivuMode::chords);
    engine->queueRequestTempo();
    ASSERT_TRUE (waitForLogLine ("get 7/7"));
    // Whatever the read posted was posted before the next command went out.
    ASSERT_TRUE (drainPostedWork());

    EXPECT_EQ (bezierText (MivuMode::chords), mine);
    EXPECT_EQ (MivuProperties::getCriticalCommsErrors().size(), errorsBefore);
}

TEST_F (PresetPieces, ACurveReplyWithoutDataKeepsTheCurves)
{
    using Read = void (Mivu::*) (MivuMode::ModeId);
    using Store = void (MivuProperties::*) (MivuMode::ModeId, juce::String);
    struct Case
    {
        juce::uint16 type;
        Read read;
        Store store;
        std::function<juce::String()> text;
        const char* logged;
    };
    const auto mode = MivuMode::drums;
    const Case cases[] = {
        { TYPE_BEZIER, &Mivu::queueRequestBezierCurves, &MivuProperties::setBezierCurves, [this, mode] { return bezierText (mode); },
          "queueRequest(TYPE_BEZIER)Curves (Drums) - the reply holds no curve data, curves kept" },
        { TYPE_EVENT_CURVES, &Mivu::queueRequestEventCurveAssignments, &MivuProperties::setEventCurveAssignments, [this, mode] { return eventCurvesText (mode); },
          "queueRequest(TYPE_EVENT_CURVES)Curves (Drums) - the reply holds no curve data, curves kept" },
        { TYPE_GESTURE_CURVES, &Mivu::queueRequestGestureCurveAssignments, &MivuProperties::setGestureCurveAssignments, [this, mode] { return gestureCurvesText (mode); },
          "queueRequest(TYPE_GESTURE_CURVES)Curves (Drums) - the reply holds no curve data, curves kept" },
    };

    mivutest::LogCapture log;
    peer.setGetReply (7, 7, { 0x2E, 0xE0 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.logged);
        // Curves of this side, written the way the engine writes (nothing is sent).
        const auto before = b64 (counting (c.type == TYPE_BEZIER ? 256 : 14, (int) c.type));
        (engine->properties.*c.store) (mode, before);
        ASSERT_EQ (c.text(), before);

        // The device answers with the header alone.
        content.setTable (c.type, ContentBlocks::getDevicePartNumber (mode), {});
        peer.clearReceived();
        (engine.get()->*c.read) (mode);
        engine->queueRequestTempo();
        ASSERT_TRUE (waitForLogLine ("get 7/7"));
        ASSERT_TRUE (drainPostedWork());

        EXPECT_EQ (c.text(), before);
        EXPECT_TRUE (log.waitFor (c.logged));
    }
}

TEST_F (PresetPieces, TempoAndChecksumRequestsFallBackToTheirDefaults)
{
    engine->properties.setValue<float> (97.5f, MivuProperties::TempoPropertyId, false);
    engine->properties.setPresetCrcs ({ 1, 2, 3, 4 });

    engine->queueRequestTempo();
    engine->queueRequestPresetCrcs();

    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        return (float) deviceTree().getProperty (MivuProperties::TempoPropertyId) == 120.0f
               && deviceTree().getProperty (MivuProperties::PresetCrcsPropertyId).toString() == "0,0,0,0";
    }, 5000));
    EXPECT_TRUE (MivuProperties::getCriticalCommsErrors().contains ("queueRequestTempo failure"));
}
