// The HTTP client of this build (curl's, or WinHTTP's on Windows) against a
// loopback server: what the web link checker relies on it for.
#include "web/http_client.h"
#include "web/loopback_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <map>

namespace tavrel {
namespace {

using testing::LoopbackServer;
using testing::ServedReply;
using testing::ServedRequest;

// Drives a real HttpClient against a LoopbackServer whose canned replies are chosen by request
// path. The fixture owns a server and a client for each test; a test starts requests under ids of
// its own, collects the responses by id, and then compares them and the server's record of
// requests with what it expects. The path "/held" alone blocks on a promise, so a test can decide
// when that answer goes out.
const std::string large_body = [] {
    std::string body;
    // Each line carries its own number, so a piece that is lost, doubled or out of order shows
    // when the received text is compared with this one.
    for (int line = 0; body.size() < 2'000'000; ++line)
        body += "<p id=\"line-" + std::to_string(line) + "\">text</p>\n";
    return body;
}();

ServedReply answer(const ServedRequest &request)
{
    if (request.path == "/moved")
        return {301, {{"Location", "/elsewhere?a=1"}}, "moved", {}};
    if (request.path == "/busy")
        return {429, {{"Retry-After", "7"}}, {}, {}};
    if (request.path == "/page")
        return {200, {{"Content-Type", "text/html; charset=utf-8"}}, large_body, {}};
    // The 15 s are far beyond the 300 ms client that asks for this path. The server cuts the delay
    // short when it is destroyed, so the test does not last that long.
    if (request.path == "/never")
        return {200, {}, {}, std::chrono::seconds(15)};
    return {404, {}, {}, {}};
}

struct WebHttpClient : ::testing::Test
{
    void SetUp() override
    {
        // The fixture's members are built before SetUp runs, so the server is up and
        // make_http_client has been called even for a skipped test.
        if (!built_with_web_support())
            GTEST_SKIP() << "built without an HTTP client";
    }

    // The answers of the requests started, by id.
    std::map<std::size_t, HttpResponse> answers_of(HttpClient &client, std::size_t count)
    {
        std::map<std::size_t, HttpResponse> answers;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits in slices of 100 ms until enough ids have answered or 20 s are over. Too few
        // answers fail the count below, but the map is still returned, and a test indexing a
        // missing id then gets a default response.
        while (answers.size() < count && std::chrono::steady_clock::now() < until)
            for (auto &[id, response] : client.wait(std::chrono::milliseconds(100)))
                EXPECT_TRUE(answers.emplace(id, std::move(response)).second) << "answered twice: " << id;
        EXPECT_EQ(answers.size(), count);
        return answers;
    }

    void TearDown() override
    {
        // Server threads still blocked on "/held" must be let go before the server's destructor
        // joins them, or it would hang. A promise can be set only once, so a test that sets it
        // itself must also set the flag.
        if (!released)
            release.set_value();
    }

    // "/held" is answered once the test lets it.
    std::promise<void> release;
    bool released = false;
    // The shared future lets several connection threads wait on the one promise. The promise is
    // declared before the server, since this initializer uses it.
    LoopbackServer server{[held = release.get_future().share()](const ServedRequest &request) {
        if (request.path != "/held")
            return answer(request);
        held.wait();
        return ServedReply{200, {}, "held", {}};
    }};
    // Declared after the server, so it is destroyed first, while the server still runs.
    std::unique_ptr<HttpClient> client = make_http_client({std::chrono::seconds(20), "Tavrel/test"});
};

TEST_F(WebHttpClient, AnswersComeAsSentWithoutRedirectsFollowed)
{
    client->start(1, {server.origin() + "/moved", true, {}});
    client->start(2, {server.origin() + "/busy", false, {}});
    client->start(3, {server.origin() + "/page", true, {}});
    client->start(4, {server.origin() + "/gone", false, {}});
    auto answers = answers_of(*client, 4);
    EXPECT_EQ(answers[1].status, 301);
    EXPECT_EQ(answers[1].location, "/elsewhere?a=1");
    EXPECT_EQ(answers[2].status, 429);
    EXPECT_EQ(answers[2].retry_after, "7");
    EXPECT_EQ(answers[3].status, 200);
    EXPECT_EQ(answers[3].content_type, "text/html; charset=utf-8");
    EXPECT_EQ(answers[4].status, 404);
    for (auto &[id, response] : answers)
        EXPECT_EQ(response.failure, "") << id;
    std::map<std::string, std::string> methods;
    for (const ServedRequest &request : server.requests()) {
        // Appending rather than assigning makes a repeated request visible as "GETGET". A followed
        // redirect would add an "/elsewhere" key, so the comparison below also proves that none
        // was followed.
        methods[request.path] += request.method;
        EXPECT_EQ(request.headers.at("user-agent"), "Tavrel/test");
    }
    EXPECT_EQ(methods,
              (std::map<std::string, std::string>{
                  {"/moved", "HEAD"}, {"/busy", "GET"}, {"/page", "HEAD"}, {"/gone", "GET"}}));
}

TEST_F(WebHttpClient, TheBodyComesInPiecesUntilTheCallbackHasEnough)
{
    std::string whole;
    client->start(1, {server.origin() + "/page", false, [&](std::string_view piece) {
                          whole += piece;
                          return true;
                      }});
    std::size_t read = 0, pieces_after_enough = 0;
    bool enough = false;
    client->start(2, {server.origin() + "/page", false, [&](std::string_view piece) {
                          // Adds 1 for a call made after the callback had already returned false,
                          // and 0 otherwise.
                          pieces_after_enough += enough;
                          read += piece.size();
                          enough = read >= 100'000;
                          return !enough;
                      }});
    std::size_t error_pieces = 0;
    client->start(3, {server.origin() + "/gone", false, [&](std::string_view) { return bool(++error_pieces); }});
    auto answers = answers_of(*client, 3);
    for (auto &[id, response] : answers) {
        EXPECT_EQ(response.status, id == 3 ? 404 : 200) << id;
        // A body cut short by its own callback is no failure: request 2 still reports 200 and an
        // empty failure text.
        EXPECT_EQ(response.failure, "") << id;
    }
    EXPECT_EQ(whole, large_body);
    EXPECT_TRUE(enough);
    EXPECT_LT(read, large_body.size());
    EXPECT_EQ(pieces_after_enough, 0u);
    EXPECT_EQ(error_pieces, 0u); // only a page that is there is read
}

TEST_F(WebHttpClient, FailuresSayWhy)
{
    const auto quick = make_http_client({std::chrono::milliseconds(300), "Tavrel/test"});
    // Nothing listens on that port, so the connection is refused at once instead of running into
    // the time limit.
    quick->start(1, {"http://127.0.0.1:" + std::to_string(testing::unused_port()) + "/", true, {}});
    quick->start(2, {server.origin() + "/never", true, {}});
    auto answers = answers_of(*quick, 2);
    // Status 0 goes with a request that got no HTTP answer; the reason is then in the failure
    // text.
    EXPECT_EQ(answers[1].status, 0);
    EXPECT_EQ(answers[1].failure, "connection refused");
    EXPECT_EQ(answers[2].status, 0);
    EXPECT_EQ(answers[2].failure, "timed out after 0.3 s");
}

// A run that is stopped drops its client with requests on their way: that
// must not wait for their answers, nor hand a body that comes later to the
// callback of a run that is gone.
TEST_F(WebHttpClient, ADroppedClientEndsItsRequestsAtOnceAndCallsNoMoreBack)
{
    std::atomic<std::size_t> pieces = 0;
    client->start(1, {server.origin() + "/held", false, [&](std::string_view) { return bool(++pieces); }});
    // Up to 100 waits of 50 ms, about 5 s, for the request to reach the server. Calling wait
    // instead of sleeping also serves a client that moves its transfers only in there.
    for (int tries = 0; tries < 100 && server.request_count() == 0; ++tries)
        client->wait(std::chrono::milliseconds(50));
    ASSERT_EQ(server.request_count(), 1u);
    // The reset runs on another thread so that a hang becomes a failed expectation. The 10 s
    // allowed are shorter than the client's own 20 s limit, so a client that sat out that limit
    // would fail too.
    auto dropped = std::async(std::launch::async, [&] { client.reset(); });
    EXPECT_EQ(dropped.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the client waited for an answer that comes only when the test lets it";
    // Set even when the expectation above failed, so that a reset waiting for the answer can
    // finish and the wait below returns.
    release.set_value();
    released = true;
    dropped.wait();
    // The answer goes out now: a client that is gone takes none of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(pieces, 0u);
}

} // namespace
} // namespace tavrel
