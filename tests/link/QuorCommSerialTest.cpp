#include "foundation/QuorLogger.h"
#include "link/QuorCommSerial.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

namespace
{
    using mivutest::DevicePeer;
    using Bytes = std::vector<juce::uint8>;
    using Status = std::pair<int, int>;   // status, argument

    // A serial link wired to a scripted device, recording what it reports.
    // Like the engine, it reports every received answer back to the link.
    struct LinkFixture : ::testing::Test
    {
        LinkFixture()
        {
            link.statusCallback = [this] (QuorCommStatus s, juce::uint16 argument)
            {
                const std::lock_guard<std::mutex> g (lock);
                statuses.push_back ({ (int) s, (int) argument });
            };

            link.payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 seq)
            {
                {
                    const std::lock_guard<std::mutex> g (lock);
                    payloads.push_back ({ Bytes (data, data + length), seq });
                }

                if (answerFrames)
                    link.setResponseReceived (seq);
            };
        }

        std::vector<Status> getStatuses()
        {
            const std::lock_guard<std::mutex> g (lock);
            return statuses;
        }

        bool hasStatus (int s)
        {
            for (auto& st : getStatuses())
                if (st.first == s)
                    return true;
            return false;
        }

        void clearStatuses()
        {
            const std::lock_guard<std::mutex> g (lock);
            statuses.clear();
        }

        size_t payloadCount()
        {
            const std::lock_guard<std::mutex> g (lock);
            return payloads.size();
        }

        void openOnPeer()
        {
            link.portPath = peer.getPath();
            link.open();
            ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOpen(); }, 3000));
            clearStatuses();
        }

        void send (const Bytes& payload, juce::uint8 seq, bool expectResponse = true)
        {
            link.write (payload.data(), (juce::uint16) payload.size(), seq, expectResponse, version2);
        }

        static std::vector<int> sequenceNumbersOf (const std::vector<DevicePeer::Received>& frames)
        {
            std::vector<int> out;
            for (auto& f : frames)
                out.push_back (f.sequenceNumber);
            return out;
        }

        DevicePeer peer;
        QuorCommSerial link;
        std::atomic<bool> answerFrames { true };

        std::mutex lock;
        std::vector<Status> statuses;
        std::vector<std::pair<Bytes, int>> payloads;
    };

    const Bytes setSpeaker { 3, 3, 0, 12, 1 };
    const Bytes setVibration { 3, 3, 0, 29, 0 };
}

TEST_F (LinkFixture, ReportsStatusesInOrder)
{
    struct Step { juce::String path; bool open; std::vector<Status> expected; };

    const std::vector<Step> steps = {
        // Close while closed changes nothing but still reports.
        { {}, false, { { closeRequested, 0 }, { closing, 0 }, { closingSuccess, 0 } } },
        { "/nonexistent/ttyACM7", true, { { openRequested, 0 }, { opening, 0 }, { openingFailed, 0 } } },
        { peer.getPath(), true, { { openRequested, 0 }, { opening, 0 }, { openingSuccess, 0 } } },
        { {}, false, { { closeRequested, 0 }, { closing, 0 }, { closingSuccess, 0 } } },
    };

    for (const auto& step : steps)
    {
        clearStatuses();

        if (step.open)
        {
            link.portPath = step.path;
            link.open();
        }
        else
        {
            link.close();
        }

        const int last = step.expected.back().first;
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.status.load() == last && link.requestedStatus.load() == 0; }, 3000));
        EXPECT_EQ (getStatuses(), step.expected) << step.path;
    }

    EXPECT_FALSE (link.isOpen());
}

TEST_F (LinkFixture, RepeatedRequestsReportNothing)
{
    // Asked again while the link thread is still carrying out the request.
    link.statusCallback = [this] (QuorCommStatus s, juce::uint16 a)
    {
        {
            const std::lock_guard<std::mutex> g (lock);
            statuses.push_back ({ (int) s, (int) a });
        }

        if (s == opening)
            link.open();
        else if (s == closing)
            link.close();
    };

    link.portPath = peer.getPath();
    link.open();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOpen() && link.requestedStatus.load() == 0; }, 3000));
    link.close();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess) && link.requestedStatus.load() == 0; }, 3000));

    EXPECT_EQ (getStatuses(), (std::vector<Status> { { openRequested, 0 }, { opening, 0 }, { openingSuccess, 0 },
                                                     { closeRequested, 0 }, { closing, 0 }, { closingSuccess, 0 } }));
}

TEST_F (LinkFixture, CloseArrivingDuringAnOpenIsCarriedOutAfterIt)
{
    // The close comes in on the link thread itself while it is opening,
    // as a connection error during opening would.
    link.statusCallback = [this] (QuorCommStatus s, juce::uint16 a)
    {
        {
            const std::lock_guard<std::mutex> g (lock);
            statuses.push_back ({ (int) s, (int) a });
        }

        if (s == opening)
            link.close();
    };

    link.portPath = peer.getPath();
    link.open();

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess); }, 3000));
    EXPECT_EQ (getStatuses(), (std::vector<Status> { { openRequested, 0 }, { opening, 0 }, { closeRequested, 0 },
                                                     { openingSuccess, 0 }, { closing, 0 }, { closingSuccess, 0 } }));
    EXPECT_FALSE (link.isOpen());
    EXPECT_EQ (link.requestedStatus.load(), 0);
}

TEST_F (LinkFixture, AnsweredFrameFreesTheOutputAndDeliversTheReply)
{
    // The answer takes a while, so the frame is seen holding the link first:
    // the link's round trip is quicker than this test's next line.
    peer.setScript ([] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
    {
        if (r.type() == 2 && r.group() == 1 && r.id() == 5)
            return DevicePeer::Reply::getReply (1, 5, { 0x2A, 0x00 }).delayedBy (100);
        return {};
    });

    // Nothing goes out before the link is open.
    send (setSpeaker, 1);
    EXPECT_TRUE (link.isOutputAvailable());

    openOnPeer();

    // A payload whose frame size would not fit its 16-bit count.
    const Bytes huge (0xFFFF - 3, 0x11);
    send (huge, 2);
    EXPECT_TRUE (link.isOutputAvailable());

    const Bytes getBattery { 2, 1, 0, 5 };
    send (getBattery, 9);
    EXPECT_FALSE (link.isOutputAvailable());
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000));

    EXPECT_EQ (payloads[0].first, (Bytes { 2, 1, 0, 5, 0x2A, 0x00 }));
    EXPECT_EQ (payloads[0].second, 9);

    const auto received = peer.getReceived();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].payload, getBattery);
    EXPECT_EQ (received[0].version, version2);
}

TEST_F (LinkFixture, AnAnswerFreesTheLinkForTheNextFrameAtOnce)
{
    // The sender asks for the link straight after it has reported the answer:
    // the answered frame must not hold it until the output thread comes by.
    answerFrames = false;
    peer.setScript ([] (const DevicePeer::Received&) { return DevicePeer::Reply::silence(); });
    openOnPeer();

    for (juce::uint8 seq : { 30, 31, 32 })
    {
        send (setSpeaker, seq);
        ASSERT_TRUE (peer.waitForReceived ((size_t) seq - 29, 2000));
        EXPECT_FALSE (link.isOutputAvailable());

        link.setResponseReceived (seq);
        EXPECT_TRUE (link.isOutputAvailable()) << (int) seq;
    }

    // Answered frames are not written again.
    mivutest::pumpFor (400);
    EXPECT_EQ (sequenceNumbersOf (peer.getReceived()), (std::vector<int> { 30, 31, 32 }));
}

TEST_F (LinkFixture, UnansweredFrameIsWrittenFiveTimesThenTimesOut)
{
    peer.setScript ([] (const DevicePeer::Received&) { return DevicePeer::Reply::silence(); });
    openOnPeer();

    send (setSpeaker, 42);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (responseTimeout); }, 4000));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOutputAvailable(); }, 500));

    EXPECT_EQ (getStatuses(), (std::vector<Status> { { responseTimeout, 42 } }));
    EXPECT_TRUE (link.isOpen());

    // Proves nothing more of frame 42 is on its way: the next frame follows it.
    send (setVibration, 43);
    ASSERT_TRUE (peer.waitForReceived (6, 2000));

    const auto frames = peer.getReceived();
    EXPECT_EQ (sequenceNumbersOf (frames), (std::vector<int> { 42, 42, 42, 42, 42, 43 }));

    // The peer stamps each frame when its reader gets to it, so a late read
    // of one frame shortens the next gap on a loaded machine.
    for (size_t i = 1; i < 5; ++i)
    {
        const double gap = frames[i].timeMs - frames[i - 1].timeMs;
        EXPECT_GE (gap, 250.0) << i;
        EXPECT_LE (gap, 450.0) << i;
    }
}

TEST_F (LinkFixture, AFrameWrittenWhileTheThreadWaitsOnAnEarlierOneIsResentOnItsOwnTime)
{
    // Frame 50 is answered at once, 51 never: 51 leaves while the output
    // thread still waits out 50's resend time, and is resent counting from
    // its own write.
    peer.setScript ([] (const DevicePeer::Received& r)
    {
        return r.sequenceNumber == 50 ? std::optional<DevicePeer::Reply> (DevicePeer::Reply::ack())
                                      : std::optional<DevicePeer::Reply> (DevicePeer::Reply::silence());
    });
    openOnPeer();

    send (setSpeaker, 50);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000));
    mivutest::pumpFor (150);
    send (setVibration, 51);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (responseTimeout); }, 4000));

    const auto frames = peer.getReceived();
    ASSERT_EQ (sequenceNumbersOf (frames), (std::vector<int> { 50, 51, 51, 51, 51, 51 }));
    for (size_t i = 2; i < frames.size(); ++i)
    {
        const double gap = frames[i].timeMs - frames[i - 1].timeMs;
        EXPECT_GE (gap, 250.0) << i;
        EXPECT_LE (gap, 450.0) << i;
    }
    EXPECT_EQ (getStatuses(), (std::vector<Status> { { responseTimeout, 51 } }));
}

TEST_F (LinkFixture, AnswerBetweenResendsStopsThem)
{
    // Silent at first, answered on the second write.
    peer.queueReplies ({ DevicePeer::Reply::silence(), DevicePeer::Reply::ack() });
    openOnPeer();

    send (setSpeaker, 7);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000));

    send (setVibration, 8);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 2 && link.isOutputAvailable(); }, 2000));

    EXPECT_EQ (sequenceNumbersOf (peer.getReceived()), (std::vector<int> { 7, 7, 8 }));
    EXPECT_FALSE (hasStatus (responseTimeout));
}

TEST_F (LinkFixture, WrongSequenceNumberIsNotTakenAsTheAnswer)
{
    // The answer to 20 comes back as 21, then right.
    peer.queueReplies ({ DevicePeer::Reply::ack().withSequenceOffset (1), DevicePeer::Reply::ack() });
    openOnPeer();

    send (setSpeaker, 20);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 2 && link.isOutputAvailable(); }, 2000));
    EXPECT_EQ (sequenceNumbersOf (peer.getReceived()), (std::vector<int> { 20, 20 }));
    EXPECT_FALSE (hasStatus (responseTimeout));
}

TEST_F (LinkFixture, SecondWriteWhilePendingIsDropped)
{
    peer.queueReplies ({ DevicePeer::Reply::ack().delayedBy (100) });
    openOnPeer();

    send (setSpeaker, 1);
    send (setVibration, 2);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000));

    send (setVibration, 3);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 2; }, 2000));

    const auto frames = peer.getReceived();
    EXPECT_EQ (sequenceNumbersOf (frames), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (frames[0].payload, setSpeaker);
}

TEST_F (LinkFixture, FrameWithoutExpectedResponseLeavesAtOnce)
{
    answerFrames = false;
    peer.setScript ([] (const DevicePeer::Received&) { return DevicePeer::Reply::silence(); });
    openOnPeer();

    send (setSpeaker, 5, false);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOutputAvailable(); }, 200));
    send (setVibration, 6, false);
    ASSERT_TRUE (peer.waitForReceived (2, 2000));

    EXPECT_EQ (sequenceNumbersOf (peer.getReceived()), (std::vector<int> { 5, 6 }));
    EXPECT_FALSE (hasStatus (responseTimeout));
}

TEST_F (LinkFixture, MismatchedAnswersAreLoggedAndLeaveTheFrameInFlight)
{
    mivutest::LogCapture logger;

    answerFrames = false;
    peer.setScript ([] (const DevicePeer::Received&) { return DevicePeer::Reply::silence(); });
    openOnPeer();

    link.setResponseReceived (3);
    send (setSpeaker, 4);
    link.setResponseReceived (5);
    EXPECT_FALSE (link.isOutputAvailable());
    link.setResponseReceived (4);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOutputAvailable(); }, 1000));

    QuorLogger::flushProcessLog();

    const auto log = logger.lines().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("ERROR - setResponseReceived for sequnce number:3, but the outboundPacketEntry has alreay been reset")) << log;
    EXPECT_TRUE (log.contains ("ERROR - setResponseReceived sequence numbers don't match: expected: 4 , received:5")) << log;
}

TEST_F (LinkFixture, UnpluggingClosesOnceAndReplugOpensAgain)
{
    openOnPeer();
    send (setSpeaker, 1);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1; }, 2000));

    peer.unplug();
    // A frame in flight when the wire goes: the output side fails too.
    send (setVibration, 2);

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess); }, 3000));
    EXPECT_EQ (getStatuses(), (std::vector<Status> { { closeRequested, 0 }, { closing, 0 }, { closingSuccess, 0 } }));
    EXPECT_FALSE (link.isOpen());
    EXPECT_TRUE (link.isOutputAvailable());

    clearStatuses();
    link.portPath = peer.replug();
    link.open();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOpen(); }, 3000));
    EXPECT_EQ (getStatuses(), (std::vector<Status> { { openRequested, 0 }, { opening, 0 }, { openingSuccess, 0 } }));

    send (setVibration, 3);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 2; }, 2000));
}

TEST_F (LinkFixture, PeerRepliesReachTheLinkAsScripted)
{
    using Reply = DevicePeer::Reply;

    struct Case
    {
        const char* name;
        Bytes sent;
        std::vector<Reply> replies;
        Bytes expectedDelivered;
        size_t expectedWrites;
    };

    const Bytes getUnknown { 2, 1, 0, 99 };
    const Bytes getVolume { 2, 3, 0, 1 };
    peer.setGetReply (3, 1, { 0x40 });

    const std::vector<Case> cases = {
        { "default ack of a set", setSpeaker, {}, { 1, 0, 0 }, 1 },
        { "error code", setSpeaker, { Reply::ack (0x0102) }, { 1, 1, 2 }, 1 },
        { "stored get reply", getVolume, {}, { 2, 3, 0, 1, 0x40 }, 1 },
        { "unknown get", getUnknown, {}, { 1, 0, 1 }, 1 },
        { "corrupt CRC is dropped, the resend is answered", setSpeaker, { Reply::ack().withCorruptCrc(), Reply::ack() }, { 1, 0, 0 }, 2 },
        { "delayed ack", setSpeaker, { Reply::ack().delayedBy (120) }, { 1, 0, 0 }, 1 },
        { "version 1 answer to a version 2 frame", setSpeaker, { Reply::ack().withVersion (version1) }, { 1, 0, 0 }, 1 },
    };

    openOnPeer();
    juce::uint8 seq = 30;

    for (const auto& c : cases)
    {
        peer.clearReceived();
        {
            const std::lock_guard<std::mutex> g (lock);
            payloads.clear();
        }

        peer.queueReplies (c.replies);
        send (c.sent, ++seq);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000)) << c.name;

        EXPECT_EQ (payloads[0].first, c.expectedDelivered) << c.name;
        EXPECT_EQ (payloads[0].second, seq) << c.name;
        EXPECT_EQ (peer.getReceivedCount(), c.expectedWrites) << c.name;
    }

    // Garbage on the wire before an answer does not hide it.
    peer.setScript ([this] (const DevicePeer::Received&)
    {
        peer.sendRaw ({ 0x00, 0x2D, 0x00, 0x82, 0x7F });
        return std::optional<DevicePeer::Reply> (DevicePeer::Reply::ack (7));
    });
    {
        const std::lock_guard<std::mutex> g (lock);
        payloads.clear();
    }
    send (setSpeaker, ++seq);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1; }, 2000));
    EXPECT_EQ (payloads[0].first, (Bytes { 1, 0, 7 }));
}

TEST_F (LinkFixture, PeerSpeaksTheBlobTransferCommands)
{
    DevicePeer::BlobSettings settings;
    settings.readData = [] (juce::uint16 blobType, const Bytes& request)
    {
        // Echoes the type and the request, in two pieces.
        return std::vector<Bytes> { { (juce::uint8) blobType }, request };
    };
    peer.enableBlobTransfers (settings);
    openOnPeer();

    juce::uint8 seq = 0;
    auto exchange = [&] (const Bytes& payload) -> Bytes
    {
        {
            const std::lock_guard<std::mutex> g (lock);
            payloads.clear();
        }
        send (payload, ++seq);
        if (! mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000))
            return {};
        const std::lock_guard<std::mutex> g (lock);
        return payloads[0].first;
    };

    const Bytes ack { 1, 0, 0 };

    // Write: two blocks of type 1 (one in two chunks), then the save step 8.
    EXPECT_EQ (exchange ({ 3, 1, 0, 4, 0, 0, 0, 1, 10, 11, 12 }), ack);
    EXPECT_EQ (exchange ({ 3, 1, 0, 4, 0, 3, 13, 14 }), ack);
    EXPECT_EQ (exchange ({ 3, 1, 0, 5 }), ack);
    EXPECT_EQ (exchange ({ 2, 1, 0, 10 }), (Bytes { 2, 1, 0, 10, 2 }));
    EXPECT_EQ (exchange ({ 3, 1, 0, 4, 0, 0, 0, 1, 20 }), ack);
    EXPECT_EQ (exchange ({ 3, 1, 0, 5 }), ack);
    EXPECT_EQ (exchange ({ 3, 1, 0, 8, 0 }), ack);
    EXPECT_EQ (exchange ({ 2, 1, 0, 8 }), (Bytes { 2, 1, 0, 8, 2 }));

    const auto written = peer.getWrittenBlocks();
    ASSERT_EQ (written.size(), 2u);
    EXPECT_EQ (written[0].blobType, 1);
    EXPECT_EQ (written[0].data, (Bytes { 10, 11, 12, 13, 14 }));
    EXPECT_EQ (written[1].data, (Bytes { 20 }));
    EXPECT_EQ (peer.getSaveCommands(), (std::vector<int> { 8 }));

    // Read: one request block of type 11, then the data until an empty reply.
    EXPECT_EQ (exchange ({ 3, 1, 0, 4, 0, 0, 0, 11, 0, 1, 2 }), ack);
    EXPECT_EQ (exchange ({ 3, 1, 0, 17 }), ack);
    EXPECT_EQ (exchange ({ 2, 1, 0, 18 }), (Bytes { 2, 1, 0, 18, 2 }));
    EXPECT_EQ (exchange ({ 2, 1, 0, 16 }), (Bytes { 2, 1, 0, 16, 11 }));
    EXPECT_EQ (exchange ({ 2, 1, 0, 16 }), (Bytes { 2, 1, 0, 16, 0, 1, 2 }));
    EXPECT_EQ (exchange ({ 2, 1, 0, 16 }), (Bytes { 2, 1, 0, 16 }));

    ASSERT_EQ (peer.getReadRequests().size(), 1u);
    EXPECT_EQ (peer.getReadRequests()[0].blobType, 11);
}

TEST_F (LinkFixture, OpenWhileOpenKeepsThePortAndItsStreams)
{
    openOnPeer();
    link.open();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOpen() && link.requestedStatus.load() == 0; }, 3000));
    EXPECT_EQ (getStatuses(), (std::vector<Status> { { openRequested, 0 }, { opening, 0 }, { openingSuccess, 0 } }));

    send (setSpeaker, 1);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return payloadCount() == 1 && link.isOutputAvailable(); }, 2000));
}

TEST_F (LinkFixture, CloseDropsThePendingFrameWithoutAReport)
{
    peer.setScript ([] (const DevicePeer::Received&) { return DevicePeer::Reply::silence(); });
    openOnPeer();

    send (setSpeaker, 1);
    ASSERT_TRUE (peer.waitForReceived (1, 2000));
    EXPECT_FALSE (link.isOutputAvailable());

    link.close();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess); }, 3000));
    EXPECT_TRUE (link.isOutputAvailable());
    EXPECT_EQ (getStatuses(), (std::vector<Status> { { closeRequested, 0 }, { closing, 0 }, { closingSuccess, 0 } }));
}

TEST_F (LinkFixture, OpensAt115200EightNoneOneKeepingTheFlowControl)
{
    // The terminal as something else left it: 9600, two stop bits, and one
    // of the three flow controls, which the link keeps.
    struct Case { const char* name; tcflag_t cflag; tcflag_t iflag; int flowControl; };
    const Case cases[] = {
        { "none",     0,       0,             0 },
        { "hardware", CRTSCTS, 0,             1 },
        { "software", 0,       IXON | IXOFF,  2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            const int fd = ::open (peer.getPath().toRawUTF8(), O_RDWR | O_NOCTTY);
            ASSERT_NE (fd, -1);
            termios t {};
            ASSERT_EQ (tcgetattr (fd, &t), 0);
            cfmakeraw (&t);
            t.c_cflag = (t.c_cflag & ~(tcflag_t) CRTSCTS) | CSTOPB | c.cflag;
            t.c_iflag = (t.c_iflag & ~(tcflag_t) (IXON | IXOFF)) | c.iflag;
            cfsetispeed (&t, B9600);
            cfsetospeed (&t, B9600);
            ASSERT_EQ (tcsetattr (fd, TCSANOW, &t), 0);
            ::close (fd);
        }

        openOnPeer();

        SerialPortConfig read { 1, 1, 9, 9, 9 };
        ASSERT_TRUE (link.serialPort.getConfig (read));
        EXPECT_EQ (read.baudRate, 115200u);
        EXPECT_EQ (read.dataBits, 8);
        EXPECT_EQ (read.parity, 0);
        EXPECT_EQ (read.stopBits, 0);
        EXPECT_EQ (read.flowControl, c.flowControl);

        link.close();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess) && link.requestedStatus.load() == 0; }, 3000));
    }
}

TEST_F (LinkFixture, OpeningClosingAndLosingThePortEachLeaveALogLine)
{
    mivutest::LogCapture log;
    const auto path = peer.getPath();

    openOnPeer();
    EXPECT_TRUE (log.waitFor ("(SerialPort::open) -> opening port:" + path));

    link.close();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess); }, 3000));
    EXPECT_TRUE (log.waitFor ("(SerialPort::close) -> closing port:" + path));

    openOnPeer();
    log.clear();
    peer.unplug();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess); }, 3000));
    EXPECT_TRUE (log.waitFor ("(SerialPortInputStream::run) -> ::read() returned -1, errno: "));
    EXPECT_TRUE (log.waitFor ("(SerialPort::close) -> closing port:" + path));
}

TEST_F (LinkFixture, WhatAHungDeviceHadNotReadIsGoneOnceTheLinkCloses)
{
    openOnPeer();
    peer.hang();
    for (juce::uint8 seq : { 1, 2 })
    {
        send (seq == 1 ? setSpeaker : setVibration, seq, false);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return link.isOutputAvailable(); }, 2000));
    }
    mivutest::pumpFor (50);   // written out, waiting for the device

    link.close();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return hasStatus (closingSuccess); }, 3000));

    // Reading again, the device finds only what the next session sends.
    peer.resume();
    openOnPeer();
    send (setSpeaker, 3);
    ASSERT_TRUE (peer.waitForReceived (1, 2000));
    mivutest::pumpFor (100);
    const auto received = peer.getReceived();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].sequenceNumber, 3);
}
