#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavrel::testing {

struct ServedRequest
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
    std::chrono::steady_clock::time_point at;   // when it came
};

struct ServedReply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds delay{0}; // before the answer
};

// A small HTTP/1.1 server on a loopback address, a thread per connection,
// keeping connections alive. It counts the requests, and how many it
// answered at most at one time.
class LoopbackServer
{
public:
    using Handler = std::function<ServedReply(const ServedRequest &)>;

    explicit LoopbackServer(Handler handler, const std::string &address = "127.0.0.1");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string origin() const;
    std::size_t request_count() const { return requests_.load(); }
    std::size_t most_at_once() const { return most_at_once_.load(); }
    std::size_t connection_count() const { return connections_.load(); }
    std::vector<ServedRequest> requests() const;

private:
    void accept_connections();
    void serve(std::intptr_t connection);
    // Waits, ending early when the server stops; false then.
    bool pause(std::chrono::milliseconds time);

    Handler handler_;
    std::string address_;
    std::intptr_t listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<std::size_t> requests_ = 0;
    std::atomic<std::size_t> connections_ = 0;
    std::atomic<std::size_t> at_once_ = 0;
    std::atomic<std::size_t> most_at_once_ = 0;
    mutable std::mutex lock_;
    std::condition_variable stopped_;
    std::vector<ServedRequest> seen_;
    std::set<std::intptr_t> open_connections_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// A loopback port that nothing listens on (as far as one can tell).
int unused_port();

} // namespace tavrel::testing
