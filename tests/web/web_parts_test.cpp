// The web layer's pieces that the loopback tests reach only in part.
#include "web/html_ids.h"
#include "web/http_client.h"
#include "web/loopback_server.h"
#include "web/web_link_checker.h"
#include "web/web_url.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(WebParts, StatusRangesAreListsOfCodesOrRanges)
{
    const auto ranges = parse_status_ranges("200-299,403");
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->size(), 2u);
    EXPECT_EQ((*ranges)[0].first, 200);
    EXPECT_EQ((*ranges)[0].last, 299);
    EXPECT_EQ((*ranges)[1].first, 403);
    EXPECT_EQ((*ranges)[1].last, 403);
    for (const std::string_view wrong : {"", "200-", "-200", "299-200", "99", "1000", "200,,403", "2xx", "200 "})
        EXPECT_FALSE(parse_status_ranges(wrong)) << wrong;
}

TEST(WebParts, RetryAfterIsSecondsOrAnHttpDate)
{
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(784111777)); // 1994-11-06 08:49:37
    EXPECT_EQ(retry_after_wait("120", now), std::chrono::seconds(120));
    EXPECT_EQ(retry_after_wait("Sun, 06 Nov 1994 08:50:37 GMT", now), std::chrono::seconds(60));
    EXPECT_EQ(retry_after_wait("Sun, 06 Nov 1994 08:40:00 GMT", now), std::chrono::seconds(0)); // gone by
    for (const std::string_view wrong : {"", "-1", "1.5", "soon", "Sun, 06 Nov 1994 08:50:37 UTC"})
        EXPECT_FALSE(retry_after_wait(wrong, now)) << wrong;
}

TEST(WebParts, UrlsAreAskedWithoutCredentialsOrFragment)
{
    const auto url = parse_web_url("HTTPS://user:pw@Example.COM:8443/a/b?c=d#Sec%20one");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->address, "https://Example.COM:8443/a/b?c=d");
    EXPECT_EQ(url->fragment, "Sec one");
    EXPECT_EQ(parse_web_url("http://[::1]:80/")->host, "[::1]");
    for (const std::string_view other : {"mailto:a@b", "ftp://x/", "http:/x", "http://", "page.html", "file:///x"})
        EXPECT_FALSE(parse_web_url(other)) << other;
}

TEST(WebParts, RedirectLocationsAreResolvedAgainstTheUrlAsked)
{
    const std::string base = "http://h:1/a/b/c?q=1";
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://o/x", "https://o/x"}, {"//o/x", "http://o/x"},          {"/x", "http://h:1/x"},
        {"x", "http://h:1/a/b/x"},      {"?r=2", "http://h:1/a/b/c?r=2"}, {"../x", "http://h:1/a/b/../x"},
    };
    for (const auto &[location, resolved] : cases)
        EXPECT_EQ(resolve_url(base, location), resolved) << location;
    EXPECT_EQ(resolve_url("http://h", "x"), "http://h/x");
}

TEST(WebParts, IdsAreFoundInTagsThatComeInPieces)
{
    const std::string page = "<html><!-- <a id=\"comment\"> --><p class=x ID = 'one'>text id=\"text\"</p>"
                             "<a name=two href=\"#\"><div data-id=\"three\" id=\"a&amp;b\"></div>";
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), page.size()}) {
        HtmlIdSearch search({"one", "two", "a&b", "comment", "text", "three"});
        for (std::size_t at = 0; at < page.size(); at += piece)
            EXPECT_TRUE(search.read(std::string_view(page).substr(at, piece)));
        for (const std::string found : {"one", "two", "a&b"})
            EXPECT_TRUE(search.found(found)) << found << " in pieces of " << piece;
        for (const std::string missing : {"comment", "text", "three"})
            EXPECT_FALSE(search.found(missing)) << missing << " in pieces of " << piece;
    }
    HtmlIdSearch all_found({"one"});
    EXPECT_FALSE(all_found.read("<p id=one>")); // nothing more to read
}

} // namespace
} // namespace tavrel

namespace tavrel {
namespace {

// Without Retry-After, a 429 is asked again after a wait that doubles.
TEST(WebParts, BusyPagesAreAskedAgainAfterAWaitThatDoubles)
{
    if (!built_with_web_support())
        GTEST_SKIP() << "built without libcurl";
    testing::LoopbackServer server([](const testing::ServedRequest &) { return testing::ServedReply{429, {}, {}, {}}; });
    WebCheckOptions options;
    options.first_backoff = std::chrono::milliseconds(40);
    const NetworkWebLinkChecker checker(options);
    const std::vector<std::string> urls = {server.origin() + "/busy"};
    const std::vector<WebLinkOutcome> outcomes = checker.check(urls, false, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].state, WebLinkOutcome::State::unchecked);
    EXPECT_EQ(outcomes[0].detail, "HTTP 429 Too Many Requests after 3 retries");
    const std::vector<testing::ServedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t retry = 1; retry < requests.size(); ++retry)
        EXPECT_GE(requests[retry].at - requests[retry - 1].at, options.first_backoff * (1 << (retry - 1))) << retry;
}

} // namespace
} // namespace tavrel
