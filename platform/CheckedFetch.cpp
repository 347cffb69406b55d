#include "platform/CheckedFetch.h"

#include "foundation/DebugLog.h"
#include "platform/CloudHost.h"

namespace
{
    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    bool stopRequested (const CheckedFetch::Request& request)
    {
        return (request.canceller != nullptr && request.canceller->isCancelled())
               || (request.shouldStop && request.shouldStop());
    }

    // "scheme://authority" of an accepted address.
    juce::String originOf (const juce::String& address)
    {
        const auto scheme = address.upToFirstOccurrenceOf ("://", true, false);
        const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
        const auto end = rest.indexOfAnyOf ("/?#");
        return scheme + (end < 0 ? rest : rest.substring (0, end));
    }

    constexpr const char* stoppedText = "stopped";
}

void CheckedFetch::Canceller::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;
    if (current != nullptr)
        current->cancel();
}

bool CheckedFetch::Canceller::attach (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled.load())
        return false;
    current = stream;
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

CheckedFetch::Answer CheckedFetch::openChecked (const Request& request, bool keepAttached)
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

            if (stopRequested (request))
            {
                answer.error = stoppedText;
                return answer;
            }

            auto stream = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
            stream->withNumRedirectsToFollow (0).withConnectionTimeout (request.timeoutMs);
            if (request.extraHeaders.isNotEmpty())
                stream->withExtraHeaders (request.extraHeaders);

            if (request.canceller != nullptr && ! request.canceller->attach (stream.get()))
            {
                answer.error = stoppedText;
                return answer;
            }

            ++connectionsStarted;
            const bool connected = stream->connect (nullptr);
            const int status = connected ? stream->getStatusCode() : 0;
            const auto location = isRedirect (status) ? stream->getResponseHeaders().getValue ("Location", {})
                                                      : juce::String();

            const bool stopped = stopRequested (request);
            const bool keep = keepAttached && ! stopped && status > 0 && ! isRedirect (status);
            if (request.canceller != nullptr && ! keep)
                request.canceller->detach();

            if (stopped)
            {
                answer.error = stoppedText;
                return answer;
            }

            if (status <= 0)
            {
                answer.error = CheckedFetch::fail (request, address, "no answer (nothing listening, the connection "
                                                                     "or its encryption failed, or it timed out)");
                return answer;
            }

            if (! isRedirect (status))
            {
                answer.status = status;
                answer.stream = std::move (stream);
                return answer;
            }

            if (redirects == CheckedFetch::maxRedirects)
            {
                answer.error = CheckedFetch::fail (request, address, "more than " + juce::String (CheckedFetch::maxRedirects)
                                                                         + " redirects");
                return answer;
            }

            const auto next = CheckedFetch::resolveRedirect (address, location);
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
    return openChecked (request, false);
}

CheckedFetch::Body CheckedFetch::fetch (const Request& request, const BodyOptions& options)
{
    juce::MemoryOutputStream collected;
    auto body = fetchInto (request, options, collected, [&collected] (juce::int64 total)
    {
        collected.preallocate ((size_t) total);
    });

    if (body.ok)
        body.data = collected.getMemoryBlock();
    return body;
}

CheckedFetch::Body CheckedFetch::fetchInto (const Request& request, const BodyOptions& options,
                                            juce::OutputStream& destination,
                                            const std::function<void (juce::int64)>& sizeKnown)
{
    Body body;
    auto answer = openChecked (request, true);
    body.status = answer.status;
    body.address = answer.address;
    body.refused = answer.refused;

    struct Detach
    {
        Canceller* canceller;
        ~Detach()
        {
            if (canceller != nullptr)
                canceller->detach();
        }
    } detach { request.canceller };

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

    auto& stream = *answer.stream;
    const auto total = stream.getTotalLength();

    if (options.needsLength && total < 0)
    {
        body.error = fail (request, where, "the answer gives no length");
        return body;
    }

    if (options.maxBytes > 0 && total > options.maxBytes)
    {
        body.error = fail (request, where, "it is " + juce::String (total) + " bytes, over the limit of "
                                               + juce::String (options.maxBytes) + " bytes");
        return body;
    }

    // Only a size within a limit is trusted with memory.
    if (total > 0 && options.maxBytes > 0 && sizeKnown)
        sizeKnown (total);

    const int chunkBytes = juce::jmax (1, options.chunkBytes);
    juce::HeapBlock<char> chunk ((size_t) chunkBytes);
    juce::int64 got = 0;

    for (;;)
    {
        if (stopRequested (request))
        {
            body.error = stoppedText;
            return body;
        }

        if (total >= 0 && got >= total)
            break;

        auto wanted = (juce::int64) chunkBytes;
        if (total >= 0)
            wanted = juce::jmin (wanted, total - got);
        // One byte past the limit is enough to know.
        if (options.maxBytes > 0)
            wanted = juce::jmin (wanted, options.maxBytes - got + 1);

        const int read = stream.read (chunk.get(), (int) wanted);
        if (read <= 0)
        {
            if (stopRequested (request))
            {
                body.error = stoppedText;
                return body;
            }
            if (total >= 0)
            {
                body.error = fail (request, where, "the answer ended after " + juce::String (got) + " of "
                                                       + juce::String (total) + " bytes");
                return body;
            }
            break;
        }

        if (options.maxBytes > 0 && got + read > options.maxBytes)
        {
            body.error = fail (request, where, "it is longer than the limit of " + juce::String (options.maxBytes)
                                                   + " bytes");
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
