/*
 * Runs a small HTTP/1.1 server on an IPv4 socket for tests. One thread accepts connections and
 * gives each a thread of its own, which reads request heads, records them, asks the handler for a
 * reply and sends it, until the client closes or the server stops. The lock guards the record, the
 * open connections and the thread list. Stopping sets a flag under that lock and then wakes
 * whatever may be blocked, so the destructor can join the threads.
 */
#include "web/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

// Platform place: sockets.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_length = int;
using NativeSocket = SOCKET;
constexpr int send_flags = 0;
namespace {
void close_socket(std::intptr_t socket)
{
    closesocket(SOCKET(socket));
}
void shutdown_socket(std::intptr_t socket)
{
    shutdown(SOCKET(socket), SD_BOTH);
}
struct WinsockStarted
{
    WinsockStarted()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
void start_sockets()
{
    // A function-local static is initialized once, even when several threads get here together.
    static WinsockStarted started;
}
} // namespace
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using socket_length = socklen_t;
using NativeSocket = int;
constexpr int send_flags = MSG_NOSIGNAL; // a client gone is no signal, only a failed send
namespace {
void close_socket(std::intptr_t socket)
{
    ::close(int(socket));
}
void shutdown_socket(std::intptr_t socket)
{
    ::shutdown(int(socket), SHUT_RDWR);
}
void start_sockets() {}
} // namespace
#endif

namespace tavrel::testing {

namespace {

// Winsock's INVALID_SOCKET also becomes -1 in this type, so one value serves both platforms.
constexpr std::intptr_t no_socket = -1;

// Binds to port 0, which makes the system pick a free port, and reads the chosen one back with
// getsockname. On failure the socket is closed before the throw, as the caller never gets it.
std::intptr_t listening_socket(const std::string &address, int &port)
{
    start_sockets();
    const auto listener = std::intptr_t(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = 0;
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (::bind(NativeSocket(listener), reinterpret_cast<sockaddr *>(&where), sizeof where) != 0
        || ::listen(NativeSocket(listener), 256) != 0) {
        close_socket(listener);
        throw std::runtime_error("cannot listen on " + address);
    }
    socket_length length = sizeof where;
    getsockname(NativeSocket(listener), reinterpret_cast<sockaddr *>(&where), &length);
    port = ntohs(where.sin_port);
    return listener;
}

// Whether the socket has something to read within 20 ms.
bool readable(std::intptr_t socket)
{
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(NativeSocket(socket), &set);
    timeval wait{0, 20'000};
    return ::select(0, &set, nullptr, nullptr, &wait) > 0;
#else
    // poll, not select: descriptors beyond FD_SETSIZE come with many connections.
    pollfd watched{int(socket), POLLIN, 0};
    return ::poll(&watched, 1, 20) > 0;
#endif
}

std::string reason_of(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    default:
        return "Status";
    }
}

} // namespace

LoopbackServer::LoopbackServer(Handler handler, const std::string &address)
    : handler_(std::move(handler))
    , address_(address)
{
    // The socket must be listening before the thread that polls it starts. If this throws, there
    // is no thread to join.
    listener_ = listening_socket(address, port_);
    acceptor_ = std::thread([this] { accept_connections(); });
}

// The order matters. The acceptor is joined before its listener is closed and before the thread
// list is walked, because it alone adds to that list. The lock is released before the joins, since
// a connection thread needs it to finish. A handler that does not return keeps the destructor
// waiting.
LoopbackServer::~LoopbackServer()
{
    {
        const std::lock_guard held(lock_);
        stopping_ = true;
        for (const std::intptr_t connection : open_connections_)
            shutdown_socket(connection); // wakes its thread's recv
    }
    stopped_.notify_all();
    acceptor_.join();
    close_socket(listener_);
    for (std::thread &thread : threads_)
        thread.join();
}

std::string LoopbackServer::origin() const
{
    return "http://" + address_ + ":" + std::to_string(port_);
}

std::vector<ServedRequest> LoopbackServer::requests() const
{
    const std::lock_guard held(lock_);
    return seen_;
}

bool LoopbackServer::pause(std::chrono::milliseconds time)
{
    std::unique_lock held(lock_);
    // True when the whole time passed, false as soon as the server is stopping. With a zero delay
    // it just reports whether the server still runs.
    return !stopped_.wait_for(held, time, [this] { return stopping_.load(); });
}

void LoopbackServer::accept_connections()
{
    while (!stopping_) {
        // Returns after 20 ms at most, so the stop flag is looked at regularly even when no client
        // comes.
        if (!readable(listener_))
            continue;
        const auto connection = std::intptr_t(::accept(NativeSocket(listener_), nullptr, nullptr));
        if (connection == no_socket)
            continue;
        const std::lock_guard held(lock_);
        // Checked again under the lock: a connection is either listed before the destructor shuts
        // the listed ones down, or it is turned away here. Otherwise its thread could block in
        // recv and never be joined.
        if (stopping_) {
            close_socket(connection);
            break;
        }
        open_connections_.insert(connection);
        ++connections_;
        threads_.emplace_back([this, connection] { serve(connection); });
    }
}

void LoopbackServer::serve(std::intptr_t connection)
{
    const auto native = NativeSocket(connection);
    // Outlives a single request: bytes read past one head are kept as the start of the next.
    // Request bodies are not parsed, so requests must come without one.
    std::string received;
    while (!stopping_) {
        const std::size_t head_end = received.find("\r\n\r\n");
        if (head_end == std::string::npos) {
#ifdef _WIN32
            // Winsock's shutdown does not wake a recv on another thread: the
            // stop is looked for between short waits.
            if (!readable(connection))
                continue;
#endif
            // Blocks until the client sends or the server, stopping, shuts the connection down.
            char buffer[4096];
            const auto count = ::recv(native, buffer, sizeof buffer, 0);
            if (count <= 0)
                break; // the client closed the connection
            received.append(buffer, std::size_t(count));
            continue;
        }
        ServedRequest request;
        request.at = std::chrono::steady_clock::now();
        const std::string head = received.substr(0, head_end);
        received.erase(0, head_end + 4);
        const std::size_t line_end = std::min(head.find("\r\n"), head.size());
        const std::string line = head.substr(0, line_end);
        request.method = line.substr(0, line.find(' '));
        // For "GET /page HTTP/1.1" the path starts at 4 and the next space is at 9, which gives
        // "/page". The clamping to the line's size turns a line without spaces into an empty path
        // instead of an out-of-range substr.
        const std::size_t path_start = std::min(request.method.size() + 1, line.size());
        request.path = line.substr(path_start, std::min(line.find(' ', path_start), line.size()) - path_start);
        for (std::size_t at = line_end + 2; at < head.size();) {
            const std::size_t end = std::min(head.find("\r\n", at), head.size());
            const std::string header = head.substr(at, end - at);
            if (const std::size_t colon = header.find(':'); colon != std::string::npos) {
                std::string name = header.substr(0, colon);
                // Header names are case-insensitive in HTTP, so they are stored in lower case and
                // must be looked up that way. A name sent twice keeps its last value.
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                const std::size_t value = std::min(header.find_first_not_of(' ', colon + 1), header.size());
                request.headers[name] = header.substr(value);
            }
            at = end + 2;
        }
        ++requests_;
        const std::size_t now = ++at_once_;
        // Raises the maximum without a lock. A failed exchange reloads most: with now 3 and most
        // 2, if another thread stores 4 first, most becomes 4 and the loop ends.
        for (std::size_t most = most_at_once_; now > most && !most_at_once_.compare_exchange_weak(most, now);)
            ;
        {
            // Recorded before the handler runs, so a test can see a request whose answer is still
            // held back.
            const std::lock_guard held(lock_);
            seen_.push_back(request);
        }
        // Called without the lock, so a slow handler delays only its own connection. Handlers must
        // therefore bear calls from several threads at once.
        const ServedReply reply = handler_(request);
        const bool answered = pause(reply.delay);
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) + "\r\n";
        bool typed = false;
        for (const auto &[name, value] : reply.headers) {
            text += name + ": " + value + "\r\n";
            typed = typed || name == "Content-Type";
        }
        if (!typed)
            text += "Content-Type: text/html\r\n";
        // A HEAD reply announces the full length too, though its body is left out, as HTTP allows.
        text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
        if (request.method != "HEAD")
            text += reply.body;
        // Done before the answer leaves: the client cannot start its next
        // request before it has this one's answer.
        --at_once_;
        if (!answered)
            break;
        // send may take only part of the text, so it goes on from what was sent. A failure leaves
        // just this loop; the next recv then finds out whether the connection is gone.
        for (std::size_t sent = 0; sent < text.size();) {
            const auto count = ::send(native, text.data() + sent, int(text.size() - sent), send_flags);
            if (count <= 0)
                break;
            sent += std::size_t(count);
        }
    }
    // Erased and closed under one lock, so the destructor cannot shut down a socket number that
    // has been closed and perhaps given out again.
    const std::lock_guard held(lock_);
    open_connections_.erase(connection);
    close_socket(connection);
}

int unused_port()
{
    int port = 0;
    // Listens only to have a free port picked, then gives it up. Nothing reserves the port
    // afterwards, so it should be used soon.
    close_socket(listening_socket("127.0.0.1", port));
    return port;
}

} // namespace tavrel::testing
