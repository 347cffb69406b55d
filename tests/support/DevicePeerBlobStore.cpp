#include "tests/support/DevicePeerBlobStore.h"

namespace mivutest
{
    namespace
    {
        constexpr juce::uint8 groupSystem = 1;
        constexpr juce::uint8 typeGet = 2, typeSet = 3;

        juce::uint32 readLe32 (const DevicePeerBlobStore::Bytes& b, size_t at)
        {
            return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16)
                 | ((juce::uint32) b[at + 3] << 24);
        }
    }

    DevicePeerBlobStore::DevicePeerBlobStore (int limit)
        : maxPayload (limit),
          partOfBlock ([] (juce::uint16, const Bytes& b) { return b.size() > 2 ? (int) b[2] : 0; })
    {
    }

    void DevicePeerBlobStore::attach (DevicePeer& peer)
    {
        peer.setScript ([this] (const DevicePeer::Received& r) { return answer (r.payload); });
    }

    DevicePeer::Script DevicePeerBlobStore::scriptInFrontOf (DevicePeerDeviceState& deviceState)
    {
        return [this, &deviceState] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
        {
            if (auto reply = answer (r.payload))
                return reply;
            return deviceState.answer (r);
        };
    }

    void DevicePeerBlobStore::attachInFrontOf (DevicePeer& peer, DevicePeerDeviceState& deviceState)
    {
        deviceState.attach (peer);
        peer.setScript (scriptInFrontOf (deviceState));
    }

    void DevicePeerBlobStore::setMaxPayload (int limit)
    {
        const std::lock_guard<std::mutex> l (mutex);
        maxPayload = limit;
    }

    void DevicePeerBlobStore::setBlob (juce::uint16 blobType, int part, Bytes data)
    {
        const std::lock_guard<std::mutex> l (mutex);
        blobs[{ blobType, part }] = std::move (data);
    }

    std::optional<DevicePeerBlobStore::Bytes> DevicePeerBlobStore::getBlob (juce::uint16 blobType, int part) const
    {
        const std::lock_guard<std::mutex> l (mutex);
        const auto it = blobs.find ({ blobType, part });
        if (it == blobs.end())
            return std::nullopt;
        return it->second;
    }

    std::vector<std::pair<juce::uint16, DevicePeerBlobStore::Bytes>> DevicePeerBlobStore::getWrittenBlocks() const
    {
        const std::lock_guard<std::mutex> l (mutex);
        return writtenBlocks;
    }

    void DevicePeerBlobStore::setBusyPolls (int polls)
    {
        const std::lock_guard<std::mutex> l (mutex);
        busyPolls = polls;
    }

    void DevicePeerBlobStore::failStep (Step step, int value)
    {
        const std::lock_guard<std::mutex> l (mutex);
        failures[step] = value;
    }

    void DevicePeerBlobStore::clearFailures()
    {
        const std::lock_guard<std::mutex> l (mutex);
        failures.clear();
    }

    void DevicePeerBlobStore::setEndlessData (bool endless)
    {
        const std::lock_guard<std::mutex> l (mutex);
        endlessData = endless;
    }

    void DevicePeerBlobStore::setPartOfBlock (PartOfBlock function)
    {
        const std::lock_guard<std::mutex> l (mutex);
        partOfBlock = std::move (function);
    }

    std::optional<DevicePeer::Reply> DevicePeerBlobStore::answer (const Bytes& payload)
    {
        const std::lock_guard<std::mutex> l (mutex);
        return answerLocked (payload);
    }

    DevicePeer::Reply DevicePeerBlobStore::status (Step step, juce::uint16 id, juce::uint8 ready)
    {
        if (busyLeft > 0)
        {
            --busyLeft;
            return DevicePeer::Reply::getReply (groupSystem, id, { 0 });
        }

        const auto failure = failures.find (step);
        const auto value = failure != failures.end() ? (juce::uint8) failure->second : ready;
        return DevicePeer::Reply::getReply (groupSystem, id, { value });
    }

    std::optional<DevicePeer::Reply> DevicePeerBlobStore::answerLocked (const Bytes& p)
    {
        if (p.size() < 4 || p[1] != groupSystem || (p[0] != typeGet && p[0] != typeSet))
            return std::nullopt;

        const auto id = (juce::uint16) ((p[2] << 8) | p[3]);
        const bool isSet = p[0] == typeSet;

        const auto stepOf = [&]() -> std::optional<Step>
        {
            switch (id)
            {
                case 4:  return isSet ? std::optional<Step> (Step::chunk) : std::nullopt;
                case 5:
                case 17: return isSet ? std::optional<Step> (Step::process) : std::nullopt;
                case 8:
                case 9:  return isSet ? Step::save : Step::saveStatus;
                case 10: return isSet ? std::nullopt : std::optional<Step> (Step::rxStatus);
                case 16: return isSet ? std::nullopt : std::optional<Step> (Step::txData);
                case 18: return isSet ? std::nullopt : std::optional<Step> (Step::txStatus);
                default: return std::nullopt;
            }
        }();

        if (! stepOf.has_value())
            return std::nullopt;

        const auto step = *stepOf;

        // Set steps and the data pull fail with an acknowledgement error.
        if (step == Step::chunk || step == Step::process || step == Step::save || step == Step::txData)
        {
            const auto failure = failures.find (step);
            if (failure != failures.end())
                return DevicePeer::Reply::ack ((juce::uint16) failure->second);
        }

        switch (step)
        {
            case Step::chunk:
            {
                if (p.size() < 6)
                    return DevicePeer::Reply::ack (2);

                const auto offset = (size_t) ((p[4] << 8) | p[5]);
                size_t dataStart = 6;
                if (offset == 0)
                {
                    if (p.size() < 8)
                        return DevicePeer::Reply::ack (2);
                    blockType = (juce::uint16) ((p[6] << 8) | p[7]);
                    block.clear();
                    dataStart = 8;
                }
                else if (offset != block.size())
                {
                    // A chunk out of place: the device refuses it.
                    return DevicePeer::Reply::ack (3);
                }

                block.insert (block.end(), p.begin() + (std::ptrdiff_t) dataStart, p.end());
                return DevicePeer::Reply::ack();
            }

            case Step::process:
            {
                busyLeft = busyPolls;

                if (id == 5)
                {
                    const std::pair<juce::uint16, int> key { blockType, partOfBlock (blockType, block) };
                    if (writing != key)
                    {
                        blobs[key].clear();
                        writing = key;
                    }
                    auto& blob = blobs[key];
                    blob.insert (blob.end(), block.begin(), block.end());
                    writtenBlocks.emplace_back (blockType, block);
                    return DevicePeer::Reply::ack();
                }

                // A read request.
                writing.reset();
                outgoing.clear();
                outgoingPosition = 0;
                readFailed = false;

                int part = -1;
                size_t from = 0, length = 0;
                bool whole = false;
                if (block.size() == 3)
                {
                    part = block[2];
                    whole = true;
                }
                else if (block.size() == 10)
                {
                    part = block[0];
                    from = readLe32 (block, 2);
                    length = readLe32 (block, 6);
                }

                const auto it = blobs.find ({ blockType, part });
                if (part < 0 || it == blobs.end())
                {
                    readFailed = true;
                }
                else if (whole)
                {
                    outgoing = it->second;
                }
                else if (from < it->second.size())
                {
                    const auto end = std::min (it->second.size(), from + length);
                    outgoing.assign (it->second.begin() + (std::ptrdiff_t) from, it->second.begin() + (std::ptrdiff_t) end);
                }
                return DevicePeer::Reply::ack();
            }

            case Step::save:
                writing.reset();
                busyLeft = busyPolls;
                return DevicePeer::Reply::ack();

            case Step::rxStatus:   return status (step, id, 2);
            case Step::saveStatus: return status (step, id, 2);
            case Step::txStatus:   return status (step, id, readFailed ? 1 : 2);

            case Step::txData:
            {
                // The reply payload [2][1][0][16][data] fills one packet at most.
                const auto room = (size_t) std::max (1, maxPayload - 3);

                if (endlessData)
                    return DevicePeer::Reply::getReply (groupSystem, id, Bytes (room, 0x5a));

                const auto count = std::min (room, outgoing.size() - outgoingPosition);
                const Bytes piece (outgoing.begin() + (std::ptrdiff_t) outgoingPosition,
                                   outgoing.begin() + (std::ptrdiff_t) (outgoingPosition + count));
                outgoingPosition += count;
                return DevicePeer::Reply::getReply (groupSystem, id, piece);
            }
        }

        return std::nullopt;
    }
}
