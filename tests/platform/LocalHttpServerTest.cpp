#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using mivutest::LocalHttpServer;

namespace
{
    struct Fetched
    {
        bool answered = false;
        int status = 0;
        juce::MemoryBlock body;
        juce::StringPairArray headers;
    };

    // Through JUCE's client (libcurl), as the application fetches.
    Fetched fetch (const juce::String& url, int redirects = 5, const juce::String& extraHeaders = {})
    {
        Fetched result;
        juce::StringPairArray headers;
        auto stream = juce::URL (url).createInputStream (
            juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                .withConnectionTimeoutMs (10000)
                .withNumRedirectsToFollow (redirects)
                .withExtraHeaders (extraHeaders)
                .withResponseHeaders (&result.headers)
                .withStatusCode (&result.status));
        if (stream == nullptr)
            return result;
        result.answered = true;
        stream->readIntoMemoryBlock (result.body);
        return result;
    }

    juce::String asText (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }

    // Sends a request line as written, bypassing any client's path clean-up.
    juce::String rawRequest (int port, const juce::String& requestText)
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        juce::String reply;
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        {
            ::send (fd, requestText.toRawUTF8(), requestText.getNumBytesAsUTF8(), MSG_NOSIGNAL);
            char buffer[4096];
            for (;;)
            {
                const auto count = ::recv (fd, buffer, sizeof (buffer), 0);
                if (count <= 0)
                    break;
                reply += juce::String::fromUTF8 (buffer, (int) count);
            }
        }
        ::close (fd);
        return reply;
    }

    struct TempFolder
    {
        ~TempFolder() { folder.deleteRecursively(); }
        juce::File folder { mivutest::makeUniqueTempFolder ("mivu-http-test") };
    };
}

TEST (LocalHttpServer, ServesItsFolderAndAnswersOtherPathsWithAnHtml404)
{
    TempFolder files;
    files.folder.getChildFile ("feeds/appcast_fw.xml").create();
    files.folder.getChildFile ("feeds/appcast_fw.xml").replaceWithText ("<rss/>");
    files.folder.getParentDirectory().getChildFile ("mivu-http-secret.txt").replaceWithText ("secret");

    LocalHttpServer server;
    server.serveFolder (files.folder);

    const auto served = fetch (server.urlFor ("/feeds/appcast_fw.xml"));
    EXPECT_EQ (served.status, 200);
    EXPECT_EQ (asText (served.body), "<rss/>");
    EXPECT_EQ (served.headers["Content-Type"], "application/xml") << served.headers.getDescription();

    const auto missing = fetch (server.urlFor ("/feeds/absent.xml"));
    EXPECT_TRUE (missing.answered);
    EXPECT_EQ (missing.status, 404);
    EXPECT_TRUE (asText (missing.body).contains ("<html>"));

    // Paths that climb out of the folder are never served.
    for (auto path : { "/../mivu-http-secret.txt", "/feeds/../../mivu-http-secret.txt", "/%2e%2e/mivu-http-secret.txt" })
    {
        SCOPED_TRACE (path);
        const auto reply = rawRequest (server.getPort(), "GET " + juce::String (path) + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_TRUE (reply.startsWith ("HTTP/1.1 404")) << reply;
        EXPECT_FALSE (reply.contains ("secret")) << reply;
    }
    files.folder.getParentDirectory().getChildFile ("mivu-http-secret.txt").deleteFile();
}

TEST (LocalHttpServer, RoutesAnswerWithTheirStatusBodyAndFraming)
{
    LocalHttpServer server;
    const juce::String big = juce::String::repeatedString ("0123456789", 2000);

    struct RouteCase
    {
        const char* path;
        LocalHttpServer::Response response;
        int status;
        juce::String body;
    };

    auto chunked = LocalHttpServer::Response::text (200, big);
    chunked.framing = LocalHttpServer::BodyFraming::chunked;
    chunked.chunkSize = 777;
    auto closeDelimited = LocalHttpServer::Response::text (200, big);
    closeDelimited.framing = LocalHttpServer::BodyFraming::closeDelimited;
    auto cutOff = LocalHttpServer::Response::text (200, big);
    cutOff.cutOffAfterBytes = 1000;
    auto chunkedCutOff = chunked;
    chunkedCutOff.cutOffAfterBytes = 1000;
    auto stalled = LocalHttpServer::Response::text (200, big);
    stalled.stallAfterBytes = 10;
    stalled.stallMs = 200;
    stalled.delayBeforeHeadersMs = 100;

    const RouteCase cases[] = {
        { "/teapot", LocalHttpServer::Response::text (503, "busy"), 503, "busy" },
        { "/empty", LocalHttpServer::Response::text (204, {}), 204, {} },
        { "/chunked", chunked, 200, big },
        { "/close-delimited", closeDelimited, 200, big },
        { "/stalled", stalled, 200, big },
    };

    for (const auto& c : cases)
        server.setRoute (c.path, c.response);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto fetched = fetch (server.urlFor (c.path));
        EXPECT_EQ (fetched.status, c.status);
        EXPECT_EQ (asText (fetched.body), c.body);
    }

    // A body cut off mid-way arrives short (the client may drop a broken
    // chunk whole), whatever the framing promised.
    server.setRoute ("/cut-off", cutOff);
    server.setRoute ("/chunked-cut-off", chunkedCutOff);
    for (auto path : { "/cut-off", "/chunked-cut-off" })
    {
        SCOPED_TRACE (path);
        const auto body = asText (fetch (server.urlFor (path)).body);
        EXPECT_LE (body.length(), 1000);
        EXPECT_TRUE (big.startsWith (body));
    }
    EXPECT_EQ (server.getRequests().size(), std::size (cases) + 2);
}

TEST (LocalHttpServer, RedirectChainsEndAtTheTargetOrAtTheClientsLimit)
{
    LocalHttpServer server;
    server.setRoute ("/target.zip", LocalHttpServer::Response::text (200, "archive"));
    server.setRedirectChain ("/five", 5, "/target.zip");
    server.setRedirectChain ("/six", 6, "/target.zip");

    const auto five = fetch (server.urlFor ("/five"), 5);
    EXPECT_EQ (five.status, 200);
    EXPECT_EQ (asText (five.body), "archive");
    EXPECT_EQ (server.countRequestsFor ("/target.zip"), 1);

    const auto six = fetch (server.urlFor ("/six"), 5);
    EXPECT_NE (asText (six.body), "archive");
    EXPECT_EQ (server.countRequestsFor ("/target.zip"), 1);
    // Six requests made, the last redirect not followed.
    EXPECT_EQ (server.countRequestsFor ("/six/hop5"), 1);
}

TEST (LocalHttpServer, LogsEachRequestWithItsTimeHeadersAndBody)
{
    LocalHttpServer server;
    server.setRoute ("/echo", [] (const LocalHttpServer::Request& request)
    {
        return LocalHttpServer::Response::text (200, request.method + " " + request.header ("if-modified-since"));
    });

    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    const auto first = fetch (server.urlFor ("/echo?x=1"), 5, "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ (asText (first.body), "GET Thu, 01 Jan 1970 00:00:00 GMT");

    juce::URL post (server.urlFor ("/echo"));
    post = post.withPOSTData ("payload");
    auto stream = post.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                              .withConnectionTimeoutMs (10000));
    ASSERT_NE (stream, nullptr);
    stream->readEntireStreamAsString();

    const auto requests = server.getRequestsFor ("/echo");
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].target, "/echo?x=1");
    EXPECT_EQ (requests[0].header ("IF-MODIFIED-SINCE"), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ (requests[1].method, "POST");
    EXPECT_EQ (asText (requests[1].body), "payload");
    EXPECT_GT (requests[0].time, before);
    EXPECT_LE (requests[0].receivedMs, requests[1].receivedMs);

    server.clearRequestLog();
    EXPECT_TRUE (server.getRequests().empty());
}

TEST (LocalHttpServer, StopEndsALongStallAndRefusesLaterConnections)
{
    auto server = std::make_unique<LocalHttpServer>();
    auto stall = LocalHttpServer::Response::text (200, "late");
    stall.delayBeforeHeadersMs = LocalHttpServer::maxStallMs;
    server->setRoute ("/stall", stall);
    const auto url = server->urlFor ("/stall");

    std::atomic<bool> finished { false };
    std::thread client ([&] { fetch (url); finished = true; });

    ASSERT_TRUE (mivutest::pumpUntil ([&] { return server->countRequestsFor ("/stall") == 1; }, 10000));
    server->stop();
    EXPECT_TRUE (mivutest::pumpUntil ([&] { return finished.load(); }, 10000));
    client.join();

    EXPECT_FALSE (fetch (url).answered);
}
