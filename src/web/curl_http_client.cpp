// The HTTP client on libcurl's multi interface: many transfers on one
// thread, connections kept alive and shared between them.
#include "web/http_client.h"

#include "scan/utf8_text.h"

#include <curl/curl.h>
#include <dlfcn.h> // platform-specific: libcurl is loaded when the first client is made

#include <new>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace tavrel {

namespace {

// libcurl's file, by the name its ABI has had since version 7.16.
constexpr const char *curl_library_file = "libcurl.so.4";

// The functions of libcurl that the client calls. It is loaded when the
// first client is made rather than linked: linked, it and the thirty
// libraries it needs took some 9 ms at the start of every process, most of
// which never ask the network.
struct CurlLibrary
{
    // decltype only takes the type from curl's header and uses no symbol, so these members do not
    // make the program link against libcurl. Each one needs its own find line in load_curl;
    // without it the pointer stays null.
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
};

// Holds either the library or the reason for its absence, never both.
struct LoadedCurl
{
    std::optional<CurlLibrary> library;
    std::string failure; // why there is none
};

// Loads libcurl and initialises it, once; the library stays loaded.
LoadedCurl load_curl()
{
    // RTLD_NOW resolves every symbol at once, so a broken dependency shows up here as a failed
    // load and not later in the middle of a transfer. RTLD_LOCAL keeps libcurl's symbols from
    // serving libraries loaded afterwards.
    void *const handle = ::dlopen(curl_library_file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {std::nullopt, std::string(curl_library_file) + " could not be loaded (" + ::dlerror() + ")"};
    std::string missing;
    // Looks up one function and takes the pointer type from the member it fills. Only the first
    // missing name is kept, for the message; the later lookups still run.
    const auto find = [&]<typename Function>(Function &function, const char *name) {
        function = reinterpret_cast<Function>(::dlsym(handle, name));
        if (!function && missing.empty())
            missing = name;
    };
    CurlLibrary curl{};
    find(curl.global_init, "curl_global_init");
    find(curl.multi_init, "curl_multi_init");
    find(curl.multi_cleanup, "curl_multi_cleanup");
    find(curl.multi_add_handle, "curl_multi_add_handle");
    find(curl.multi_remove_handle, "curl_multi_remove_handle");
    find(curl.multi_perform, "curl_multi_perform");
    find(curl.multi_poll, "curl_multi_poll");
    find(curl.multi_info_read, "curl_multi_info_read");
    find(curl.easy_init, "curl_easy_init");
    find(curl.easy_cleanup, "curl_easy_cleanup");
    find(curl.easy_reset, "curl_easy_reset");
    find(curl.easy_setopt, "curl_easy_setopt");
    find(curl.easy_getinfo, "curl_easy_getinfo");
    find(curl.easy_strerror, "curl_easy_strerror");
    // This has to come before the first call through the table, since a function that was not
    // found is a null pointer.
    if (!missing.empty())
        return {std::nullopt, std::string(curl_library_file) + " lacks " + missing + " (too old a libcurl)"};
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return {std::nullopt, std::string(curl_library_file) + " could not be initialised"};
    return {curl, {}};
}

const LoadedCurl &loaded_curl()
{
    // The static is initialised once, even when several threads arrive together. A failure is kept
    // as well, so the load is not tried again in this process.
    static const LoadedCurl loaded = load_curl();
    return loaded;
}

// Only called once a client has been made, so with libcurl loaded.
const CurlLibrary &curl()
{
    return *loaded_curl().library;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // For " text/html\r\n" the first kept character is at 1 and the last at 9, so 9 - 1 + 1 = 9
    // characters remain.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One request under way. libcurl holds plain pointers to this object and its error buffer, so it
// must neither move nor go away while its handle is in the multi handle.
struct Transfer
{
    std::size_t id = 0;
    CURL *easy = nullptr;
    HttpRequest request;
    HttpResponse response;
    bool ended_on_purpose = false; // the body was not wanted any further
    char error[CURL_ERROR_SIZE] = {};
};

// libcurl calls this with one header line at a time, not null-terminated. A return value other
// than the size given would abort the transfer, so lines of no interest are accepted too.
std::size_t take_header(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    const std::string_view line(data, size * count);
    HttpResponse &response = transfer.response;
    // The name includes its colon: "Content-Type: text/html" matched with "content-type:" gives
    // "text/html". When a header is repeated, the last one wins.
    const auto value_of = [&](std::string_view name) -> std::optional<std::string> {
        if (!starts_with_ignoring_ascii_case(line, name))
            return std::nullopt;
        return std::string(trimmed(line.substr(name.size())));
    };
    if (line.starts_with("HTTP/")) {
        // A new response (after "100 Continue" and the like): its own headers.
        response.location.clear();
        response.retry_after.clear();
        response.content_type.clear();
    } else if (auto location = value_of("location:")) {
        response.location = std::move(*location);
    } else if (auto retry_after = value_of("retry-after:")) {
        response.retry_after = std::move(*retry_after);
    } else if (auto content_type = value_of("content-type:")) {
        response.content_type = std::move(*content_type);
    }
    return size * count;
}

std::size_t take_body(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    long status = 0;
    // The status is asked of libcurl because response.status is filled in only when the transfer
    // has finished.
    curl().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // Only a page that is there has a body worth reading.
    const bool wanted = transfer.request.body && status >= 200 && status < 300;
    // The request's callback returns true to go on reading and false once it has enough.
    if (wanted && transfer.request.body(std::string_view(data, size * count)))
        return size * count;
    // Returning fewer bytes than were given makes libcurl finish with CURLE_WRITE_ERROR. The flag
    // lets take_finished tell this from a real failure: a 404 with a body ends here and is still
    // reported as status 404.
    transfer.ended_on_purpose = true;
    return 0; // ends the transfer
}

std::string failure_text(CURLcode code, const Transfer &transfer, std::chrono::milliseconds timeout)
{
    // The error buffer has the more exact message, but libcurl does not fill it for every failure;
    // the general text for the code stands in then.
    std::string detail = transfer.error[0] != '\0' ? transfer.error : curl().easy_strerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host not found";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "proxy not found";
    case CURLE_COULDNT_CONNECT: {
        // libcurl reports a refused connection and an unreachable one with the same code; only the
        // system's error number tells them apart.
        long system_error = 0;
        curl().easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &system_error);
        constexpr long windows_connection_refused = 10061; // WSAECONNREFUSED
        if (system_error == long(std::errc::connection_refused) || system_error == windows_connection_refused)
            return "connection refused";
        return "could not connect (" + detail + ")";
    }
    case CURLE_OPERATION_TIMEDOUT:
        return timed_out_text(timeout);
    case CURLE_URL_MALFORMAT:
        return "malformed URL";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "not an http or https URL";
    case CURLE_GOT_NOTHING:
        return "the server closed the connection without an answer";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return "TLS failure (" + detail + ")";
    default:
        return detail;
    }
}

// Runs its transfers on the thread that calls wait. start only queues a request; data moves, and
// the callbacks run, inside wait, so the caller has to keep calling it until every id has come
// back.
class CurlHttpClient final : public HttpClient
{
public:
    explicit CurlHttpClient(const HttpClientSettings &settings)
        : settings(settings)
    {
        multi = curl().multi_init();
        if (!multi)
            throw std::bad_alloc();
    }

    ~CurlHttpClient() override
    {
        // Easy handles leave the multi handle before they are cleaned up, and the multi handle
        // goes last. Requests still under way are dropped without a response.
        for (auto &[easy, transfer] : transfers) {
            curl().multi_remove_handle(multi, easy);
            curl().easy_cleanup(easy);
        }
        for (CURL *easy : idle)
            curl().easy_cleanup(easy);
        curl().multi_cleanup(multi);
    }

    void start(std::size_t id, HttpRequest request) override
    {
        CURL *easy = idle.empty() ? curl().easy_init() : idle.back();
        if (!easy)
            throw std::bad_alloc(); // curl could not make a handle: out of memory
        if (!idle.empty()) {
            idle.pop_back();
            // A used handle still has the options of its last request, with pointers to a Transfer
            // that is gone. The reset clears them; open connections belong to the multi handle and
            // stay.
            curl().easy_reset(easy);
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->id = id;
        transfer->easy = easy;
        transfer->request = std::move(request);
        set_options(*transfer);
        curl().multi_add_handle(multi, easy);
        transfers.emplace(easy, std::move(transfer));
    }

    std::vector<std::pair<std::size_t, HttpResponse>> wait(std::chrono::milliseconds at_most) override
    {
        std::vector<std::pair<std::size_t, HttpResponse>> done;
        int running = 0;
        // Moves all transfers on without blocking, and gives those just started their first step.
        curl().multi_perform(multi, &running);
        take_finished(done);
        // Waits only when nothing has finished yet, so finished responses are not held back. With
        // no transfers it returns at once; otherwise the result may still be empty after the wait,
        // and the caller calls again.
        if (done.empty() && !transfers.empty()) {
            curl().multi_poll(multi, nullptr, 0, int(at_most.count()), nullptr);
            curl().multi_perform(multi, &running);
            take_finished(done);
        }
        return done;
    }

private:
    void set_options(Transfer &transfer) const
    {
        CURL *easy = transfer.easy;
        // libcurl copies strings set as options, but not the error buffer or the callback data
        // below.
        curl().easy_setopt(easy, CURLOPT_URL, transfer.request.url.c_str());
        curl().easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        // curl_easy_setopt is variadic and converts nothing, so numbers must be passed as long;
        // hence the L suffixes and the casts.
        curl().easy_setopt(easy, CURLOPT_NOBODY, transfer.request.head ? 1L : 0L);
        curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
        curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, take_header);
        curl().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_body);
        curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        // The limit covers the whole transfer, from the name lookup to the end of the body, so a
        // slow body can time out after the headers have arrived.
        curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(settings.timeout.count()));
        curl().easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str());
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
        curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Redirects are the caller's: it reports the permanent ones and
        // keeps to its limits on every host of the way.
        curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
        // Another scheme fails with CURLE_UNSUPPORTED_PROTOCOL, which failure_text words as "not
        // an http or https URL".
        curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
#else
        curl().easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        // No credentials from a .netrc, no cookies (no cookie file is
        // named, so none are kept), certificates verified.
        curl().easy_setopt(easy, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // Compares the certificate's name with the host; the option above checks only the chain of
        // signatures.
        curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Offers HTTP/2 on https only; plain http stays with HTTP/1.1.
        curl().easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
        // A new request to a host waits to see whether a connection being opened can be shared,
        // instead of opening one more.
        curl().easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
        curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }

    void take_finished(std::vector<std::pair<std::size_t, HttpResponse>> &done)
    {
        int left = 0;
        while (CURLMsg *message = curl().multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The message is no longer valid after multi_remove_handle, so the handle and the
            // result are copied out first.
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto found = transfers.find(easy);
            Transfer &transfer = *found->second;
            long status = 0;
            curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // A transfer that take_body ended counts as answered, so its status and headers are
            // passed on.
            const bool answered = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.ended_on_purpose);
            if (answered && status > 0) {
                transfer.response.status = int(status);
            } else {
                // A failure leaves nothing of a partial answer: if the time runs out in the body
                // of a 200, the caller gets the failure text and not the 200.
                transfer.response = HttpResponse{};
                transfer.response.failure = failure_text(code, transfer, settings.timeout);
            }
            done.emplace_back(transfer.id, std::move(transfer.response));
            // The handle is removed before the Transfer is erased, because libcurl may use its
            // pointers to the Transfer until then.
            curl().multi_remove_handle(multi, easy);
            transfers.erase(found);
            idle.push_back(easy);
        }
    }

    HttpClientSettings settings;
    CURLM *multi = nullptr;
    // Each Transfer has its own allocation, so its address holds while the map grows and rehashes.
    std::unordered_map<CURL *, std::unique_ptr<Transfer>> transfers;
    std::vector<CURL *> idle; // handles to use again
};

} // namespace

// Returns null when libcurl could not be loaded or initialised; why_no_http_client then gives the
// reason. This check is what allows curl() to dereference the library unchecked.
std::unique_ptr<HttpClient> make_http_client(const HttpClientSettings &settings)
{
    if (!loaded_curl().library)
        return nullptr;
    return std::make_unique<CurlHttpClient>(settings);
}

// Empty when the library is there. The call itself loads libcurl if nothing has done so yet.
std::string why_no_http_client()
{
    return loaded_curl().failure;
}

// Tells about the build only and does not load libcurl, so make_http_client can still return null.
bool built_with_web_support()
{
    return true;
}

} // namespace tavrel
