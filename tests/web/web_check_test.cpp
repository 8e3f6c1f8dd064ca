// tavrel-report --check --web against servers of the test's own on the
// loopback addresses.
#include "check/check_run.h"
#include "web/http_client.h"
#include "web/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>

namespace tavrel {
namespace {

using testing::CommandResult;
using testing::LoopbackServer;
using testing::ServedReply;
using testing::ServedRequest;
using testing::Strings;

std::string topic_with_links(const Strings &urls)
{
    std::string body;
    for (const std::string &url : urls)
        body += "<link type=\"weblink\" href=\"" + url + "\">w</link>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<topic template=\"Default\">\n  <title>A</title>\n  <body>\n"
           "    <para>"
        + body + "</para>\n  </body>\n</topic>\n";
}

ServedReply redirect(int status, const std::string &to)
{
    return {status, {{"Location", to}}, {}, {}};
}

// The pages the tests link to.
ServedReply answer(const ServedRequest &request)
{
    static std::mutex lock;
    static std::map<std::string, int> asked; // per path, for the answers that change
    int times = 0;
    {
        const std::lock_guard held(lock);
        times = asked[request.path]++;
    }
    const std::string &path = request.path;
    if (path.starts_with("/status/"))
        return {std::stoi(path.substr(8)), {}, "status page", {}};
    if (path == "/head-refused")
        return {request.method == "HEAD" ? 405 : 200, {}, {}, {}};
    if (path == "/moved")
        return redirect(301, "/temporary");
    if (path == "/temporary")
        return redirect(302, "/status/200");
    if (path == "/loop/a")
        return redirect(302, "b");
    if (path == "/loop/b")
        return redirect(307, "/loop/a");
    if (path.starts_with("/far/"))
        return redirect(302, "/far/" + std::to_string(std::stoi(path.substr(5)) + 1));
    if (path == "/busy-once")
        return times == 0 ? ServedReply{429, {{"Retry-After", "1"}}, {}, {}} : ServedReply{};
    if (path == "/busy")
        return {429, {{"Retry-After", "0"}}, {}, {}};
    if (path == "/unavailable")
        return {503, {{"Retry-After", "120"}}, {}, {}};
    if (path == "/slow")
        return {200, {}, {}, std::chrono::milliseconds(3000)};
    if (path == "/page.html")
        return {200,
                {{"Set-Cookie", "session=1"}},
                "<html><body><!-- <p id=\"commented\"> -->\n<h2 id=\"here\">H</h2><a name='there'>x</a>"
                "<p data-id=\"other\">p</p></body></html>",
                {}};
    if (path == "/data.txt")
        return {200, {{"Content-Type", "text/plain"}}, "id=\"x\"", {}};
    if (path.starts_with("/pause?"))
        return {200, {}, {}, std::chrono::milliseconds(100)};
    return {404, {}, {}, {}};
}

struct WebCheck : ::testing::Test
{
    void SetUp() override
    {
        if (!built_with_web_support())
            GTEST_SKIP() << "built without libcurl: --web says so and asks nothing";
    }

    LoopbackServer server{answer};
    testing::FixtureProject project;
    std::string cache = (project.root() / "cache.json").string();

    CommandResult check(const Strings &urls, Strings options = {})
    {
        project.write_file("Topics/a.xml", topic_with_links(urls));
        Strings arguments = {"--check", "--web", "--web-cache", cache, "--format", "json", "--fail-on", "never"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(project.folder_text());
        return testing::run_command(arguments);
    }

    // "check target: message" of each web finding.
    static Strings web_findings(const CommandResult &result)
    {
        Strings findings;
        const nlohmann::json document = nlohmann::json::parse(result.out);
        for (const auto &finding : document.at("findings")) {
            const std::string check = finding.at("check").get<std::string>();
            if (check.starts_with("web-link-") || check.starts_with("web-fragment"))
                findings.push_back(check + " " + finding.at("target").get<std::string>() + ": "
                                   + finding.at("message").get<std::string>());
        }
        return findings;
    }
};

TEST_F(WebCheck, EachAnswerIsReportedAtItsLinkWithWhatItSays)
{
    const std::string site = server.origin();
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing::unused_port()) + "/";
    const CommandResult result =
        check({site + "/status/200", site + "/status/204", site + "/status/403", site + "/status/404",
               site + "/status/410", site + "/status/500", site + "/head-refused", site + "/moved", site + "/temporary",
               site + "/loop/a", site + "/far/0", site + "/busy-once", site + "/busy", site + "/unavailable",
               site + "/slow", refused, "mailto:help@example.com", "ftp://example.com/f",
               "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/status/204#top"},
              {"--web-timeout", "0.3", "--web-accept", "200-299,403"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto url = [](const std::string &text) { return "web link \"" + text + "\""; };
    EXPECT_EQ(
        web_findings(result),
        (Strings{
            "web-link-broken " + site + "/status/404: " + url(site + "/status/404") + " is broken: HTTP 404 Not Found",
            "web-link-broken " + site + "/status/410: " + url(site + "/status/410") + " is broken: HTTP 410 Gone",
            "web-link-broken " + site + "/status/500: " + url(site + "/status/500")
                + " is broken: HTTP 500 Internal Server Error",
            "web-link-redirected " + site + "/moved: " + url(site + "/moved") + " has moved permanently to \"" + site
                + "/temporary\"",
            "web-link-broken " + site + "/loop/a: " + url(site + "/loop/a")
                + " is broken: redirects in a loop (back to \"" + site + "/loop/a\")",
            "web-link-broken " + site + "/far/0: " + url(site + "/far/0") + " is broken: more than 10 redirects",
            "web-link-unchecked " + site + "/busy: " + url(site + "/busy")
                + " was not checked: HTTP 429 Too Many Requests after 3 retries",
            "web-link-unchecked " + site + "/unavailable: " + url(site + "/unavailable")
                + " was not checked: HTTP 503 Service Unavailable, asked to wait 120 s",
            "web-link-broken " + site + "/slow: " + url(site + "/slow") + " is broken: timed out after 0.3 s",
            "web-link-broken " + refused + ": " + url(refused) + " is broken: connection refused",
            "web-link-unchecked mailto:help@example.com: " + url("mailto:help@example.com")
                + " was not checked: \"mailto:\" links are not checked",
            "web-link-unchecked ftp://example.com/f: " + url("ftp://example.com/f")
                + " was not checked: \"ftp:\" links are not checked",
        }));

    std::map<std::string, Strings> methods; // per path, in the order asked
    for (const ServedRequest &request : server.requests()) {
        methods[request.path].push_back(request.method);
        EXPECT_EQ(request.headers.at("user-agent"), "Tavrel/1.0.0");
        EXPECT_FALSE(request.headers.contains("authorization")) << request.path;
        EXPECT_FALSE(request.headers.contains("cookie")) << request.path;
    }
    EXPECT_EQ(methods["/status/204"], Strings{"HEAD"}); // asked once for both links
    EXPECT_EQ(methods["/head-refused"], (Strings{"HEAD", "GET"}));
    EXPECT_EQ(methods["/busy-once"], (Strings{"HEAD", "HEAD"}));
    std::vector<std::chrono::steady_clock::time_point> busy_once;
    for (const ServedRequest &request : server.requests())
        if (request.path == "/busy-once")
            busy_once.push_back(request.at);
    ASSERT_EQ(busy_once.size(), 2u);
    EXPECT_GE(busy_once[1] - busy_once[0], std::chrono::milliseconds(950)); // as its Retry-After asked
    EXPECT_EQ(methods["/busy"].size(), 4u);                                 // the first request and three retries
    EXPECT_EQ(methods["/unavailable"].size(), 1u);
    EXPECT_EQ(methods["/far/10"].size(), 1u);
    EXPECT_EQ(methods["/far/11"].size(), 0u);
}

TEST_F(WebCheck, TheTableOfContentsWebLinksAreCheckedWithTheTopicsOnce)
{
    const std::string gone = server.origin() + "/status/404";
    project.write_file("Maps/table_of_contents.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map>\n  <topicref type=\"weblink\" href=\"" + gone
                           + "\"><caption>w</caption></topicref>\n  <topicref type=\"topic\" href=\"a\"/>\n"
                             "  <topicref type=\"weblink\" href=\"mailto:a@b\"/>\n</map>\n");
    const CommandResult result = check({gone});
    const nlohmann::json document = nlohmann::json::parse(result.out);
    Strings places;
    for (const auto &finding : document.at("findings"))
        if (finding.at("check").get<std::string>().starts_with("web-link-"))
            places.push_back(finding.at("check").get<std::string>() + " " + finding.at("file").get<std::string>() + ":"
                             + std::to_string(finding.at("line").get<int>()) + ":"
                             + std::to_string(finding.at("column").get<int>()));
    EXPECT_EQ(places,
              (Strings{"web-link-broken Topics/a.xml:5:11", "web-link-broken Maps/table_of_contents.xml:3:3",
                       "web-link-unchecked Maps/table_of_contents.xml:5:3"}));
    EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(WebCheck, UrlsThatAnIgnoreGlobNamesAreNotAsked)
{
    const CommandResult result =
        check({server.origin() + "/status/404", server.origin() + "/status/410"}, {"--ignore", "*/status/404"});
    EXPECT_EQ(web_findings(result), Strings{"web-link-broken " + server.origin() + "/status/410: web link \""
                                            + server.origin() + "/status/410\" is broken: HTTP 410 Gone"});
    EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(WebCheck, FragmentsAreLookedForOnHtmlPagesOnlyWithWebFragments)
{
    const std::string page = server.origin() + "/page.html";
    const Strings urls = {page + "#here",
                          page + "#there",
                          page + "#commented",
                          page + "#other",
                          page + "#top",
                          server.origin() + "/data.txt#x",
                          server.origin() + "/status/404#here"};
    const CommandResult without = check(urls);
    EXPECT_EQ(web_findings(without),
              Strings{"web-link-broken " + server.origin() + "/status/404#here: web link \"" + server.origin()
                      + "/status/404#here\" is broken: HTTP 404 Not Found"});
    const CommandResult with = check(urls, {"--web-fragments", "--web-max-age", "0"});
    const auto missing = [&](const std::string &fragment) {
        return "web-fragment-missing " + page + "#" + fragment + ": web link \"" + page + "#" + fragment
            + "\": the page has no element with the id or name \"" + fragment + "\"";
    };
    Strings expected = {missing("commented"), missing("other")};
    expected.push_back(web_findings(without).front());
    EXPECT_EQ(web_findings(with), expected);
    Strings page_methods;
    for (const ServedRequest &request : server.requests())
        if (request.path == "/page.html") {
            page_methods.push_back(request.method);
            EXPECT_FALSE(request.headers.contains("cookie")); // the first answer set one
        }
    EXPECT_EQ(page_methods, (Strings{"HEAD", "GET"})); // one request a page and run
}

TEST_F(WebCheck, TheCacheSparesFreshAnswersAndNeverKeepsFailures)
{
    const std::string site = server.origin();
    const Strings urls = {site + "/status/200", site + "/moved", site + "/status/404", site + "/page.html#here"};
    const CommandResult first = check(urls, {"--web-fragments"});
    const std::size_t first_count = server.request_count();
    ASSERT_EQ(first_count, 6u); // 200; 301, 302 and the 200 they lead to; 404; the page
    const CommandResult second = check(urls, {"--web-fragments"});
    EXPECT_EQ(web_findings(second), web_findings(first));
    EXPECT_EQ(server.request_count(), first_count + 1); // only the 404 again
    check(urls, {"--web-fragments", "--web-max-age", "0"});
    EXPECT_EQ(server.request_count(), 2 * first_count + 1);
    const CommandResult other_fragment = check({site + "/page.html#there"}, {"--web-fragments"});
    EXPECT_EQ(server.request_count(), 2 * first_count + 2); // a fragment not looked for yet
    EXPECT_TRUE(web_findings(other_fragment).empty());
}

TEST_F(WebCheck, ADamagedCacheIsIgnoredWithAWarningAndWrittenAnew)
{
    for (const std::string &damaged :
         Strings{"{\"web-cache\": 1, \"pages\": {", "[1, 2]", "{\"web-cache\": 1, \"pages\": {\"x\": 3}}",
                 std::string("\xFF\x00\x01", 3)}) {
        std::ofstream(cache, std::ios::binary) << damaged;
        const std::size_t before = server.request_count();
        const CommandResult result = check({server.origin() + "/status/404", server.origin() + "/status/200"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_NE(result.err.find("tavrel-report: warning: the web cache \"" + cache + "\" is damaged"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(web_findings(result).size(), 1u);
        EXPECT_EQ(server.request_count(), before + 2);
        std::ifstream written(cache);
        const auto document = nlohmann::json::parse(written);
        EXPECT_TRUE(document.at("pages").contains(server.origin() + "/status/200"));
        EXPECT_FALSE(document.at("pages").contains(server.origin() + "/status/404"));
    }
}

TEST_F(WebCheck, RequestsKeepToTheLimitsPerHostAndInAll)
{
    // 127.0.0.1 and localhost are two hosts of one server, which counts both.
    const std::string port = std::to_string(server.port());
    Strings urls;
    for (int i = 0; i < 10; ++i)
        for (const std::string host : {"127.0.0.1", "localhost"})
            urls.push_back("http://" + host + ":" + port + "/pause?" + std::to_string(i));
    const CommandResult limited = check(urls, {"--web-host-limit", "2", "--web-total-limit", "3"});
    EXPECT_TRUE(web_findings(limited).empty()) << limited.out;
    EXPECT_EQ(server.most_at_once(), 3u);
    LoopbackServer per_host(answer);
    const std::string port_two = std::to_string(per_host.port());
    for (std::string &url : urls)
        url.replace(url.find(port), port.size(), port_two);
    check(urls, {"--web-max-age", "0"});
    EXPECT_EQ(per_host.request_count(), 20u);
    EXPECT_EQ(per_host.most_at_once(), 4u); // two per host
    // Connections are kept alive: the ten requests to a host need no more than its two.
    EXPECT_LE(per_host.connection_count(), 4u);
}

TEST_F(WebCheck, WithoutWebNothingIsAskedAndTheWebChecksAreNotListed)
{
    project.write_file("Topics/a.xml", topic_with_links({server.origin() + "/status/404"}));
    const CommandResult sarif = testing::run_command({"--check", "--format", "sarif", "--all", project.folder_text()});
    EXPECT_EQ(server.request_count(), 0u);
    const auto rules = nlohmann::json::parse(sarif.out)["runs"][0]["tool"]["driver"]["rules"];
    for (const auto &rule : rules)
        EXPECT_FALSE(rule.at("id").get<std::string>().starts_with("web-link-")) << rule.at("id");
    for (const Strings &arguments :
         {Strings{"--web-timeout", "1"}, Strings{"--only", "web-link-broken"},
          Strings{"--severity", "web-link-broken=error"}, Strings{"--web", "--web-accept", "200-"},
          Strings{"--web", "--web-timeout", "0"}, Strings{"--web", "--web-host-limit", "1.5"}, Strings{"--web=yes"},
          Strings{"--web", "--web-cache", (project.root() / "Topics" / "a.xml").string()}}) {
        Strings command = {"--check"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.push_back(project.folder_text());
        const CommandResult result = testing::run_command(command);
        EXPECT_EQ(result.exit_code, 1) << arguments.front() << " " << arguments.back();
    }
    EXPECT_EQ(server.request_count(), 0u);
}

} // namespace
} // namespace tavrel
