#include "link/QuorCommSerial.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

// Many frames against a device that misbehaves at random: each frame must end
// exactly one way, answered or timed out, after at most five writes.
TEST (QuorCommSerialSoak, EveryFrameEndsOnceUnderRandomFaults)
{
    using mivutest::DevicePeer;
    using Reply = DevicePeer::Reply;

    DevicePeer peer;
    QuorCommSerial link;

    std::mutex lock;
    std::map<int, int> answers, timeouts;

    link.payloadCallback = [&] (const juce::uint8*, juce::uint16, juce::uint8 seq)
    {
        link.setResponseReceived (seq);
        const std::lock_guard<std::mutex> g (lock);
        ++answers[seq];
    };
    link.statusCallback = [&] (QuorCommStatus s, juce::uint16 argument)
    {
        if (s == responseTimeout)
        {
            const std::lock_guard<std::mutex> g (lock);
            ++timeouts[argument];
        }
    };

    link.portPath = peer.getPath();
    link.open();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOpen(); }, 3000));

    juce::Random r (20261226);
    const std::vector<juce::uint8> payload { 3, 3, 0, 12, 1 };

    for (int i = 0; i < 250; ++i)
    {
        const auto seq = (juce::uint8) (i % 255);
        {
            const std::lock_guard<std::mutex> g (lock);
            answers.erase (seq);
            timeouts.erase (seq);
        }

        std::vector<Reply> replies;
        switch (r.nextInt (8))
        {
            case 0: replies = { Reply::ack().withCorruptCrc(), Reply::ack() }; break;
            case 1: replies = { Reply::ack().delayedBy (20 + r.nextInt (250)) }; break;
            case 2: replies = { Reply::ack().withSequenceOffset (1 + r.nextInt (3)), Reply::ack() }; break;
            case 3: if (r.nextInt (10) == 0) replies = std::vector<Reply> (5, Reply::silence()); break;
            case 4: replies = { Reply::silence(), Reply::ack() }; break;
            default: break;
        }

        peer.clearReceived();
        peer.queueReplies (replies);
        link.write (payload.data(), (juce::uint16) payload.size(), seq, true, version2);

        ASSERT_TRUE (mivutest::pumpUntil ([&]
        {
            const std::lock_guard<std::mutex> g (lock);
            return (answers.count (seq) > 0 || timeouts.count (seq) > 0) && link.isOutputAvailable();
        }, 3000)) << "frame " << i;

        const std::lock_guard<std::mutex> g (lock);
        const int ends = (answers.count (seq) ? answers[seq] : 0) + (timeouts.count (seq) ? timeouts[seq] : 0);
        EXPECT_EQ (ends, 1) << "frame " << i;
        EXPECT_LE (peer.getReceivedCount(), 5u) << "frame " << i;
    }

    link.close();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.status.load() == closingSuccess; }, 3000));
}
