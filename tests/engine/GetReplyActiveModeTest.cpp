#include "tests/engine/GetReplyFixture.h"

using enginetest::GetReplyFixture;

// The device numbers its parts from Lead (0) down to Drums (3).
static juce::uint8 devicePart (MivuMode::ModeId mode) { return (juce::uint8) (3 - mode); }

class GetReplyActiveMode : public GetReplyFixture
{
protected:
    PollEntry& activeModeEntry() { return engine->highPriorityPolls.front(); }

    int reportedMode() const { return (int) device.getProperty ("activeMode"); }

    // Written as the engine writes a reply: without its own callbacks, so
    // no set command goes out.
    void showMode (MivuMode::ModeId mode)
    {
        engine->properties.setValue<int> ((int) mode, MivuProperties::ActiveModePropertyId, false);
    }
};

TEST_F (GetReplyActiveMode, PendingPickWinsOverStaleRepliesUntilConfirmedOrTwoSecondsAfterTheSet)
{
    ASSERT_EQ (activeModeEntry().group, 1);
    ASSERT_EQ (activeModeEntry().id, 3);

    struct Case
    {
        const char* what;
        juce::uint32 setAgoMs;          // 0: the set command has not gone out yet
        MivuMode::ModeId reported;
        bool written;
    };

    const Case cases[] = {
        { "stale mode 500 ms after the set is dropped", 500, MivuMode::bass, false },
        { "the picked mode is written", 500, MivuMode::chords, true },
        { "the picked mode is written before the set went out", 0, MivuMode::chords, true },
        { "stale mode 2000 ms after the set is written", 2000, MivuMode::bass, true },
        { "stale mode long after the set is written", 60000, MivuMode::bass, true },
        { "stale mode before the set went out is dropped", 0, MivuMode::bass, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        showMode (MivuMode::lead);

        auto& entry = activeModeEntry();
        entry.value = (int) MivuMode::chords;
        entry.setPending = true;
        entry.lastSetMs = c.setAgoMs == 0 ? 0 : juce::Time::getMillisecondCounter() - c.setAgoMs;

        answerGet (1, 3, { devicePart (c.reported) });

        EXPECT_EQ (reportedMode(), c.written ? (int) c.reported : (int) MivuMode::lead);
        EXPECT_EQ (entry.setPending.load(), ! c.written);
        if (c.written)
        {
            EXPECT_EQ (entry.lastSetMs.load(), 0u);
            EXPECT_EQ ((int) entry.value, -1);
        }
    }

    // Not pending: every reply is written.
    activeModeEntry().setPending = false;
    answerGet (1, 3, { devicePart (MivuMode::drums) });
    EXPECT_EQ (reportedMode(), (int) MivuMode::drums);
}

TEST_F (GetReplyActiveMode, PickingAModeMakesOnlyTheActiveModePollPending)
{
    showMode (MivuMode::bass);

    // The user picks Chords; the device acknowledges the set but its polled
    // answers still show Bass for a moment.
    const auto sentBefore = serial->numWrites();
    engine->queueActiveMode (MivuMode::chords);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return activeModeEntry().lastSetMs.load() != 0; }, 5000))
        << "the set command was not stamped when it went out";
    EXPECT_GT (serial->numWrites(), sentBefore);
    EXPECT_TRUE (activeModeEntry().setPending);

    showMode (MivuMode::lead);
    answerGet (1, 3, { devicePart (MivuMode::bass) });
    EXPECT_EQ (reportedMode(), (int) MivuMode::lead) << "a stale answer was written";

    answerGet (1, 3, { devicePart (MivuMode::chords) });
    EXPECT_EQ (reportedMode(), (int) MivuMode::chords);
    EXPECT_FALSE (activeModeEntry().setPending);

    // Setting the tempo or the transport leaves their polls alone: their
    // answers are always written.
    engine->queueTempoCommand (100.0f);
    engine->queueTransportCommand (1);
    for (auto& entry : engine->highPriorityPolls)
        EXPECT_FALSE (entry.setPending) << (int) entry.group << "/" << entry.id;

    answerGet (7, 7, { 0x27, 0x10 });
    EXPECT_FLOAT_EQ ((float) (double) device.getProperty ("tempo"), 100.0f);
    answerGet (7, 1, { 3 });
    EXPECT_EQ ((int) device.getProperty ("transportState"), 3);
}
