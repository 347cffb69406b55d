#include "firmware/FirmwareUpdaterService.h"
#include "platform/SerialPortLister.h"
#include "tests/engine/EngineFixture.h"
#include "foundation/DebugLog.h"
#include "link/SerialPort.h"
#include "tests/support/DevicePeer.h"
#include "tests/support/LogCapture.h"

#include <cerrno>
#include <fcntl.h>

#include <mutex>

using mivutest::DevicePeer;
using State = Mivu::DeviceDetectionState;

namespace
{
    const DevicePeer::Bytes systemInfo { 1, 2, 3, 0x01, 0x08 };  // 1.2.3, packets of 264 bytes

    bool isSystemInfoProbe (const DevicePeer::Received& r)
    {
        return r.payload == DevicePeer::Bytes { 2, 1, 0, 1 };
    }

    // A device that speaks one frame signature only: frames of the other go
    // unanswered, as a device that cannot parse them would leave them.
    DevicePeer::Script speaksOnly (CommsSignatureVersion version)
    {
        return [version] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
        {
            if (r.version != version)
                return DevicePeer::Reply::silence();
            return {};
        };
    }
}

// The application's engine and links finding scripted devices on
// pseudo-terminals: the port lister gives the peers' paths.
class DeviceDetectionE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FirmwareUpdaterService::resetInstance();
    }

    void TearDown() override
    {
        engine.reset();
        mivutest::pumpFor (10);
        FirmwareUpdaterService::resetInstance();
    }

    void startEngine()
    {
        engine = std::make_unique<Mivu>();
        engine->init (settingsRoot, runtimeRoot);
        engine->pollingEnabled = false;

        statusWatcher.wrap (runtimeRoot.getChildWithName ("Mivu"));
        statusWatcher.onConnectionStatusChange = [this] (MivuProperties::ConnectionStatus s) { statusesSeen.push_back ((int) s); };
        statusWatcher.startListening();
    }

    // The peers' current paths, unplugged ones left out.
    void setPeers (std::vector<DevicePeer*> newPeers)
    {
        std::lock_guard<std::mutex> l (peersMutex);
        peers = std::move (newPeers);
    }

    juce::ValueTree device() const { return runtimeRoot.getChildWithName ("Mivu"); }
    int connectedStatus() const { return (int) device().getProperty ("connectedStatus"); }
    juce::String serialPortName() const { return runtimeRoot.getChildWithName ("MivuRuntime").getProperty ("serialPortName").toString(); }

    bool waitForStatus (int status, int timeoutMs = 15000)
    {
        return mivutest::pumpUntil ([&] { return connectedStatus() == status; }, timeoutMs);
    }

    DevicePeer peer;
    DevicePeer otherPeer;
    std::mutex peersMutex;
    std::vector<DevicePeer*> peers { &peer };
    SerialPortLister::ScopedOverride portOverride { [this]
    {
        std::lock_guard<std::mutex> l (peersMutex);
        juce::StringArray paths;
        for (auto* p : peers)
            if (p->getPath().isNotEmpty())
                paths.add (p->getPath());
        return paths;
    } };

    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    std::unique_ptr<Mivu> engine;
    MivuProperties statusWatcher;
    std::vector<int> statusesSeen;
};

TEST_F (DeviceDetectionE2E, DeviceOfTheNewSignatureConnectsAndEveryLaterFrameUsesIt)
{
    peer.setGetReply (1, 1, systemInfo);
    peer.setScript (speaksOnly (version2));
    startEngine();

    ASSERT_TRUE (waitForStatus (1));
    EXPECT_EQ (engine->getDeviceDetectionState(), State::connected);
    EXPECT_EQ (device().getProperty ("firmwareVersion").toString(), "1.2.3");
    EXPECT_EQ (engine->maxPayload.load(), 256);
    EXPECT_EQ (engine->commsSignatureVersion.load(), version2);
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return serialPortName() == peer.getPath(); }, 5000));
    EXPECT_EQ (statusesSeen, std::vector<int> { 1 });

    // The read-back after connecting travels in the answered signature.
    // The old-signature probe is written until the link gives up on it; from
    // the new-signature probe on, every frame carries the new signature.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return peer.getReceivedCount() >= 10; }, 10000));
    const auto received = peer.getReceived();
    size_t first = 0;
    while (first < received.size() && received[first].version == version1)
    {
        EXPECT_TRUE (isSystemInfoProbe (received[first])) << "frame " << first;
        ++first;
    }
    ASSERT_GT (first, 0u);
    ASSERT_LT (first + 2, received.size());
    EXPECT_TRUE (isSystemInfoProbe (received[first]));
    for (size_t i = first; i < received.size(); ++i)
        EXPECT_EQ (received[i].version, version2) << "frame " << i;
}

TEST_F (DeviceDetectionE2E, UnpluggingClearsTheDeviceAndPluggingInAgainReconnects)
{
    peer.setGetReply (1, 1, systemInfo);
    peer.setScript (speaksOnly (version1));
    startEngine();
    ASSERT_TRUE (waitForStatus (1));
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return serialPortName() == peer.getPath(); }, 5000));
    EXPECT_EQ (engine->commsSignatureVersion.load(), version1);

    peer.unplug();
    ASSERT_TRUE (waitForStatus (0));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return device().getProperty ("firmwareVersion") == juce::var ("-.-.-"); }, 5000));
    EXPECT_EQ (device().getProperty ("hardwareSerialNumber").toString(), "---------");
    EXPECT_EQ (serialPortName(), "");
    EXPECT_NE (engine->getDeviceDetectionState(), State::connected);

    const auto newPath = peer.replug();
    ASSERT_TRUE (waitForStatus (1));
    EXPECT_EQ (device().getProperty ("firmwareVersion").toString(), "1.2.3");
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return serialPortName() == newPath; }, 5000));
    EXPECT_EQ (statusesSeen, (std::vector<int> { 1, 0, 1 }));
}

TEST_F (DeviceDetectionE2E, APortTheUserMayNotOpenIsLoggedOnceWithItsReasonToldAndForgottenOnceItOpens)
{
    // The system refuses the device's port as it does one of the group
    // "dialout" to a user outside it, whoever runs the test.
    peer.setGetReply (1, 1, systemInfo);
    std::mutex lock;
    bool refused = true;
    int tries = 0;
    SerialPort::ScopedOpenOverride seam ([&] (const char* path, int flags)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (juce::String (path) == peer.getPath())
                ++tries;
            if (refused && juce::String (path) == peer.getPath())
            {
                errno = EACCES;
                return -1;
            }
        }
        return ::open (path, flags);
    });
    auto triesSoFar = [&] { const std::lock_guard<std::mutex> guard (lock); return tries; };

    mivutest::LogCapture log;
    startEngine();

    auto problem = [this] { return runtimeRoot.getChildWithName ("MivuRuntime").getProperty ("serialPortOpenProblem").toString(); };
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return problem() == "13 " + peer.getPath(); }, 15000)) << problem();

    // Detection keeps trying; the log said why once.
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return triesSoFar() >= 5; }, 30000)) << "hang guard: detection stopped trying";
    DebugLog ("test", "after the tries");
    ASSERT_TRUE (log.waitFor ("after the tries", 5000));
    const auto reason = "open() failed for " + peer.getPath() + ": Permission denied (errno 13)";
    int reasonLines = 0;
    for (auto& line : log.lines())
        reasonLines += line.contains (reason) ? 1 : 0;
    EXPECT_EQ (reasonLines, 1) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (connectedStatus(), 0);

    // The user joined the group: the next try connects and the problem goes.
    {
        const std::lock_guard<std::mutex> guard (lock);
        refused = false;
    }
    ASSERT_TRUE (waitForStatus (1, 20000));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return problem().isEmpty(); }, 5000));
}

TEST_F (DeviceDetectionE2E, PortThatNeverAnswersIsClosedAfterItsProbesAndTheNextPortIsTried)
{
    otherPeer.setScript ([] (const DevicePeer::Received&) -> std::optional<DevicePeer::Reply> { return DevicePeer::Reply::silence(); });
    peer.setGetReply (1, 1, systemInfo);
    setPeers ({ &otherPeer, &peer });
    startEngine();

    ASSERT_TRUE (waitForStatus (1, 20000));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return serialPortName() == peer.getPath(); }, 5000));

    // The silent port heard both probes, each sent until the link gave up on
    // it, and nothing after them.
    const auto heard = otherPeer.getReceived();
    ASSERT_FALSE (heard.empty());
    bool sawVersion2 = false;
    for (const auto& r : heard)
    {
        EXPECT_TRUE (isSystemInfoProbe (r));
        sawVersion2 = sawVersion2 || r.version == version2;
    }
    EXPECT_EQ (heard.front().version, version1);
    EXPECT_TRUE (sawVersion2);
    EXPECT_EQ (statusesSeen, std::vector<int> { 1 });
}

TEST_F (DeviceDetectionE2E, SixTimeOutsInARowWhileConnectedDisconnect)
{
    // The device answers the system information and then nothing more.
    peer.setGetReply (1, 1, systemInfo);
    peer.setScript ([] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
    {
        if (r.version == version1 && isSystemInfoProbe (r))
            return {};
        return DevicePeer::Reply::silence();
    });
    startEngine();
    ASSERT_TRUE (waitForStatus (1));
    const auto reportsBefore = MivuProperties::getCriticalCommsErrors().size();

    // The unanswered probe and the read-back commands after it time out one
    // by one, about 1.5 s each.
    ASSERT_TRUE (mivutest::pumpUntil ([&]
    {
        const auto errors = MivuProperties::getCriticalCommsErrors();
        return errors.indexOf ("USB timeout error, disconnecting", false, reportsBefore) >= 0;
    }, 30000));

    // Disconnected, then found again: it still answers the probe.
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return statusesSeen.size() >= 3; }, 15000));
    EXPECT_EQ (statusesSeen, (std::vector<int> { 1, 0, 1 }));
}
