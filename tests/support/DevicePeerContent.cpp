#include "tests/support/DevicePeerContent.h"

#include "link/Crc16.h"

namespace mivutest
{
    namespace
    {
        constexpr juce::uint8 typeGet = 2, typeSet = 3, groupSystem = 1;
        constexpr juce::uint8 rxFailed = 1, rxReceived = 2, txFailed = 1, txReady = 2, saved = 2;

        using Bytes = DevicePeerContent::Bytes;

        juce::uint32 le32 (const Bytes& b, size_t at)
        {
            return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16)
                   | ((juce::uint32) b[at + 3] << 24);
        }

        void putLE32 (Bytes& b, size_t at, juce::uint32 v)
        {
            for (size_t i = 0; i < 4; ++i)
                b[at + i] = (juce::uint8) (v >> (8 * i));
        }

        bool crcMatches (const Bytes& b, size_t from)
        {
            if (b.size() < from)
                return false;
            const auto crc = Crc16::calculate (b.data() + from, b.size() - from);
            return b[0] == (crc >> 8) && b[1] == (crc & 0xFF);
        }

        bool isRecordType (juce::uint16 type) { return type == 1 || type == 3; }
        bool isCurveType (juce::uint16 type) { return type == 7 || type == 8 || type == 9; }

        // The part a read request names: byte 2 of a short request, byte 0 of a range.
        int partOfRequest (const Bytes& request)
        {
            if (request.size() == 3)
                return request[2];
            if (request.size() == 10)
                return request[0];
            return -1;
        }

        // A range reply: header [part][0][0][count][offset LE32][length LE32], then the range.
        Bytes rangeReply (int part, size_t count, const Bytes& data, const Bytes& request)
        {
            const auto offset = std::min ((size_t) le32 (request, 2), data.size());
            const auto length = std::min ((size_t) le32 (request, 6), data.size() - offset);
            Bytes reply (12, 0);
            reply[0] = (juce::uint8) part;
            reply[3] = (juce::uint8) count;
            putLE32 (reply, 4, (juce::uint32) offset);
            putLE32 (reply, 8, (juce::uint32) length);
            reply.insert (reply.end(), data.begin() + (long) offset, data.begin() + (long) (offset + length));
            return reply;
        }
    }

    DevicePeerContent::DevicePeerContent (int maxData) : maxDataPerReply (maxData) {}

    void DevicePeerContent::attach (DevicePeer& peer)
    {
        peer.setScript ([this] (const DevicePeer::Received& r) { return answer (r.payload); });
    }

    std::optional<DevicePeer::Reply> DevicePeerContent::answer (const Bytes& payload)
    {
        std::lock_guard<std::mutex> l (mutex);
        return answerLocked (payload);
    }

    std::optional<DevicePeer::Reply> DevicePeerContent::answerLocked (const Bytes& p)
    {
        if (p.size() < 4 || p[1] != groupSystem || (p[0] != typeGet && p[0] != typeSet))
            return std::nullopt;

        const auto id = (juce::uint16) ((p[2] << 8) | p[3]);
        const Bytes data (p.begin() + 4, p.end());
        const auto status = [id] (juce::uint8 value) { return DevicePeer::Reply::getReply (1, id, { value }); };

        if (p[0] == typeSet)
        {
            switch (id)
            {
                case 4:
                {
                    if (data.size() < 2)
                        return DevicePeer::Reply::ack (1);

                    const auto offset = (data[0] << 8) | data[1];
                    size_t from = 2;
                    if (offset == 0)
                    {
                        if (data.size() < 4)
                            return DevicePeer::Reply::ack (1);
                        blockType = (juce::uint16) ((data[2] << 8) | data[3]);
                        block.clear();
                        from = 4;
                    }
                    block.insert (block.end(), data.begin() + (long) from, data.end());

                    // A read's request is whole in its first chunk.
                    const Key key { blockType, partOfRequest (block) };
                    if (offset == 0 && std::find (failingReads.begin(), failingReads.end(), key) != failingReads.end())
                        return DevicePeer::Reply::ack (1);
                    return DevicePeer::Reply::ack();
                }

                case 5:
                    rxStatus = storeBlock (blockType, block);
                    return DevicePeer::Reply::ack();

                case 17:
                {
                    auto prepared = prepareRead (blockType, block);
                    txStatus = prepared ? txReady : txFailed;
                    outgoing = prepared ? std::move (*prepared) : Bytes();
                    outgoingPosition = 0;
                    outgoingEnded = ! prepared;
                    return DevicePeer::Reply::ack();
                }

                case 8:
                case 9:
                {
                    const juce::uint16 type = id == 8 ? 1 : 3;
                    for (auto it = pendingRecords.begin(); it != pendingRecords.end();)
                    {
                        if (it->first.first == type)
                        {
                            records[it->first] = std::move (it->second);
                            it = pendingRecords.erase (it);
                        }
                        else
                        {
                            ++it;
                        }
                    }
                    return DevicePeer::Reply::ack();
                }

                case 11:
                    return DevicePeer::Reply::ack();

                default:
                    return std::nullopt;
            }
        }

        switch (id)
        {
            case 8:
            case 9:  return status (saved);
            case 10: return status (rxStatus);
            case 18: return status (txStatus);

            case 11:
            {
                if (reloadRefusals > 0)
                {
                    --reloadRefusals;
                    return DevicePeer::Reply::ack (1);
                }

                const bool busy = reloadBusy != 0;
                if (reloadBusy > 0)
                    --reloadBusy;
                return status (busy ? 1 : 0);
            }

            case 16:
            {
                if (outgoingEnded || outgoingPosition >= outgoing.size())
                {
                    outgoingEnded = true;
                    return DevicePeer::Reply::getReply (1, 16, {});
                }

                const auto n = std::min ((size_t) maxDataPerReply, outgoing.size() - outgoingPosition);
                Bytes piece (outgoing.begin() + (long) outgoingPosition, outgoing.begin() + (long) (outgoingPosition + n));
                outgoingPosition += n;
                return DevicePeer::Reply::getReply (1, 16, piece);
            }

            default:
                return std::nullopt;
        }
    }

    juce::uint8 DevicePeerContent::storeBlock (juce::uint16 type, const Bytes& b)
    {
        if (isRecordType (type) || isCurveType (type))
        {
            if (b.size() < 4 || ! crcMatches (b, 3))
                return rxFailed;

            const Key key { type, b[2] };
            const Bytes record (b.begin() + 3, b.end());
            if (isRecordType (type))
                pendingRecords[key].push_back (record);
            else
                tables[key] = record;
            return rxReceived;
        }

        if (type == 6)
        {
            if (b.size() != 24 || ! crcMatches (b, 4))
                return rxFailed;
            loopMetadata[b[2]] = b;
            return rxReceived;
        }

        if (type == 5)
        {
            if (b.size() < 12 || ! crcMatches (b, 4))
                return rxFailed;

            const size_t length = b[4] | (b[5] << 8);
            const size_t offset = le32 (b, 8);
            if (length != b.size() - 12)
                return rxFailed;

            auto& events = loopEvents[b[2]];
            if (offset == 0)
                events.clear();
            if (events.size() < offset + length)
                events.resize (offset + length);
            std::copy (b.begin() + 12, b.end(), events.begin() + (long) offset);
            return rxReceived;
        }

        if (type == 10)
        {
            if (b.size() < 13)
                return rxFailed;
            patternBlocks[b[0]].push_back (b);
            return rxReceived;
        }

        return rxFailed;
    }

    std::optional<Bytes> DevicePeerContent::prepareRead (juce::uint16 type, const Bytes& request) const
    {
        const auto part = partOfRequest (request);
        if (part < 0)
            return std::nullopt;

        if (isRecordType (type) && request.size() == 10)
        {
            const auto it = records.find ({ type, part });
            if (it == records.end())
                return std::nullopt;

            Bytes joined;
            for (const auto& r : it->second)
                joined.insert (joined.end(), r.begin(), r.end());
            return rangeReply (part, it->second.size(), joined, request);
        }

        if (type == 5 && request.size() == 10)
        {
            const auto it = loopEvents.find (part);
            if (it == loopEvents.end())
                return std::nullopt;
            return rangeReply (part, 0, it->second, request);
        }

        if (type == 6 && request.size() == 3)
        {
            const auto it = loopMetadata.find (part);
            if (it == loopMetadata.end())
                return std::nullopt;
            return it->second;
        }

        if (isCurveType (type) && request.size() == 3)
        {
            const auto it = tables.find ({ type, part });
            if (it == tables.end())
                return std::nullopt;
            Bytes reply { 0, 0, (juce::uint8) part };
            reply.insert (reply.end(), it->second.begin(), it->second.end());
            return reply;
        }

        return std::nullopt;
    }

    void DevicePeerContent::setRecords (juce::uint16 blobType, int part, std::vector<Bytes> list)
    {
        std::lock_guard<std::mutex> l (mutex);
        records[{ blobType, part }] = std::move (list);
    }

    void DevicePeerContent::setTable (juce::uint16 blobType, int part, Bytes table)
    {
        std::lock_guard<std::mutex> l (mutex);
        tables[{ blobType, part }] = std::move (table);
    }

    void DevicePeerContent::setLoopMetadata (int part, Bytes b)
    {
        std::lock_guard<std::mutex> l (mutex);
        loopMetadata[part] = std::move (b);
    }

    void DevicePeerContent::setLoopEvents (int part, Bytes events)
    {
        std::lock_guard<std::mutex> l (mutex);
        loopEvents[part] = std::move (events);
    }

    std::vector<Bytes> DevicePeerContent::getRecords (juce::uint16 blobType, int part) const
    {
        std::lock_guard<std::mutex> l (mutex);
        const auto it = records.find ({ blobType, part });
        return it == records.end() ? std::vector<Bytes>() : it->second;
    }

    std::optional<Bytes> DevicePeerContent::getTable (juce::uint16 blobType, int part) const
    {
        std::lock_guard<std::mutex> l (mutex);
        const auto it = tables.find ({ blobType, part });
        return it == tables.end() ? std::nullopt : std::optional<Bytes> (it->second);
    }

    std::optional<Bytes> DevicePeerContent::getLoopMetadata (int part) const
    {
        std::lock_guard<std::mutex> l (mutex);
        const auto it = loopMetadata.find (part);
        return it == loopMetadata.end() ? std::nullopt : std::optional<Bytes> (it->second);
    }

    Bytes DevicePeerContent::getLoopEvents (int part) const
    {
        std::lock_guard<std::mutex> l (mutex);
        const auto it = loopEvents.find (part);
        return it == loopEvents.end() ? Bytes() : it->second;
    }

    std::vector<Bytes> DevicePeerContent::getPatternBlocks (int part) const
    {
        std::lock_guard<std::mutex> l (mutex);
        const auto it = patternBlocks.find (part);
        return it == patternBlocks.end() ? std::vector<Bytes>() : it->second;
    }

    void DevicePeerContent::failReadChunk (juce::uint16 blobType, int part)
    {
        std::lock_guard<std::mutex> l (mutex);
        failingReads.push_back ({ blobType, part });
    }

    void DevicePeerContent::setReloadBusyReplies (int replies)
    {
        std::lock_guard<std::mutex> l (mutex);
        reloadBusy = replies;
    }

    void DevicePeerContent::refuseReloadStateRequests (int requests)
    {
        std::lock_guard<std::mutex> l (mutex);
        reloadRefusals = requests;
    }
}
