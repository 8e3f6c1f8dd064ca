#pragma once

#include "check/web_link_checks.h"
#include "web/http_client.h"
#include "web/web_cache.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Status codes from first to last, both counted.
struct StatusRange
{
    int first;
    int last;
};

// "200-299,403"; nothing when the text is no such list of codes 100 to 999.
std::optional<std::vector<StatusRange>> parse_status_ranges(std::string_view text);

struct WebCheckOptions
{
    std::size_t per_host = 2;                  // requests at a time to one host
    std::size_t in_all = 32;                   // requests at a time
    std::chrono::milliseconds timeout{20'000}; // per request
    std::vector<StatusRange> accepted{{200, 299}};
    std::size_t retries = 3;                        // after a 429 or 503
    std::chrono::milliseconds first_backoff{1'000}; // doubled at each retry
    std::chrono::seconds longest_wait{60};          // a Retry-After beyond it is not waited for
    std::size_t redirects = 10;
    std::size_t body_limit = 4 * 1024 * 1024; // read when looking for fragments
    std::optional<std::string> cache_path;    // nothing: no cache
    std::chrono::seconds max_age{24 * 60 * 60};
    Warning warn;
    // Pages answered so far, of all; told as they are answered.
    std::function<void(std::size_t answered, std::size_t total)> progress;
    // The client to send requests with; the build's own when not given.
    std::function<std::unique_ptr<HttpClient>(const HttpClientSettings &)> make_client;
};

// Asks for web links over HTTP, politely: each page once, at most per_host
// requests at a time to a host and in_all in all, HEAD first and GET where
// HEAD is refused or a fragment is looked for, a 429 or 503 asked again
// after Retry-After or a growing wait, redirects followed by hand so that
// permanent ones are reported and every hop keeps to the limits. Pages the
// cache knows as fine and young enough are not asked again.
class NetworkWebLinkChecker final : public WebLinkChecker
{
public:
    explicit NetworkWebLinkChecker(WebCheckOptions options)
        : options(std::move(options))
    {
    }

    std::vector<WebLinkOutcome> check(std::span<const std::string> urls, bool fragments,
                                      std::stop_token stop) const override;

private:
    WebCheckOptions options;
};

// "Tavrel/1.0.0": the User-Agent of every request.
std::string web_user_agent();

// What a Retry-After header asks to wait, given in seconds or as an HTTP
// date; nothing when it says neither.
std::optional<std::chrono::seconds> retry_after_wait(std::string_view value, std::chrono::system_clock::time_point now);

} // namespace tavrel
