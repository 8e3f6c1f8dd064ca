// The HTTP client on Windows' own WinHTTP, in its asynchronous mode: WinHTTP
// runs the requests on its threads and keeps connections alive per session;
// its callbacks hand the answers to wait(). No library to ship.
//
// CMake builds it for Windows only; the guard leaves it empty where the
// Windows headers are missing, as for clang-tidy of ./dev lint on Linux.
#ifdef _WIN32
#include "web/http_client.h"

#include "scan/windows_api.h"

#include <winhttp.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <list>
#include <mutex>

namespace tavrel {

namespace {

using Clock = std::chrono::steady_clock;

std::wstring wide_from_utf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(std::size_t(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

// WinHTTP's errors, and the socket's where it passes them on, as curl's
// client says them.
std::string failure_text(DWORD error, std::chrono::milliseconds timeout)
{
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND:
        return "host not found";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
        return "connection refused";
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
        return timed_out_text(timeout);
    case ERROR_WINHTTP_INVALID_URL:
        return "malformed URL";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        return "not an http or https URL";
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
        return "the server closed or reset the connection";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
        return "the server's answer is no HTTP";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        return "TLS failure (the certificate has expired or is not valid yet)";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return "TLS failure (the certificate is for another host)";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        return "TLS failure (the certificate's issuer is not trusted)";
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return "TLS failure (the certificate has been revoked)";
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        return "TLS failure (the certificate's revocation could not be checked)";
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        return "TLS failure (the certificate is not valid)";
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
        return "TLS failure (the server asks for a client certificate)";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return "TLS failure (no secure connection could be made)";
    default:
        return "network failure (WinHTTP error " + std::to_string(error) + ")";
    }
}

struct Exchange;

// What the requests share with WinHTTP's callbacks. It outlives the client
// as long as a request does: WinHTTP may tell a closed request's end late.
struct Hub
{
    std::chrono::milliseconds timeout;
    std::mutex lock;
    std::condition_variable changed;
    std::list<std::shared_ptr<Exchange>> exchanges;            // under lock: open, or closing
    std::vector<std::pair<std::size_t, HttpResponse>> answers; // under lock: for wait()
};

// One request on its way. WinHTTP's callbacks for it come on its threads;
// `guard` keeps them apart from a give-up on the caller's.
struct Exchange
{
    std::shared_ptr<Hub> hub;
    std::size_t id = 0;
    HttpRequest request;
    HttpResponse response;
    HINTERNET connection = nullptr;
    HINTERNET handle = nullptr;
    std::recursive_mutex guard;  // WinHTTP may call back inside a call made in a callback
    bool body_wanted = false;    // under guard: its pieces go to the request's callback
    bool answered = false;       // under guard
    bool handle_closing = false; // under guard: the handle is (being) closed
    // Under the hub's lock:
    Clock::time_point deadline; // the end of its time; the far future once answered
    std::size_t callbacks = 0;  // running now
    bool closed = false;        // its handle's closing told: no callback comes after those running
    std::array<char, 65536> buffer;

    ~Exchange()
    {
        if (connection)
            WinHttpCloseHandle(connection);
    }
};

HttpResponse failed(DWORD error, std::chrono::milliseconds timeout)
{
    HttpResponse response;
    response.failure = failure_text(error, timeout);
    return response;
}

// Hands the answer to wait(), once. The caller holds the exchange's guard.
bool answer(Exchange &exchange, HttpResponse response)
{
    if (exchange.answered)
        return false;
    exchange.answered = true;
    exchange.request.body = nullptr; // never called again, and let go here
    Hub &hub = *exchange.hub;
    const std::lock_guard held(hub.lock);
    exchange.deadline = Clock::time_point::max();
    hub.answers.emplace_back(exchange.id, std::move(response));
    hub.changed.notify_all();
    return true;
}

std::string header(HINTERNET handle, DWORD which)
{
    DWORD size = 0;
    WinHttpQueryHeaders(handle, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(handle, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    value.resize(size / sizeof(wchar_t));
    return utf8_from_wide(value);
}

// Takes the status and headers; false where there is no status.
bool take_headers(Exchange &exchange)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(exchange.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return false;
    HttpResponse &response = exchange.response;
    response.status = int(status);
    response.location = header(exchange.handle, WINHTTP_QUERY_LOCATION);
    response.retry_after = header(exchange.handle, WINHTTP_QUERY_RETRY_AFTER);
    response.content_type = header(exchange.handle, WINHTTP_QUERY_CONTENT_TYPE);
    // Only a page that is there has a body worth reading.
    exchange.body_wanted = !exchange.request.head && exchange.request.body && status >= 200 && status < 300;
    return true;
}

// Asks for the next piece of the body; false, answered, where that fails.
bool read_on(Exchange &exchange)
{
    if (WinHttpReadData(exchange.handle, exchange.buffer.data(), DWORD(exchange.buffer.size()), nullptr))
        return true;
    answer(exchange, failed(GetLastError(), exchange.hub->timeout));
    return false;
}

// Takes the request a step on; true when it is answered and its handle to close.
bool advance(Exchange &exchange, DWORD status, void *information, DWORD length)
{
    const std::chrono::milliseconds timeout = exchange.hub->timeout;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        return !WinHttpReceiveResponse(exchange.handle, nullptr) && answer(exchange, failed(GetLastError(), timeout));
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        if (!take_headers(exchange))
            return answer(exchange, failed(GetLastError(), timeout));
        if (exchange.body_wanted || exchange.request.head)
            return !read_on(exchange); // a HEAD's empty body too: read, its connection is kept
        return answer(exchange, std::move(exchange.response));
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
        const std::string_view piece(exchange.buffer.data(), length);
        // The end of the body, or the caller has seen enough.
        if (length == 0 || !exchange.body_wanted || !exchange.request.body(piece))
            return answer(exchange, std::move(exchange.response));
        return !read_on(exchange);
    }
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        return answer(exchange, failed(static_cast<WINHTTP_ASYNC_RESULT *>(information)->dwError, timeout));
    default:
        return false;
    }
}

// Ends a request: its answer, unless it has one, is this; its handle is closed.
void give_up(Exchange &exchange, std::optional<HttpResponse> response)
{
    {
        const std::lock_guard guarded(exchange.guard);
        if (response)
            answer(exchange, std::move(*response));
        exchange.answered = true;
        exchange.request.body = nullptr;
        if (!exchange.handle || std::exchange(exchange.handle_closing, true))
            return;
    }
    WinHttpCloseHandle(exchange.handle);
}

// WinHTTP's news about a request, on one of its threads. Its handle's
// closing is the last: the hub then lets the exchange go.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, void *information, DWORD length)
{
    if (context == 0)
        return; // a session or connection handle
    auto &exchange = *reinterpret_cast<Exchange *>(context);
    Hub &hub = *exchange.hub;
    {
        const std::lock_guard held(hub.lock);
        ++exchange.callbacks;
    }
    if (status != WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        bool done = false;
        {
            const std::lock_guard guarded(exchange.guard);
            done = !exchange.answered && advance(exchange, status, information, length)
                && !std::exchange(exchange.handle_closing, true);
        }
        if (done)
            WinHttpCloseHandle(exchange.handle);
    }
    std::shared_ptr<Exchange> ended; // freed after the lock, the hub perhaps with it
    const std::lock_guard held(hub.lock);
    exchange.closed = exchange.closed || status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING;
    if (--exchange.callbacks == 0 && exchange.closed) {
        const auto place = std::find_if(hub.exchanges.begin(), hub.exchanges.end(),
                                        [&](const auto &open) { return open.get() == &exchange; });
        ended = std::move(*place);
        hub.exchanges.erase(place);
    }
}

class WinHttpClient final : public HttpClient
{
public:
    explicit WinHttpClient(const HttpClientSettings &settings)
        : settings(settings)
    {
        hub->timeout = settings.timeout;
        const std::wstring agent = wide_from_utf8(settings.user_agent);
        // The system's proxy settings; the automatic kind (Windows 8.1 on)
        // with the older default where it is not known.
        session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        if (!session)
            session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        if (!session)
            return;
        WinHttpSetStatusCallback(session, on_status,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0);
        // The caller decides how many requests go to a host at once.
        DWORD unlimited = INFINITE;
        WinHttpSetOption(session, WINHTTP_OPTION_MAX_CONNS_PER_SERVER, &unlimited, sizeof unlimited);
        WinHttpSetOption(session, WINHTTP_OPTION_MAX_CONNS_PER_1_0_SERVER, &unlimited, sizeof unlimited);
    }

    // Closes every request and waits for none: no request's callback is
    // called from here on, and WinHTTP's last news of them goes to the hub.
    ~WinHttpClient() override
    {
        for (const auto &exchange : open_exchanges())
            give_up(*exchange, {});
        if (session)
            WinHttpCloseHandle(session);
    }

    void start(std::size_t id, HttpRequest request) override
    {
        auto exchange = std::make_shared<Exchange>();
        exchange->hub = hub;
        exchange->id = id;
        exchange->request = std::move(request);
        {
            const std::lock_guard held(hub->lock);
            exchange->deadline = Clock::now() + settings.timeout;
            hub->exchanges.push_back(exchange);
        }
        if (const std::optional<DWORD> error = send(*exchange)) {
            const std::lock_guard guarded(exchange->guard);
            answer(*exchange, failed(*error, settings.timeout));
            if (!exchange->handle) { // no handle, no callback to end it
                const std::lock_guard held(hub->lock);
                hub->exchanges.remove(exchange);
            }
        }
    }

    std::vector<std::pair<std::size_t, HttpResponse>> wait(std::chrono::milliseconds at_most) override
    {
        const Clock::time_point until = Clock::now() + at_most;
        while (true) {
            for (const auto &exchange : open_exchanges(Clock::now()))
                give_up(*exchange, failed(ERROR_WINHTTP_TIMEOUT, settings.timeout));
            std::unique_lock held(hub->lock);
            if (!hub->answers.empty() || hub->exchanges.empty() || Clock::now() >= until)
                return std::exchange(hub->answers, {});
            Clock::time_point next = until;
            for (const auto &exchange : hub->exchanges)
                next = std::min(next, exchange->deadline);
            hub->changed.wait_until(held, next, [this] { return !hub->answers.empty(); });
        }
    }

private:
    // The requests open now; with a time, those whose deadline has come by then.
    std::vector<std::shared_ptr<Exchange>> open_exchanges(Clock::time_point by = Clock::time_point::max())
    {
        std::vector<std::shared_ptr<Exchange>> open;
        const std::lock_guard held(hub->lock);
        for (const auto &exchange : hub->exchanges)
            if (by == Clock::time_point::max() || exchange->deadline <= by)
                open.push_back(exchange);
        return open;
    }

    // Opens the request and sends it; the error where that fails at once.
    std::optional<DWORD> send(Exchange &exchange)
    {
        if (!session)
            return GetLastError();
        std::wstring url = wide_from_utf8(exchange.request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
        if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts))
            return GetLastError();
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
            return DWORD(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty())
            path = L"/";
        exchange.connection = WinHttpConnect(session, host.c_str(), parts.nPort, 0);
        if (!exchange.connection)
            return GetLastError();
        exchange.handle = WinHttpOpenRequest(exchange.connection, exchange.request.head ? L"HEAD" : L"GET",
                                             path.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                             parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
        if (!exchange.handle)
            return GetLastError();
        // Every callback of the request, its closing too, names the exchange.
        auto context = reinterpret_cast<DWORD_PTR>(&exchange);
        WinHttpSetOption(exchange.handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
        // Redirects are the caller's: it reports the permanent ones and keeps
        // to its limits on every host of the way. No cookies kept or sent,
        // no credentials sent; certificates are verified, as by default.
        DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
        WinHttpSetOption(exchange.handle, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
        DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
        WinHttpSetOption(exchange.handle, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
        // Where the system has them: compressed bodies and HTTP/2.
        DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
        WinHttpSetOption(exchange.handle, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
        DWORD protocols = WINHTTP_PROTOCOL_FLAG_HTTP2;
        WinHttpSetOption(exchange.handle, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols, sizeof protocols);
        // Each step within the request's time; wait() keeps to the whole.
        DWORD step = DWORD(std::clamp<long long>(settings.timeout.count(), 1, 0x7fffffff));
        WinHttpSetTimeouts(exchange.handle, int(step), int(step), int(step), int(step));
        WinHttpSetOption(exchange.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &step, sizeof step);
        if (!WinHttpSendRequest(exchange.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                context)) {
            const DWORD error = GetLastError();
            const std::lock_guard guarded(exchange.guard);
            exchange.handle_closing = true;
            WinHttpCloseHandle(exchange.handle);
            return error;
        }
        return std::nullopt;
    }

    HttpClientSettings settings;
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();
    HINTERNET session = nullptr;
};

} // namespace

std::unique_ptr<HttpClient> make_http_client(const HttpClientSettings &settings)
{
    return std::make_unique<WinHttpClient>(settings);
}

std::string why_no_http_client()
{
    return {};
}

bool built_with_web_support()
{
    return true;
}

} // namespace tavrel

#endif // _WIN32
