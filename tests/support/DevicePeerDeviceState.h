#pragma once

#include "tests/support/DevicePeer.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace mivutest
{
    // The device's state as the engine reads it on connection and polls it
    // afterwards: the system information, the settings, the current song's
    // name, key and scale, each part's tuning and preset name, and the polled
    // values (active mode, transport, tempo, looper checksums, battery,
    // looper events, amplifier volume). attach() stores every value as a get
    // reply of a DevicePeer and becomes its script, so faults can be put on
    // any single get: an error acknowledgement, a delay, or silence.
    //
    // The system information is answered to frames of the new signature only
    // (a device that speaks only that one), unless answerOldSignature is set.
    class DevicePeerDeviceState
    {
    public:
        using Bytes = std::vector<juce::uint8>;
        using GetId = std::pair<int, int>;   // group, id

        struct State
        {
            juce::uint8 firmware[3] { 1, 4, 2 };
            juce::uint16 maxPacketSize = 264;
            juce::String serialNumber { "MV2A0042731" };
            juce::String songName { "Night Drive" };
            juce::uint8 metronomeMode = 1;
            juce::uint8 midiMode = 0;
            bool mobileMidiMode = false;
            juce::uint8 pitchBendRange = 2;
            bool speakerEnable = true;
            bool autoPowerDown = true;
            bool vibration = true;
            juce::int8 rootNote = 2;         // D
            juce::int8 scale = 1;            // minor
            // Index: ModeId (Drums, Bass, Chords, Lead).
            Bytes tunings[4] { { 36, 38, 42, 49, 43, 45, 70, 51 },
                               { 38, 40, 41, 43, 45, 46, 48, 50 },
                               { 50, 52, 53, 55, 57, 58, 60, 62 },
                               { 62, 64, 65, 67, 69, 70, 72, 74 } };
            juce::String presetNames[4] { "Dusty Kit", "Sub Bass", "Glass Pad", "Lead Saw" };
            // Polled values.
            juce::uint8 activeModeDevicePart = 2;   // Bass
            juce::uint8 transportState = 0;
            juce::uint16 tempoTimes100 = 9650;      // 96.5 BPM
            juce::uint32 looperCrcs[4] { 0x1a2b3c4d, 0xffffffff, 0x00c0ffee, 0xffffffff };   // device-part order
            juce::uint8 batteryChargePercent = 87;
            bool anyEventsInLooper = true;
            juce::uint8 ampVolume = 180;
            bool answerOldSignature = false;
        };

        DevicePeerDeviceState() : state() {}
        explicit DevicePeerDeviceState (State initial) : state (std::move (initial)) {}

        // Stores the replies on the peer and installs the fault script.
        void attach (DevicePeer& peer);

        // The reply a script would give for one received frame: a fault, or
        // the system-information rule; nothing to fall back on the peer's
        // stored replies. For callers that compose their own script.
        std::optional<DevicePeer::Reply> answer (const DevicePeer::Received& received);

        // Faults on one get; each replaces the last for that get.
        void failGet (GetId get, juce::uint16 errorCode = 1);
        void delayGet (GetId get, int milliseconds);
        void silenceGet (GetId get);
        void clearFault (GetId get);

        // The reply data of every get the state answers.
        std::map<GetId, Bytes> getReplies() const;

        // The gets among the received frames, in order; polls left out
        // unless asked for.
        static std::vector<GetId> getsIn (const std::vector<DevicePeer::Received>& received, bool withPolls = false);
        static bool isPoll (GetId get);

        // Gets of the connection read-back, in the order the engine asks.
        static const std::vector<GetId>& readBackGets();

        const State state;

    private:
        struct Fault
        {
            enum Kind { error, delay, silence } kind;
            int value;
        };

        mutable std::mutex mutex;
        std::map<GetId, Fault> faults;
        std::map<GetId, Bytes> replies;
    };
}
