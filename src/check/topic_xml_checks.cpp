/*
 * Reports faults in what the topic files hold, working from facts already read from them and not
 * from the XML itself. The checks share no state with one another: each takes the run, goes
 * through the topic facts and adds its findings to that run, mostly at the position of the
 * offending element. The two anchor checks and the title check first gather data across topics,
 * because one topic alone cannot show whether an anchor is named elsewhere or a title is taken.
 * The others judge each topic by itself.
 */
#include "check/check_engine.h"

#include "check/table_of_contents.h"
#include "scan/utf8_text.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace tavrel {

// The checks of the topic files read as XML (TopicFacts): anchors, links
// with anchors, titles, conditional text, web links and bodies.

namespace {

// The host of an absolute URL, or empty.
std::string_view url_host(std::string_view url)
{
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return {};
    std::string_view rest = url.substr(scheme_end + 3);
    // The path, query and fragment go first, so that an "@" or ":" in them is not taken for part
    // of the host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    // An IPv6 address holds colons itself, so it is cut behind its bracket and not at a colon.
    // Without a closing bracket, find gives npos, npos + 1 is 0, and the host is empty.
    if (rest.starts_with('['))
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

// Compares the whole host, so "localhost.example" does not count. The IPv6 form keeps its brackets
// because url_host leaves them on.
bool is_local_host(std::string_view url)
{
    const std::string host = fold_case(url_host(url));
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

} // namespace

void find_missing_anchors(CheckRun &run)
{
    // Every anchor with its topic, sorted once to be looked up: a search
    // through the target's anchors for each link would take links times
    // anchors.
    using TopicAnchor = std::pair<std::size_t, std::string_view>;
    // The names are views into the run's facts, which must stay unchanged while this list is in
    // use.
    std::vector<TopicAnchor> anchors;
    for (std::size_t topic = 0; topic < run.input.topic_facts.size(); ++topic) {
        run.end_if_stopped();
        for (const PlacedText &anchor : run.input.topic_facts[topic].anchors)
            anchors.emplace_back(topic, anchor.text);
    }
    // Pairs sort by topic and then by name. The exact search below needs both, and the search for
    // all anchors of one topic needs them to stand together.
    std::sort(anchors.begin(), anchors.end());
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedTopicLink &link : facts.topic_links) {
            if (link.anchor.empty())
                continue;
            const auto target = run.link_target_topic(topic, link);
            if (!target || *target >= run.input.topic_facts.size())
                continue; // a broken link
            // The same anchor name in another topic does not match, since the topic is part of the
            // key.
            if (std::binary_search(anchors.begin(), anchors.end(), TopicAnchor{*target, link.anchor}))
                continue;
            const std::string_view target_id = run.topics.topic_id(*target);
            // Compares topics only, so the empty name in the key does not matter: with (3, "a"),
            // (3, "b") and (5, "a"), target 3 gives the first two. These names are gathered only
            // for a link that fails, as candidates for the suggestion.
            const auto held =
                std::equal_range(anchors.begin(), anchors.end(), TopicAnchor{*target, {}},
                                 [](const TopicAnchor &a, const TopicAnchor &b) { return a.first < b.first; });
            std::vector<std::string_view> held_names;
            for (auto anchor = held.first; anchor != held.second; ++anchor)
                held_names.push_back(anchor->second);
            run.add_at(topic, link.position,
                       run.message("link to anchor ", Quoted{link.anchor}, " of topic ", Quoted{target_id},
                                   ": the topic has no such anchor"),
                       run.target(target_id, "#", link.anchor), {}, view_of(suggest_anchor(link.anchor, held_names)));
        }
    });
}

void find_empty_links(CheckRun &run)
{
    // An empty href with an anchor is a link within the same topic and passes; both must be empty
    // for a finding.
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedTopicLink &link : facts.topic_links)
            if (link.href.empty() && link.anchor.empty())
                run.add_at(topic, link.position, "topic link that leads nowhere: no target and no anchor");
    });
}

void find_unused_anchors(CheckRun &run)
{
    // The anchors that a link or a table of contents entry names, with the
    // first topic of its ID, sorted to be looked up.
    using NamedAnchor = std::pair<std::size_t, std::string_view>;
    std::vector<NamedAnchor> used;
    // This pass must be complete before any anchor is judged, since a link in a later topic may
    // name an anchor of an earlier one.
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedTopicLink &link : facts.topic_links)
            if (!link.anchor.empty())
                if (const auto target = run.link_target_topic(topic, link))
                    used.emplace_back(*target, link.anchor);
    });
    // Runs parallel to contents.topic_entries, so one index serves both. Entries without a topic
    // are left out before the cast to an unsigned index.
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    for (std::size_t at = 0; at < entry_topics.size(); ++at)
        if (const std::string_view anchor = run.input.contents.topic_entries[at].anchor;
            entry_topics[at] != no_topic && !anchor.empty())
            used.emplace_back(std::size_t(entry_topics[at]), anchor);
    std::sort(used.begin(), used.end());
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        // Uses are stored under the first topic of an ID, so anchors are looked up there too. If
        // topics 2 and 7 share an ID, a link to "setup" is stored as (2, "setup") and also counts
        // for an anchor "setup" in topic 7.
        const auto first = std::size_t(run.topics.topic_index().first_of(topic));
        for (const PlacedText &anchor : facts.anchors)
            if (!anchor.text.empty() && !std::binary_search(used.begin(), used.end(), NamedAnchor{first, anchor.text}))
                run.add_at(topic, anchor.position, run.message("no link leads to anchor ", Quoted{anchor.text}),
                           anchor.text);
    });
}

void find_duplicate_titles(CheckRun &run)
{
    // Keyed by views of the facts' titles, which must outlive the map. Titles are compared byte
    // for byte, so a difference in case makes them distinct.
    std::unordered_map<std::string_view, std::size_t> first_with_title;
    first_with_title.reserve(run.input.topic_facts.size());
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        if (facts.title.empty())
            return;
        // The entry stays with the topic that came first: of three topics with one title, the
        // second and third each get a finding, and both name the first.
        const auto [entry, added] = first_with_title.try_emplace(facts.title, topic);
        if (!added) {
            const std::size_t other = entry->second;
            run.add_topic_finding(topic,
                                  run.message("title ", Quoted{facts.title}, " is also the title of topic ",
                                              Quoted{run.topics.topic_id(other)}, " (", run.file(other), ")"),
                                  facts.title, run.file(other));
        }
    });
}

void find_unbalanced_conditions(CheckRun &run)
{
    // Keeps the open conditions of one topic as a stack, so an END closes the innermost: IF,
    // IFNOT, END leaves the IF open. An ELSE needs an open condition but does not change the
    // stack, and other types are passed over.
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        std::vector<const PlacedText *> open;
        for (const PlacedText &condition : facts.conditions) {
            if (condition.text == "IF" || condition.text == "IFNOT") {
                open.push_back(&condition);
            } else if (condition.text == "ELSE" && open.empty()) {
                run.add_at(topic, condition.position, "conditional text ELSE without IF", condition.text);
            } else if (condition.text == "END") {
                if (open.empty())
                    run.add_at(topic, condition.position, "conditional text END without IF", condition.text);
                else
                    open.pop_back();
            }
        }
        // What is left was never closed; it is reported from the outermost inwards, each at its
        // own element.
        for (const PlacedText *condition : open)
            run.add_at(topic, condition->position, "conditional text " + condition->text + " without END",
                       condition->text);
    });
}

void find_bad_web_links(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        // The cases exclude one another, so a link gets at most one finding here: a local URL that
        // also holds a space is reported only as local.
        for (const PlacedText &link : facts.web_links) {
            if (is_blank(link.text))
                run.add_at(topic, link.position, "web link with an empty URL", link.text);
            else if (is_local_host(link.text))
                run.add_at(topic, link.position,
                           run.message("web link to ", Quoted{link.text}, " leads to the author's own computer"),
                           link.text);
            else if (link.text.find_first_of(" \t\r\n") != std::string::npos)
                run.add_at(topic, link.position, run.message("web link ", Quoted{link.text}, " holds a space"),
                           link.text);
        }
    });
}

void find_plain_http_links(CheckRun &run)
{
    // Local hosts are left out because find_bad_web_links reports them, and https would not mend
    // such a link.
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &link : facts.web_links)
            if (starts_with_ignoring_ascii_case(link.text, "http://") && !is_local_host(link.text))
                run.add_at(topic, link.position,
                           run.message("web link ", Quoted{link.text}, " uses http://, not https://"), link.text);
    });
}

void find_empty_topics(CheckRun &run)
{
    // White space and no-break spaces do not count as text, so a body of blanks is reported like a
    // missing one.
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        if (!facts.body_has_content)
            run.add_topic_finding(
                topic, run.message("topic ", Quoted{run.topics.topic_id(topic)}, " has no text and no image"));
    });
}

} // namespace tavrel
