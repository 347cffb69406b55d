#pragma once

#include "platform/HttpGet.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Every download from outside goes through here: the feeds, firmware bundles
// and tool archives, the tutorial index, posters and videos. Redirects are
// followed by this code, not by the HTTP client, at most maxRedirects of them,
// and every address (the first one and each redirect target) is checked
// against the cloud host's rule (CloudHost::whyAddressRefused) before anything
// connects to it. A refused address ends the fetch with a log line that names
// it, and every other failure leaves one log line too (what, where, why);
// a caller that logs the returned text itself (a retry loop that logs once)
// turns these lines off. Callable from any thread.
//
// Every fetch has an end: a time limit to connect, a stall limit (no byte for
// that long), a limit on the whole transfer, redirects included, and a size
// limit on the body that never means "unlimited". It is stopped at once by
// its canceller, by the exit signal of the juce::Thread it runs on (so an
// owner that stops its thread stops its fetch), and by cancelAll (the quit).
class CheckedFetch
{
public:
    static constexpr int maxRedirects = 5;
    // To connect (and encrypt).
    static constexpr int defaultTimeoutMs = 10000;
    // No byte for this long ends a fetch.
    static constexpr int defaultStallTimeoutMs = 30000;
    // The whole of a small fetch (a feed, an index, a poster)...
    static constexpr int defaultTransferTimeoutMs = 2 * 60 * 1000;
    // ...and of a large one (a bundle, a tool archive, a video).
    static constexpr int largeTransferTimeoutMs = 30 * 60 * 1000;
    // A body's limit where the caller gives none.
    static constexpr juce::int64 defaultMaxBytes = 16 * 1024 * 1024;

    // Lets another thread end a fetch: the connection being made or read is
    // cancelled, and no later one is made.
    class Canceller
    {
    public:
        void cancel();
        bool isCancelled() const noexcept { return cancelled.load(); }

    private:
        friend class CheckedFetch;
        // False when already cancelled.
        bool attach (HttpGet* transfer);
        void detach();

        std::mutex lock;
        HttpGet* current = nullptr;
        std::atomic<bool> cancelled { false };
    };

    // Stops every fetch running now, on any thread (the application's shut-down).
    static void cancelAll();

    struct Request
    {
        juce::String what;             // for the log: "firmware feed", "tutorial index"...
        juce::String address;
        juce::String extraHeaders;
        int timeoutMs = defaultTimeoutMs;                  // to connect
        int stallTimeoutMs = defaultStallTimeoutMs;        // no byte for this long
        int transferTimeoutMs = defaultTransferTimeoutMs;  // the whole fetch, redirects included
        bool logFailures = true;       // off where the caller logs (a retry loop logs once)
        juce::String logSource = "CheckedFetch";
        Canceller* canceller = nullptr;
        std::function<bool()> shouldStop;  // asked before every connection and read
    };

    // A final answer (anything but a redirect), or why there is none.
    struct Answer
    {
        std::unique_ptr<HttpGet> transfer;  // null when it failed
        int status = 0;
        juce::String address;  // the address that answered
        juce::String error;    // empty when there is an answer
        bool refused = false;  // an address broke the rule

        bool isOpen() const noexcept { return transfer != nullptr; }
    };

    // Connects and follows redirects; any status counts as an answer. Its
    // body is left unread, and no stop reaches its transfer after the call.
    static Answer open (const Request& request);

    struct BodyOptions
    {
        // A stated or real body beyond it is refused; 0 or less means defaultMaxBytes.
        juce::int64 maxBytes = defaultMaxBytes;
        int chunkBytes = 65536;                // bytes per read call
        bool needsLength = false;              // an answer without a length fails
        std::function<void (juce::int64 got, juce::int64 total)> progress;  // total -1 when unknown
    };

    struct Body
    {
        bool ok = false;
        int status = 0;
        juce::MemoryBlock data;
        juce::String address;
        juce::String error;
        bool refused = false;
    };

    // A GET whose answer must have a 2xx status and at most maxBytes of body.
    static Body fetch (const Request& request, const BodyOptions& options);

    // The same, writing the body into `destination`; `sizeKnown` hears a
    // stated length that lies within the limit, before the body is read.
    static Body fetchInto (const Request& request, const BodyOptions& options, juce::OutputStream& destination,
                           const std::function<void (juce::int64)>& sizeKnown);

    // Downloads into `target` on a thread of its own, like
    // juce::URL::downloadToFile: the listener hears progress and finished on
    // that thread, and the task's status code is the answer's. A body over
    // maxBytes, any failure, or a task destroyed before the end leaves no file
    // behind. The request's canceller is the task's own (destroying it cancels).
    static std::unique_ptr<juce::URL::DownloadTask> downloadToFile (Request request, const juce::File& target,
                                                                    juce::int64 maxBytes,
                                                                    juce::URL::DownloadTaskListener* listener);

    // Ends a failed fetch: logs the line (when the request logs) and returns it.
    static juce::String fail (const Request& request, const juce::String& where, const juce::String& why);

    // Where a redirect's Location leads from `from` (absolute, scheme-relative,
    // host-relative or relative to the path); empty when it cannot be read.
    static juce::String resolveRedirect (const juce::String& from, const juce::String& location);

    // Connections started by this class since the process began; tests see
    // through it that a refused address was never contacted.
    static int getConnectionsStarted() noexcept { return connectionsStarted.load(); }

private:
    CheckedFetch() = delete;
    class Watch;
    // The answer's transfer stays attached to the watch; the caller detaches
    // it before the transfer goes.
    static Answer openChecked (const Request& request, Watch& watch);
    inline static std::atomic<int> connectionsStarted { 0 };
};
