#include "platform/HttpGet.h"

#include <curl/curl.h>

#include <cstring>

namespace
{
    // Bytes come but not read yet, beyond which the transfer is paused until
    // the reader catches up: a slow reader never makes memory grow.
    constexpr size_t maxPendingBytes = 256 * 1024;

    juce::uint32 now() noexcept { return juce::Time::getMillisecondCounter(); }

    // Milliseconds from `from` to `to` on the wrapping counter (negative once past).
    juce::int32 msUntil (juce::uint32 to, juce::uint32 from) noexcept { return (juce::int32) (to - from); }

    bool curlIsReady()
    {
        // Once, before any handle: curl_multi_init would otherwise do it
        // unguarded from whichever thread comes first.
        static const bool ready = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return ready;
    }
}

struct HttpGet::Curl
{
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;

    ~Curl()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
        curl_slist_free_all (headers);
    }
};

HttpGet::HttpGet (const juce::String& address, const juce::String& extraHeaders, const Limits& limitsToUse)
    : curl (std::make_unique<Curl>()), limits (limitsToUse), lastByteAt (now())
{
    if (! curlIsReady() || (curl->multi = curl_multi_init()) == nullptr || (curl->easy = curl_easy_init()) == nullptr)
    {
        fail (Failure::noAnswer, "libcurl could not be started");
        return;
    }

    for (auto& line : juce::StringArray::fromLines (extraHeaders))
        if (line.trim().isNotEmpty())
            curl->headers = curl_slist_append (curl->headers, line.trim().toRawUTF8());

    const auto agent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    auto* easy = curl->easy;
    const bool set = curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_USERAGENT, agent.toRawUTF8()) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, curl->headers) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, limits.connectTimeoutMs)) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &HttpGet::writeCallback) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &HttpGet::headerCallback) == CURLE_OK
                  && curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK;

    if (! set || curl_multi_add_handle (curl->multi, easy) != CURLM_OK)
    {
        fail (Failure::noAnswer, "libcurl refused the request's options");
        return;
    }
    curl->added = true;
}

HttpGet::~HttpGet() = default;

void HttpGet::cancel() noexcept
{
    cancelled = true;
    if (curl->multi != nullptr)
        curl_multi_wakeup (curl->multi);
}

void HttpGet::fail (Failure why, const juce::String& text)
{
    if (failure != Failure::none)
        return;
    failure = why;
    errorText = text;
}

template <typename Ready>
bool HttpGet::waitUntil (Ready ready)
{
    for (;;)
    {
        if (cancelled)
            fail (Failure::cancelled);
        if (failure != Failure::none)
            return false;

        int running = 0;
        const auto code = curl_multi_perform (curl->multi, &running);
        if (code != CURLM_OK)
            fail (headersDone ? Failure::brokenOff : Failure::noAnswer, curl_multi_strerror (code));

        int left = 0;
        while (auto* message = curl_multi_info_read (curl->multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            if (message->data.result == CURLE_OK)
                ended = true;
            else
                fail (headersDone ? Failure::brokenOff : Failure::noAnswer, curl_easy_strerror (message->data.result));
        }

        if (ready())
            return true;
        if (failure != Failure::none || cancelled)
            continue;
        if (ended)
            return false;

        const auto time = now();
        const auto stallEnd = lastByteAt + (juce::uint32) juce::jmax (0, limits.stallTimeoutMs);
        if (limits.stallTimeoutMs > 0 && msUntil (stallEnd, time) <= 0)
        {
            fail (Failure::stalled);
            continue;
        }
        if (limits.deadline != 0 && msUntil (limits.deadline, time) <= 0)
        {
            fail (Failure::overTime);
            continue;
        }

        // libcurl shortens the wait to its own next time-out; cancel ends it.
        int waitMs = limits.stallTimeoutMs > 0 ? msUntil (stallEnd, time) : 60000;
        if (limits.deadline != 0)
            waitMs = juce::jmin (waitMs, (int) msUntil (limits.deadline, time));
        curl_multi_poll (curl->multi, nullptr, 0, juce::jmax (1, waitMs), nullptr);
    }
}

bool HttpGet::connect()
{
    if (! waitUntil ([this] { return headersDone; }))
    {
        if (ended)
            fail (Failure::noAnswer, "the connection ended before an answer came");
        return false;
    }

    long code = 0;
    curl_easy_getinfo (curl->easy, CURLINFO_RESPONSE_CODE, &code);
    statusCode = (int) code;

    curl_off_t length = -1;
    if (curl_easy_getinfo (curl->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        contentLength = (juce::int64) length;

    if (statusCode <= 0)
    {
        fail (Failure::noAnswer, "the answer has no status");
        return false;
    }
    return true;
}

int HttpGet::read (void* buffer, int maxBytes)
{
    if (cancelled)
        fail (Failure::cancelled);
    if (failure == Failure::cancelled || maxBytes <= 0)
        return maxBytes <= 0 ? 0 : -1;

    auto available = [this] { return pending.size() - pendingStart; };

    // Bytes already come are handed out before a failure that followed them.
    if (available() == 0 && ! waitUntil ([&] { return available() > 0 || ended; }))
        return -1;

    const auto count = juce::jmin (available(), (size_t) maxBytes);
    if (count > 0)
        std::memcpy (buffer, pending.data() + pendingStart, count);
    pendingStart += count;
    if (pendingStart == pending.size())
    {
        pending.clear();
        pendingStart = 0;
    }

    if (paused && available() < maxPendingBytes)
    {
        paused = false;
        curl_easy_pause (curl->easy, CURLPAUSE_CONT);
    }

    return (int) count;
}

juce::StringPairArray HttpGet::getResponseHeaders() const
{
    juce::StringPairArray headers;
    for (auto& line : headerLines)
    {
        if (! line.containsChar (':'))
            continue;
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        const auto earlier = headers.getValue (name, {});
        headers.set (name, earlier.isEmpty() ? value : earlier + "," + value);
    }
    return headers;
}

size_t HttpGet::writeCallback (char* data, size_t size, size_t count, void* userData)
{
    auto& self = *static_cast<HttpGet*> (userData);
    const auto bytes = size * count;
    self.lastByteAt = now();

    if (self.pending.size() - self.pendingStart >= maxPendingBytes)
    {
        // libcurl keeps these bytes and hands them over again once resumed.
        self.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }

    if (self.pendingStart > 0)
    {
        self.pending.erase (self.pending.begin(), self.pending.begin() + (std::ptrdiff_t) self.pendingStart);
        self.pendingStart = 0;
    }
    self.pending.insert (self.pending.end(), data, data + bytes);
    return bytes;
}

size_t HttpGet::headerCallback (char* data, size_t size, size_t count, void* userData)
{
    auto& self = *static_cast<HttpGet*> (userData);
    const auto bytes = size * count;
    self.lastByteAt = now();

    const auto line = juce::String::fromUTF8 (data, (int) juce::jmin (bytes, (size_t) 65536)).trimEnd();

    if (line.startsWithIgnoreCase ("HTTP/"))
    {
        // A new answer: after an interim one (100 Continue) the final one follows.
        self.headerLines.clear();
        self.headersDone = false;
        return bytes;
    }

    if (line.isEmpty())
    {
        long code = 0;
        curl_easy_getinfo (self.curl->easy, CURLINFO_RESPONSE_CODE, &code);
        self.headersDone = code < 100 || code >= 200;
        return bytes;
    }

    if (! self.headersDone)
        self.headerLines.add (line);
    return bytes;
}
