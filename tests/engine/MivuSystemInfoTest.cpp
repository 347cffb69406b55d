#include "tests/engine/EngineFixture.h"

using enginetest::EngineFixture;

class MivuSystemInfo : public EngineFixture {};

TEST_F (MivuSystemInfo, AnsweredProbeConnectsWithItsSignatureAndPacketSize)
{
    startEngine();
    engine->queueRequestSystemInfo();
    ASSERT_TRUE (waitForWrites (*serial, 1));

    // The device speaks only the new signature: the old probe goes unanswered
    // until the link gives up on it.
    auto writes = serial->getWrites();
    EXPECT_EQ (writes[0].payload, (std::vector<juce::uint8> { 2, 1, 0, 1 }));
    EXPECT_EQ (writes[0].version, version1);
    engine->resetActiveSendEvent();
    ASSERT_TRUE (waitForWrites (*serial, 2));
    writes = serial->getWrites();
    EXPECT_EQ (writes[1].version, version2);
    EXPECT_EQ (serial->getCalls().indexOf ("reset"), -1) << "probes are sent without the not-connected step";

    serial->inject ({ 2, 1, 0, 1, 1, 2, 3, 0x01, 0x08 }, writes[1].sequenceNumber);

    auto device = runtimeRoot.getChildWithName ("Mivu");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return device.getProperty ("firmwareVersion") == juce::var ("1.2.3"); }, 5000));
    EXPECT_EQ (engine->getDeviceDetectionState(), Mivu::DeviceDetectionState::connected);
    EXPECT_EQ ((int) device.getProperty ("connectedStatus"), 1);
    EXPECT_EQ (engine->maxPayload.load(), 256);
    EXPECT_EQ (engine->commsSignatureVersion.load(), version2);
    EXPECT_TRUE (engine->systemInfoReceived);
    {
        // The probe has ended; the connection read-back may be under way.
        const juce::ScopedLock sl (engine->activeSendEventLock);
        EXPECT_FALSE (engine->activeSendEvent.name.startsWith ("queueRequestSystemInfo")) << engine->activeSendEvent.name;
    }

    // Every later command frame carries the answered signature.
    engine->queueCommand ("queueSetAmpVolume", 3, 3, 1, { 9 }, {}, Mivu::manuallyQueued);
    ASSERT_TRUE (waitForWrites (*serial, 3));
    EXPECT_EQ (serial->getWrites()[2].version, version2);
}

TEST_F (MivuSystemInfo, ReplyOfTheWrongLengthIsReportedAndLeavesTheProbeWaiting)
{
    startEngine();
    engine->queueRequestSystemInfo();
    ASSERT_TRUE (waitForWrites (*serial, 1));

    serial->inject ({ 2, 1, 0, 1, 1, 2, 3, 0x01, 0x08, 0 }, 0);
    EXPECT_TRUE (mivutest::pumpUntil ([&]
    {
        return MivuProperties::getCriticalCommsErrors().contains ("Unexpected SystemInfo payload length: 6");
    }, 5000));
    EXPECT_TRUE (engine->sendEventBusy);
    EXPECT_NE (engine->getDeviceDetectionState(), Mivu::DeviceDetectionState::connected);
    const juce::ScopedLock sl (engine->activeSendEventLock);
    EXPECT_EQ (engine->activeSendEvent.name, "queueRequestSystemInfo (with old sig bytes)");
}

TEST_F (MivuSystemInfo, DisconnectionClearsTheDeviceFields)
{
    startConnected();
    engine->queueRequestSystemInfo();
    ASSERT_TRUE (waitForWrites (*serial, 1));
    serial->inject ({ 2, 1, 0, 1, 4, 5, 6, 0x01, 0x08 }, 0);
    auto device = runtimeRoot.getChildWithName ("Mivu");
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return device.getProperty ("firmwareVersion") == juce::var ("4.5.6"); }, 5000));

    engine->deviceDisconnected();
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return device.getProperty ("firmwareVersion") == juce::var ("-.-.-"); }, 5000));
    EXPECT_EQ (device.getProperty ("hardwareSerialNumber").toString(), "---------");
    EXPECT_EQ ((int) device.getProperty ("connectedStatus"), 0);
    EXPECT_EQ (runtimeRoot.getChildWithName ("MivuRuntime").getProperty ("serialPortName").toString(), "");
}
