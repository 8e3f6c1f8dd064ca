#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

struct HttpRequest
{
    std::string url; // http or https, without credentials
    bool head = true;
    // For a GET whose body is wanted: sees it piece by piece as it comes,
    // and ends the transfer by returning false. Without it no body is read.
    std::function<bool(std::string_view piece)> body;
};

struct HttpResponse
{
    int status = 0;       // 0: no answer, failure says why
    std::string failure;  // "connection refused", "timed out after 20 s", ...
    std::string location; // the Location header, as sent
    std::string retry_after;
    std::string content_type;
};

// Sends requests, many at a time, and hands back their answers. The caller
// decides how many run at once and to which hosts.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    // Starts a request; its answer comes from a later wait under this id.
    virtual void start(std::size_t id, HttpRequest request) = 0;
    // Waits at most this long for answers; gives those that came.
    virtual std::vector<std::pair<std::size_t, HttpResponse>> wait(std::chrono::milliseconds at_most) = 0;
};

struct HttpClientSettings
{
    std::chrono::milliseconds timeout{20'000}; // a request's whole time
    std::string user_agent;
};

// A request's failure for running out of its time: "timed out after 20 s",
// as every client says it.
std::string timed_out_text(std::chrono::milliseconds timeout);

// The client of this build: curl's, or nothing in a build without web support
// or where libcurl cannot be loaded.
std::unique_ptr<HttpClient> make_http_client(const HttpClientSettings &settings);
// Why make_http_client gives no client: "not built with web support", or
// what kept libcurl from loading.
std::string why_no_http_client();
bool built_with_web_support();

} // namespace tavrel
