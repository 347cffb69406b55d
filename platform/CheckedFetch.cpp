#include "platform/CheckedFetch.h"

#include "foundation/DebugLog.h"
#include "platform/CloudHost.h"

#include <algorithm>
#include <vector>

namespace
{
    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // "scheme://authority" of an accepted address.
    juce::String originOf (const juce::String& address)
    {
        const auto scheme = address.upToFirstOccurrenceOf ("://", true, false);
        const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
        const auto end = rest.indexOfAnyOf ("/?#");
        return scheme + (end < 0 ? rest : rest.substring (0, end));
    }

    juce::String secondsText (int ms)
    {
        return juce::String (ms / 1000.0, ms % 1000 == 0 ? 0 : 1) + " s";
    }

    constexpr const char* stoppedText = "stopped";
}

// What stops one fetch, whatever it is waiting for: the request's canceller
// and shouldStop, the exit signal of the juce::Thread it runs on, and
// cancelAll. Holds the transfer being made or read, so a stop reaches it.
class CheckedFetch::Watch : private juce::Thread::Listener
{
public:
    explicit Watch (const Request& requestToWatch)
        : request (requestToWatch),
          thread (juce::Thread::getCurrentThread()),
          deadline (juce::jmax<juce::uint32> (1, juce::Time::getMillisecondCounter()
                                                     + (juce::uint32) juce::jmax (1, requestToWatch.transferTimeoutMs)))
    {
        if (thread != nullptr)
            thread->addListener (this);
        const std::lock_guard<std::mutex> guard (registryLock());
        registry().push_back (this);
    }

    ~Watch() override
    {
        {
            const std::lock_guard<std::mutex> guard (registryLock());
            auto& all = registry();
            all.erase (std::remove (all.begin(), all.end(), this), all.end());
        }
        // After this no exit signal reaches a watch that is gone.
        if (thread != nullptr)
            thread->removeListener (this);
    }

    bool isStopped() const
    {
        return stopped.load() || (request.canceller != nullptr && request.canceller->isCancelled())
               || (request.shouldStop && request.shouldStop()) || (thread != nullptr && thread->threadShouldExit());
    }

    // False when the fetch is stopped already; then nothing may connect.
    bool attach (HttpGet* transfer)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            current = transfer;
        }
        if (request.canceller != nullptr && ! request.canceller->attach (transfer))
            return false;
        return ! isStopped();
    }

    void detach()
    {
        if (request.canceller != nullptr)
            request.canceller->detach();
        const std::lock_guard<std::mutex> guard (lock);
        current = nullptr;
    }

    void stop()
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopped = true;
        if (current != nullptr)
            current->cancel();
    }

    static void stopAll()
    {
        const std::lock_guard<std::mutex> guard (registryLock());
        for (auto* watch : registry())
            watch->stop();
    }

private:
    void exitSignalSent() override { stop(); }

    static std::mutex& registryLock()
    {
        static std::mutex registryMutex;
        return registryMutex;
    }

    static std::vector<Watch*>& registry()
    {
        static std::vector<Watch*> watches;
        return watches;
    }

    const Request& request;
    juce::Thread* const thread;

public:
    // When the whole fetch must have ended, on the millisecond counter.
    const juce::uint32 deadline;

private:
    std::mutex lock;
    HttpGet* current = nullptr;
    std::atomic<bool> stopped { false };
};

void CheckedFetch::cancelAll()
{
    Watch::stopAll();
}

void CheckedFetch::Canceller::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;
    if (current != nullptr)
        current->cancel();
}

bool CheckedFetch::Canceller::attach (HttpGet* transfer)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled.load())
        return false;
    current = transfer;
    return true;
}

void CheckedFetch::Canceller::detach()
{
    const std::lock_guard<std::mutex> guard (lock);
    current = nullptr;
}

juce::String CheckedFetch::fail (const Request& request, const juce::String& where, const juce::String& why)
{
    const auto line = request.what + " not fetched from " + where + ": " + why;
    if (request.logFailures)
        DebugLog (request.logSource, line);
    return line;
}

juce::String CheckedFetch::resolveRedirect (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();
    if (target.isEmpty())
        return {};

    if (target.contains ("://"))
        return target;

    if (target.startsWith ("//"))
        return from.upToFirstOccurrenceOf ("://", false, false) + ":" + target;

    const auto origin = originOf (from);
    if (target.startsWithChar ('/'))
        return origin + target;

    // Relative to the folder of the path that redirected.
    auto path = from.substring (origin.length());
    path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    const auto folder = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", true, false) : juce::String ("/");
    return origin + folder + target;
}

namespace
{
    // Why a transfer failed, for the log line; empty for a stop.
    juce::String whyTransferFailed (const CheckedFetch::Request& request, const HttpGet& transfer,
                                    juce::int64 got, juce::int64 total)
    {
        switch (transfer.getFailure())
        {
            case HttpGet::Failure::stalled:
                return "no byte came for " + secondsText (request.stallTimeoutMs)
                     + (got > 0 ? " after " + juce::String (got) + " bytes" : juce::String());
            case HttpGet::Failure::overTime:
                return "it took longer than the limit of " + secondsText (request.transferTimeoutMs);
            case HttpGet::Failure::noAnswer:
                return "no answer (nothing listening, the connection or its encryption failed, or it timed out: "
                       + transfer.getErrorText() + ")";
            case HttpGet::Failure::brokenOff:
                if (total >= 0)
                    return "the answer ended after " + juce::String (got) + " of " + juce::String (total) + " bytes";
                return "the answer broke off after " + juce::String (got) + " bytes (" + transfer.getErrorText() + ")";
            case HttpGet::Failure::cancelled:
            case HttpGet::Failure::none:
                break;
        }
        return {};
    }
}

CheckedFetch::Answer CheckedFetch::openChecked (const Request& request, Watch& watch)
{
    CheckedFetch::Answer answer;
    auto address = request.address.trim().upToFirstOccurrenceOf ("#", false, false);

    for (int redirects = 0;; ++redirects)
    {
        answer.address = address;

        if (const auto why = CloudHost::whyAddressRefused (address); why.isNotEmpty())
        {
            answer.refused = true;
            answer.error = CheckedFetch::fail (request, redirects == 0 ? "\"" + address + "\""
                                                                     : "\"" + address + "\" (a redirect target)",
                                               "refused: " + why + "; nothing was sent to it");
            return answer;
        }

        HttpGet::Limits limits;
        limits.connectTimeoutMs = request.timeoutMs;
        limits.stallTimeoutMs = request.stallTimeoutMs;
        limits.deadline = watch.deadline;
        auto transfer = std::make_unique<HttpGet> (address, request.extraHeaders, limits);

        if (! watch.attach (transfer.get()))
        {
            watch.detach();
            answer.error = stoppedText;
            return answer;
        }

        ++connectionsStarted;
        const bool connected = transfer->connect();
        const int status = connected ? transfer->getStatusCode() : 0;

        if (connected && ! isRedirect (status) && ! watch.isStopped())
        {
            answer.status = status;
            answer.transfer = std::move (transfer);
            return answer;
        }

        watch.detach();

        const auto why = whyTransferFailed (request, *transfer, 0, -1);
        if (watch.isStopped() || (! connected && why.isEmpty()))
        {
            answer.error = stoppedText;
            return answer;
        }

        if (! connected)
        {
            answer.error = CheckedFetch::fail (request, address, why);
            return answer;
        }

        if (redirects == CheckedFetch::maxRedirects)
        {
            answer.error = CheckedFetch::fail (request, address, "more than " + juce::String (CheckedFetch::maxRedirects)
                                                                     + " redirects");
            return answer;
        }

        const auto next = CheckedFetch::resolveRedirect (address, transfer->getResponseHeaders().getValue ("Location", {}));
        if (next.isEmpty())
        {
            answer.error = CheckedFetch::fail (request, address, "HTTP status " + juce::String (status)
                                                                     + " redirects nowhere");
            return answer;
        }

        address = next.upToFirstOccurrenceOf ("#", false, false);
    }
}

CheckedFetch::Answer CheckedFetch::open (const Request& request)
{
    Watch watch (request);
    auto answer = openChecked (request, watch);
    watch.detach();
    return answer;
}

CheckedFetch::Body CheckedFetch::fetch (const Request& request, const BodyOptions& options)
{
    // Written straight into the block the body keeps: no second copy.
    juce::MemoryBlock data;
    Body body;
    {
        juce::MemoryOutputStream collected (data, false);
        body = fetchInto (request, options, collected, [&collected] (juce::int64 total)
        {
            collected.preallocate ((size_t) total);
        });
    }

    if (body.ok)
        body.data = std::move (data);
    return body;
}

CheckedFetch::Body CheckedFetch::fetchInto (const Request& request, const BodyOptions& options,
                                            juce::OutputStream& destination,
                                            const std::function<void (juce::int64)>& sizeKnown)
{
    Body body;
    Watch watch (request);
    auto answer = openChecked (request, watch);
    body.status = answer.status;
    body.address = answer.address;
    body.refused = answer.refused;

    struct Detach
    {
        Watch& watch;
        ~Detach() { watch.detach(); }
    } detach { watch };

    if (! answer.isOpen())
    {
        body.error = answer.error;
        return body;
    }

    const auto& where = answer.address;
    if (answer.status < 200 || answer.status > 299)
    {
        body.error = fail (request, where, "HTTP status " + juce::String (answer.status));
        return body;
    }

    auto& transfer = *answer.transfer;
    const auto total = transfer.getTotalLength();
    const auto maxBytes = options.maxBytes > 0 ? options.maxBytes : defaultMaxBytes;

    if (options.needsLength && total < 0)
    {
        body.error = fail (request, where, "the answer gives no length");
        return body;
    }

    if (total > maxBytes)
    {
        body.error = fail (request, where, "it is " + juce::String (total) + " bytes, over the limit of "
                                               + juce::String (maxBytes) + " bytes");
        return body;
    }

    // Only a size within the limit is trusted with memory.
    if (total > 0 && sizeKnown)
        sizeKnown (total);

    const int chunkBytes = juce::jmax (1, options.chunkBytes);
    juce::HeapBlock<char> chunk ((size_t) chunkBytes);
    juce::int64 got = 0;

    for (;;)
    {
        if (watch.isStopped())
        {
            body.error = stoppedText;
            return body;
        }

        if (total >= 0 && got >= total)
            break;

        // One byte past the limit is enough to know.
        auto wanted = juce::jmin ((juce::int64) chunkBytes, maxBytes - got + 1);
        if (total >= 0)
            wanted = juce::jmin (wanted, total - got);

        const int read = transfer.read (chunk.get(), (int) wanted);
        if (read < 0)
        {
            const auto why = whyTransferFailed (request, transfer, got, total);
            body.error = watch.isStopped() || why.isEmpty() ? juce::String (stoppedText) : fail (request, where, why);
            return body;
        }

        if (read == 0)
        {
            if (total >= 0)
            {
                body.error = fail (request, where, "the answer ended after " + juce::String (got) + " of "
                                                       + juce::String (total) + " bytes");
                return body;
            }
            break;
        }

        if (got + read > maxBytes)
        {
            body.error = fail (request, where, "it is longer than the limit of " + juce::String (maxBytes) + " bytes");
            return body;
        }

        if (! destination.write (chunk.get(), (size_t) read))
        {
            body.error = fail (request, where, "what was read could not be stored");
            return body;
        }
        got += read;

        if (options.progress)
            options.progress (got, total);
    }

    body.ok = true;
    return body;
}

namespace
{
    class CheckedDownloadTask final : public juce::URL::DownloadTask,
                                      private juce::Thread
    {
    public:
        static constexpr int bufferBytes = 32768;
        static constexpr int stopTimeoutMs = 4000;

        CheckedDownloadTask (CheckedFetch::Request requestToUse, const juce::File& target, juce::int64 maxBytesToUse,
                             juce::URL::DownloadTaskListener* listenerToUse)
            : juce::Thread ("CheckedDownload"),
              request (std::move (requestToUse)),
              maxBytes (maxBytesToUse),
              listener (listenerToUse)
        {
            targetLocation = target;
            request.canceller = &canceller;
            request.shouldStop = [this] { return threadShouldExit(); };
            startThread();
        }

        ~CheckedDownloadTask() override
        {
            signalThreadShouldExit();
            canceller.cancel();
            stopThread (stopTimeoutMs);

            // Nothing is kept of a download that did not end well.
            if (! finished || error)
                targetLocation.deleteFile();
        }

    private:
        void run() override
        {
            const bool ok = download();
            if (! ok)
                targetLocation.deleteFile();

            error = ! ok;
            finished = true;

            if (listener != nullptr && ! threadShouldExit())
                listener->finished (this, ok);
        }

        bool download()
        {
            targetLocation.deleteFile();

            juce::FileOutputStream file (targetLocation, bufferBytes);
            if (! file.openedOk())
            {
                CheckedFetch::fail (request, request.address, "the file " + targetLocation.getFullPathName()
                                                                  + " cannot be written");
                return false;
            }

            CheckedFetch::BodyOptions options;
            options.maxBytes = maxBytes;
            options.chunkBytes = bufferBytes;
            options.progress = [this] (juce::int64 got, juce::int64 total)
            {
                downloaded = got;
                contentLength = total;
                if (listener != nullptr)
                    listener->progress (this, got, total);
            };

            const auto body = CheckedFetch::fetchInto (request, options, file, {});
            httpCode = body.status;
            if (! body.ok)
                return false;

            file.flush();
            if (file.getStatus().failed())
            {
                CheckedFetch::fail (request, body.address, "the file " + targetLocation.getFullPathName()
                                                               + " cannot be written");
                return false;
            }
            return true;
        }

        CheckedFetch::Request request;
        juce::int64 maxBytes;
        juce::URL::DownloadTaskListener* listener;
        CheckedFetch::Canceller canceller;
    };
}

std::unique_ptr<juce::URL::DownloadTask> CheckedFetch::downloadToFile (Request request, const juce::File& target,
                                                                       juce::int64 maxBytes,
                                                                       juce::URL::DownloadTaskListener* listener)
{
    return std::make_unique<CheckedDownloadTask> (std::move (request), target, maxBytes, listener);
}
