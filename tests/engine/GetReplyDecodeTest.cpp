#include "tests/engine/GetReplyFixture.h"

using enginetest::GetReplyFixture;

class GetReplyDecode : public GetReplyFixture {};

TEST_F (GetReplyDecode, RepliesLandInTheDeviceTreeDecoded)
{
    using M = MivuMode;
    const auto root = [this] (const char* property) { return [this, property] { return device.getProperty (property); }; };

    struct Case
    {
        const char* what;
        juce::uint8 group;
        juce::uint16 id;
        Bytes data;
        std::function<juce::var()> read;
        juce::var expected;
    };

    const Case cases[] = {
        // The device counts its parts from Lead down to Drums.
        { "active mode 0 is Lead", 1, 3, { 0 }, root ("activeMode"), M::lead },
        { "active mode 2 is Bass", 1, 3, { 2 }, root ("activeMode"), M::bass },
        { "active mode 3 is Drums", 1, 3, { 3 }, root ("activeMode"), M::drums },
        { "active mode 200 is Drums", 1, 3, { 200 }, root ("activeMode"), M::drums },
        { "tempo 2E DF", 7, 7, { 0x2E, 0xDF }, root ("tempo"), (double) (11999 / 100.0f) },
        { "tempo 2E E0", 7, 7, { 0x2E, 0xE0 }, root ("tempo"), 120.0 },
        { "tempo 23 5A", 7, 7, { 0x23, 0x5A }, root ("tempo"), 90.5 },
        { "tempo 00 00", 7, 7, { 0x00, 0x00 }, root ("tempo"), 0.0 },
        { "root note is signed", 3, 18, { 0xFF }, root ("rootNote"), -1 },
        { "scale is signed", 3, 19, { 0x80 }, root ("scale"), -128 },
        { "battery is unsigned", 3, 15, { 0xFF }, root ("batteryChargePercent"), 255 },
        { "amplifier volume", 3, 1, { 0xC8 }, root ("ampVolume"), 200 },
        { "midi mode", 3, 13, { 2 }, root ("midiMode"), 2 },
        { "pitch-bend range", 3, 14, { 12 }, root ("pitchBendRange"), 12 },
        { "metronome mode", 3, 32, { 3 }, root ("metronomeMode"), 3 },
        { "transport state", 7, 1, { 4 }, root ("transportState"), 4 },
        { "auto power-down any non-zero is 1", 1, 20, { 7 }, root ("autoPowerDown"), 1 },
        { "mobile midi mode", 1, 21, { 1 }, root ("mobileMidiMode"), true },
        { "speaker", 3, 12, { 0 }, root ("speakerEnable"), false },
        { "vibration", 3, 29, { 9 }, root ("vibration"), true },
        { "looper holds events", 7, 8, { 1 }, root ("anyEventsInLooper"), true },
        { "serial number up to its first zero, one character per byte", 1, 6, { 'M', 'V', 0xE9, '7', 0, 'x' },
          root ("hardwareSerialNumber"), juce::String (juce::CharPointer_UTF8 ("MV\xc3\xa9" "7")) },
        { "tuning of id 8 is Lead's", 3, 8, { 36, 38, 42 }, [this] { return juce::var (tuningOf (M::lead)); }, "36, 38, 42" },
        { "tuning of id 11 is Drums'", 3, 11, { 0, 127, 255 }, [this] { return juce::var (tuningOf (M::drums)); }, "0, 127, 255" },
        { "empty tuning", 3, 10, {}, [this] { return juce::var (tuningOf (M::bass)); }, "" },
        { "preset name of id 26 is Chords', cut at the zero", 3, 26, { 'P', 'a', 'd', 0, 'z' },
          [this] { return juce::var (presetNameOf (M::chords)); }, "Pad" },
        { "quantize of id 3 is Lead's", 7, 3, { 2 }, [this] { return quantizeOf (M::lead); }, 2 },
        { "quantize of id 6 is Drums'", 7, 6, { 1 }, [this] { return quantizeOf (M::drums); }, 1 },
        { "preset checksums: whole numbers only", 3, 23, { 0x01, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB },
          root ("presetCrcs"), MivuProperties::crcsToText ({ 1, 0x12345678 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        answerGet (c.group, c.id, c.data);
        const auto value = c.read();
        if (c.expected.isDouble())
            EXPECT_EQ ((float) (double) value, (float) (double) c.expected) << value.toString();
        else
            EXPECT_EQ (value.toString(), c.expected.toString());
    }
}

TEST_F (GetReplyDecode, LooperChecksumsGoToThePartsInDeviceOrder)
{
    answerGet (3, 20, { 0x78, 0x56, 0x34, 0x12,     // Lead
                        0x01, 0x00, 0x00, 0x00,     // Chords
                        0xEF, 0xBE, 0xAD, 0xDE,     // Bass
                        0xFF, 0xFF, 0xFF, 0xFF });  // Drums

    EXPECT_EQ (loopCrcOf (MivuMode::lead), "12345678");
    EXPECT_EQ (loopCrcOf (MivuMode::chords), MivuLoopData::crcToText (1));
    EXPECT_EQ (loopCrcOf (MivuMode::bass), "deadbeef");
    EXPECT_EQ (loopCrcOf (MivuMode::drums), "ffffffff");
    EXPECT_FALSE (engine->looperCrcsInFlight);

    // A short list would pair checksums with the wrong parts: it changes nothing.
    answerGet (3, 20, { 1, 2, 3, 4, 5, 6, 7, 8 });
    EXPECT_EQ (loopCrcOf (MivuMode::lead), "12345678");
    EXPECT_EQ (loopCrcOf (MivuMode::drums), "ffffffff");
}

TEST_F (GetReplyDecode, FirstSongNameAfterConnectingGoesToTheRuntimeTree)
{
    const Bytes invalid { 'S', 0xC3, 0x28, 'g' };    // a lead byte without its continuation
    device.setProperty ("songName", "Before", nullptr);
    engine->systemInfoReceived = true;

    answerGet (3, 21, invalid);
    EXPECT_EQ (runtime.getProperty ("onConnectedDeviceSongNameReceivedId").toString(), "<novalidsongname>");
    // The device tree takes the name the song goes by, as the edit buffer does.
    EXPECT_EQ (device.getProperty ("songName").toString(), "New Song");
    EXPECT_FALSE (engine->systemInfoReceived);

    // Later replies write the song name, and only when it is valid text.
    answerGet (3, 21, invalid);
    EXPECT_EQ (device.getProperty ("songName").toString(), "New Song");
    EXPECT_EQ (runtime.getProperty ("onConnectedDeviceSongNameReceivedId").toString(), "<novalidsongname>");

    answerGet (3, 21, { 'T', 'u', 'n', 'e', 0, 0xFF });
    EXPECT_EQ (device.getProperty ("songName").toString(), "Tune");

    // The next connection's first reply goes to the runtime tree again.
    engine->systemInfoReceived = true;
    answerGet (3, 21, { 'N', 'e', 'w' });
    EXPECT_EQ (runtime.getProperty ("onConnectedDeviceSongNameReceivedId").toString(), "New");
    EXPECT_EQ (device.getProperty ("songName").toString(), "New");
}

TEST_F (GetReplyDecode, InvalidPresetNameAndUnknownRepliesChangeNothing)
{
    answerGet (3, 25, { 'L', 'e', 'a', 'd', '1' });
    ASSERT_EQ (presetNameOf (MivuMode::lead), "Lead1");

    const auto before = device.createCopy();
    answerGet (3, 25, { 0xFF, 0xFE });
    answerGet (3, 99, { 1, 2, 3 });
    answerGet (9, 1, { 1 });
    answerGet (3, 15, {});     // a one-byte reply without its byte
    EXPECT_TRUE (device.isEquivalentTo (before));

    // The next command still goes.
    answerGet (3, 15, { 42 });
    EXPECT_EQ ((int) device.getProperty ("batteryChargePercent"), 42);
}

TEST_F (GetReplyDecode, RepliesClearTheirPollFlags)
{
    struct Case { const char* what; juce::uint8 group; juce::uint16 id; Bytes data; std::atomic<bool>& flag; };
    const Case cases[] = {
        { "active mode", 1, 3, { 1 }, engine->activeModeInFlight },
        { "amplifier volume", 3, 1, { 1 }, engine->ampVolumeInFlight },
        { "battery", 3, 15, { 1 }, engine->batteryInFlight },
        { "looper checksums", 3, 20, Bytes (16, 0), engine->looperCrcsInFlight },
        { "transport state", 7, 1, { 1 }, engine->transportStateInFlight },
        { "quantize", 7, 4, { 1 }, engine->anyEventsInLooperInFlight },
        { "tempo", 7, 7, { 0x2E, 0xE0 }, engine->tempoInFlight },
        { "looper events", 7, 8, { 1 }, engine->anyEventsInLooperInFlight },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.flag = true;
        answerGet (c.group, c.id, c.data);
        EXPECT_FALSE (c.flag);
    }
}

TEST_F (GetReplyDecode, BlobRepliesStoreEngineMembersAtOnce)
{
    struct Case { const char* what; juce::uint16 id; std::atomic<juce::uint8>& member; };
    const Case cases[] = {
        { "save type flag 8", 8, engine->saveTypeFlag },
        { "save type flag 9", 9, engine->saveTypeFlag },
        { "rx status", 10, engine->bulkRxStatus },
        { "reload synth part state", 11, engine->reloadSynthPartState },
        { "seeker version", 12, engine->seekerVersion },
        { "modifier version", 13, engine->modifierVersion },
        { "tx status", 18, engine->bulkTxStatus },
    };

    juce::uint8 value = 0xA0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        answerGet (1, c.id, { ++value });
        EXPECT_EQ (c.member.load(), value);
    }

    engine->bulkTxDataEnded = false;
    answerGet (1, 16, { 1, 2 });
    EXPECT_FALSE (engine->bulkTxDataEnded);
    answerGet (1, 16, {});
    EXPECT_TRUE (engine->bulkTxDataEnded);
}
