#include "tests/support/DevicePeerFaults.h"

namespace mivutest
{
    DevicePeerFaults::DevicePeerFaults (Settings s) : settings (s), random (s.seed) {}

    void DevicePeerFaults::attach (DevicePeer& peer, DevicePeer::Script answerScript, GetReplies replies)
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            answers = std::move (answerScript);
            getReplies = std::move (replies);
        }

        peer.setScript ([this] (const DevicePeer::Received& r) { return answer (r); });
    }

    void DevicePeerFaults::setEnabled (bool on)
    {
        const std::lock_guard<std::mutex> g (mutex);
        enabled = on;
    }

    void DevicePeerFaults::forgetLastFrame()
    {
        const std::lock_guard<std::mutex> g (mutex);
        lastFrame.reset();
    }

    std::array<juce::uint64, DevicePeerFaults::numFaults> DevicePeerFaults::getCounts() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return counts;
    }

    juce::uint64 DevicePeerFaults::getAnsweredFrames() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return answered;
    }

    juce::uint64 DevicePeerFaults::getResentFrames() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return resent;
    }

    const char* DevicePeerFaults::getFaultName (Fault fault)
    {
        switch (fault)
        {
            case lostRequest:   return "lost request";
            case lostAnswer:    return "lost answer";
            case corruptCrc:    return "corrupt CRC";
            case wrongSequence: return "wrong sequence number";
            case delayed:       return "delayed answer";
            case errorAck:      return "error acknowledgement";
            case numFaults:     break;
        }
        return "";
    }

    bool DevicePeerFaults::roll (double chance)
    {
        return enabled && random.nextDouble() < chance;
    }

    // Called by the peer's thread only, one frame at a time; the lock guards
    // against the test's thread reading the counts.
    std::optional<DevicePeer::Reply> DevicePeerFaults::answer (const DevicePeer::Received& r)
    {
        std::unique_lock<std::mutex> g (mutex);
        ++answered;

        const bool resend = lastFrame && lastFrame->sequenceNumber == r.sequenceNumber && lastFrame->payload == r.payload;
        if (resend)
        {
            ++resent;
            return withTransportFault (lastFrame->reply);
        }

        if (roll (settings.lostRequestChance))
        {
            ++counts[lostRequest];
            return DevicePeer::Reply::silence();
        }

        DevicePeer::Reply reply;
        if (roll (settings.errorAckChance))
        {
            ++counts[errorAck];
            reply = DevicePeer::Reply::ack ((juce::uint16) (1 + random.nextInt (0xFFFE)));
        }
        else
        {
            // The answering script may take locks of its own; ours is not held.
            g.unlock();
            reply = baseAnswer (r);
            g.lock();
        }

        if (reply.silent)
            return reply;

        lastFrame = LastFrame { r.sequenceNumber, r.payload, reply };
        return withTransportFault (reply);
    }

    DevicePeer::Reply DevicePeerFaults::baseAnswer (const DevicePeer::Received& r)
    {
        DevicePeer::Script script;
        {
            const std::lock_guard<std::mutex> g (mutex);
            script = answers;
        }

        if (script)
            if (auto reply = script (r))
                return *reply;

        if (r.type() == 3)
            return DevicePeer::Reply::ack();

        if (r.type() == 2)
        {
            const std::lock_guard<std::mutex> g (mutex);
            if (auto it = getReplies.find ({ r.group(), r.id() }); it != getReplies.end())
                return DevicePeer::Reply::getReply ((juce::uint8) r.group(), (juce::uint16) r.id(), it->second);
            return DevicePeer::Reply::ack (1);
        }

        return DevicePeer::Reply::silence();
    }

    DevicePeer::Reply DevicePeerFaults::withTransportFault (DevicePeer::Reply reply)
    {
        if (reply.silent)
            return reply;

        if (roll (settings.lostAnswerChance))
        {
            ++counts[lostAnswer];
            return DevicePeer::Reply::silence();
        }

        if (roll (settings.corruptCrcChance))
        {
            ++counts[corruptCrc];
            reply = reply.withCorruptCrc();
        }

        if (roll (settings.wrongSequenceChance))
        {
            ++counts[wrongSequence];
            // Earlier and later numbers both occur; the frame never carries 255,
            // which the link does not use.
            const int offsets[] = { -3, -2, -1, 1, 2, 3 };
            reply = reply.withSequenceOffset (offsets[random.nextInt (6)]);
        }

        if (roll (settings.delayChance))
        {
            ++counts[delayed];
            reply = reply.delayedBy (1 + random.nextInt (settings.maxDelayMs));
        }

        return reply;
    }
}
