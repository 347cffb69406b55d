#include "tests/link/QuorCommMidiFixture.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace midilinktest;

namespace
{
    using QuorCommMidiThreads = MidiLinkFixture;
}

// The engine's way: a worker thread writes one frame at a time, waits for its
// answer and reports it with setResponseReceived, while the device answers on
// its own thread and the resend timers run on the message thread. The device
// ignores every third frame's first send, so resends and answers cross.
TEST_F (QuorCommMidiThreads, AWorkerThreadExchangesFramesWhileResendsRun)
{
    link->resendIntervalMs = 25;

    std::atomic<int> received { 0 };
    openWithDevice ([&] (const juce::MidiMessage& m)
    {
        const int n = ++received;
        const auto sequence = sequenceOf (m);
        if (! sequence || (*sequence % 3 == 0 && (n % 2) == 1))
            return std::vector<juce::MidiMessage>();
        return echoReversed (m);
    });

    std::mutex answerMutex;
    std::condition_variable answered;
    int lastAnswer = -1;

    link->payloadCallback = [&] (const juce::uint8* data, juce::uint16 length, juce::uint8 sequence)
    {
        {
            std::lock_guard<std::mutex> sl (mutex);
            payloads.push_back ({ Bytes (data, data + length), sequence, false });
        }
        std::lock_guard<std::mutex> sl (answerMutex);
        lastAnswer = sequence;
        answered.notify_all();
    };

    constexpr int frames = 150;
    std::atomic<bool> done { false };
    std::atomic<int> failures { 0 };

    std::thread worker ([&]
    {
        for (int i = 0; i < frames; ++i)
        {
            const auto sequence = (juce::uint8) (i % 255);
            const Bytes payload { 3, 1, (juce::uint8) (i >> 8), (juce::uint8) i };
            link->write (payload.data(), (juce::uint16) payload.size(), sequence, true, version2);

            std::unique_lock<std::mutex> sl (answerMutex);
            if (! answered.wait_for (sl, std::chrono::seconds (5), [&] { return lastAnswer == sequence; }))
            {
                ++failures;
                break;
            }
            sl.unlock();
            link->setResponseReceived (sequence);
        }
        done = true;
    });

    const bool finished = mivutest::pumpUntil ([&] { return done.load(); }, 60000);
    worker.join();
    ASSERT_TRUE (finished);
    EXPECT_EQ (failures.load(), 0);

    const auto answers = payloadList();
    ASSERT_GE (answers.size(), (size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        // A frame whose resend crossed its answer may be answered twice; every
        // answer carries its own frame's payload.
        const auto& a = answers[(size_t) i];
        const int frame = (a.payload[1] << 8) | a.payload[0];
        EXPECT_EQ (a.sequence, frame % 255);
        EXPECT_EQ (a.payload[2], 1);
        EXPECT_EQ (a.payload[3], 3);
    }
    EXPECT_EQ (countOf (responseTimeout), 0);
    EXPECT_EQ (countOf (fallbackReply), 0);

    // Nothing is left resending once the last answer is in.
    const int sent = backend->getNumSentMessages();
    mivutest::pumpFor (4 * link->resendIntervalMs);
    EXPECT_EQ (backend->getNumSentMessages(), sent);

    // Its threads call back into this test's locals: the link goes first.
    link.reset();
}

// The engine's callbacks only queue events, but queueing takes the queue's
// lock, which its send thread may hold while it writes. The link must not
// hold its own lock across a callback, or the two would wait on each other.
TEST_F (QuorCommMidiThreads, CallbacksMayTakeALockTheWritingThreadHolds)
{
    link->resendIntervalMs = 5;
    openWithDevice (echoReversed);

    std::mutex engineLock;
    std::atomic<int> answers { 0 };
    link->payloadCallback = [&] (const juce::uint8*, juce::uint16, juce::uint8)
    {
        std::lock_guard<std::mutex> sl (engineLock);
        ++answers;
    };
    link->statusCallback = [&] (QuorCommStatus, juce::uint16)
    {
        std::lock_guard<std::mutex> sl (engineLock);
    };

    std::atomic<bool> done { false };
    std::mutex doneMutex;
    std::condition_variable doneChanged;

    // A deadlock may hold the message thread too, so the verdict comes from
    // a thread of its own.
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> sl (doneMutex);
        if (! doneChanged.wait_for (sl, std::chrono::seconds (20), [&] { return done.load(); }))
        {
            std::fprintf (stderr, "the writing thread and a callback wait on each other\n");
            std::_Exit (1);
        }
    });

    std::thread worker ([&]
    {
        for (int i = 0; i < 400; ++i)
        {
            const juce::uint8 payload[] = { 2, 1, 0, (juce::uint8) i };
            std::lock_guard<std::mutex> sl (engineLock);
            link->write (payload, 4, (juce::uint8) (i % 255), true, version2);
            if (i % 7 == 0)
                link->setResponseReceived (0);
        }
        {
            std::lock_guard<std::mutex> sl (doneMutex);
            done = true;
        }
        doneChanged.notify_all();
    });

    EXPECT_TRUE (mivutest::pumpUntil ([&] { return done.load(); }, 30000));
    worker.join();
    watchdog.join();
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return answers > 0; }, 2000));

    // Its threads call back into this test's locals (a resend every 5 ms):
    // the link goes before the lock they take does.
    link.reset();
}
