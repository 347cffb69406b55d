#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mivutest
{
    // A real HTTP/1.1 server on 127.0.0.1 for download tests. It listens on an
    // ephemeral port, accepts on its own thread and answers each connection on
    // a thread of its own, one request per connection ("Connection: close").
    // A request is answered by its route (exact path, query ignored), else by
    // the route handler, else from the served folder, else with a 404 page.
    // Every request is logged with its arrival time.
    class LocalHttpServer
    {
    public:
        enum class BodyFraming
        {
            contentLength,  // "Content-Length" with the body's real size
            chunked,        // "Transfer-Encoding: chunked", in chunks of chunkSize
            closeDelimited  // neither: the body ends when the connection closes
        };

        struct Response
        {
            int status = 200;
            juce::MemoryBlock body;
            juce::String contentType = "application/octet-stream";
            juce::StringPairArray headers;  // extra header lines
            BodyFraming framing = BodyFraming::contentLength;
            int chunkSize = 4096;

            // Waits before the status line, and after the first stallAfterBytes
            // bytes of the body. Bounded by maxStallMs; stop() ends them at once.
            int delayBeforeHeadersMs = 0;
            int stallAfterBytes = -1;
            int stallMs = 0;

            // Closes the connection after this many body bytes, although the
            // framing promised the whole body (-1: sends it all).
            int cutOffAfterBytes = -1;

            // Sends the body trickleBytes at a time, trickleIntervalMs apart
            // (0: as fast as the client takes it).
            int trickleBytes = 0;
            int trickleIntervalMs = 0;
            // Sends the body again and again until the client goes or the
            // server stops (give it no length: close-delimited or chunked).
            bool endless = false;

            static Response text (int status, const juce::String& text,
                                  const juce::String& contentType = "text/plain; charset=utf-8");
            static Response bytes (const void* data, size_t size,
                                   const juce::String& contentType = "application/octet-stream");
            static Response file (const juce::File& file);
            // A small HTML page such as a web server or captive portal sends.
            static Response notFoundPage();
            static Response redirect (const juce::String& location, int status = 302);
        };

        struct Request
        {
            juce::Time time;          // wall clock at arrival
            double receivedMs = 0;    // juce::Time::getMillisecondCounterHiRes() at arrival
            juce::String method;
            juce::String target;      // path and query as sent
            juce::String path;        // decoded path without the query
            juce::StringPairArray headers;  // names compared ignoring case
            juce::MemoryBlock body;

            juce::String header (const juce::String& name) const { return headers.getValue (name, {}); }
        };

        using Handler = std::function<Response (const Request&)>;

        static constexpr int maxStallMs = 60000;

        // libcurl honours proxy variables: a test main calls this before any
        // request so loopback addresses are always reached directly.
        static void bypassProxiesForLoopback();

        // Starts listening at once; the port is known when the constructor returns.
        LocalHttpServer();
        // The same on another loopback address, such as "127.0.0.2": a host
        // the application must refuse to fetch from, reachable by tests only
        // to see that nothing came.
        explicit LocalHttpServer (const juce::String& loopbackAddress);
        // Stops and joins every thread.
        ~LocalHttpServer();

        int getPort() const { return port; }
        // "http://<address>:<port>" without a trailing slash.
        juce::String getBaseUrl() const;
        // The base URL joined with a path that starts with "/".
        juce::String urlFor (const juce::String& path) const;

        // Files under the folder answer GET requests for their relative paths;
        // anything outside it is never served.
        void serveFolder (const juce::File& folder);

        // Answers the exact path (with "/" first) with a fixed response,
        // replacing an earlier route of that path.
        void setRoute (const juce::String& path, const Response& response);
        // Answers the exact path with whatever the handler builds, on the
        // connection's thread.
        void setRoute (const juce::String& path, Handler handler);
        void removeRoute (const juce::String& path);
        // Asked for paths without a route before the folder; an answer with
        // status 0 passes the request on.
        void setFallbackHandler (Handler handler);

        // Redirects firstPath through `hops` redirects: firstPath, then
        // firstPath + "/hop1" ... each pointing at the next, the last to target.
        void setRedirectChain (const juce::String& firstPath, int hops, const juce::String& targetPath);

        // Body bytes handed to the sockets so far, of every answer.
        juce::int64 getBodyBytesSent() const { return bodyBytesSent.load(); }

        // The requests so far, oldest first.
        std::vector<Request> getRequests() const;
        std::vector<Request> getRequestsFor (const juce::String& path) const;
        int countRequestsFor (const juce::String& path) const;
        void clearRequestLog();

        // Ends stalls, closes the listening socket and every open connection,
        // joins the threads. Later requests are refused. Called by the destructor.
        void stop();

    private:
        struct Route
        {
            Handler handler;
        };

        void acceptLoop();
        void serveConnection (int fd);
        Response answer (const Request& request);
        bool sendAll (int fd, const void* data, size_t size);
        bool waitUnlessStopped (int ms);
        // The trickled or endless body of a response.
        void sendPaced (int fd, const Response& response);

        juce::String address { "127.0.0.1" };
        int listenFd = -1;
        int wakePipe[2] = { -1, -1 };
        int port = 0;

        std::atomic<bool> stopping { false };
        std::atomic<juce::int64> bodyBytesSent { 0 };
        std::mutex stopLock;
        std::condition_variable stopSignal;

        mutable std::mutex lock;
        std::map<juce::String, Route> routes;
        Handler fallback;
        juce::File folder;
        std::vector<Request> log;
        std::vector<int> openConnections;
        std::vector<std::thread> connectionThreads;

        std::thread acceptThread;

        JUCE_DECLARE_NON_COPYABLE (LocalHttpServer)
    };
}
