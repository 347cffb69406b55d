#include "tests/link/QuorCommMidiFixture.h"
#include "tests/support/LogCapture.h"

#include <atomic>

using namespace midilinktest;

namespace
{
    using QuorCommMidiResend = MidiLinkFixture;

    bool isNibbleForm (const juce::MidiMessage& m)
    {
        const auto raw = rawOf (m);
        if (raw.size() < 4 || raw.front() != 0xF0 || raw.back() != 0xF7 || raw.size() % 2 != 0)
            return false;
        for (size_t i = 1; i + 1 < raw.size(); ++i)
            if (raw[i] > 0x0F)
                return false;
        return ! sequenceOf (m).has_value();
    }

    // Answers the first frame so the device counts as heard, then only what
    // `later` gives.
    struct ScriptedDevice
    {
        std::function<std::vector<juce::MidiMessage> (const juce::MidiMessage&, int received)> later;
        std::atomic<int> received { 0 };

        VirtualMidiBackend::Responder responder()
        {
            return [this] (const juce::MidiMessage& m)
            {
                const int n = ++received;
                if (n == 1)
                    return echoReversed (m);
                return later ? later (m, n) : std::vector<juce::MidiMessage>();
            };
        }
    };
}

TEST_F (QuorCommMidiResend, AGoodAnswerIsDeliveredOnTheInputThreadAndStopsTheResends)
{
    openWithDevice (echoReversed);

    for (auto version : { version2, version1 })
    {
        SCOPED_TRACE (version);
        backend->clearSentMessages();
        const auto before = payloadList().size();

        writePayload ({ 0x02, 0x01, 0x00, 0x01 }, 17, version);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadList().size() == before + 1; }, 2000));

        const auto answer = payloadList().back();
        EXPECT_EQ (answer.payload, (Bytes { 0x01, 0x00, 0x01, 0x02 }));
        EXPECT_EQ (answer.sequence, 17);
        EXPECT_FALSE (answer.onMessageThread);

        // The frame left as the packed form with its version's marker.
        const auto sent = backend->getSentMessages();
        ASSERT_EQ (sent.size(), 1u);
        const auto frame = frameOf ({ 0x02, 0x01, 0x00, 0x01 }, 17, version);
        EXPECT_EQ (rawOf (sent[0].message), rawOf (MidiSysEx::makeFrameMessage (frame.data(), (int) frame.size(), version == version2)));

        mivutest::pumpFor (4 * link->resendIntervalMs);
        EXPECT_EQ (backend->getNumSentMessages(), 1);
    }
    EXPECT_EQ (countOf (responseTimeout), 0);
}

TEST_F (QuorCommMidiResend, AnAnswerAfterTheThirdResendStopsFurtherResends)
{
    std::atomic<int> received { 0 };
    openWithDevice ([&] (const juce::MidiMessage& m)
    {
        // The first send and three resends go unanswered.
        return ++received == 4 ? echoReversed (m) : std::vector<juce::MidiMessage>();
    });

    writePayload ({ 5, 6 }, 3);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return ! payloadList().empty(); }, 3000));
    mivutest::pumpFor (4 * link->resendIntervalMs);

    const auto sent = backend->getSentMessages();
    ASSERT_EQ (sent.size(), 4u);
    for (auto& s : sent)
        EXPECT_EQ (rawOf (s.message), rawOf (sent[0].message));
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE (sent[i].timeMs - sent[i - 1].timeMs, link->resendIntervalMs - 20);   // the framework's timers may fire a few ms early

    EXPECT_EQ (countOf (responseTimeout), 0);
}

TEST_F (QuorCommMidiResend, SetResponseReceivedStopsTheResendsWhateverTheSequenceNumber)
{
    openWithDevice();
    writePayload ({ 1 }, 40);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return backend->getNumSentMessages() == 2; }, 2000));

    link->setResponseReceived (200);
    mivutest::pumpFor (4 * link->resendIntervalMs);
    EXPECT_EQ (backend->getNumSentMessages(), 2);
    EXPECT_EQ (countOf (responseTimeout), 0);
}

TEST_F (QuorCommMidiResend, AHeardDeviceThatStopsAnsweringTimesOutWithoutTheFallback)
{
    // The device answers the first frame; the engine then resets, as it does
    // after every answer. A lost answer later must not mark it as legacy.
    ScriptedDevice device;
    openWithDevice (device.responder());

    writePayload ({ 1, 2 }, 1);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadList().size() == 1; }, 2000));
    link->setResponseReceived (1);

    writePayload ({ 3, 4 }, 2);
    ASSERT_TRUE (waitForStatusCount (responseTimeout, 1));

    const auto sends = sentWithSequence (2);
    ASSERT_EQ (sends.size(), 6u);
    // The time-out comes with the sixth send, not an interval after it.
    EXPECT_LT (statusList().back().timeMs - sends.back().timeMs, link->resendIntervalMs / 2);

    mivutest::pumpFor (4 * link->resendIntervalMs);
    for (auto& s : backend->getSentMessages())
        EXPECT_FALSE (isNibbleForm (s.message));
    EXPECT_EQ (backend->getNumSentMessages(), 7);
    EXPECT_EQ (countOf (responseTimeout), 1);
    EXPECT_EQ (countOf (fallbackReply), 0);

    const auto timeout = statusList().back();
    EXPECT_EQ (timeout.status, responseTimeout);
    EXPECT_EQ (timeout.argument, 0);
    EXPECT_TRUE (timeout.onMessageThread);
}

TEST_F (QuorCommMidiResend, ASilentDeviceGetsTheNibbleFormThenTimesOut)
{
    openWithDevice();
    const Bytes payload { 0x02, 0x01, 0x00, 0x01 };
    writePayload (payload, 0);
    ASSERT_TRUE (waitForStatusCount (responseTimeout, 1, 5000));

    const auto frame = frameOf (payload, 0);
    const auto packed = rawOf (MidiSysEx::makeFrameMessage (frame.data(), (int) frame.size(), true));
    const auto nibbles = rawOf (MidiSysEx::makeNibbleMessage (frame.data(), (int) frame.size()));

    const auto sent = backend->getSentMessages();
    ASSERT_EQ (sent.size(), 12u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ (rawOf (sent[i].message), i < 6 ? packed : nibbles) << "send " << i;

    // The nibble form follows the sixth send at once.
    EXPECT_LT (sent[6].timeMs - sent[5].timeMs, link->resendIntervalMs / 2);

    mivutest::pumpFor (4 * link->resendIntervalMs);
    EXPECT_EQ (backend->getNumSentMessages(), 12);
    EXPECT_EQ (countOf (responseTimeout), 1);
}

TEST_F (QuorCommMidiResend, AnAnswerToTheNibbleFormIsAFallbackReply)
{
    std::atomic<int> nibbleSends { 0 };
    openWithDevice ([&] (const juce::MidiMessage& m)
    {
        if (! isNibbleForm (m))
            return std::vector<juce::MidiMessage>();
        ++nibbleSends;
        // A legacy device answers in its own form; even a good packed frame
        // is not parsed while the fallback runs.
        return std::vector<juce::MidiMessage> { replyOf ({ 9, 9 }, 0) };
    });

    writePayload ({ 0x02, 0x01, 0x00, 0x01 }, 0);
    ASSERT_TRUE (waitForStatusCount (fallbackReply, 1, 5000));
    EXPECT_EQ (nibbleSends.load(), 1);
    EXPECT_TRUE (payloadList().empty());

    const auto reply = statusList().back();
    EXPECT_EQ (reply.argument, 0);
    EXPECT_FALSE (reply.onMessageThread);

    // The engine resets on the reply; nothing more is sent.
    link->reset();
    const int sent = backend->getNumSentMessages();
    mivutest::pumpFor (4 * link->resendIntervalMs);
    EXPECT_EQ (backend->getNumSentMessages(), sent);
    EXPECT_EQ (countOf (responseTimeout), 0);
}

TEST_F (QuorCommMidiResend, RepliesThatCarryNoGoodFrameLeaveTheResendsRunning)
{
    auto corrupt = [] (juce::uint8 sequence)
    {
        auto frame = frameOf ({ 1, 2, 3 }, sequence);
        frame.back() ^= 0x01;
        return MidiSysEx::makeFrameMessage (frame.data(), (int) frame.size(), true);
    };

    auto oversized = [] (juce::uint8 sequence)
    {
        // A good frame at the front of more packed data than the device can send.
        auto bytes = frameOf ({ 1, 2, 3 }, sequence);
        bytes.resize (1800, 0x00);
        Bytes raw { 0xF0, 0x00 };
        Bytes packed ((size_t) MidiSysEx::packedSize ((int) bytes.size()));
        byte_encodeStream8BitTo7Bit (bytes.data(), packed.data(), (juce::uint16) bytes.size());
        raw.insert (raw.end(), packed.begin(), packed.end());
        raw.push_back (0xF7);
        return sysExOf (raw);
    };

    struct Case
    {
        const char* name;
        std::function<juce::MidiMessage (juce::uint8)> reply;
    };
    const Case cases[] = {
        { "wrong CRC", corrupt },
        { "no data bytes", [] (juce::uint8) { return sysExOf ({ 0xF0, 0xF7 }); } },
        { "only the marker", [] (juce::uint8) { return sysExOf ({ 0xF0, 0x00, 0xF7 }); } },
        { "more than 2047 packed bytes", oversized },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();

        ScriptedDevice device;
        device.later = [&] (const juce::MidiMessage& m, int) { return std::vector<juce::MidiMessage> { c.reply (*sequenceOf (m)) }; };
        openWithDevice (device.responder());

        writePayload ({ 1 }, 1);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadList().size() == 1; }, 2000));
        link->setResponseReceived (1);

        writePayload ({ 1, 2, 3 }, 2);
        ASSERT_TRUE (waitForStatusCount (responseTimeout, 1));
        EXPECT_EQ (sentWithSequence (2).size(), 6u);
        EXPECT_EQ (payloadList().size(), 1u);

        TearDown();
    }
}

TEST_F (QuorCommMidiResend, OtherMessagesAreIgnored)
{
    auto device = openWithDevice();
    writePayload ({ 1 }, 1);
    backend->sendFromDevice (device.input, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    backend->sendFromDevice (device.input, juce::MidiMessage::controllerEvent (1, 7, 0));
    ASSERT_TRUE (waitForStatusCount (responseTimeout, 1, 5000));
    EXPECT_TRUE (payloadList().empty());
}

TEST_F (QuorCommMidiResend, FramesBeyondThePackingLimitAreRefusedWithALogLine)
{
    mivutest::LogCapture log;
    openWithDevice();

    const Bytes largest ((size_t) MidiSysEx::maxFrameSize - QuorCommPacket::overhead, 0xA5);
    writePayload (largest, 1);
    ASSERT_EQ (backend->getNumSentMessages(), 1);
    const auto sent = backend->getSentMessages()[0].message;
    ASSERT_EQ (sent.getRawDataSize(), MidiSysEx::maxPackedSize + 3);
    EXPECT_EQ (MidiSysEx::unpack (MidiSysEx::packedDataOf (sent)), frameOf (largest, 1));

    link->reset();
    backend->clearSentMessages();

    const Bytes tooLong (largest.size() + 1, 0xA5);
    writePayload (tooLong, 2);
    mivutest::pumpFor (3 * link->resendIntervalMs);
    EXPECT_EQ (backend->getNumSentMessages(), 0);
    EXPECT_TRUE (log.waitFor ("frame of 1792 bytes exceeds 1791, not sent"));
}

TEST_F (QuorCommMidiResend, OversizedMessagesAreDroppedWithALogLine)
{
    mivutest::LogCapture log;
    auto device = openWithDevice();
    Bytes raw { 0xF0, 0x00 };
    raw.resize (2 + MidiSysEx::maxPackedSize + 1, 0x11);
    raw.push_back (0xF7);
    backend->sendFromDevice (device.input, sysExOf (raw));

    EXPECT_TRUE (log.waitFor ("2048 packed bytes exceeds 2047, dropped"));
}

TEST (QuorCommMidiResendE2E, UnansweredFrameIsSentSixTimesASecondApartThenTimesOut)
{
    auto backend = std::make_shared<VirtualMidiBackend>();
    std::atomic<int> received { 0 };
    backend->addDevice ("Quorvent Mivu", [&] (const juce::MidiMessage& m)
    {
        return ++received == 1 ? echoReversed (m) : std::vector<juce::MidiMessage>();
    });

    QuorCommMidi link (backend);
    link.acceptedPortNames = { "Quorvent Mivu", "Veskal" };

    std::mutex mutex;
    std::vector<std::pair<QuorCommStatus, double>> statuses;
    std::atomic<int> payloads { 0 };
    link.statusCallback = [&] (QuorCommStatus s, juce::uint16)
    {
        std::lock_guard<std::mutex> sl (mutex);
        statuses.push_back ({ s, juce::Time::getMillisecondCounterHiRes() });
    };
    link.payloadCallback = [&] (const juce::uint8*, juce::uint16, juce::uint8) { ++payloads; };
    auto has = [&] (QuorCommStatus s)
    {
        std::lock_guard<std::mutex> sl (mutex);
        for (auto& e : statuses)
            if (e.first == s)
                return true;
        return false;
    };

    const auto openAsked = juce::Time::getMillisecondCounterHiRes();
    link.open();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return has (openingSuccess); }, 4000));
    EXPECT_GE (statuses[0].second - openAsked, 1400);

    const juce::uint8 first[] = { 2, 1, 0, 1 };
    link.write (first, 4, 0, true, version2);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloads == 1; }, 2000));
    link.setResponseReceived (0);
    backend->clearSentMessages();

    const juce::uint8 second[] = { 2, 1, 0, 2 };
    link.write (second, 4, 1, true, version2);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return has (responseTimeout); }, 9000));

    const auto sent = backend->getSentMessages();
    ASSERT_EQ (sent.size(), 6u);
    for (size_t i = 1; i < sent.size(); ++i)
    {
        const auto gap = sent[i].timeMs - sent[i - 1].timeMs;
        EXPECT_GE (gap, 975);
        EXPECT_LT (gap, 1500);
    }
    EXPECT_GE (statuses.back().second - sent.front().timeMs, 4900);
}
