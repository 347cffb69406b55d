#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// One HTTP GET over libcurl's multi interface, driven on the calling thread.
// Unlike juce::WebInputStream a read returns as soon as any bytes have come,
// and every wait has an end: the connection time-out, the stall limit (no
// byte for that long), the deadline of the whole transfer, and cancel from
// any other thread, which wakes the wait at once. Redirects are not
// followed; https is libcurl's, with its default certificate checks.
class HttpGet
{
public:
    struct Limits
    {
        int connectTimeoutMs = 10000;
        int stallTimeoutMs = 30000;
        // Millisecond counter value the transfer must end by; 0: none.
        juce::uint32 deadline = 0;
    };

    enum class Failure
    {
        none,
        noAnswer,   // nothing connected, the encryption failed, or no status came
        stalled,    // no byte for stallTimeoutMs
        overTime,   // the deadline passed
        cancelled,
        brokenOff   // the connection failed after the answer began
    };

    HttpGet (const juce::String& address, const juce::String& extraHeaders, const Limits& limits);
    ~HttpGet();

    // Waits for the answer's status line and headers; false when none came.
    bool connect();

    int getStatusCode() const noexcept { return statusCode; }
    // The answer's header lines, names as sent.
    juce::StringPairArray getResponseHeaders() const;
    // The stated length of the body, -1 when the answer states none.
    juce::int64 getTotalLength() const noexcept { return contentLength; }

    // Waits for body bytes and copies up to maxBytes of them: the count,
    // 0 once the body has ended, -1 when the transfer failed.
    int read (void* buffer, int maxBytes);

    // Any thread, at any time while the object lives: the wait in connect
    // or read ends, and every later call fails as cancelled.
    void cancel() noexcept;

    Failure getFailure() const noexcept { return failure; }
    // libcurl's words for a noAnswer or brokenOff failure.
    juce::String getErrorText() const { return errorText; }

private:
    struct Curl;

    // Drives the transfer until `ready` holds or it fails or ends.
    template <typename Ready>
    bool waitUntil (Ready ready);
    void fail (Failure why, const juce::String& text = {});

    static size_t writeCallback (char* data, size_t size, size_t count, void* self);
    static size_t headerCallback (char* data, size_t size, size_t count, void* self);

    std::unique_ptr<Curl> curl;
    Limits limits;
    std::atomic<bool> cancelled { false };

    std::vector<char> pending;   // body bytes come but not yet read
    size_t pendingStart = 0;
    bool paused = false;
    juce::uint32 lastByteAt = 0;

    juce::StringArray headerLines;
    bool headersDone = false;
    bool ended = false;
    int statusCode = 0;
    juce::int64 contentLength = -1;
    Failure failure = Failure::none;
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE (HttpGet)
};
