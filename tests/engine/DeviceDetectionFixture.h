#pragma once

#include "firmware/FirmwareUpdaterService.h"
#include "platform/SerialPortLister.h"
#include "tests/engine/EngineFixture.h"

#include <mutex>

namespace enginetest
{
    // The engine over two fake links with detection running, the serial ports
    // it sees chosen by the test, and no firmware update service left behind
    // for the next test.
    class DeviceDetectionFixture : public EngineFixture
    {
    protected:
        using State = Mivu::DeviceDetectionState;

        void SetUp() override
        {
            FirmwareUpdaterService::resetInstance();
            EngineFixture::SetUp();
        }

        void TearDown() override
        {
            EngineFixture::TearDown();
            FirmwareUpdaterService::resetInstance();
        }

        void setPorts (juce::StringArray newPorts)
        {
            std::lock_guard<std::mutex> l (portsMutex);
            ports = std::move (newPorts);
        }

        // Stops further detection passes, so a state set by the test stays
        // until a status handler changes it. The first pass after start
        // switches detection on again itself (openingNewComms restarts it),
        // so it is let through first; a pass already running ends within a
        // millisecond or two.
        void holdDetection()
        {
            mivutest::pumpUntilOrFor ([&] { return engine->getDeviceDetectionState() != State::openingNewComms; }, 1000);
            engine->detectionEnabled = false;
            mivutest::pumpFor (20);
        }

        bool waitForState (State state, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&] { return engine->getDeviceDetectionState() == state; }, timeoutMs);
        }

        juce::ValueTree device() const { return runtimeRoot.getChildWithName ("Mivu"); }
        juce::ValueTree runtime() const { return runtimeRoot.getChildWithName ("MivuRuntime"); }
        int connectedStatus() const { return (int) device().getProperty ("connectedStatus"); }

        bool waitForStatus (int status, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&] { return connectedStatus() == status; }, timeoutMs);
        }

        bool waitForCall (FakeQuorComm& link, const juce::String& call, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&] { return link.getCalls().contains (call); }, timeoutMs);
        }

        static bool waitForGeneralError (const juce::String& message, size_t reportsBefore, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&]
            {
                const auto errors = MivuProperties::getCommsErrors();
                return (size_t) errors.size() > reportsBefore && errors.indexOf (message, false, (int) reportsBefore) >= 0;
            }, timeoutMs);
        }

        static bool waitForCriticalError (const juce::String& message, size_t reportsBefore, int timeoutMs = 5000)
        {
            return mivutest::pumpUntil ([&]
            {
                const auto errors = MivuProperties::getCriticalCommsErrors();
                return (size_t) errors.size() > reportsBefore && errors.indexOf (message, false, (int) reportsBefore) >= 0;
            }, timeoutMs);
        }

        static size_t generalErrors() { return (size_t) MivuProperties::getCommsErrors().size(); }
        static size_t criticalErrors() { return (size_t) MivuProperties::getCriticalCommsErrors().size(); }

        std::mutex portsMutex;
        juce::StringArray ports;

        // Before the engine starts: detection never sees the machine's ports.
        SerialPortLister::ScopedOverride portOverride { [this]
        {
            std::lock_guard<std::mutex> l (portsMutex);
            return ports;
        } };
    };
}
