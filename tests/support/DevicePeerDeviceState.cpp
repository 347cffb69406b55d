#include "tests/support/DevicePeerDeviceState.h"

namespace mivutest
{
    namespace
    {
        DevicePeerDeviceState::Bytes textBytes (const juce::String& text)
        {
            const auto utf8 = text.toRawUTF8();
            return DevicePeerDeviceState::Bytes (utf8, utf8 + text.getNumBytesAsUTF8());
        }

        DevicePeerDeviceState::Bytes le32List (const juce::uint32* values, int count)
        {
            DevicePeerDeviceState::Bytes bytes;
            for (int i = 0; i < count; ++i)
                for (int b = 0; b < 4; ++b)
                    bytes.push_back ((juce::uint8) (values[i] >> (8 * b)));
            return bytes;
        }
    }

    void DevicePeerDeviceState::attach (DevicePeer& peer)
    {
        const auto& s = state;
        std::map<GetId, Bytes> r;

        r[{ 1, 1 }] = { s.firmware[0], s.firmware[1], s.firmware[2],
                        (juce::uint8) (s.maxPacketSize >> 8), (juce::uint8) (s.maxPacketSize & 0xFF) };
        auto serial = textBytes (s.serialNumber);
        serial.push_back (0);
        r[{ 1, 6 }] = serial;
        r[{ 3, 21 }] = textBytes (s.songName);
        r[{ 3, 32 }] = { s.metronomeMode };
        r[{ 3, 13 }] = { s.midiMode };
        r[{ 1, 21 }] = { (juce::uint8) (s.mobileMidiMode ? 1 : 0) };
        r[{ 3, 14 }] = { s.pitchBendRange };
        r[{ 3, 12 }] = { (juce::uint8) (s.speakerEnable ? 1 : 0) };
        r[{ 1, 20 }] = { (juce::uint8) (s.autoPowerDown ? 1 : 0) };
        r[{ 3, 29 }] = { (juce::uint8) (s.vibration ? 1 : 0) };
        r[{ 3, 18 }] = { (juce::uint8) s.rootNote };
        r[{ 3, 19 }] = { (juce::uint8) s.scale };
        for (int mode = 0; mode < 4; ++mode)
        {
            r[{ 3, 11 - mode }] = s.tunings[mode];
            r[{ 3, 28 - mode }] = textBytes (s.presetNames[mode]);
        }

        r[{ 1, 3 }] = { s.activeModeDevicePart };
        r[{ 7, 1 }] = { s.transportState };
        r[{ 7, 7 }] = { (juce::uint8) (s.tempoTimes100 >> 8), (juce::uint8) (s.tempoTimes100 & 0xFF) };
        r[{ 3, 20 }] = le32List (s.looperCrcs, 4);
        r[{ 3, 15 }] = { s.batteryChargePercent };
        r[{ 7, 8 }] = { (juce::uint8) (s.anyEventsInLooper ? 1 : 0) };
        r[{ 3, 1 }] = { s.ampVolume };

        for (auto& [get, data] : r)
            peer.setGetReply ((juce::uint8) get.first, (juce::uint16) get.second, data);

        {
            std::lock_guard<std::mutex> l (mutex);
            replies = std::move (r);
        }

        peer.setScript ([this] (const DevicePeer::Received& received) { return answer (received); });
    }

    std::optional<DevicePeer::Reply> DevicePeerDeviceState::answer (const DevicePeer::Received& received)
    {
        if (received.type() != 2)
            return {};

        const GetId get { received.group(), received.id() };

        if (get == GetId { 1, 1 } && received.version != version2 && ! state.answerOldSignature)
            return DevicePeer::Reply::silence();

        std::lock_guard<std::mutex> l (mutex);
        const auto fault = faults.find (get);
        if (fault == faults.end())
            return {};

        switch (fault->second.kind)
        {
            case Fault::error:
                return DevicePeer::Reply::ack ((juce::uint16) fault->second.value);

            case Fault::silence:
                return DevicePeer::Reply::silence();

            case Fault::delay:
            {
                const auto reply = replies.find (get);
                const auto data = reply != replies.end() ? reply->second : Bytes();
                return DevicePeer::Reply::getReply ((juce::uint8) get.first, (juce::uint16) get.second, data)
                    .delayedBy (fault->second.value);
            }
        }
        return {};
    }

    void DevicePeerDeviceState::failGet (GetId get, juce::uint16 errorCode)
    {
        std::lock_guard<std::mutex> l (mutex);
        faults[get] = { Fault::error, errorCode };
    }

    void DevicePeerDeviceState::delayGet (GetId get, int milliseconds)
    {
        std::lock_guard<std::mutex> l (mutex);
        faults[get] = { Fault::delay, milliseconds };
    }

    void DevicePeerDeviceState::silenceGet (GetId get)
    {
        std::lock_guard<std::mutex> l (mutex);
        faults[get] = { Fault::silence, 0 };
    }

    void DevicePeerDeviceState::clearFault (GetId get)
    {
        std::lock_guard<std::mutex> l (mutex);
        faults.erase (get);
    }

    std::map<DevicePeerDeviceState::GetId, DevicePeerDeviceState::Bytes> DevicePeerDeviceState::getReplies() const
    {
        std::lock_guard<std::mutex> l (mutex);
        return replies;
    }

    bool DevicePeerDeviceState::isPoll (GetId get)
    {
        static const GetId polls[] = { { 1, 3 }, { 7, 1 }, { 7, 7 }, { 3, 20 }, { 3, 15 }, { 7, 8 } };
        return std::find (std::begin (polls), std::end (polls), get) != std::end (polls);
    }

    std::vector<DevicePeerDeviceState::GetId> DevicePeerDeviceState::getsIn (const std::vector<DevicePeer::Received>& received,
                                                                           bool withPolls)
    {
        std::vector<GetId> gets;
        for (auto& r : received)
        {
            const GetId get { r.group(), r.id() };
            if (r.type() == 2 && (withPolls || ! isPoll (get)))
                gets.push_back (get);
        }
        return gets;
    }

    const std::vector<DevicePeerDeviceState::GetId>& DevicePeerDeviceState::readBackGets()
    {
        static const std::vector<GetId> gets {
            { 1, 6 }, { 3, 21 }, { 3, 32 }, { 3, 13 }, { 1, 21 }, { 3, 14 }, { 3, 12 }, { 1, 20 }, { 3, 29 },
            { 3, 18 }, { 3, 19 }, { 3, 11 }, { 3, 28 }, { 3, 10 }, { 3, 27 }, { 3, 9 }, { 3, 26 }, { 3, 8 }, { 3, 25 },
        };
        return gets;
    }
}
