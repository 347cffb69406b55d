#include "firmware/FirmwareUpdaterService.h"
#include "link/MidiSysEx.h"
#include "link/QuorCommMidi.h"
#include "link/QuorCommPacket.h"
#include "link/QuorCommSerial.h"
#include "platform/SerialPortLister.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/VirtualMidiBackend.h"

using State = Mivu::DeviceDetectionState;
using Bytes = std::vector<juce::uint8>;

namespace
{
    // The device's side of the MIDI link: unpacks each frame, answers the
    // system information request with its reply and everything else with a
    // good acknowledgement, in the frame's own signature.
    std::vector<juce::MidiMessage> answer (const juce::MidiMessage& received)
    {
        const auto frame = MidiSysEx::unpack (MidiSysEx::packedDataOf (received));
        if (frame.size() < (size_t) QuorCommPacket::overhead)
            return {};

        const bool isVersion2 = frame[0] == 0x82 && frame[1] == 0x01;
        const juce::uint8 sequence = frame[2];
        const Bytes payload (frame.begin() + 5, frame.end() - 2);

        const Bytes reply = payload == Bytes { 2, 1, 0, 1 } ? Bytes { 2, 1, 0, 1, 1, 2, 3, 0x01, 0x08 }
                                                          : Bytes { 1, 0, 0 };

        Bytes replyFrame ((size_t) QuorCommPacket::frameSize ((int) reply.size()));
        QuorCommPacket packet;
        packet.buffer = replyFrame.data();
        packet.size = (juce::uint16) replyFrame.size();
        packet.version = isVersion2 ? version2 : version1;
        packet.prepare (sequence, reply.data(), (juce::uint16) reply.size());
        return { MidiSysEx::makeFrameMessage (replyFrame.data(), (int) replyFrame.size(), isVersion2) };
    }
}

// The engine on the MIDI link (the Bluetooth LE MIDI choice) over in-process
// MIDI ports whose device answers on its own thread.
class DeviceDetectionMidiE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FirmwareUpdaterService::resetInstance();

        auto midiLink = std::make_unique<QuorCommMidi> (backend);
        midiLink->maxResends = 5;
        midiLink->portScanIntervalMs = 20;
        midiLink->resendIntervalMs = 60;
        engine = std::make_unique<Mivu> (std::make_unique<QuorCommSerial>(), std::move (midiLink));
        engine->pollingEnabled = false;

        juce::ValueTree app ("MivuAppProperties");
        app.setProperty ("commType", "MidiCommType", nullptr);
        settingsRoot.appendChild (app, nullptr);
    }

    void TearDown() override
    {
        engine.reset();
        mivutest::pumpFor (10);
        FirmwareUpdaterService::resetInstance();
    }

    juce::ValueTree device() const { return runtimeRoot.getChildWithName ("Mivu"); }
    int connectedStatus() const { return (int) device().getProperty ("connectedStatus"); }

    bool waitForStatus (int status, int timeoutMs = 10000)
    {
        return mivutest::pumpUntil ([&] { return connectedStatus() == status; }, timeoutMs);
    }

    SerialPortLister::ScopedOverride noSerialPorts { [] { return juce::StringArray(); } };
    std::shared_ptr<VirtualMidiBackend> backend { std::make_shared<VirtualMidiBackend>() };
    juce::ValueTree settingsRoot { "MivuApp" };
    juce::ValueTree runtimeRoot { "Runtime" };
    std::unique_ptr<Mivu> engine;
};

TEST_F (DeviceDetectionMidiE2E, DeviceIsFoundAgainAfterItLeavesAndAfterAFirmwareUpdate)
{
    auto ports = backend->addDevice ("Quorvent Mivu", answer);
    engine->init (settingsRoot, runtimeRoot);

    ASSERT_TRUE (waitForStatus (1));
    EXPECT_EQ (engine->activeComm.load(), (QuorComm*) engine->getMidiLink());
    EXPECT_EQ (device().getProperty ("firmwareVersion").toString(), "1.2.3");
    EXPECT_EQ (engine->maxPayload.load(), 256);

    // The device goes away: the link keeps searching and finds it again.
    backend->removeDevice (ports);
    ASSERT_TRUE (waitForStatus (0));
    EXPECT_EQ (device().getProperty ("firmwareVersion").toString(), "-.-.-");
    EXPECT_EQ (engine->getDeviceDetectionState(), State::waitingForOpenToComplete);
    ports = backend->addDevice ("Quorvent Mivu", answer);
    ASSERT_TRUE (waitForStatus (1));

    // A firmware update closes the link; when it ends the link opens again.
    auto runtime = runtimeRoot.getChildWithName ("MivuRuntime");
    runtime.setProperty ("firmwareUploadRunning", true, nullptr);
    ASSERT_TRUE (waitForStatus (0));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! engine->getMidiLink()->isOpen(); }, 5000));
    mivutest::pumpFor (200);
    EXPECT_EQ (connectedStatus(), 0) << "nothing reconnects while the device is flashed";

    runtime.setProperty ("firmwareUploadRunning", false, nullptr);
    EXPECT_TRUE (waitForStatus (1));
    EXPECT_EQ (engine->getDeviceDetectionState(), State::connected);

    // A failed update leaves the flag set; the service's restart trigger
    // brings the link back all the same.
    runtime.setProperty ("firmwareUploadRunning", true, nullptr);
    ASSERT_TRUE (waitForStatus (0));
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ! engine->getMidiLink()->isOpen(); }, 5000));
    auto tree = device();
    tree.setProperty ("triggerStartDeviceDetection", ! (bool) tree.getProperty ("triggerStartDeviceDetection"), nullptr);
    EXPECT_TRUE (waitForStatus (1));
}
