#include "tests/engine/EngineFixture.h"

#include "link/QuorCommSerial.h"
#include "tests/support/SerialLinkBehindDetection.h"
#include "tests/support/DevicePeer.h"

using Action = Mivu::SendQueueAction;
using mivutest::DevicePeer;

// The engine's queue over the application's serial link, to the scripted
// device on a pseudo-terminal. The port is opened here directly: finding it
// is the detection's work.
class MivuSerialLinkE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);
        engine->pollingEnabled = false;

        ASSERT_TRUE (linkBehindDetection.open (*engine, peer.getPath()));
    }

    void TearDown() override
    {
        engine.reset();
        mivutest::pumpFor (10);
    }

    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    DevicePeer peer;
    enginetest::SerialLinkBehindDetection linkBehindDetection;
    std::unique_ptr<Mivu> engine;
};

TEST_F (MivuSerialLinkE2E, CommandsAreAnsweredInTurnWithTheirOwnSequenceNumbers)
{
    struct Outcome { std::mutex mutex; std::vector<Action> actions; };
    auto outcome = std::make_shared<Outcome>();
    auto* e = engine.get();

    struct Case { std::vector<juce::uint8> payload; DevicePeer::Reply reply; Action expected; };
    const Case cases[] = {
        { { 3, 7, 0, 7, 0x27, 0x10 }, DevicePeer::Reply::ack(), Action::done_success },
        { { 3, 3, 0, 12, 1 }, DevicePeer::Reply::ack (0x0102), Action::done_error },
        { { 2, 3, 0, 15 }, DevicePeer::Reply::getReply (3, 15, { 80 }), Action::done_success },
        { { 2, 2, 0, 9 }, DevicePeer::Reply::getReply (2, 9, { 1 }), Action::done_success },
        // Last: the link keeps resending a frame whose answer had the wrong number.
        { { 3, 3, 0, 29, 1 }, DevicePeer::Reply::ack().withSequenceOffset (1), Action::done_error },
    };

    std::vector<DevicePeer::Reply> replies;
    for (auto& c : cases)
        replies.push_back (c.reply);
    peer.queueReplies (replies);

    for (auto& c : cases)
    {
        engine->addToSendQueue ([e, outcome, payload = c.payload] (Action a)
        {
            if (a == Action::send)
            {
                e->sendCommandPayload (payload, true, true, static_cast<CommsSignatureVersion> (0));
                return;
            }
            std::lock_guard<std::mutex> l (outcome->mutex);
            outcome->actions.push_back (a);
        }, "e2e command", Mivu::QueuePlacement::back, static_cast<CommsSignatureVersion> (0));
    }

    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        std::lock_guard<std::mutex> l (outcome->mutex);
        return outcome->actions.size() == std::size (cases);
    }, 10000));

    std::vector<Action> expected;
    for (auto& c : cases)
        expected.push_back (c.expected);
    EXPECT_EQ (outcome->actions, expected);

    const auto received = peer.getReceived();
    ASSERT_GE (received.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (received[i].payload, cases[i].payload);
        EXPECT_EQ (received[i].sequenceNumber, i);
        EXPECT_EQ (received[i].version, version1);
    }
    EXPECT_TRUE (MivuProperties::getCommsErrors().contains ("(e2e command) received ack with error (102)"));
}
