#pragma once

#include "link/CommsSignatureVersion.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mivutest
{
    // A scripted device on the master side of a pseudo-terminal pair. The link
    // under test opens getPath() (the slave side) as if it were the device's
    // serial port. On a thread of its own the peer parses every frame it
    // receives with the project's own parser, logs the payload with a time
    // stamp and answers it:
    //
    //  1. with the next reply queued by queueReplies(), if there is one;
    //  2. else with what the script (setScript) returns, if it returns one;
    //  3. else, once enableBlobTransfers() was called, the blob commands of
    //     group 1 are answered as the device does (see BlobSettings);
    //  4. else by default: a set (type 3) gets an acknowledgement with error
    //     code 0; a get (type 2) gets the reply stored with setGetReply for its
    //     (group, id), or else the unknown-get reply (an acknowledgement with
    //     error code 1 unless setUnknownGetReply says otherwise); any other
    //     payload gets no answer.
    //
    // A reply answers with the received frame's sequence number and signature
    // version unless it says otherwise. Faults: Reply::silence(), delayedBy(),
    // withSequenceOffset() (a wrong sequence number), withCorruptCrc(), and
    // sendRaw() for bytes that are not a frame at all.
    //
    // unplug() closes the master side, which hangs up the link's port the way
    // a pulled USB cable does; replug() opens a fresh pair. getPath() is a
    // symbolic link in a private temp folder whose name changes with every
    // plug, so a path from before an unplug never reaches the new device.
    //
    // Every method may be called from any thread. A script runs on the peer's
    // thread and may call sendPayload() or sendRaw(), which go out before its
    // reply; it must not call unplug() or replug(). Destroy the link before
    // the peer (declare the peer first), or the link sees a hang-up.
    //
    // A whole connection, for instance:
    //
    //     DevicePeer peer;
    //     peer.setGetReply (1, 1, { 1, 2, 3, 0x01, 0x08 });   // system information
    //     peer.setScript ([] (const DevicePeer::Received& r) -> std::optional<DevicePeer::Reply>
    //     {
    //         if (r.version == version2)                       // a device of the old format
    //             return DevicePeer::Reply::silence();
    //         return {};
    //     });
    //     SerialPortLister::ScopedOverride ports ([&] { return juce::StringArray (peer.getPath()); });
    class DevicePeer
    {
    public:
        using Bytes = std::vector<juce::uint8>;

        struct Received
        {
            double timeMs = 0;          // juce::Time::getMillisecondCounterHiRes() on arrival
            Bytes payload;
            juce::uint8 sequenceNumber = 0;
            CommsSignatureVersion version = version1;

            // Command fields; -1 when the payload is too short to hold them.
            int type() const;
            int group() const;
            int id() const;
        };

        struct Reply
        {
            static Reply ack (juce::uint16 errorCode = 0);
            static Reply getReply (juce::uint8 group, juce::uint16 id, const Bytes& data);
            static Reply payloadOf (const Bytes& payload);
            static Reply silence();

            Reply delayedBy (int milliseconds) const;
            Reply withSequenceOffset (int offset) const;
            Reply withCorruptCrc() const;
            Reply withVersion (CommsSignatureVersion version) const;

            Bytes payload;
            bool silent = false;
            int delayMs = 0;
            int sequenceOffset = 0;
            bool corruptCrc = false;
            std::optional<CommsSignatureVersion> version;
        };

        // Return nothing to fall back on the default replies.
        using Script = std::function<std::optional<Reply> (const Received&)>;

        // The device side of blob transfers, all group 1: chunks (set 4: offset,
        // the blob type in a block's first chunk, bytes) build a block; set 5
        // completes a written block, set 17 a read request block; get 10 and
        // get 18 answer rxStatus and txStatus; get 16 answers the pieces that
        // readData gives for the last request block, one per reply, then one
        // reply without data; set 8 and set 9 (save) are acknowledged and
        // get 8 and get 9 answer saveTypeFlag. A script can still override any
        // single answer (a status of 0 for the first polls, say).
        struct BlobSettings
        {
            juce::uint8 rxStatus = 2;
            juce::uint8 txStatus = 2;
            juce::uint8 saveTypeFlag = 2;
            std::function<std::vector<Bytes> (juce::uint16 blobType, const Bytes& requestBlock)> readData;
        };

        struct BlobBlock
        {
            juce::uint16 blobType = 0;
            Bytes data;
        };

        DevicePeer();
        ~DevicePeer();

        // The device path to open; empty while unplugged.
        juce::String getPath() const;

        void setGetReply (juce::uint8 group, juce::uint16 id, const Bytes& data);
        void removeGetReply (juce::uint8 group, juce::uint16 id);
        void setUnknownGetReply (const Reply& reply);
        void setScript (Script script);
        // Replies used in order for the next frames, before the script.
        void queueReplies (const std::vector<Reply>& replies);

        void enableBlobTransfers (BlobSettings settings);
        // Blocks completed by set 5, read request blocks completed by set 17,
        // and the ids of the save commands, in order of arrival.
        std::vector<BlobBlock> getWrittenBlocks() const;
        std::vector<BlobBlock> getReadRequests() const;
        std::vector<int> getSaveCommands() const;

        std::vector<Received> getReceived() const;
        size_t getReceivedCount() const;
        void clearReceived();
        // Blocks the calling thread (not the message loop) until at least
        // count payloads have arrived or the time passes.
        bool waitForReceived (size_t count, int timeoutMs) const;

        // An unsolicited frame, or any bytes at all.
        void sendPayload (const Bytes& payload, juce::uint8 sequenceNumber, CommsSignatureVersion version = version2);
        void sendRaw (const Bytes& bytes);

        // A device that stops taking bytes while its port stays open. What
        // the link writes meanwhile waits where a real port keeps it, in the
        // host's buffers, and goes when the link flushes its port (the
        // pseudo-terminal's packet mode tells the peer); resume() takes what
        // is still waiting, as a device that reads again. A script may call
        // hang() for the frame it is answering (and answer with silence).
        void hang();
        void resume();
        bool isHung() const;

        // Closes the master side: the link's port hangs up.
        void unplug();
        // A fresh pair at a new path; returns it.
        juce::String replug();
        bool isPlugged() const;

    private:
        class Impl;
        std::unique_ptr<Impl> impl;
    };
}
