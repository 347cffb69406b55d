#pragma once

#include "link/MidiSysEx.h"
#include "link/QuorCommMidi.h"
#include "link/QuorCommPacket.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/VirtualMidiBackend.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>
#include <vector>

namespace midilinktest
{
    using Bytes = std::vector<juce::uint8>;

    inline Bytes rawOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    inline Bytes frameOf (const Bytes& payload, juce::uint8 sequence, CommsSignatureVersion version = version2)
    {
        Bytes frame ((size_t) QuorCommPacket::frameSize ((int) payload.size()));
        QuorCommPacket packet;
        packet.buffer = frame.data();
        packet.size = (juce::uint16) frame.size();
        packet.version = version;
        packet.prepare (sequence, payload.data(), (juce::uint16) payload.size());
        return frame;
    }

    // The device's answer: a good frame in the packed System Exclusive form.
    inline juce::MidiMessage replyOf (const Bytes& payload, juce::uint8 sequence, CommsSignatureVersion version = version2)
    {
        const auto frame = frameOf (payload, sequence, version);
        return MidiSysEx::makeFrameMessage (frame.data(), (int) frame.size(), version == version2);
    }

    inline juce::MidiMessage sysExOf (const Bytes& raw)
    {
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

    // A packed message whose frame's sequence number is read back, or none
    // when it is not a packed frame (the nibble form, for one).
    inline std::optional<juce::uint8> sequenceOf (const juce::MidiMessage& m)
    {
        const auto frame = MidiSysEx::unpack (MidiSysEx::packedDataOf (m));
        if (frame.size() < 7 || ! ((frame[0] == 0x82 && frame[1] == 0x01) || (frame[0] == 0x2D && frame[1] == 0x3E)))
            return std::nullopt;
        return frame[2];
    }

    struct StatusEvent
    {
        QuorCommStatus status;
        juce::uint16 argument;
        bool onMessageThread;
        double timeMs;
    };

    struct PayloadEvent
    {
        Bytes payload;
        juce::uint8 sequence;
        bool onMessageThread;
    };

    // A MIDI link over virtual ports, with short timers unless a test sets
    // the real ones, recording every callback.
    class MidiLinkFixture : public testing::Test
    {
    protected:
        void SetUp() override
        {
            link.reset();
            {
                std::lock_guard<std::mutex> sl (mutex);
                statuses.clear();
                payloads.clear();
            }
            backend = std::make_shared<VirtualMidiBackend>();
            link = std::make_unique<QuorCommMidi> (backend);
            link->acceptedPortNames = { "Quorvent Mivu", "Veskal" };
            link->portScanIntervalMs = 20;
            link->resendIntervalMs = 60;

            link->statusCallback = [this] (QuorCommStatus s, juce::uint16 argument)
            {
                const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                std::lock_guard<std::mutex> sl (mutex);
                statuses.push_back ({ s, argument, onMessageThread, juce::Time::getMillisecondCounterHiRes() });
            };

            link->payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 sequence)
            {
                const bool onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                std::lock_guard<std::mutex> sl (mutex);
                payloads.push_back ({ Bytes (data, data + length), sequence, onMessageThread });
            };
        }

        void TearDown() override
        {
            link.reset();
        }

        std::vector<StatusEvent> statusList()
        {
            std::lock_guard<std::mutex> sl (mutex);
            return statuses;
        }

        std::vector<PayloadEvent> payloadList()
        {
            std::lock_guard<std::mutex> sl (mutex);
            return payloads;
        }

        int countOf (QuorCommStatus s)
        {
            int n = 0;
            for (auto& e : statusList())
                n += e.status == s ? 1 : 0;
            return n;
        }

        bool waitForStatusCount (QuorCommStatus s, int count, int timeoutMs = 3000)
        {
            return mivutest::pumpUntil ([&] { return countOf (s) >= count; }, timeoutMs);
        }

        // Opens the link over one accepted device and waits for openingSuccess.
        VirtualMidiBackend::DevicePorts openWithDevice (VirtualMidiBackend::Responder responder = {},
                                                        const juce::String& name = "Veskal Mivu")
        {
            auto device = backend->addDevice (name, std::move (responder));
            link->open();
            EXPECT_TRUE (waitForStatusCount (openingSuccess, countOf (openingSuccess) + 1));
            return device;
        }

        // Sent messages whose frame has this sequence number.
        std::vector<VirtualMidiBackend::SentMessage> sentWithSequence (juce::uint8 sequence)
        {
            std::vector<VirtualMidiBackend::SentMessage> result;
            for (auto& s : backend->getSentMessages())
                if (sequenceOf (s.message) == sequence)
                    result.push_back (s);
            return result;
        }

        void writePayload (const Bytes& payload, juce::uint8 sequence, CommsSignatureVersion version = version2)
        {
            link->write (payload.data(), (juce::uint16) payload.size(), sequence, true, version);
        }

        std::shared_ptr<VirtualMidiBackend> backend;
        std::unique_ptr<QuorCommMidi> link;

        std::mutex mutex;
        std::vector<StatusEvent> statuses;
        std::vector<PayloadEvent> payloads;
    };

    // Answers each packed frame with a good frame of the same sequence number
    // and the payload reversed.
    inline std::vector<juce::MidiMessage> echoReversed (const juce::MidiMessage& m)
    {
        const auto frame = MidiSysEx::unpack (MidiSysEx::packedDataOf (m));
        if (frame.size() < 8 || ! sequenceOf (m))
            return {};

        Bytes payload (frame.begin() + 5, frame.end() - 2);
        std::reverse (payload.begin(), payload.end());
        return { replyOf (payload, frame[2], frame[0] == 0x82 ? version2 : version1) };
    }
}
