#pragma once

#include "tests/support/DevicePeer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace mivutest
{
    // A device whose answers go wrong now and then, at random but the same for
    // one seed: a frame lost on the way in, an answer lost on the way out, an
    // answer with a corrupt CRC, with a wrong sequence number, delayed by up
    // to maxDelayMs, or an error acknowledgement instead of the answer.
    //
    // The answers themselves come from the script handed to attach() (the
    // other peer extensions composed), and where it gives none, from the
    // stored get replies given here, as the peer's defaults would.
    //
    // A frame that comes again with the same sequence number and payload is
    // the link's resend of a frame the device already handled: it gets the
    // answer of the first one again (with a fault of its own) and is not
    // handled twice, as the device does, so a resent chunk or data request
    // does not move the device's state on twice. forgetLastFrame() after an
    // unplug.
    class DevicePeerFaults
    {
    public:
        enum Fault { lostRequest, lostAnswer, corruptCrc, wrongSequence, delayed, errorAck, numFaults };

        struct Settings
        {
            juce::int64 seed = 1;
            // Chance per answered frame, each fault on its own.
            double lostRequestChance = 0.015;
            double lostAnswerChance = 0.015;
            double corruptCrcChance = 0.03;
            double wrongSequenceChance = 0.02;
            double delayChance = 0.05;
            double errorAckChance = 0.015;
            int maxDelayMs = 400;
        };

        using GetReplies = std::map<std::pair<int, int>, std::vector<juce::uint8>>;

        explicit DevicePeerFaults (Settings settings);

        // Becomes the peer's script: answers come from `answers`, then from
        // `getReplies`, then the peer's rules (a set is acknowledged, an
        // unknown get answered with error 1); faults go on top.
        void attach (DevicePeer& peer, DevicePeer::Script answers, GetReplies getReplies);

        // Faults are only put on answers while enabled (on by default).
        void setEnabled (bool enabled);
        void forgetLastFrame();

        std::array<juce::uint64, numFaults> getCounts() const;
        juce::uint64 getAnsweredFrames() const;
        juce::uint64 getResentFrames() const;

        static const char* getFaultName (Fault fault);

    private:
        std::optional<DevicePeer::Reply> answer (const DevicePeer::Received& received);
        DevicePeer::Reply baseAnswer (const DevicePeer::Received& received);
        DevicePeer::Reply withTransportFault (DevicePeer::Reply reply);
        bool roll (double chance);

        const Settings settings;
        mutable std::mutex mutex;
        juce::Random random;
        DevicePeer::Script answers;
        GetReplies getReplies;
        bool enabled = true;

        struct LastFrame
        {
            juce::uint8 sequenceNumber = 0;
            std::vector<juce::uint8> payload;
            DevicePeer::Reply reply;
        };
        std::optional<LastFrame> lastFrame;

        std::array<juce::uint64, numFaults> counts {};
        juce::uint64 answered = 0;
        juce::uint64 resent = 0;
    };
}
