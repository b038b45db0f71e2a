// A small HTTP server on 127.0.0.1 inside the test program: a listening
// socket on a port of the system's choosing, one thread per connection, a
// handler that decides each reply, and a record of every request it got.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace posix_test {

struct ReceivedRequest {
    std::string method;
    std::string target;                          // as sent: a path, or the whole URL when sent to a proxy
    std::map<std::string, std::string> headers;  // names in small letters
    bool Has(const std::string& name) const { return headers.count(name) != 0; }
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Reply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;  // whole lines, "Name: value"
    std::string body;
    bool withLength = true;    // false: the body ends where the connection closes
    bool neverAnswer = false;  // accept, read the request, then say nothing
    // The head and this many bytes of the body (whose whole length the head
    // promises), then nothing more on the open connection.
    std::optional<size_t> stallAfter;
    int trickleEveryMs = 0;    // > 0: the headers and body, then one more byte this often, for ever
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 64) != 0)
            std::abort();
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    ~LoopbackServer() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
        acceptor_.join();
        close(listener_);
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (int fd : open_) shutdown(fd, SHUT_RDWR);  // wakes connections that never answer
        }
        for (std::thread& connection : connections_) connection.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

    // Connections that got no answer and that the client then closed.
    int ClosedByClient() const { return closedByClient_; }

    // Waits up to `timeout` until `count` requests have come in.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> guard(lock_);
        return arrived_.wait_for(guard, timeout, [&] { return requests_.size() >= count; });
    }

    // A port on which nothing listens: connecting to it is refused.
    static int UnusedPort() {
        int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }

private:
    void AcceptLoop() {
        while (!stopping_) {
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (stopping_) return;
                continue;
            }
            std::lock_guard<std::mutex> guard(lock_);
            open_.insert(fd);
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    static bool ReadHead(int fd, std::string& head) {
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            head.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    static ReceivedRequest ParseHead(const std::string& head) {
        ReceivedRequest request;
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t space = first.find(' ');
        request.method = first.substr(0, space);
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        size_t at = lineEnd + 2;
        for (size_t end; (end = head.find("\r\n", at)) != std::string::npos && end != at; at = end + 2) {
            std::string line = head.substr(at, end - at);
            size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            size_t value = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = value == std::string::npos ? std::string() : line.substr(value);
        }
        return request;
    }

    static bool SendAll(int fd, const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t sent = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    // A byte every `everyMs` until the client goes or the server stops.
    void Trickle(int fd, int everyMs) {
        while (!stopping_) {
            for (int slept = 0; slept < everyMs && !stopping_; slept += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (stopping_ || !SendAll(fd, "x")) return;
        }
    }

    void Serve(int fd) {
        std::string head;
        if (ReadHead(fd, head)) {
            ReceivedRequest request = ParseHead(head);
            {
                std::lock_guard<std::mutex> guard(lock_);
                requests_.push_back(request);
            }
            arrived_.notify_all();
            Reply reply = handler_(request);
            if (!reply.neverAnswer) {
                std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
                for (const std::string& header : reply.headers) out += header + "\r\n";
                if (reply.withLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
                out += "Connection: close\r\n\r\n";
                if (SendAll(fd, out + (reply.stallAfter ? reply.body.substr(0, *reply.stallAfter) : reply.body)) &&
                    !reply.stallAfter && reply.trickleEveryMs > 0)
                    Trickle(fd, reply.trickleEveryMs);
            }
            if (reply.neverAnswer || reply.stallAfter) {
                char byte;
                while (recv(fd, &byte, 1, 0) > 0) {
                }
                if (!stopping_) ++closedByClient_;
            }
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            open_.erase(fd);
        }
        close(fd);
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> closedByClient_{0};
    std::thread acceptor_;
    mutable std::mutex lock_;
    mutable std::condition_variable arrived_;
    std::set<int> open_;
    std::vector<std::thread> connections_;
    std::vector<ReceivedRequest> requests_;
};

}  // namespace posix_test
