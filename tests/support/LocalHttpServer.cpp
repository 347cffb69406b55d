#include "tests/support/LocalHttpServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mivutest
{
    namespace
    {
        juce::String reasonPhrase (int status)
        {
            switch (status)
            {
                case 200: return "OK";
                case 204: return "No Content";
                case 206: return "Partial Content";
                case 301: return "Moved Permanently";
                case 302: return "Found";
                case 303: return "See Other";
                case 304: return "Not Modified";
                case 307: return "Temporary Redirect";
                case 308: return "Permanent Redirect";
                case 400: return "Bad Request";
                case 403: return "Forbidden";
                case 404: return "Not Found";
                case 500: return "Internal Server Error";
                case 503: return "Service Unavailable";
                default: return "Status";
            }
        }

        juce::String contentTypeFor (const juce::File& file)
        {
            const auto extension = file.getFileExtension().toLowerCase();
            if (extension == ".xml" || extension == ".otix") return "application/xml";
            if (extension == ".zip") return "application/zip";
            if (extension == ".html" || extension == ".htm") return "text/html; charset=utf-8";
            if (extension == ".txt" || extension == ".md") return "text/plain; charset=utf-8";
            if (extension == ".json") return "application/json";
            if (extension == ".png") return "image/png";
            if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
            if (extension == ".svg") return "image/svg+xml";
            if (extension == ".mp4") return "video/mp4";
            return "application/octet-stream";
        }

        juce::String decodePath (const juce::String& target)
        {
            const auto path = target.upToFirstOccurrenceOf ("?", false, false);
            return juce::URL::removeEscapeChars (path.replace ("+", "%2B"));
        }
    }

    //==============================================================================
    LocalHttpServer::Response LocalHttpServer::Response::text (int status, const juce::String& text,
                                                               const juce::String& contentType)
    {
        Response response;
        response.status = status;
        response.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        response.contentType = contentType;
        return response;
    }

    LocalHttpServer::Response LocalHttpServer::Response::bytes (const void* data, size_t size,
                                                                const juce::String& contentType)
    {
        Response response;
        response.body.append (data, size);
        response.contentType = contentType;
        return response;
    }

    LocalHttpServer::Response LocalHttpServer::Response::file (const juce::File& file)
    {
        Response response;
        if (! file.loadFileAsData (response.body))
            return notFoundPage();
        response.contentType = contentTypeFor (file);
        return response;
    }

    LocalHttpServer::Response LocalHttpServer::Response::notFoundPage()
    {
        return text (404, "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                          "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>\n",
                     "text/html; charset=utf-8");
    }

    LocalHttpServer::Response LocalHttpServer::Response::redirect (const juce::String& location, int status)
    {
        auto response = text (status, "<html><body>Moved to <a href=\"" + location + "\">here</a>.</body></html>\n",
                              "text/html; charset=utf-8");
        response.headers.set ("Location", location);
        return response;
    }

    //==============================================================================
    void LocalHttpServer::bypassProxiesForLoopback()
    {
        for (const char* name : { "NO_PROXY", "no_proxy" })
        {
            juce::StringArray hosts;
            if (const char* existing = std::getenv (name))
                hosts.addTokens (existing, ",", {});
            for (const char* host : { "127.0.0.1", "127.0.0.2", "localhost", "::1" })
                hosts.addIfNotAlreadyThere (host);
            hosts.removeEmptyStrings();
            ::setenv (name, hosts.joinIntoString (",").toRawUTF8(), 1);
        }
    }

    LocalHttpServer::LocalHttpServer() : LocalHttpServer (juce::String ("127.0.0.1")) {}

    LocalHttpServer::LocalHttpServer (const juce::String& loopbackAddress) : address (loopbackAddress)
    {
        listenFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0 || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
            throw std::runtime_error ("LocalHttpServer: no socket: " + std::string (std::strerror (errno)));

        const int yes = 1;
        ::setsockopt (listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in socketAddress {};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_port = 0;
        if (::inet_pton (AF_INET, address.toRawUTF8(), &socketAddress.sin_addr) != 1
            || (ntohl (socketAddress.sin_addr.s_addr) >> 24) != 127)
            throw std::runtime_error ("LocalHttpServer: not a loopback address: " + address.toStdString());

        socklen_t length = sizeof (socketAddress);
        if (::bind (listenFd, reinterpret_cast<sockaddr*> (&socketAddress), sizeof (socketAddress)) != 0
            || ::listen (listenFd, 64) != 0
            || ::getsockname (listenFd, reinterpret_cast<sockaddr*> (&socketAddress), &length) != 0)
            throw std::runtime_error ("LocalHttpServer: cannot listen: " + std::string (std::strerror (errno)));

        port = ntohs (socketAddress.sin_port);
        acceptThread = std::thread ([this] { acceptLoop(); });
    }

    LocalHttpServer::~LocalHttpServer()
    {
        stop();
    }

    juce::String LocalHttpServer::getBaseUrl() const
    {
        return "http://" + address + ":" + juce::String (port);
    }

    juce::String LocalHttpServer::urlFor (const juce::String& path) const
    {
        return getBaseUrl() + (path.startsWithChar ('/') ? path : "/" + path);
    }

    void LocalHttpServer::serveFolder (const juce::File& folderToServe)
    {
        std::lock_guard<std::mutex> guard (lock);
        folder = folderToServe;
    }

    void LocalHttpServer::setRoute (const juce::String& path, const Response& response)
    {
        setRoute (path, [response] (const Request&) { return response; });
    }

    void LocalHttpServer::setRoute (const juce::String& path, Handler handler)
    {
        std::lock_guard<std::mutex> guard (lock);
        routes[path] = Route { std::move (handler) };
    }

    void LocalHttpServer::removeRoute (const juce::String& path)
    {
        std::lock_guard<std::mutex> guard (lock);
        routes.erase (path);
    }

    void LocalHttpServer::setFallbackHandler (Handler handler)
    {
        std::lock_guard<std::mutex> guard (lock);
        fallback = std::move (handler);
    }

    void LocalHttpServer::setRedirectChain (const juce::String& firstPath, int hops, const juce::String& targetPath)
    {
        juce::StringArray paths { firstPath };
        for (int i = 1; i < hops; ++i)
            paths.add (firstPath + "/hop" + juce::String (i));
        paths.add (targetPath);

        for (int i = 0; i < hops; ++i)
            setRoute (paths[i], Response::redirect (paths[i + 1]));
    }

    std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return log;
    }

    std::vector<LocalHttpServer::Request> LocalHttpServer::getRequestsFor (const juce::String& path) const
    {
        std::vector<Request> matching;
        for (auto& request : getRequests())
            if (request.path == path)
                matching.push_back (request);
        return matching;
    }

    int LocalHttpServer::countRequestsFor (const juce::String& path) const
    {
        return (int) getRequestsFor (path).size();
    }

    void LocalHttpServer::clearRequestLog()
    {
        std::lock_guard<std::mutex> guard (lock);
        log.clear();
    }

    void LocalHttpServer::stop()
    {
        if (stopping.exchange (true))
        {
            if (acceptThread.joinable())
                acceptThread.join();
            return;
        }

        {
            std::lock_guard<std::mutex> guard (stopLock);
            stopSignal.notify_all();
        }

        const char wake = 1;
        [[maybe_unused]] auto written = ::write (wakePipe[1], &wake, 1);
        if (acceptThread.joinable())
            acceptThread.join();

        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard (lock);
            for (int fd : openConnections)
                ::shutdown (fd, SHUT_RDWR);
            threads.swap (connectionThreads);
        }
        for (auto& thread : threads)
            thread.join();

        for (int* fd : { &listenFd, &wakePipe[0], &wakePipe[1] })
        {
            if (*fd >= 0)
                ::close (*fd);
            *fd = -1;
        }
    }

    bool LocalHttpServer::waitUnlessStopped (int ms)
    {
        std::unique_lock<std::mutex> guard (stopLock);
        return ! stopSignal.wait_for (guard, std::chrono::milliseconds (juce::jlimit (0, maxStallMs, ms)),
                                      [this] { return stopping.load(); });
    }

    void LocalHttpServer::acceptLoop()
    {
        while (! stopping)
        {
            pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
            if (::poll (fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (stopping || (fds[1].revents & POLLIN) != 0)
                return;
            if ((fds[0].revents & POLLIN) == 0)
                continue;

            const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;

            // A client that sends nothing must not keep a thread for ever.
            timeval timeout { 10, 0 };
            ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

            std::lock_guard<std::mutex> guard (lock);
            openConnections.push_back (fd);
            connectionThreads.emplace_back ([this, fd] { serveConnection (fd); });
        }
    }

    bool LocalHttpServer::sendAll (int fd, const void* data, size_t size)
    {
        auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            const auto sent = ::send (fd, bytes, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            bytes += sent;
            size -= (size_t) sent;
        }
        return true;
    }

    LocalHttpServer::Response LocalHttpServer::answer (const Request& request)
    {
        Handler handler, fallbackHandler;
        juce::File served;
        {
            std::lock_guard<std::mutex> guard (lock);
            const auto route = routes.find (request.path);
            if (route != routes.end())
                handler = route->second.handler;
            fallbackHandler = fallback;
            served = folder;
        }

        if (handler)
            return handler (request);

        if (fallbackHandler)
        {
            auto response = fallbackHandler (request);
            if (response.status != 0)
                return response;
        }

        if (served != juce::File() && request.path.startsWithChar ('/'))
        {
            const auto file = served.getChildFile (request.path.substring (1));
            if (file.isAChildOf (served) && file.existsAsFile())
                return Response::file (file);
        }

        return Response::notFoundPage();
    }

    void LocalHttpServer::sendPaced (int fd, const Response& response)
    {
        const auto* bytes = static_cast<const char*> (response.body.getData());
        const size_t total = response.body.getSize();
        const size_t piece = (size_t) juce::jmax (1, response.trickleBytes > 0 ? response.trickleBytes : response.chunkSize);
        if (total == 0)
            return;

        for (size_t offset = 0; ! stopping;)
        {
            if (offset >= total)
            {
                if (! response.endless)
                    break;
                offset = 0;
            }

            const auto size = juce::jmin (piece, total - offset);
            bool ok = true;
            if (response.framing == BodyFraming::chunked)
            {
                const auto sizeLine = juce::String::toHexString ((juce::int64) size) + "\r\n";
                ok = sendAll (fd, sizeLine.toRawUTF8(), (size_t) sizeLine.length());
            }
            ok = ok && sendAll (fd, bytes + offset, size);
            ok = ok && (response.framing != BodyFraming::chunked || sendAll (fd, "\r\n", 2));
            if (! ok)
                return;

            bodyBytesSent += (juce::int64) size;
            offset += size;

            if (response.trickleIntervalMs > 0 && ! waitUnlessStopped (response.trickleIntervalMs))
                return;
        }

        if (response.framing == BodyFraming::chunked)
            sendAll (fd, "0\r\n\r\n", 5);
    }

    void LocalHttpServer::serveConnection (int fd)
    {
        std::string received;
        size_t headEnd = std::string::npos;
        char buffer[4096];

        while (headEnd == std::string::npos && received.size() < 1024 * 1024)
        {
            const auto count = ::recv (fd, buffer, sizeof (buffer), 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            received.append (buffer, (size_t) count);
            headEnd = received.find ("\r\n\r\n");
        }

        if (headEnd != std::string::npos)
        {
            Request request;
            request.time = juce::Time::getCurrentTime();
            request.receivedMs = juce::Time::getMillisecondCounterHiRes();

            const auto head = juce::StringArray::fromLines (juce::String::fromUTF8 (received.data(), (int) headEnd));
            const auto requestLine = juce::StringArray::fromTokens (head[0], " ", {});
            request.method = requestLine[0];
            request.target = requestLine[1];
            request.path = decodePath (request.target);

            for (int i = 1; i < head.size(); ++i)
                if (head[i].containsChar (':'))
                    request.headers.set (head[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                         head[i].fromFirstOccurrenceOf (":", false, false).trim());

            const auto bodyLength = (size_t) juce::jmax<juce::int64> (0, request.header ("Content-Length").getLargeIntValue());
            std::string body = received.substr (headEnd + 4);
            while (body.size() < bodyLength)
            {
                const auto count = ::recv (fd, buffer, sizeof (buffer), 0);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                body.append (buffer, (size_t) count);
            }
            request.body.append (body.data(), juce::jmin (body.size(), bodyLength));

            {
                std::lock_guard<std::mutex> guard (lock);
                log.push_back (request);
            }

            const auto response = answer (request);

            if (response.delayBeforeHeadersMs <= 0 || waitUnlessStopped (response.delayBeforeHeadersMs))
            {
                const bool headOnly = request.method == "HEAD";
                juce::String headText = "HTTP/1.1 " + juce::String (response.status) + " "
                                        + reasonPhrase (response.status) + "\r\n";
                // JUCE's curl client drops the first header line it parses: give
                // it one that no test reads.
                headText << "Server: LocalHttpServer\r\n";
                headText << "Content-Type: " << response.contentType << "\r\n";
                if (response.framing == BodyFraming::contentLength)
                    headText << "Content-Length: " << (juce::int64) response.body.getSize() << "\r\n";
                else if (response.framing == BodyFraming::chunked)
                    headText << "Transfer-Encoding: chunked\r\n";
                for (auto& key : response.headers.getAllKeys())
                    headText << key << ": " << response.headers[key] << "\r\n";
                headText << "Connection: close\r\n\r\n";

                bool ok = sendAll (fd, headText.toRawUTF8(), headText.getNumBytesAsUTF8());

                if (ok && ! headOnly && (response.endless || response.trickleBytes > 0))
                {
                    sendPaced (fd, response);
                    ok = false;
                }

                const auto* bytes = static_cast<const char*> (response.body.getData());
                const size_t total = headOnly ? 0 : response.body.getSize();
                const size_t limit = response.cutOffAfterBytes >= 0 ? juce::jmin (total, (size_t) response.cutOffAfterBytes)
                                                                    : total;
                const size_t stallAt = response.stallAfterBytes >= 0 ? (size_t) response.stallAfterBytes : total + 1;
                const size_t chunk = (size_t) juce::jmax (1, response.chunkSize);

                size_t offset = 0;
                bool stalled = false;
                while (ok && offset < limit)
                {
                    if (! stalled && offset >= stallAt)
                    {
                        stalled = true;
                        if (! waitUnlessStopped (response.stallMs))
                            break;
                    }

                    auto piece = juce::jmin (chunk, limit - offset);
                    if (! stalled && offset < stallAt)
                        piece = juce::jmin (piece, stallAt - offset);

                    if (response.framing == BodyFraming::chunked)
                    {
                        // A cut-off chunk still announces its full size, as a
                        // connection lost mid-chunk would.
                        const bool cutHere = offset + piece == limit && limit < total;
                        const auto announced = cutHere ? juce::jmin (chunk, total - offset) : piece;
                        const auto sizeLine = juce::String::toHexString ((juce::int64) announced) + "\r\n";
                        ok = sendAll (fd, sizeLine.toRawUTF8(), (size_t) sizeLine.length());
                        ok = ok && sendAll (fd, bytes + offset, piece);
                        ok = ok && (announced != piece || sendAll (fd, "\r\n", 2));
                    }
                    else
                    {
                        ok = sendAll (fd, bytes + offset, piece);
                    }
                    if (ok)
                        bodyBytesSent += (juce::int64) piece;
                    offset += piece;
                }

                if (ok && offset == total && response.framing == BodyFraming::chunked && ! headOnly)
                    sendAll (fd, "0\r\n\r\n", 5);
            }
        }

        {
            std::lock_guard<std::mutex> guard (lock);
            openConnections.erase (std::remove (openConnections.begin(), openConnections.end(), fd),
                                   openConnections.end());
        }
        ::shutdown (fd, SHUT_RDWR);
        ::close (fd);
    }
}
