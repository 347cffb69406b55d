#include "tests/support/ContentUploadPeerFixture.h"
#include "tests/support/LimitExpiry.h"

using namespace contenttest;

namespace
{
    std::vector<juce::String> textsOf (size_t count, size_t size, int seed)
    {
        std::vector<juce::String> t;
        for (size_t i = 0; i < count; ++i)
            t.push_back (b64 (counting (size, seed + (int) i)));
        return t;
    }

    Bytes firstBytes (const juce::String& text, size_t n)
    {
        auto decoded = *ContentBlocks::decodeBase64 (text);
        decoded.resize (n, 0);
        return decoded;
    }
}

class ContentUpload : public ContentPeerFixture
{
protected:
    // Queues a get behind everything so far and waits until the device has it.
    void waitForQueueToDrain()
    {
        peer.setGetReply (7, 7, { 0x2E, 0xE0 });
        const auto before = countOf (commandLog(), "get 7/7");
        engine->queueRequestTempo();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return countOf (commandLog(), "get 7/7") > before; }, 5000));
    }

    void setLoop (MivuMode::ModeId mode, const juce::String& eventData)
    {
        auto loop = loopData (mode);
        loop.setProperty (MivuLoopData::WriteIndexPropertyId, 5, nullptr);
        loop.setProperty (MivuLoopData::RecordStartTimePropertyId, 0, nullptr);
        loop.setProperty (MivuLoopData::RecordStopTimePropertyId, 96000, nullptr);
        loop.setProperty (MivuLoopData::LastEventTimePropertyId, 95000, nullptr);
        loop.setProperty (MivuLoopData::NBarsPropertyId, 4, nullptr);
        loop.setProperty (MivuLoopData::EventDataPropertyId, eventData, nullptr);
    }
};

TEST_F (ContentUpload, RecordListsAndCurvesWrittenIntoTheTreeAreStoredByTheDevice)
{
    struct Case
    {
        juce::uint16 type;
        MivuMode::ModeId mode;
        std::vector<juce::String> texts;
        size_t recordSize;
        std::function<void (MivuProperties&, MivuMode::ModeId, const std::vector<juce::String>&)> write;
        juce::String save;
    };

    const auto lists = [] (bool modifiers)
    {
        return [modifiers] (MivuProperties& p, MivuMode::ModeId m, const std::vector<juce::String>& t)
        {
            modifiers ? p.setModifiers (m, t) : p.setSeekers (m, t);
        };
    };
    using Setter = void (MivuProperties::*) (MivuMode::ModeId, juce::String);
    const auto curve = [] (Setter setter)
    {
        return [setter] (MivuProperties& p, MivuMode::ModeId m, const std::vector<juce::String>& t) { (p.*setter) (m, t[0]); };
    };

    const Case cases[] = {
        { TYPE_MR_SKR, MivuMode::bass, textsOf (3, 28, 1), 28, lists (false), "save 9" },
        // Longer records are cut to the record length, shorter ones padded.
        { TYPE_MODIFIER, MivuMode::lead, { b64 (counting (200, 4)), b64 (counting (176, 5)) }, 177, lists (true), "save 8" },
        { TYPE_BEZIER, MivuMode::chords, textsOf (1, 256, 7), 256, curve (&MivuProperties::setBezierCurves), {} },
        { TYPE_GESTURE_CURVES, MivuMode::drums, textsOf (1, 47, 8), 47, curve (&MivuProperties::setGestureCurveAssignments), {} },
        { TYPE_EVENT_CURVES, MivuMode::drums, textsOf (1, 14, 9), 14, curve (&MivuProperties::setEventCurveAssignments), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("blob type " + std::to_string (c.type));
        peer.clearReceived();
        const int part = ContentBlocks::getDevicePartNumber (c.mode);
        c.write (client, c.mode, c.texts);

        std::vector<Bytes> expected;
        for (const auto& t : c.texts)
            expected.push_back (firstBytes (t, c.recordSize));

        ASSERT_TRUE (mivutest::pumpUntil ([&]
        {
            if (c.save.isNotEmpty())
                return content.getRecords (c.type, part) == expected;
            return content.getTable (c.type, part) == std::optional<Bytes> (expected[0]);
        }, 5000));

        // The save step follows the blocks.
        if (c.save.isNotEmpty())
        {
            EXPECT_EQ (commandLog().indexOf (c.save), commandLog().size() - 1);
        }
    }
}

TEST_F (ContentUpload, AnEmptyListOrABrokenTextSendsNothing)
{
    client.setModifiers (MivuMode::drums, {});
    client.setSeekers (MivuMode::bass, { b64 (counting (28, 1)), "no base64 here!" });
    waitForQueueToDrain();

    EXPECT_TRUE (blobLines (TYPE_MODIFIER).isEmpty());
    EXPECT_TRUE (blobLines (TYPE_MR_SKR).isEmpty());
    EXPECT_FALSE (commandLog().contains ("save 8"));
}

TEST_F (ContentUpload, ALoopsTriggerStopsTheTransportAheadOfEachLoopTransfer)
{
    struct Case { MivuMode::ModeId mode; size_t eventBytes; juce::StringArray expected; };
    const Case cases[] = {
        { MivuMode::bass, 0, { "set 7/2 [6]", "blob 6 part 2", "set 7/2 [6]" } },
        { MivuMode::drums, 1001, { "set 7/2 [6]", "blob 6 part 3", "set 7/2 [6]",
                                   "blob 5 part 3", "blob 5 part 3", "blob 5 part 3" } },
    };

    const std::map<MivuMode::ModeId, juce::Identifier> triggers {
        { MivuMode::bass, MivuProperties::TriggerSendBassLoopsPropertyId },
        { MivuMode::drums, MivuProperties::TriggerSendDrumsLoopsPropertyId },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (MivuMode::getModeName (c.mode).toStdString());
        peer.clearReceived();
        const auto events = counting (c.eventBytes, 3);
        setLoop (c.mode, c.eventBytes == 0 ? juce::String() : b64 (events));
        client.toggleValue (triggers.at (c.mode), false);
        waitForQueueToDrain();

        auto log = commandLog();
        log.removeString ("get 7/7");
        EXPECT_EQ (log.joinIntoString (", "), c.expected.joinIntoString (", "));

        const int part = ContentBlocks::getDevicePartNumber (c.mode);
        const auto metadata = content.getLoopMetadata (part);
        ASSERT_TRUE (metadata.has_value());
        EXPECT_EQ (ContentBlocks::decodeLoopMetadata (*metadata)->recordStopTime, 96000);
        EXPECT_EQ (content.getLoopEvents (part), events);
    }
}

TEST_F (ContentUpload, PatternsReachTheDeviceUnlessOneIsTooLongForItsFields)
{
    juce::ValueTree patterns;
    for (const auto& child : deviceTree())
        if (child.hasType (MivuProperties::PatternsId) && child.getProperty (MivuProperties::PatternsModePropertyId).toString() == "Lead")
            patterns = child;
    ASSERT_TRUE (patterns.isValid());

    const auto addPattern = [&patterns] (const Bytes& data, int duration)
    {
        juce::ValueTree p (MivuProperties::PatternChildId);
        p.setProperty (MivuProperties::PatternChildDataPropertyId, b64 (data), nullptr);
        p.setProperty (MivuProperties::PatternChildDurationPropertyId, duration, nullptr);
        patterns.appendChild (p, nullptr);
    };

    addPattern (counting (600, 1), 960);
    addPattern (counting (100, 2), 480);
    client.toggleValue (MivuProperties::TriggerSendLeadPatternsPropertyId, false);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return content.getPatternBlocks (0).size() == 3; }, 5000));

    const auto blocks = content.getPatternBlocks (0);
    EXPECT_EQ (blocks[0][1], 0);
    EXPECT_EQ (blocks[2][1], 1);
    EXPECT_EQ (blocks[1][12], 0);
    EXPECT_EQ (blocks[2][12], 1);

    // A pattern past 65535 bytes refuses the whole upload.
    addPattern (Bytes (70000, 1), 240);
    peer.clearReceived();
    client.toggleValue (MivuProperties::TriggerSendLeadPatternsPropertyId, false);
    waitForQueueToDrain();
    EXPECT_TRUE (blobLines (TYPE_PATTERNS).isEmpty());
}

TEST_F (ContentUpload, TheReloadStateIsAskedAgainAheadOfTheQueueUntilTheDeviceIsDone)
{
    content.setReloadBusyReplies (3);
    peer.setGetReply (7, 7, { 0x2E, 0xE0 });
    client.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, false);
    engine->queueRequestTempo();
    ASSERT_TRUE (waitForLogLine ("get 7/7"));

    EXPECT_EQ (commandLog().joinIntoString (", "),
               "set 1/11 [1], get 1/11, get 1/11, get 1/11, get 1/11, get 7/7");
    // The last answer may still be on its way through the comms-event thread.
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! engine->bulkTransferWatchdogTimer.isTimerRunning(); }, 5000));
}

TEST_F (ContentUpload, AReloadThatNeverEndsTimesOutOnceAndLeavesTheWaitingTransferQueued)
{
    const juce::String timeout = "queueGetReloadSynthPartState -> bulkTransferWatchdogTimer.hasTimedOut ()";
    const auto before = countOf (MivuProperties::getCriticalCommsErrors(), timeout);

    content.setReloadBusyReplies (-1);
    client.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, false);
    const auto seekers = textsOf (2, 28, 5);
    client.setSeekers (MivuMode::chords, seekers);

    // Generous: the reload's own time limit and the connection read-back
    // come first, and a loaded machine stretches both.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return content.getRecords (TYPE_MR_SKR, 1).size() == 2; }, 15000));
    EXPECT_EQ (countOf (MivuProperties::getCriticalCommsErrors(), timeout), before + 1);
    EXPECT_EQ (content.getRecords (TYPE_MR_SKR, 1)[1], firstBytes (seekers[1], 28));
}

TEST_F (ContentUpload, EveryReloadPollEndsOneSecondAfterItsFirstRequest)
{
    const juce::String timeout = "queueGetReloadSynthPartState -> bulkTransferWatchdogTimer.hasTimedOut ()";
    const juce::String refused = "queueGetReloadSynthPartState -> SendQueueAction::done_error";
    const auto reports = [] (const juce::String& text) { return countOf (MivuProperties::getCriticalCommsErrors(), text); };

    const auto polls = [&] { return countOf (commandLog(), "get 1/11"); };

    // Toggles the reload with the device busy for ever, waits until the poll
    // gives up, and checks that it gave up once its limit had run out, at
    // the first reply after that: one more request at most.
    const auto stuckReload = [&]
    {
        const auto before = reports (timeout);
        content.setReloadBusyReplies (-1);
        mivutest::LimitExpiry expiry (engine->bulkTransferWatchdogTimer, polls);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        client.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, false);
        const bool ended = mivutest::pumpUntil ([&]
        {
            expiry.look();
            return reports (timeout) == before + 1;
        }, 15000);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        const auto pollsAtTheEnd = polls();
        content.setReloadBusyReplies (0);
        waitForQueueToDrain();

        ASSERT_TRUE (ended);
        // The limit is a second from the first request, which leaves after
        // the toggle: never less, however busy the machine.
        EXPECT_GE (elapsed, 1000.0);
        if (expiry.requestsAtExpiry >= 0)
        {
            EXPECT_LE (pollsAtTheEnd - expiry.requestsAtExpiry, 1);
        }
    };

    struct Case { const char* what; std::function<void()> firstCycle; int refusedReports; };
    const Case cases[] = {
        { "after one that finished", [&]
          {
              content.setReloadBusyReplies (1);
              client.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, false);
              waitForQueueToDrain();
          }, 0 },
        { "after one the device refused", [&]
          {
              content.refuseReloadStateRequests (1);
              client.toggleValue (MivuProperties::TriggerReloadSynthPartPropertyId, false);
              waitForQueueToDrain();
          }, 1 },
        { "after one that timed out", [&] { stuckReload(); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto refusedBefore = reports (refused);
        c.firstCycle();
        ASSERT_EQ (reports (refused), refusedBefore + c.refusedReports);

        // However the last cycle ended, this one gets a fresh second, counted
        // from its first request: a limit that runs out between a reply and
        // the next request ends the poll at that request, it does not start
        // another second.
        stuckReload();
    }
}

TEST_F (ContentUpload, TheSongReadBackAsksForItsPiecesInOrder)
{
    client.toggleValue (MivuProperties::RequestSongDataPropertyId, false);
    ASSERT_TRUE (waitForLogLine ("get 3/11"));

    juce::StringArray log;
    for (auto line : commandLog())
        log.add (line.startsWith ("blob 11 ") ? juce::String ("blob 11") : line);

    juce::StringArray expected { "set 7/2 [6]", "get 3/21", "get 7/7", "get 3/18", "get 3/19", "blob 11",
                                 "get 3/23", "get 3/20" };
    struct ModeIds { int part; int nameId; int tuningId; };
    for (const auto m : { ModeIds { 0, 25, 8 }, ModeIds { 2, 27, 10 }, ModeIds { 1, 26, 9 }, ModeIds { 3, 28, 11 } })
    {
        expected.add ("get 3/" + juce::String (m.nameId));
        for (int type : { 1, 3, 6, 5, 7, 9, 8 })
            expected.add ("blob " + juce::String (type) + " part " + juce::String (m.part));
        expected.add ("get 3/" + juce::String (m.tuningId));
    }

    EXPECT_EQ (log.joinIntoString (", "), expected.joinIntoString (", "));
}
