#pragma once
// A tiny HTTP/1.1 server for tests, on 127.0.0.1 and a free port, in a thread of
// the test process. It answers each GET from a table of canned replies (404 for
// anything else), one request per connection, and can play a broken server:
// no Content-Length, a body cut short, a pause before the body.
//
//     TestHttpServer server;
//     server.Route("/updates/Pelmora/ReadMe.txt", {200, "Programmhistory ..."});
//     Fetch(server.Url() + "updates/Pelmora/ReadMe.txt");
//
// It stops when the object goes, and by itself after 60 seconds, so a test that
// loses track of it never hangs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool announceLength = true;            // send Content-Length
        size_t sendBytes = std::string::npos;  // send only this many body bytes, then close
        int pauseMs = 0;                       // wait after the headers before the body
    };
    struct Request {
        std::string path;
        std::string agent;
    };

    TestHttpServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TestHttpServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool IsRunning() const { return m_port != 0; }
    // "http://127.0.0.1:<port>/"
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    int Port() const { return m_port; }

    void Route(const std::string& path, Reply reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes[path] = std::move(reply);
    }
    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void Serve() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Handle(fd);
            ::close(fd);
        }
    }

    // Waits up to 2 s for fd to be ready; false on time-out or stop.
    bool WaitFor(int fd, short events) {
        for (int waited = 0; waited < 2000 && !m_stop; waited += 50) {
            pollfd p{fd, events, 0};
            int r = ::poll(&p, 1, 50);
            if (r > 0) return (p.revents & (POLLERR | POLLNVAL)) == 0 || (p.revents & events);
            if (r < 0) return false;
        }
        return false;
    }

    bool SendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            if (!WaitFor(fd, POLLOUT)) return false;
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    void Handle(int fd) {
        std::string head;
        char buf[2048];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            if (!WaitFor(fd, POLLIN)) return;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, size_t(n));
        }
        Request request;
        size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return;
        request.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t ua = head.find("\r\nUser-Agent: ");
        if (ua != std::string::npos) {
            ua += 14;
            request.agent = head.substr(ua, head.find("\r\n", ua) - ua);
        }
        Reply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            auto it = m_routes.find(request.path);
            if (it != m_routes.end()) reply = it->second;
            else reply = Reply{404, "<html>not found</html>"};
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
        if (reply.announceLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "\r\n";
        if (!SendAll(fd, out.data(), out.size())) return;
        for (int waited = 0; waited < reply.pauseMs && !m_stop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        size_t n = std::min(reply.sendBytes, reply.body.size());
        SendAll(fd, reply.body.data(), n);
        ::shutdown(fd, SHUT_WR);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_routes;
    std::vector<Request> m_requests;
};
