#include "tests/support/DevicePeer.h"

#include "link/QuorComm.h"
#include "link/QuorCommPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <deque>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace mivutest
{
    int DevicePeer::Received::type() const  { return payload.size() >= 1 ? payload[0] : -1; }
    int DevicePeer::Received::group() const { return payload.size() >= 2 ? payload[1] : -1; }
    int DevicePeer::Received::id() const    { return payload.size() >= 4 ? (payload[2] << 8) | payload[3] : -1; }

    DevicePeer::Reply DevicePeer::Reply::ack (juce::uint16 errorCode)
    {
        return payloadOf ({ 1, (juce::uint8) (errorCode >> 8), (juce::uint8) (errorCode & 0xFF) });
    }

    DevicePeer::Reply DevicePeer::Reply::getReply (juce::uint8 group, juce::uint16 id, const Bytes& data)
    {
        Bytes p (4 + data.size());
        p[0] = 2;
        p[1] = group;
        p[2] = (juce::uint8) (id >> 8);
        p[3] = (juce::uint8) (id & 0xFF);
        std::copy (data.begin(), data.end(), p.begin() + 4);
        return payloadOf (p);
    }

    DevicePeer::Reply DevicePeer::Reply::payloadOf (const Bytes& payload)
    {
        Reply r;
        r.payload = payload;
        return r;
    }

    DevicePeer::Reply DevicePeer::Reply::silence()
    {
        Reply r;
        r.silent = true;
        return r;
    }

    DevicePeer::Reply DevicePeer::Reply::delayedBy (int ms) const       { auto r = *this; r.delayMs = ms; return r; }
    DevicePeer::Reply DevicePeer::Reply::withSequenceOffset (int o) const { auto r = *this; r.sequenceOffset = o; return r; }
    DevicePeer::Reply DevicePeer::Reply::withCorruptCrc() const         { auto r = *this; r.corruptCrc = true; return r; }
    DevicePeer::Reply DevicePeer::Reply::withVersion (CommsSignatureVersion v) const { auto r = *this; r.version = v; return r; }

    //==========================================================================
    // The project's parser with no transport of its own.
    class PeerParser : public QuorComm
    {
    public:
        void open() override {}
        bool isOpen() override { return true; }
        void close() override {}
        bool isOutputAvailable() override { return true; }
        void setResponseReceived (juce::uint8) override {}
        void write (const juce::uint8*, juce::uint16, juce::uint8, bool, CommsSignatureVersion) override {}

        // The version of the frame being delivered, valid inside payloadCallback.
        CommsSignatureVersion currentVersion() const { return parseVersion == 2 ? version2 : version1; }
    };

    static DevicePeer::Bytes buildFrame (const DevicePeer::Bytes& payload, juce::uint8 seq, CommsSignatureVersion version)
    {
        DevicePeer::Bytes frame ((size_t) QuorCommPacket::frameSize ((int) payload.size()));
        QuorCommPacket packet;
        packet.buffer = frame.data();
        packet.size = (juce::uint16) frame.size();
        packet.version = version;
        packet.prepare (seq, payload.data(), (juce::uint16) payload.size());
        return frame;
    }

    //==========================================================================
    class DevicePeer::Impl : private juce::Thread
    {
    public:
        Impl() : juce::Thread ("DevicePeer")
        {
            folder = juce::File::createTempFile ("mivu-peer");
            folder.createDirectory();

            parser.payloadCallback = [this] (const juce::uint8* data, juce::uint16 length, juce::uint8 seq)
            {
                onFrame (data, length, seq);
            };

            plug();
            startThread();
        }

        ~Impl() override
        {
            signalThreadShouldExit();
            wake();
            stopThread (2000);
            unplug();
            ::close (wakeDescriptor);
            folder.deleteRecursively();
        }

        juce::String getPath() const
        {
            const std::lock_guard<std::mutex> g (stateLock);
            return path;
        }

        bool isPlugged() const
        {
            const std::lock_guard<std::recursive_mutex> g (ioLock);
            return master != -1;
        }

        void plug()
        {
            const std::lock_guard<std::recursive_mutex> io (ioLock);

            if (master != -1)
                return;

            struct termios raw {};
            cfmakeraw (&raw);
            raw.c_cflag |= CREAD | CLOCAL;

            int slave = -1;
            char name[128] = {};

            if (openpty (&master, &slave, name, &raw, nullptr) != 0)
            {
                ADD_FAILURE_AT (__FILE__, __LINE__);
                master = -1;
                return;
            }

            fcntl (master, F_SETFD, FD_CLOEXEC);

            // The peer does not keep the slave open: the link must be the one
            // holding it, as with a real port.
            ::close (slave);

            const auto link = folder.getChildFile ("ttyACM-peer" + juce::String (++plugCount));
            juce::File (name).createSymbolicLink (link, true);

            parser.resetParser();
            wake();
            const std::lock_guard<std::mutex> g (stateLock);
            path = link.getFullPathName();
            delayed.clear();
        }

        void hang()
        {
            const std::lock_guard<std::recursive_mutex> io (ioLock);

            if (master == -1 || hung)
                return;

            int on = 1;
            if (ioctl (master, TIOCPKT, &on) != 0)
                ADD_FAILURE_AT (__FILE__, __LINE__);

            hung = true;
            held.clear();
        }

        void resume()
        {
            const std::lock_guard<std::recursive_mutex> io (ioLock);

            if (! hung)
                return;

            // What the link wrote or flushed up to now is taken in packet mode
            // still, or a flush note not yet read would be lost with it.
            if (master != -1)
            {
                juce::uint8 block[4096];
                pollfd pending { master, POLLIN, 0 };
                while (::poll (&pending, 1, 0) > 0 && (pending.revents & POLLIN) != 0)
                {
                    const auto n = ::read (master, block, sizeof (block));
                    if (n <= 0)
                        break;
                    holdPacket (block, (size_t) n);
                }

                int off = 0;
                ioctl (master, TIOCPKT, &off);
            }

            hung = false;
            wake();   // the thread takes the held bytes before it reads on
        }

        bool isHung() const
        {
            const std::lock_guard<std::recursive_mutex> io (ioLock);
            return hung;
        }

        void unplug()
        {
            const std::lock_guard<std::recursive_mutex> io (ioLock);

            hung = false;
            held.clear();

            if (master == -1)
                return;

            ::close (master);
            master = -1;
            ++plugCount;
            wake();

            const std::lock_guard<std::mutex> g (stateLock);
            juce::File (path).deleteFile();
            path.clear();
            delayed.clear();
        }

        void writeBytes (const Bytes& bytes)
        {
            const std::lock_guard<std::recursive_mutex> io (ioLock);
            writeLocked (bytes);
        }

        // Script and log state.
        mutable std::mutex stateLock;
        mutable std::condition_variable receivedChanged;
        std::map<std::pair<int, int>, Bytes> getReplies;
        Reply unknownGetReply = Reply::ack (1);
        Script script;
        std::deque<Reply> queued;
        std::vector<Received> received;
        std::optional<BlobSettings> blobSettings;
        BlobBlock blobInProgress;
        std::deque<Bytes> pieces;
        std::vector<BlobBlock> writtenBlocks, readRequests;
        std::vector<int> saveCommands;

    private:
        struct DelayedFrame { double dueMs; Bytes bytes; };

        void writeLocked (const Bytes& bytes)
        {
            size_t done = 0;

            while (master != -1 && done < bytes.size())
            {
                const auto n = ::write (master, bytes.data() + done, bytes.size() - done);

                if (n > 0)
                    done += (size_t) n;
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;   // nobody holds the slave: the bytes are lost, as on a wire
            }
        }

        void onFrame (const juce::uint8* data, juce::uint16 length, juce::uint8 seq)
        {
            Received r;
            r.timeMs = juce::Time::getMillisecondCounterHiRes();
            r.payload.assign (data, data + length);
            r.sequenceNumber = seq;
            r.version = parser.currentVersion();

            std::optional<Reply> reply;
            Script scriptCopy;
            {
                const std::lock_guard<std::mutex> g (stateLock);
                received.push_back (r);

                if (! queued.empty())
                {
                    reply = queued.front();
                    queued.pop_front();
                }

                scriptCopy = script;
            }

            receivedChanged.notify_all();

            if (! reply && scriptCopy)
                reply = scriptCopy (r);

            if (! reply)
                reply = defaultReply (r);

            if (reply->silent)
                return;

            auto frame = buildFrame (reply->payload, (juce::uint8) (seq + reply->sequenceOffset),
                                     reply->version.value_or (r.version));

            if (reply->corruptCrc)
                frame.back() ^= 0x5A;

            if (reply->delayMs > 0)
            {
                const std::lock_guard<std::mutex> g (stateLock);
                delayed.push_back ({ r.timeMs + reply->delayMs, std::move (frame) });
            }
            else
            {
                writeLocked (frame);
            }
        }

        // Only while blob transfers are enabled; nothing for other commands.
        std::optional<Reply> blobReply (const Received& r)
        {
            const std::lock_guard<std::mutex> g (stateLock);

            if (! blobSettings || r.group() != 1)
                return {};

            const auto& p = r.payload;
            const int id = r.id();
            auto status = [id] (juce::uint8 value) { return Reply::getReply (1, (juce::uint16) id, { value }); };

            if (r.type() == 3)
            {
                if (id == 4 && p.size() >= 6)
                {
                    const size_t offset = (size_t) ((p[4] << 8) | p[5]);
                    size_t from = 6;

                    if (offset == 0)
                    {
                        blobInProgress = {};
                        blobInProgress.blobType = p.size() >= 8 ? (juce::uint16) ((p[6] << 8) | p[7]) : 0;
                        from = 8;
                    }

                    if (from < p.size())
                    {
                        blobInProgress.data.resize (offset);
                        blobInProgress.data.insert (blobInProgress.data.end(), p.begin() + (long) from, p.end());
                    }

                    return Reply::ack();
                }

                if (id == 5)
                {
                    writtenBlocks.push_back (blobInProgress);
                    return Reply::ack();
                }

                if (id == 17)
                {
                    readRequests.push_back (blobInProgress);
                    pieces.clear();

                    if (blobSettings->readData)
                        for (auto& piece : blobSettings->readData (blobInProgress.blobType, blobInProgress.data))
                            pieces.push_back (piece);

                    return Reply::ack();
                }

                if (id == 8 || id == 9)
                {
                    saveCommands.push_back (id);
                    return Reply::ack();
                }

                return {};
            }

            if (r.type() == 2)
            {
                switch (id)
                {
                    case 10: return status (blobSettings->rxStatus);
                    case 18: return status (blobSettings->txStatus);
                    case 8:
                    case 9:  return status (blobSettings->saveTypeFlag);
                    case 16:
                    {
                        if (pieces.empty())
                            return Reply::getReply (1, 16, {});

                        auto piece = pieces.front();
                        pieces.pop_front();
                        return Reply::getReply (1, 16, piece);
                    }
                    default: break;
                }
            }

            return {};
        }

        Reply defaultReply (const Received& r)
        {
            if (auto blob = blobReply (r))
                return *blob;

            if (r.type() == 3)
                return Reply::ack (0);

            if (r.type() == 2)
            {
                const std::lock_guard<std::mutex> g (stateLock);
                auto it = getReplies.find ({ r.group(), r.id() });

                if (it != getReplies.end())
                    return Reply::getReply ((juce::uint8) r.group(), (juce::uint16) r.id(), it->second);

                return unknownGetReply;
            }

            return Reply::silence();
        }

        // Writes the delayed frames that are due; returns ms to the next one.
        int flushDelayed()
        {
            std::vector<Bytes> due;
            int wait = 5;
            {
                const std::lock_guard<std::mutex> g (stateLock);
                const auto now = juce::Time::getMillisecondCounterHiRes();

                for (auto it = delayed.begin(); it != delayed.end();)
                {
                    if (it->dueMs <= now)
                    {
                        due.push_back (std::move (it->bytes));
                        it = delayed.erase (it);
                    }
                    else
                    {
                        wait = juce::jmin (wait, (int) std::ceil (it->dueMs - now));
                        ++it;
                    }
                }
            }

            for (auto& bytes : due)
                writeLocked (bytes);

            return wait;
        }

        // Polls without holding ioLock, so unplug() and writes from other
        // threads never wait behind it; a read happens only under the lock and
        // only on the descriptor of the plug it was polled for.
        void run() override
        {
            juce::uint8 block[4096];

            while (! threadShouldExit())
            {
                int fd, plug, wait;
                {
                    const std::lock_guard<std::recursive_mutex> io (ioLock);

                    // Resumed: what waited for the device comes first.
                    if (! hung && ! held.empty())
                    {
                        const auto waiting = std::move (held);
                        held.clear();
                        for (size_t i = 0; i < waiting.size(); i += 4096)
                            parser.parse (waiting.data() + i, (juce::uint16) juce::jmin ((size_t) 4096, waiting.size() - i));
                    }

                    fd = master;
                    plug = plugCount;
                    wait = fd == -1 ? 5 : flushDelayed();
                }

                pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeDescriptor, POLLIN, 0 } };
                const int ready = ::poll (fds, 2, wait);

                if ((fds[1].revents & POLLIN) != 0)
                {
                    uint64_t count;
                    [[maybe_unused]] auto n = ::read (wakeDescriptor, &count, sizeof (count));
                }

                if (ready <= 0 || fd == -1 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;

                bool nobodyListening = false;
                {
                    const std::lock_guard<std::recursive_mutex> io (ioLock);

                    if (master != fd || plugCount != plug)
                        continue;

                    const auto n = (fds[0].revents & POLLIN) != 0 ? ::read (master, block, sizeof (block)) : -1;

                    if (n > 0 && hung)
                        holdPacket (block, (size_t) n);
                    else if (n > 0)
                        parser.parse (block, (juce::uint16) n);
                    else
                        nobodyListening = true;   // no slave open: the master reports a hang-up
                }

                if (nobodyListening)
                    juce::Thread::sleep (2);
            }
        }

        // One read in packet mode: a zero byte and data, or a status byte
        // alone, among them the note that the link flushed what it wrote.
        void holdPacket (const juce::uint8* packet, size_t size)
        {
            if (packet[0] == TIOCPKT_DATA)
                held.insert (held.end(), packet + 1, packet + size);
            else if ((packet[0] & TIOCPKT_FLUSHWRITE) != 0)
                held.clear();
        }

        void wake()
        {
            const uint64_t one = 1;
            [[maybe_unused]] auto n = ::write (wakeDescriptor, &one, sizeof (one));
        }

        const int wakeDescriptor = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

        // Guards master and the parser; recursive so that a script may send.
        mutable std::recursive_mutex ioLock;
        int master = -1;
        PeerParser parser;
        juce::File folder;
        juce::String path;
        int plugCount = 0;
        std::vector<DelayedFrame> delayed;
        // While hung: the bytes the link wrote since its last flush.
        bool hung = false;
        Bytes held;
    };

    //==========================================================================
    DevicePeer::DevicePeer() : impl (std::make_unique<Impl>()) {}
    DevicePeer::~DevicePeer() = default;

    juce::String DevicePeer::getPath() const { return impl->getPath(); }

    void DevicePeer::setGetReply (juce::uint8 group, juce::uint16 id, const Bytes& data)
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->getReplies[{ group, id }] = data;
    }

    void DevicePeer::removeGetReply (juce::uint8 group, juce::uint16 id)
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->getReplies.erase ({ group, id });
    }

    void DevicePeer::setUnknownGetReply (const Reply& reply)
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->unknownGetReply = reply;
    }

    void DevicePeer::setScript (Script script)
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->script = std::move (script);
    }

    void DevicePeer::queueReplies (const std::vector<Reply>& replies)
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->queued.insert (impl->queued.end(), replies.begin(), replies.end());
    }

    void DevicePeer::enableBlobTransfers (BlobSettings settings)
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->blobSettings = std::move (settings);
    }

    std::vector<DevicePeer::BlobBlock> DevicePeer::getWrittenBlocks() const
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        return impl->writtenBlocks;
    }

    std::vector<DevicePeer::BlobBlock> DevicePeer::getReadRequests() const
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        return impl->readRequests;
    }

    std::vector<int> DevicePeer::getSaveCommands() const
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        return impl->saveCommands;
    }

    std::vector<DevicePeer::Received> DevicePeer::getReceived() const
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        return impl->received;
    }

    size_t DevicePeer::getReceivedCount() const
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        return impl->received.size();
    }

    void DevicePeer::clearReceived()
    {
        const std::lock_guard<std::mutex> g (impl->stateLock);
        impl->received.clear();
    }

    bool DevicePeer::waitForReceived (size_t count, int timeoutMs) const
    {
        std::unique_lock<std::mutex> g (impl->stateLock);
        return impl->receivedChanged.wait_for (g, std::chrono::milliseconds (timeoutMs),
                                               [&] { return impl->received.size() >= count; });
    }

    void DevicePeer::sendPayload (const Bytes& payload, juce::uint8 sequenceNumber, CommsSignatureVersion version)
    {
        impl->writeBytes (buildFrame (payload, sequenceNumber, version));
    }

    void DevicePeer::sendRaw (const Bytes& bytes) { impl->writeBytes (bytes); }

    void DevicePeer::hang() { impl->hang(); }
    void DevicePeer::resume() { impl->resume(); }
    bool DevicePeer::isHung() const { return impl->isHung(); }

    void DevicePeer::unplug() { impl->unplug(); }

    juce::String DevicePeer::replug()
    {
        impl->plug();
        return impl->getPath();
    }

    bool DevicePeer::isPlugged() const { return impl->isPlugged(); }
}
