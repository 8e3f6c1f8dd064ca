/*
 * Checks a list of web links over HTTP and gives one outcome per URL, in the order of the list.
 * plan_for settles at once the URLs that cannot be asked and maps the others to pages, so links
 * with the same address share one page. Asking then answers pages from the cache or takes them
 * through host queues, retries and redirects until they are done. check turns the page results and
 * found ids back into outcomes and saves the good pages. Planning must be over before asking
 * starts, because running requests hold references into the pages vector.
 */
#include "web/web_link_checker.h"

#include "scan/utf8_text.h"
#include "web/html_ids.h"
#include "web/web_url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace tavrel {

namespace {

using Clock = std::chrono::steady_clock;
using State = WebLinkOutcome::State;

// A code outside the table gives the bare number: 404 reads "HTTP 404 Not Found", 418 just "HTTP
// 418".
std::string status_text(int status)
{
    static constexpr std::array<std::pair<int, std::string_view>, 15> reasons = {{
        {300, "Multiple Choices"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {429, "Too Many Requests"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    }};
    std::string text = "HTTP " + std::to_string(status);
    for (const auto &[code, reason] : reasons)
        if (code == status)
            text += " " + std::string(reason);
    return text;
}

// 300 and 304 are not followed; like other codes they go on to the test against the accepted
// ranges.
bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_permanent_redirect(int status)
{
    return status == 301 || status == 308;
}

// A fragment that names no element to look for: empty, "top" (the page's
// top in every browser) or a script's route ("#!/x", "#/x").
bool names_an_element(std::string_view fragment)
{
    if (fragment.empty() || fragment.starts_with('!') || fragment.starts_with('/'))
        return false;
    return !equal_ignoring_ascii_case(fragment, "top");
}

// A search within the lowered text, so "Text/HTML; charset=utf-8" and "application/xhtml+xml" both
// count. An empty type does not, and then no fragment is reported missing.
bool is_html(std::string_view content_type)
{
    std::string lower(content_type);
    std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
    return lower.find("html") != std::string::npos;
}

std::int64_t unix_seconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day)
{
    // The year is counted from March, which puts a leap day at its very end; January and February
    // therefore belong to the year before.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. The shift by 399 makes the division round down for
    // negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = unsigned(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April
    // (m = 1), 306 for January (m = 10).
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 719468 moves day 0 from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and the day of
    // the era 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + std::int64_t(day_of_era) - 719468;
}

std::optional<int> number_at(std::string_view text, std::size_t at, std::size_t length)
{
    if (at + length > text.size())
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
    // from_chars stops at the first character that is no digit, so the end is compared too: "6 "
    // is refused rather than read as 6.
    if (error != std::errc() || end != text.data() + at + length)
        return std::nullopt;
    return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the HTTP date's one form that servers send.
std::optional<std::int64_t> http_date_seconds(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text.size() != 29 || text.substr(25) != " GMT")
        return std::nullopt;
    const auto month = std::find(months.begin(), months.end(), text.substr(8, 3));
    // The form has fixed columns, so the fields are cut out by position; the length test above
    // keeps the cuts inside the text.
    const auto day = number_at(text, 5, 2), year = number_at(text, 12, 4), hour = number_at(text, 17, 2),
               minute = number_at(text, 20, 2), second = number_at(text, 23, 2);
    if (month == months.end() || !day || !year || !hour || !minute || !second)
        return std::nullopt;
    // The date above gives 9075 days and 31777 seconds, together 784111777.
    return days_from_civil(*year, unsigned(month - months.begin() + 1), unsigned(*day)) * 86400
        + std::int64_t(*hour) * 3600 + std::int64_t(*minute) * 60 + *second;
}

// A page's way through its requests. address stays as it was while asked and host follow
// redirects, and retries and redirects count over the page's whole run. done, state and detail are
// set together when the answer is final.
struct Page
{
    std::string address; // as first asked: the cache's key
    std::string asked;   // as asked now, after redirects
    std::size_t host = 0;
    std::vector<std::string> fragments; // to look for on it
    bool head = true;
    std::size_t retries = 0;
    std::size_t redirects = 0;
    // Holds the first address from the start, so a redirect back to it is seen as a loop.
    std::set<std::string> visited;
    std::string moved_to; // where the last permanent redirect led
    std::unique_ptr<HtmlIdSearch> search;
    std::size_t body_read = 0;
    bool html = false;
    bool from_cache = false;
    bool done = false;
    State state = State::fine;
    std::string detail;
};

struct Host
{
    std::deque<std::size_t> waiting; // pages to ask, first come first
    // Requests now running at this host, held under the per_host limit.
    std::size_t asking = 0;
};

// One check's run: the pages, the hosts and the client.
class Asking
{
public:
    Asking(const WebCheckOptions &options, std::stop_token stop)
        : options(options)
        , stop(std::move(stop))
    {
    }

    std::size_t page_of(const WebUrl &url, bool with_fragment)
    {
        // pages.size() is the index a new page is about to get. For a known address emplace
        // inserts nothing and place leads to the index given earlier.
        auto [place, added] = page_places.emplace(url.address, pages.size());
        if (added) {
            Page page;
            page.address = url.address;
            page.asked = url.address;
            page.host = host_of(url.host);
            page.visited.insert(url.address);
            pages.push_back(std::move(page));
        }
        Page &page = pages[place->second];
        // Links to one page collect their fragments here, without repeats, so one request can look
        // for them together.
        if (with_fragment
            && std::find(page.fragments.begin(), page.fragments.end(), url.fragment) == page.fragments.end())
            page.fragments.push_back(url.fragment);
        return place->second;
    }

    const Page &page(std::size_t index) const { return pages[index]; }

    // Asks for every page; false when stopped.
    bool ask_all(WebCache *cache, std::int64_t now_unix)
    {
        // Counts the finished pages and ends the loop below, so a page must add to it exactly
        // once: here from the cache, or later when answer returns true.
        std::size_t answered = 0;
        for (std::size_t index = 0; index < pages.size(); ++index) {
            Page &page = pages[index];
            if (cache) {
                if (const CachedPage *known =
                        cache->fresh(page.address, page.fragments, now_unix, std::int64_t(options.max_age.count()))) {
                    page.from_cache = page.done = true;
                    page.state = known->moved_to.empty() ? State::fine : State::redirected;
                    page.detail = known->moved_to;
                    ++answered;
                    continue;
                }
            }
            // Headers are enough when no fragment is wanted; looking for ids needs the body, hence
            // a GET.
            page.head = page.fragments.empty();
            hosts[page.host].waiting.push_back(index);
        }
        if (options.progress)
            options.progress(answered, pages.size());
        if (answered == pages.size())
            return true;

        // Made only now, so a run that the cache answers in full needs no client.
        const auto client =
            options.make_client ? options.make_client(client_settings()) : make_http_client(client_settings());
        if (!client) {
            const std::string reason = why_no_http_client();
            for (Page &page : pages)
                if (!page.done)
                    finish(page, State::unchecked, reason);
            return true;
        }
        while (answered < pages.size()) {
            if (stop.stop_requested())
                return false;
            const Clock::time_point now = Clock::now();
            // Retries are sorted by time, so the loop can stop at the first that is not due. A due
            // page rejoins its host's queue and is again subject to the limits.
            while (!retries_due.empty() && retries_due.begin()->first <= now) {
                const std::size_t index = retries_due.begin()->second;
                hosts[pages[index].host].waiting.push_back(index);
                retries_due.erase(retries_due.begin());
            }
            start_waiting(*client);
            std::chrono::milliseconds wait{100};
            // Waits until the next retry is due, but between 1 and 100 ms: the upper bound keeps
            // the stop request noticed, the lower one keeps the loop from spinning. Rounding up
            // avoids waking just before the time.
            if (!retries_due.empty())
                wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(retries_due.begin()->first - now),
                                  std::chrono::milliseconds(1), wait);
            if (asking == 0) {
                pause(wait); // only retries are left, each at its time
                continue;
            }
            for (auto &[index, response] : client->wait(wait)) {
                --asking;
                // Must come before answer, which may move the page to another host on a redirect;
                // the count belongs to the host that was asked.
                --hosts[pages[index].host].asking;
                if (answer(pages[index], index, response)) {
                    ++answered;
                    if (options.progress)
                        options.progress(answered, pages.size());
                }
            }
        }
        return true;
    }

    // Must not grow while requests run: body callbacks and answer hold references to its elements.
    // Redirects add to hosts, not to this.
    std::vector<Page> pages;

private:
    HttpClientSettings client_settings() const
    {
        return {std::chrono::duration_cast<std::chrono::milliseconds>(options.timeout), web_user_agent()};
    }

    std::size_t host_of(const std::string &name)
    {
        const auto [place, added] = host_places.emplace(name, hosts.size());
        if (added)
            hosts.emplace_back();
        return place->second;
    }

    void pause(std::chrono::milliseconds time)
    {
        std::mutex lock;
        std::condition_variable_any woken;
        std::unique_lock held(lock);
        // The predicate stays false, so the wait ends by time or by a stop request, which wakes it
        // at once.
        woken.wait_for(held, stop, time, [] { return false; });
    }

    // Starts waiting pages, host by host in turn, within both limits.
    void start_waiting(HttpClient &client)
    {
        // next_host lasts from call to call, so when in_all cuts a round short, the next one
        // begins with the host after the last one served and late hosts are not starved.
        for (std::size_t step = 0; step < hosts.size() && asking < options.in_all; ++step) {
            next_host = (next_host + 1) % hosts.size();
            Host &host = hosts[next_host];
            while (!host.waiting.empty() && host.asking < options.per_host && asking < options.in_all) {
                const std::size_t index = host.waiting.front();
                host.waiting.pop_front();
                ++host.asking;
                ++asking;
                client.start(index, request_for(pages[index]));
            }
        }
    }

    // Called anew for retries and redirects too, so search and body_read start afresh and ids from
    // an earlier answer's body do not count for the final one.
    HttpRequest request_for(Page &page) const
    {
        HttpRequest request{page.asked, page.head, {}};
        if (!page.fragments.empty()) {
            page.search = std::make_unique<HtmlIdSearch>(page.fragments);
            page.body_read = 0;
            request.body = [&page, limit = options.body_limit](std::string_view piece) {
                page.body_read += piece.size();
                // The piece is searched before the limit is tested, so ids in the piece that
                // crosses the limit still count. The transfer ends when the ids are found or the
                // limit is reached.
                return page.search->read(piece) && page.body_read < limit;
            };
        }
        return request;
    }

    bool accepted(int status) const
    {
        return std::any_of(options.accepted.begin(), options.accepted.end(),
                           [&](const StatusRange &range) { return status >= range.first && status <= range.last; });
    }

    void finish(Page &page, State state, std::string detail)
    {
        page.done = true;
        page.state = state;
        page.detail = std::move(detail);
    }

    // Only notes the time; ask_all puts the page back into its host's queue when it is due.
    void ask_again(std::size_t index, Clock::duration after) { retries_due.emplace(Clock::now() + after, index); }

    // Takes a response; true when the page is answered for good.
    bool answer(Page &page, std::size_t index, const HttpResponse &response)
    {
        const int status = response.status;
        // No HTTP answer came at all; this is final and is not retried.
        if (status == 0) {
            finish(page, State::broken, response.failure);
            return true;
        }
        if (status == 429 || status == 503) {
            // The server is busy, which says nothing about the link, so a page out of retries is
            // left unchecked rather than broken.
            if (page.retries == options.retries) {
                finish(page, State::unchecked,
                       status_text(status) + " after " + std::to_string(options.retries) + " retries");
                return true;
            }
            // Doubles with each retry: a first_backoff of 1 s gives 1, 2, then 4 s. A usable
            // Retry-After takes its place, whether shorter or longer.
            std::chrono::milliseconds wait = options.first_backoff * (1 << page.retries);
            if (const auto asked = retry_after_wait(response.retry_after, std::chrono::system_clock::now())) {
                // A wait beyond longest_wait is not cut down to it: the page is given up at once,
                // without using its remaining retries.
                if (*asked > options.longest_wait) {
                    finish(page, State::unchecked,
                           status_text(status) + ", asked to wait " + std::to_string(asked->count()) + " s");
                    return true;
                }
                wait = *asked;
            }
            ++page.retries;
            ask_again(index, wait);
            return false;
        }
        // A redirect without a Location cannot be followed and falls through to the accepted
        // ranges below.
        if (is_redirect(status) && !response.location.empty()) {
            // Resolved against the address asked last, not the first one, since a relative
            // Location refers to the page that sent it.
            const std::string next = resolve_url(page.asked, response.location);
            const auto next_url = parse_web_url(next);
            if (!next_url) {
                finish(page, State::unchecked, "redirected to \"" + next + "\", which is no http or https URL");
                return true;
            }
            // Tested before the count goes up: with a limit of 5, five redirects are followed and
            // the sixth ends the page as broken.
            if (page.redirects == options.redirects) {
                finish(page, State::broken, "more than " + std::to_string(options.redirects) + " redirects");
                return true;
            }
            if (!page.visited.insert(next_url->address).second) {
                finish(page, State::broken, "redirects in a loop (back to \"" + next_url->address + "\")");
                return true;
            }
            ++page.redirects;
            // A temporary redirect leaves moved_to alone: after a 301 to B and a 302 to C, C is
            // asked but B is reported as the new address.
            if (is_permanent_redirect(status))
                page.moved_to = next_url->address;
            page.asked = next_url->address;
            // The page now counts against the new host's limit, so it waits in that host's queue.
            // It is not answered yet, hence false.
            page.host = host_of(next_url->host);
            hosts[page.host].waiting.push_back(index);
            return false;
        }
        // Happens at most once for a page, since head stays false from then on, also across
        // redirects.
        if (page.head && (status == 405 || status == 501)) {
            page.head = false; // HEAD refused: the page is asked with GET
            hosts[page.host].waiting.push_back(index);
            return false;
        }
        if (!accepted(status)) {
            finish(page, State::broken, status_text(status));
            return true;
        }
        // Set only for accepted answers, so a failed page does not also report its fragments as
        // missing.
        page.html = is_html(response.content_type);
        if (page.moved_to.empty())
            finish(page, State::fine, {});
        else
            finish(page, State::redirected, page.moved_to);
        return true;
    }

    // Held by reference, so the options must outlive this object.
    const WebCheckOptions &options;
    std::stop_token stop;
    std::unordered_map<std::string, std::size_t> page_places;
    std::unordered_map<std::string, std::size_t> host_places;
    std::vector<Host> hosts;
    std::size_t next_host = 0;
    std::size_t asking = 0;
    // A multimap, since several pages may fall due at the same instant.
    std::multimap<Clock::time_point, std::size_t> retries_due;
};

// How one URL of the links is answered: by a page, or at once.
struct UrlPlan
{
    std::optional<std::size_t> page;
    std::string fragment; // looked for on the page; empty: none
    WebLinkOutcome at_once;
};

UrlPlan plan_for(std::string_view url, bool fragments, Asking &asking)
{
    UrlPlan plan;
    const auto scheme = url_scheme(url);
    if (!scheme) {
        plan.at_once = {State::unchecked, "no http or https URL", false};
        return plan;
    }
    if (*scheme != "http" && *scheme != "https") {
        plan.at_once = {State::unchecked, "\"" + *scheme + ":\" links are not checked", false};
        return plan;
    }
    const auto parts = parse_web_url(url);
    if (!parts) {
        plan.at_once = {State::broken, "malformed URL", false};
        return plan;
    }
    // With fragments off, or one that names no element, the link still gets its page but asks for
    // no id, so a HEAD may be enough.
    const bool with_fragment = fragments && names_an_element(parts->fragment);
    plan.page = asking.page_of(*parts, with_fragment);
    if (with_fragment)
        plan.fragment = parts->fragment;
    return plan;
}

} // namespace

// Reads a comma-separated list of codes and ranges: "200-299,403" gives 200 to 299 and 403 to 403.
// One bad part refuses the whole text, and so do empty text, a trailing comma, a reversed range
// and codes outside 100 to 999.
std::optional<std::vector<StatusRange>> parse_status_ranges(std::string_view text)
{
    std::vector<StatusRange> ranges;
    const auto code = [](std::string_view digits) -> std::optional<int> {
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value < 100 || value > 999)
            return std::nullopt;
        return value;
    };
    while (true) {
        // Without a further comma this is the text's size, which marks the last part.
        const std::size_t comma = std::min(text.find(','), text.size());
        const std::string_view part = text.substr(0, comma);
        const std::size_t dash = part.find('-');
        const auto first = code(part.substr(0, dash));
        // The second dash of "200-299-300" stays in this part, which code then refuses because it
        // is not digits throughout.
        const auto last = dash == std::string_view::npos ? first : code(part.substr(dash + 1));
        if (!first || !last || *last < *first)
            return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma == text.size())
            return ranges;
        text.remove_prefix(comma + 1);
    }
}

std::string web_user_agent()
{
    // Joined from two literals by the compiler, so TAVREL_VERSION must expand to a string literal.
    return "Tavrel/" TAVREL_VERSION;
}

// Reads both forms of Retry-After, a number of seconds or an HTTP date. A date already past gives
// 0, and a value in neither form gives nothing, which leaves the caller its own backoff.
std::optional<std::chrono::seconds> retry_after_wait(std::string_view value, std::chrono::system_clock::time_point now)
{
    long long seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (!value.empty() && error == std::errc() && end == value.data() + value.size() && seconds >= 0)
        return std::chrono::seconds(seconds);
    if (const auto date = http_date_seconds(value))
        return std::chrono::seconds(std::max<std::int64_t>(0, *date - unix_seconds(now)));
    return std::nullopt;
}

std::vector<WebLinkOutcome> NetworkWebLinkChecker::check(std::span<const std::string> urls, bool fragments,
                                                         std::stop_token stop) const
{
    Asking asking(options, stop);
    std::vector<UrlPlan> plans;
    plans.reserve(urls.size());
    // Every URL is planned before any page is asked, so a page knows its full list of fragments
    // when HEAD or GET is chosen and the cache is consulted.
    for (const std::string &url : urls)
        plans.push_back(plan_for(url, fragments, asking));

    const Warning warn = options.warn ? options.warn : [](std::string_view) {};
    std::optional<WebCache> cache;
    if (options.cache_path)
        cache = WebCache::read(*options.cache_path, warn);
    // Taken once, before asking: it judges the age of old entries and dates the new ones, so a
    // long run makes its pages look slightly older, not younger.
    const std::int64_t now = unix_seconds(std::chrono::system_clock::now());
    // A stopped run gives no outcomes, not a partial list, and leaves the cache file as it was.
    if (!asking.ask_all(cache ? &*cache : nullptr, now))
        return {};

    std::vector<WebLinkOutcome> outcomes;
    outcomes.reserve(plans.size());
    for (const UrlPlan &plan : plans) {
        if (!plan.page) {
            outcomes.push_back(plan.at_once);
            continue;
        }
        const Page &page = asking.page(*plan.page);
        // Reported only when an HTML body was searched. A page from the cache has no search, but
        // fresh accepted it because its entry knew the wanted fragments.
        const bool fragment_missing =
            !plan.fragment.empty() && page.html && page.search && !page.search->found(plan.fragment);
        outcomes.push_back({page.state, page.detail, fragment_missing});
    }

    if (cache) {
        bool asked_any = false;
        for (const Page &page : asking.pages) {
            if (page.from_cache)
                continue;
            asked_any = true;
            // Failures are never kept: they are asked again next time.
            const bool all_found =
                std::all_of(page.fragments.begin(), page.fragments.end(), [&](const std::string &id) {
                    // Pages that are not HTML have no ids to miss, so their fragments count as
                    // found and a later run can take them from the cache.
                    return !page.html || (page.search && page.search->found(id));
                });
            // A page lacking a wanted id is left out too, so the next run looks at it again.
            if ((page.state == State::fine || page.state == State::redirected) && all_found)
                cache->keep(page.address, {now, page.moved_to, page.fragments});
        }
        // When the cache answered every page nothing new was learnt, and the file is not
        // rewritten.
        if (asked_any)
            cache->write(*options.cache_path, now, std::int64_t(options.max_age.count()), warn);
    }
    return outcomes;
}

} // namespace tavrel
