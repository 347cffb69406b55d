// Fuzzes the MIDI link's System Exclusive packing and unpacking and its send
// and receive paths. The input is taken as one received MIDI message, as bytes
// to pack and unpack, and as a payload to send.
//
// Properties:
// - unpacking arbitrary 7-bit data never writes past the `count` bytes the
//   caller provides, produces 7 bytes per whole group plus r - 1 for a last
//   group of r, and packing the result gives the 7-bit data back;
// - packing arbitrary bytes gives 7-bit bytes only, of the documented length,
//   and unpacking them returns the input;
// - the link sends a payload taken from the input as one System Exclusive
//   message of 7-bit data bytes that unpacks to the frame, or sends nothing
//   when the frame passes 1791 bytes; received back, the message reaches the
//   payload callback exactly once, unchanged (payloads up to the parser's
//   1024 bytes); the frame's nibble form holds the frame;
// - whatever message arrives, the link delivers only whole CRC-valid frames
//   found in its unpacked data, each within the parser's buffer.

#include "foundation/QuorLogger.h"
#include "link/MidiSysEx.h"
#include "link/QuorComm.h"
#include "link/QuorCommMidi.h"
#include "link/QuorCommPacket.h"
#include "platform/MidiPortBackend.h"

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/RecordingLink.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // One accepted output port that keeps what is sent; no inputs: the fuzzer
    // hands received messages to the link directly.
    class CapturingBackend : public MidiPortBackend
    {
    public:
        class CapturingOutput : public OutputPort
        {
        public:
            explicit CapturingOutput (std::vector<juce::MidiMessage>& s) : sent (s) {}
            void sendMessageNow (const juce::MidiMessage& message) override { sent.push_back (message); }
            std::vector<juce::MidiMessage>& sent;
        };

        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return {}; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return { { portName, "out-1" } }; }
        std::unique_ptr<InputPort> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
        std::unique_ptr<OutputPort> openOutput (const juce::String&) override
        {
            return std::make_unique<CapturingOutput> (sent);
        }

        static inline const juce::String portName { "Quorvent Mivu" };
        std::vector<juce::MidiMessage> sent;
    };

    // A MIDI link as it stands once open, recording what it delivers.
    struct OpenMidiLink
    {
        OpenMidiLink()
        {
            link.acceptedPortNames = { CapturingBackend::portName };
            link.updateDeviceList (false);
            link.linkState = QuorCommMidi::linkOpen;
            link.payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 sequence)
            {
                FUZZ_CHECK (length > 0);
                FUZZ_CHECK (length <= QuorComm::maxPayloadSize);
                FUZZ_CHECK (data >= link.payload && data + length <= link.payload + QuorComm::maxPayloadSize);
                FUZZ_CHECK (link.parseVersion == 1 || link.parseVersion == 2);

                deliveries.push_back ({ Bytes (data, data + length), sequence, link.parseVersion, 0 });
            };
        }

        void receive (const juce::MidiMessage& message)
        {
            link.handleIncomingMidiMessage (nullptr, message);
            FUZZ_CHECK (link.payloadIndex <= QuorComm::maxPayloadSize);
        }

        std::shared_ptr<CapturingBackend> backend = std::make_shared<CapturingBackend>();
        QuorCommMidi link { backend };
        std::vector<RecordingLink::Delivery> deliveries;
    };

    size_t unpackedSize (size_t packedCount)
    {
        const auto remainder = packedCount % 8;
        return 7 * (packedCount / 8) + (remainder > 0 ? remainder - 1 : 0);
    }

    void checkUnpackArbitrary (const uint8_t* data, size_t size)
    {
        const auto count = std::min<size_t> (size, 0xFFFF);

        // Exactly `count` bytes on the heap, so a write past them is caught.
        std::unique_ptr<juce::uint8[]> bytes (new juce::uint8[count == 0 ? 1 : count]);
        const auto produced = byte_encodeStream7BitTo8Bit (data, bytes.get(), (juce::uint16) count);
        FUZZ_CHECK (produced == unpackedSize (count));

        // Whole groups pack back to the 7-bit data exactly; a last group of r
        // packed bytes keeps its first r - 1 and the low r - 1 bits of the last.
        std::unique_ptr<juce::uint8[]> repacked (new juce::uint8[std::max<size_t> (1, (size_t) MidiSysEx::packedSize (produced))]);
        const auto repackedCount = byte_encodeStream8BitTo7Bit (bytes.get(), repacked.get(), produced);
        FUZZ_CHECK (repackedCount == (size_t) MidiSysEx::packedSize (produced));

        const auto remainder = count % 8;
        FUZZ_CHECK (repackedCount == (remainder == 1 ? count - 1 : count));

        const auto exact = remainder == 0 ? count : count - 1;
        for (size_t i = 0; i < exact; ++i)
            FUZZ_CHECK (repacked[i] == (data[i] & 0x7F));

        if (remainder > 1)
        {
            const auto mask = (juce::uint8) ((1u << (remainder - 1)) - 1);
            FUZZ_CHECK (repacked[count - 1] == (data[count - 1] & mask));
        }
    }

    void checkPackRoundTrip (const uint8_t* data, size_t size)
    {
        const auto count = std::min<size_t> (size, (size_t) MidiSysEx::maxFrameSize);
        const auto packedCount = (size_t) MidiSysEx::packedSize ((int) count);

        std::unique_ptr<juce::uint8[]> packed (new juce::uint8[packedCount == 0 ? 1 : packedCount]);
        FUZZ_CHECK (byte_encodeStream8BitTo7Bit (data, packed.get(), (juce::uint16) count) == packedCount);

        for (size_t i = 0; i < packedCount; ++i)
            FUZZ_CHECK (packed[i] < 0x80);

        const auto unpacked = MidiSysEx::unpack (Bytes (packed.get(), packed.get() + packedCount));
        FUZZ_CHECK (unpacked == Bytes (data, data + count));
    }

    void checkFrameThroughSysEx (const uint8_t* data, size_t size)
    {
        if (size == 0)
            return;

        const Bytes payload (data, data + std::min<size_t> (size, 0xFFFF - QuorCommPacket::overhead));
        const auto sequence = (juce::uint8) (data[0] ^ size);
        OpenMidiLink sender, receiver;

        for (auto version : { version1, version2 })
        {
            RecordingLink::Delivery expected { payload, sequence, version == version2 ? 2 : 1, 0 };
            const auto frame = RecordingLink::frameOf (expected);

            // Sent as the device would get it.
            sender.backend->sent.clear();
            sender.link.write (payload.data(), (juce::uint16) payload.size(), sequence, true, version);
            sender.link.reset();

            if ((int) frame.size() > MidiSysEx::maxFrameSize)
            {
                FUZZ_CHECK (sender.backend->sent.empty());
                continue;
            }

            FUZZ_CHECK (sender.backend->sent.size() == 1);
            const auto message = sender.backend->sent.front();
            const auto* raw = message.getRawData();
            const auto rawSize = (size_t) message.getRawDataSize();
            const size_t marker = version == version2 ? 1 : 0;

            FUZZ_CHECK (rawSize == 2 + marker + (size_t) MidiSysEx::packedSize ((int) frame.size()));
            FUZZ_CHECK (raw[0] == 0xF0 && raw[rawSize - 1] == 0xF7);
            FUZZ_CHECK (marker == 0 || raw[1] == 0x00);

            for (size_t i = 1; i + 1 < rawSize; ++i)
                FUZZ_CHECK (raw[i] < 0x80);

            FUZZ_CHECK (MidiSysEx::unpack (MidiSysEx::packedDataOf (message)) == frame);

            // And received back: the parser takes payloads up to its buffer.
            receiver.deliveries.clear();
            receiver.receive (message);

            if (payload.size() <= (size_t) QuorComm::maxPayloadSize)
            {
                FUZZ_CHECK (receiver.deliveries.size() == 1);
                FUZZ_CHECK (receiver.deliveries.front() == expected);
            }
            else
            {
                FUZZ_CHECK (receiver.deliveries.empty());
            }

            const auto nibbles = MidiSysEx::makeNibbleMessage (frame.data(), (int) frame.size());
            const auto* nibbleRaw = nibbles.getRawData();
            FUZZ_CHECK ((size_t) nibbles.getRawDataSize() == 2 * frame.size() + 2);
            FUZZ_CHECK (nibbleRaw[0] == 0xF0 && nibbleRaw[2 * frame.size() + 1] == 0xF7);

            for (size_t i = 0; i < frame.size(); ++i)
            {
                FUZZ_CHECK (nibbleRaw[1 + 2 * i] < 0x10 && nibbleRaw[2 + 2 * i] < 0x10);
                FUZZ_CHECK ((juce::uint8) ((nibbleRaw[1 + 2 * i] << 4) | nibbleRaw[2 + 2 * i]) == frame[i]);
            }
        }
    }

    void checkArbitraryMessage (const uint8_t* data, size_t size)
    {
        if (size == 0)
            return;

        // Ports deliver whole messages only: a short message has the length
        // its status byte gives.
        if (data[0] != 0xF0 && size <= 3
            && (data[0] < 0x80 || data[0] == 0xF7
                || juce::MidiMessage::getMessageLengthFromFirstByte (data[0]) != (int) size))
            return;

        const juce::MidiMessage message (data, (int) size);

        OpenMidiLink midi;
        midi.receive (message);

        if (data[0] != 0xF0)
        {
            FUZZ_CHECK (midi.deliveries.empty());
            return;
        }

        const auto packed = MidiSysEx::packedDataOf (message);

        // Beyond the 8-bit group counts the link takes nothing.
        if (packed.size() > (size_t) MidiSysEx::maxPackedSize)
        {
            FUZZ_CHECK (midi.deliveries.empty());
            return;
        }

        // The same bytes through a bare parser: the link adds and loses nothing.
        const auto unpacked = MidiSysEx::unpack (packed);
        RecordingLink reference;
        reference.feed (unpacked.data(), unpacked.size());
        FUZZ_CHECK (midi.deliveries == reference.deliveries);

        size_t searchFrom = 0;

        for (auto& delivery : midi.deliveries)
        {
            const auto frame = RecordingLink::frameOf (delivery);
            const auto found = std::search (unpacked.begin() + (std::ptrdiff_t) searchFrom, unpacked.end(),
                                            frame.begin(), frame.end());
            FUZZ_CHECK (found != unpacked.end());
            searchFrom = (size_t) (found - unpacked.begin()) + frame.size();
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The link's timers need the framework; the fuzzer's thread is the
    // message thread. The timer thread is started here, before the shutdown
    // handler is registered, so that handler runs while the framework's
    // statics still stand.
    juce::initialiseJuce_GUI();

    // The link logs every oversized message; at fuzzing speed that would bury
    // the fuzzer's own report. Kept to the end of the process.
    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    QuorLogger::setCurrentLogger (new QuietLogger());

    struct NoOpTimer : juce::Timer
    {
        void timerCallback() override {}
    } timer;

    timer.startTimer (1000);
    timer.stopTimer();

    std::atexit ([] { juce::shutdownJuce_GUI(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    checkUnpackArbitrary (data, size);
    checkPackRoundTrip (data, size);
    checkFrameThroughSysEx (data, size);
    checkArbitraryMessage (data, size);

    // Lines logged by this input are written (and freed) now rather than by
    // the writer thread during a later one, so libFuzzer's per-input leak
    // check sees balanced allocations and stays cheap.
    QuorLogger::flushProcessLog();
    return 0;
}
