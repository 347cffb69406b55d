#include "platform/CheckedFetch.h"

#include "platform/CloudHost.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using mivutest::LocalHttpServer;

namespace
{
    CheckedFetch::Request requestFor (const juce::String& address, const juce::String& what = "test file")
    {
        CheckedFetch::Request request;
        request.what = what;
        request.address = address;
        return request;
    }

    CheckedFetch::Body fetchBody (const juce::String& address, juce::int64 maxBytes = 1 << 20)
    {
        CheckedFetch::BodyOptions options;
        options.maxBytes = maxBytes;
        return CheckedFetch::fetch (requestFor (address), options);
    }

    juce::MemoryBlock bytesOfSize (size_t size)
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            static_cast<char*> (block.getData())[i] = (char) ('a' + i % 26);
        return block;
    }

    // 10 bytes of 1000, then a pause longer than any test.
    LocalHttpServer::Response stallingBody()
    {
        auto response = LocalHttpServer::Response::bytes (bytesOfSize (1000).getData(), 1000);
        response.stallAfterBytes = 10;
        response.stallMs = LocalHttpServer::maxStallMs;
        return response;
    }

    // A port on 127.0.0.1 with nothing listening: bound, then closed.
    int closedPort()
    {
        LocalHttpServer server;
        const int port = server.getPort();
        server.stop();
        return port;
    }

    struct DownloadListener : juce::URL::DownloadTaskListener
    {
        void finished (juce::URL::DownloadTask*, bool success) override
        {
            succeeded = success;
            done = true;
        }

        void progress (juce::URL::DownloadTask*, juce::int64 got, juce::int64) override { lastProgress = got; }

        std::atomic<bool> done { false }, succeeded { false };
        std::atomic<juce::int64> lastProgress { 0 };
    };
}

TEST (CheckedFetch, ResolvesRedirectTargetsOfEveryForm)
{
    struct Case
    {
        const char* from;
        const char* location;
        const char* expected;
    };

    const Case cases[] = {
        { "https://a.example/x/feed.xml", "https://b.example/y", "https://b.example/y" },
        { "https://a.example/x/feed.xml", "//b.example/y", "https://b.example/y" },
        { "http://127.0.0.1:80/x/feed.xml", "/root.xml", "http://127.0.0.1:80/root.xml" },
        { "http://127.0.0.1:80/x/feed.xml?v=1", "other.xml", "http://127.0.0.1:80/x/other.xml" },
        { "http://127.0.0.1:80", "other.xml", "http://127.0.0.1:80/other.xml" },
        { "http://127.0.0.1:80/x/feed.xml", "  /trimmed  ", "http://127.0.0.1:80/trimmed" },
        { "http://127.0.0.1:80/x/feed.xml", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " + " + c.location);
        EXPECT_EQ (CheckedFetch::resolveRedirect (c.from, c.location), juce::String (c.expected));
    }
}

TEST (CheckedFetch, ChecksAddressesLikeTheCloudHostButAllowsAQuery)
{
    struct Case
    {
        const char* address;
        bool fetchable;
    };

    const Case cases[] = {
        { "https://files.example.com/tutorials/a.mp4?token=1", true },
        { "http://127.0.0.1:8080/a.png", true },
        { "http://[::1]/a.png", true },
        { "http://example.com/a.mp4", false },
        { "http://127.0.0.2:8080/a.mp4", false },
        { "http://localhost#@example.com/", true },   // the client goes to localhost too
        { "http://example.com#@localhost/", false },
        { "http://example.com?@127.0.0.1/", false },
        { "http://127.0.0.1\\@example.com/", false },
        { "http://127.0.0.1%2f@example.com/", false },
        { "file:///etc/passwd", false },
        { "ftp://files.example.com/a", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (CloudHost::whyAddressRefused (c.address).isEmpty(), c.fetchable);
    }
}

TEST (CheckedFetch, FollowsAtMostFiveRedirectsItself)
{
    LocalHttpServer server;
    mivutest::LogCapture log;
    server.setRoute ("/target.bin", LocalHttpServer::Response::text (200, "the body"));
    server.setRedirectChain ("/five", 5, "/target.bin");
    server.setRedirectChain ("/six", 6, "/target.bin");
    server.setRoute ("/relative/start", LocalHttpServer::Response::redirect ("next", 307));
    server.setRoute ("/relative/next", LocalHttpServer::Response::text (200, "relative"));

    const auto five = fetchBody (server.urlFor ("/five"));
    EXPECT_TRUE (five.ok) << five.error;
    EXPECT_EQ (five.data.toString(), "the body");
    EXPECT_EQ (five.address, server.urlFor ("/target.bin"));

    const auto six = fetchBody (server.urlFor ("/six"));
    EXPECT_FALSE (six.ok);
    EXPECT_EQ (server.countRequestsFor ("/target.bin"), 1);
    EXPECT_EQ (server.countRequestsFor ("/six/hop5"), 1);
    EXPECT_TRUE (log.waitFor ("test file not fetched from " + server.urlFor ("/six/hop5") + ": more than 5 redirects"));

    const auto relative = fetchBody (server.urlFor ("/relative/start"));
    EXPECT_EQ (relative.data.toString(), "relative");
}

TEST (CheckedFetch, ARedirectToARefusedHostIsNeverFollowed)
{
    LocalHttpServer server;
    LocalHttpServer elsewhere ("127.0.0.2");
    mivutest::LogCapture log;

    elsewhere.setRoute ("/feed.xml", LocalHttpServer::Response::text (200, "<rss/>"));
    const auto target = elsewhere.urlFor ("/feed.xml");
    server.setRoute ("/start", LocalHttpServer::Response::redirect (target));
    server.setRedirectChain ("/chain", 3, "/start");

    for (const auto* path : { "/start", "/chain" })
    {
        SCOPED_TRACE (path);
        log.clear();
        const auto body = fetchBody (server.urlFor (path));
        EXPECT_FALSE (body.ok);
        EXPECT_TRUE (body.refused);
        EXPECT_EQ (body.address, target);
        EXPECT_TRUE (log.waitFor ("test file not fetched from \"" + target + "\" (a redirect target): refused"));
    }

    EXPECT_TRUE (elsewhere.getRequests().empty());
    EXPECT_EQ (server.countRequestsFor ("/start"), 2);
}

TEST (CheckedFetch, AnAddressThatBreaksTheRuleIsRefusedWithoutAConnection)
{
    LocalHttpServer elsewhere ("127.0.0.2");
    mivutest::LogCapture log;

    // 192.0.2.0/24 is reserved for documentation: never reached, and never tried.
    const juce::String addresses[] = {
        "http://192.0.2.10:" + juce::String (elsewhere.getPort()) + "/video.mp4",
        elsewhere.urlFor ("/video.mp4"),
        "file:///etc/hostname",
        "ftp://files.example.com/video.mp4",
    };

    for (const auto& address : addresses)
    {
        SCOPED_TRACE (address);
        const int before = CheckedFetch::getConnectionsStarted();
        const auto body = fetchBody (address);
        EXPECT_FALSE (body.ok);
        EXPECT_TRUE (body.refused);
        EXPECT_EQ (CheckedFetch::getConnectionsStarted(), before);
        EXPECT_TRUE (log.waitFor ("test file not fetched from \"" + address + "\": refused"));
    }

    EXPECT_TRUE (elsewhere.getRequests().empty());
}

TEST (CheckedFetch, EveryFailureLeavesOneLineNamingWhatWhereAndWhy)
{
    LocalHttpServer server;
    server.setRoute ("/missing", LocalHttpServer::Response::notFoundPage());
    auto cut = LocalHttpServer::Response::bytes (bytesOfSize (1000).getData(), 1000);
    cut.cutOffAfterBytes = 300;
    server.setRoute ("/cut", cut);
    auto unframed = LocalHttpServer::Response::bytes (bytesOfSize (100).getData(), 100);
    unframed.framing = LocalHttpServer::BodyFraming::chunked;
    server.setRoute ("/chunked", unframed);

    const auto nowhere = "http://127.0.0.1:" + juce::String (closedPort()) + "/feed.xml";

    struct Case
    {
        juce::String address;
        bool needsLength;
        juce::String why;
    };

    const Case cases[] = {
        { nowhere, false, "no answer" },
        { server.urlFor ("/missing"), false, "HTTP status 404" },
        { server.urlFor ("/cut"), false, "the answer ended after 300 of 1000 bytes" },
        { server.urlFor ("/chunked"), true, "the answer gives no length" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        mivutest::LogCapture log;
        CheckedFetch::BodyOptions options;
        options.maxBytes = 1 << 20;
        options.needsLength = c.needsLength;
        const auto body = CheckedFetch::fetch (requestFor (c.address, "firmware feed"), options);
        EXPECT_FALSE (body.ok);
        EXPECT_FALSE (body.refused);
        EXPECT_TRUE (body.error.startsWith ("firmware feed not fetched from " + c.address + ": " + c.why)) << body.error;
        EXPECT_TRUE (log.waitFor (body.error));
        mivutest::pumpFor (50);
        int lines = 0;
        for (const auto& line : log.lines())
            lines += line.contains ("firmware feed not fetched") ? 1 : 0;
        EXPECT_EQ (lines, 1);
    }

    // A caller that logs for itself gets the text and no line.
    mivutest::LogCapture log;
    auto quiet = requestFor (nowhere, "tutorial index");
    quiet.logFailures = false;
    const auto body = CheckedFetch::fetch (quiet, {});
    EXPECT_TRUE (body.error.contains ("no answer"));
    mivutest::pumpFor (50);
    EXPECT_FALSE (log.contains ("tutorial index not fetched"));
}

TEST (CheckedFetch, BodiesOverTheLimitAreRefusedStatedOrNot)
{
    LocalHttpServer server;
    const auto big = bytesOfSize (5000);
    server.setRoute ("/stated", LocalHttpServer::Response::bytes (big.getData(), big.getSize()));
    auto unstated = LocalHttpServer::Response::bytes (big.getData(), big.getSize());
    unstated.framing = LocalHttpServer::BodyFraming::closeDelimited;
    server.setRoute ("/unstated", unstated);
    // Claims far more than it sends: refused on the claim, nothing allocated for it.
    auto claim = LocalHttpServer::Response::text (200, "tiny");
    claim.framing = LocalHttpServer::BodyFraming::closeDelimited;
    claim.headers.set ("Content-Length", "9000000000000");
    server.setRoute ("/claim", claim);

    mivutest::LogCapture log;
    EXPECT_TRUE (fetchBody (server.urlFor ("/stated"), 5000).ok);
    EXPECT_TRUE (fetchBody (server.urlFor ("/unstated"), 5000).ok);

    const auto stated = fetchBody (server.urlFor ("/stated"), 4999);
    EXPECT_FALSE (stated.ok);
    EXPECT_TRUE (stated.error.endsWith ("it is 5000 bytes, over the limit of 4999 bytes")) << stated.error;

    const auto unstatedOver = fetchBody (server.urlFor ("/unstated"), 4999);
    EXPECT_FALSE (unstatedOver.ok);
    EXPECT_TRUE (unstatedOver.error.endsWith ("it is longer than the limit of 4999 bytes")) << unstatedOver.error;

    const auto claimed = fetchBody (server.urlFor ("/claim"), 1 << 20);
    EXPECT_FALSE (claimed.ok);
    EXPECT_TRUE (claimed.error.contains ("over the limit")) << claimed.error;
    EXPECT_TRUE (log.waitFor (claimed.error));
}

TEST (CheckedFetch, ACancelEndsAStalledReadAndNoLaterConnectionIsMade)
{
    LocalHttpServer server;
    server.setRoute ("/slow", stallingBody());

    CheckedFetch::Canceller canceller;
    auto request = requestFor (server.urlFor ("/slow"));
    request.canceller = &canceller;

    std::atomic<bool> ended { false };
    CheckedFetch::Body body;
    std::thread reader ([&]
    {
        body = CheckedFetch::fetch (request, {});
        ended = true;
    });

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return server.countRequestsFor ("/slow") == 1; }, 5000));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    canceller.cancel();
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return ended.load(); }, 5000));
    reader.join();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0)
        << "hang guard: the cancel did not end the fetch long before the server's 60 s stall";
    EXPECT_FALSE (body.ok);

    EXPECT_FALSE (CheckedFetch::fetch (request, {}).ok);
    EXPECT_EQ (server.countRequestsFor ("/slow"), 1);
}

TEST (CheckedFetch, ADownloadKeepsNothingOfAFailedOrAbandonedFile)
{
    LocalHttpServer server;
    const auto big = bytesOfSize (100000);
    server.setRoute ("/video.mp4", LocalHttpServer::Response::bytes (big.getData(), big.getSize()));
    auto cut = LocalHttpServer::Response::bytes (big.getData(), big.getSize());
    cut.cutOffAfterBytes = 40000;
    server.setRoute ("/cut.mp4", cut);
    auto unstated = LocalHttpServer::Response::bytes (big.getData(), big.getSize());
    unstated.framing = LocalHttpServer::BodyFraming::closeDelimited;
    server.setRoute ("/unstated.mp4", unstated);
    auto slow = LocalHttpServer::Response::bytes (big.getData(), big.getSize());
    slow.stallAfterBytes = 50000;
    slow.stallMs = LocalHttpServer::maxStallMs;
    server.setRoute ("/slow.mp4", slow);

    const auto folder = mivutest::makeUniqueTempFolder ("checked-download");
    const auto target = folder.getChildFile ("video.mp4");

    struct Case
    {
        const char* path;
        juce::int64 maxBytes;
        bool succeeds;
    };

    const Case cases[] = {
        { "/video.mp4", 100000, true },
        { "/video.mp4", 99999, false },
        { "/unstated.mp4", 99999, false },
        { "/cut.mp4", 200000, false },
        { "/missing.mp4", 200000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // A file left by an earlier case is replaced, never added to.
        target.replaceWithText ("stale");
        DownloadListener listener;
        auto task = CheckedFetch::downloadToFile (requestFor (server.urlFor (c.path), "tutorial video"), target,
                                                  c.maxBytes, &listener);
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return listener.done.load(); }, 10000));
        EXPECT_EQ (listener.succeeded.load(), c.succeeds);
        EXPECT_EQ (task->hadError(), ! c.succeeds);
        EXPECT_EQ (target.existsAsFile(), c.succeeds);
        if (c.succeeds)
        {
            juce::MemoryBlock written;
            target.loadFileAsData (written);
            EXPECT_EQ (written, big);
            EXPECT_EQ (task->statusCode(), 200);
        }
    }

    // Destroyed while it stalls half-way: it ends at once and the half goes.
    DownloadListener listener;
    auto task = CheckedFetch::downloadToFile (requestFor (server.urlFor ("/slow.mp4"), "tutorial video"), target,
                                              200000, &listener);
    ASSERT_TRUE (mivutest::pumpUntil ([&] { return listener.lastProgress.load() >= 32768; }, 10000));
    EXPECT_TRUE (target.existsAsFile());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    task.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0)
        << "hang guard: the download's end waited for the server's 60 s stall";
    EXPECT_FALSE (target.existsAsFile());
    EXPECT_FALSE (listener.done.load());

    folder.deleteRecursively();
}

namespace
{
    // Counts what a fetch hands over and keeps nothing.
    struct CountingStream : juce::OutputStream
    {
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return written; }
        bool write (const void*, size_t bytes) override
        {
            written += (juce::int64) bytes;
            return true;
        }

        juce::int64 written = 0;
    };

    LocalHttpServer::Response endlessBody (int trickleBytes = 0, int intervalMs = 0)
    {
        auto response = LocalHttpServer::Response::bytes (bytesOfSize (65536).getData(), 65536);
        response.framing = LocalHttpServer::BodyFraming::closeDelimited;
        response.endless = true;
        response.trickleBytes = trickleBytes;
        response.trickleIntervalMs = intervalMs;
        return response;
    }
}

TEST (CheckedFetch, ASilentConnectionEndsAtTheStallLimitAndATrickleAtTheTransferLimit)
{
    LocalHttpServer server;
    auto silentFirst = LocalHttpServer::Response::text (200, "never sent");
    silentFirst.delayBeforeHeadersMs = LocalHttpServer::maxStallMs;
    server.setRoute ("/silent", silentFirst);
    server.setRoute ("/stalls", stallingBody());
    // 200 bytes every 20 ms: never a stall, never an end.
    server.setRoute ("/trickle", endlessBody (200, 20));

    struct Case
    {
        const char* path;
        juce::String why;
    };

    const Case cases[] = {
        { "/silent", "no byte came for 0.2 s" },
        { "/stalls", "no byte came for 0.2 s after 10 bytes" },
        { "/trickle", "it took longer than the limit of 0.6 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        mivutest::LogCapture log;
        auto request = requestFor (server.urlFor (c.path), "firmware feed");
        request.stallTimeoutMs = 200;
        request.transferTimeoutMs = 600;
        CountingStream kept;
        const auto body = CheckedFetch::fetchInto (request, {}, kept, {});
        EXPECT_FALSE (body.ok);
        EXPECT_EQ (body.error, "firmware feed not fetched from " + server.urlFor (c.path) + ": " + c.why);
        EXPECT_TRUE (log.waitFor (body.error));
    }
}

TEST (CheckedFetch, AnEndlessBodyIsCutAtTheLimitWhichIsNeverUnlimited)
{
    LocalHttpServer server;
    server.setRoute ("/endless", endlessBody());

    struct Case
    {
        juce::int64 maxBytes;
        juce::int64 limit;
    };

    // No limit given (or 0) is the default one, not none.
    const Case cases[] = {
        { 1 << 20, 1 << 20 },
        { 0, CheckedFetch::defaultMaxBytes },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maxBytes);
        const auto sentBefore = server.getBodyBytesSent();
        CheckedFetch::BodyOptions options;
        options.maxBytes = c.maxBytes;
        juce::int64 mostSeen = 0;
        options.progress = [&] (juce::int64 got, juce::int64) { mostSeen = juce::jmax (mostSeen, got); };
        CountingStream kept;

        const auto body = CheckedFetch::fetchInto (requestFor (server.urlFor ("/endless")), options, kept, {});
        EXPECT_FALSE (body.ok);
        EXPECT_TRUE (body.error.endsWith ("it is longer than the limit of " + juce::String (c.limit) + " bytes")) << body.error;
        EXPECT_LE (kept.written, c.limit);
        EXPECT_LE (mostSeen, c.limit);

        // The client has gone: what the server got out is the limit and what
        // the sockets' buffers held.
        mivutest::pumpFor (100);
        EXPECT_LT (server.getBodyBytesSent() - sentBefore, c.limit + 64 * 1024 * 1024);
    }
}

TEST (CheckedFetch, AFetchEndsWhenItsThreadIsAskedToExitOrAtCancelAll)
{
    LocalHttpServer server;
    server.setRoute ("/stalls", stallingBody());

    // A thread that fetches once, with the default limits.
    struct Fetcher : juce::Thread
    {
        explicit Fetcher (juce::String addressToUse) : juce::Thread ("Fetcher"), address (std::move (addressToUse)) {}
        ~Fetcher() override { stopThread (-1); }
        void run() override
        {
            body = CheckedFetch::fetch (requestFor (address), {});
            ended = true;
        }
        juce::String address;
        CheckedFetch::Body body;
        std::atomic<bool> ended { false };
    };

    struct Case
    {
        const char* how;
        std::function<void (Fetcher&)> stop;
    };

    const Case cases[] = {
        { "the thread's exit signal", [] (Fetcher& fetcher) { fetcher.signalThreadShouldExit(); } },
        { "cancelAll", [] (Fetcher&) { CheckedFetch::cancelAll(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        mivutest::LogCapture log;
        server.clearRequestLog();
        Fetcher fetcher (server.urlFor ("/stalls"));
        fetcher.startThread();
        ASSERT_TRUE (mivutest::pumpUntil ([&] { return server.countRequestsFor ("/stalls") == 1; }, 5000));
        mivutest::pumpFor (100);
        ASSERT_FALSE (fetcher.ended.load());

        c.stop (fetcher);
        // A hang guard: the stop wakes the wait at once.
        EXPECT_TRUE (mivutest::pumpUntil ([&] { return fetcher.ended.load(); }, 5000)) << "the fetch did not end";
        EXPECT_FALSE (fetcher.body.ok);
        EXPECT_EQ (fetcher.body.error, "stopped");
        mivutest::pumpFor (50);
        EXPECT_FALSE (log.contains ("not fetched"));
    }
}
