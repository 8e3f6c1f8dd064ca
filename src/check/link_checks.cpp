/*
 * Turns what a check run already holds about its topics into findings, without reading a file
 * here. Unmatched links are first sorted by classify_unmatched_links into a list parallel to the
 * link model's, and find_unmatched_links then goes through that pairing by position. The other
 * passes each walk the topics by index, and that index is the shared key into the topic list, the
 * incoming links and the cut flags. Findings go to the run in topic or link order.
 */
#include "check/link_checks.h"

#include "check/check_engine.h"
#include "check/table_of_contents.h"
#include "check/toc_coverage_checks.h"
#include "scan/text_decoding.h"
#include "scan/topic_reader.h"
#include "scan/utf8_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace tavrel {

// The checks of what the GO itself reads from the topic files: topic IDs,
// titles and the topic links, with where the links lead.

namespace {

// Which of the three link checks an unmatched link is for.
Check unmatched_link_check(std::string_view raw_target, std::string_view decoded_target)
{
    // The raw target decides this case before any decoded text is looked at. A target such as
    // "intro" passes both tests and ends as broken_link, the case left over.
    if (raw_target.empty())
        return Check::anchor_link;
    return names_other_help_file(decoded_target) ? Check::external_link : Check::broken_link;
}

} // namespace

bool names_other_help_file(std::string_view target)
{
    static constexpr std::array<std::string_view, 5> help_file_extensions = {".chm", ".hlp", ".mshc", ".hmxp", ".hmxz"};
    // "other.chm::/topic.htm" ends in none of the extensions, so only the "::" finds it; a bare
    // "other.chm" is found by its ending. An empty target gives false.
    if (target.find("::") != std::string_view::npos)
        return true;
    return std::any_of(help_file_extensions.begin(), help_file_extensions.end(),
                       [&](std::string_view extension) { return ends_with_ignoring_ascii_case(target, extension); });
}

// The result has one entry for each unmatched link, in the model's order. Skipping or reordering
// entries would pair links with the wrong check, since the list carries no link of its own.
std::vector<Check> classify_unmatched_links(const LinkModel &links)
{
    std::vector<Check> checks;
    checks.reserve(links.unmatched_links().size());
    std::string decoded;
    for (const UnmatchedLink &link : links.unmatched_links()) {
        const std::string_view raw_target = links.target_of(link);
        // The decoding buffer is shared by all rounds, so the decoded target is used up here,
        // before the next link overwrites it.
        checks.push_back(unmatched_link_check(raw_target, decode_character_references(raw_target, decoded)));
    }
    return checks;
}

// One body serves three checks: run.current says which one is running, and links classified for
// another are passed over.
void find_unmatched_links(CheckRun &run)
{
    const std::vector<Check> &checks = run.unmatched_link_checks();
    const std::span<const UnmatchedLink> unmatched = run.links().unmatched_links();
    std::string decoded;
    for (std::size_t at = 0; at < unmatched.size(); ++at) {
        const Check check = checks[at];
        if (check != run.current)
            continue;
        const UnmatchedLink &link = unmatched[at];
        const std::string_view target = decode_character_references(run.links().target_of(link), decoded);
        const std::string_view message = check == Check::anchor_link
            ? "link with an empty target (an anchor in the same topic)"
            : check == Check::external_link ? run.message("link to ", Quoted{target}, " leads to another help file")
                                            : run.message("link to ", Quoted{target}, " matches no topic");
        const auto topic = std::size_t(link.topic);
        // link.link counts within the links of its own topic, so the location needs both indexes.
        // Suggestions are looked up for broken links alone.
        run.add_at(topic, run.input.locations.links_of(topic)[link.link], message, target, {},
                   check == Check::broken_link ? run.topic_suggestions().for_target(target) : std::nullopt);
    }
}

void find_duplicate_topics(CheckRun &run)
{
    const TopicIdIndex &index = run.topics.topic_index();
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic) {
        const auto first = std::size_t(index.first_of(topic));
        // The first topic with an ID is its own first and gets no finding. If topics 2, 5 and 7
        // share an ID, 5 and 7 are reported, each pointing to 2.
        if (first != topic)
            run.add_topic_finding(topic,
                                  run.message("topic ID ", Quoted{run.topics.topic_id(topic)}, " is also the ID of ",
                                              run.file(first), "; links reach only that file"),
                                  std::nullopt, run.file(first));
    }
}

void find_duplicate_topics_by_case(CheckRun &run)
{
    const TopicIdIndex &index = run.topics.topic_index();
    // The folded IDs stand in one store, not in a string each.
    TextStore folded_ids;
    std::string folded;
    // The keys are views into folded_ids, which is declared earlier and so outlives the map. A
    // view of folded would change with the next topic.
    std::unordered_map<std::string_view, std::size_t> first_of_folded_id;
    first_of_folded_id.reserve(run.topics.size());
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic) {
        // Exact repeats are left to find_duplicate_topics. With "Intro", "Intro" and "INTRO" as
        // topics 0 to 2, topic 1 is skipped and 2 is reported against 0.
        if (std::size_t(index.first_of(topic)) != topic)
            continue;
        folded.clear();
        append_folded(folded, run.topics.topic_id(topic));
        const auto [entry, added] = first_of_folded_id.try_emplace(folded_ids.keep(folded), topic);
        if (added)
            continue;
        const std::size_t other = entry->second;
        run.add_topic_finding(topic,
                              run.message("topic ID ", Quoted{run.topics.topic_id(topic)},
                                          " differs only in letter case from ", Quoted{run.topics.topic_id(other)},
                                          " of ", run.file(other)),
                              std::nullopt, run.file(other));
    }
}

void find_orphans(CheckRun &run)
{
    // This picks only the wording; the condition for a finding is the same either way.
    const bool has_contents = run.input.contents.state == TableOfContents::State::read;
    const std::vector<bool> &listed = run.listed_in_contents();
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic) {
        const std::string_view id = run.topics.topic_id(topic);
        if (run.links().incoming(topic).empty() && left_out_of_contents(run.topics, listed, topic))
            run.add_topic_finding(topic,
                                  has_contents
                                      ? run.message("topic ", Quoted{id},
                                                    " is not in the table of contents and no other topic links to it")
                                      : run.message("no other topic links to topic ", Quoted{id},
                                                    " and the project has no table of contents"));
    }
}

// Unlike find_orphans, this ignores the table of contents, so a topic listed there is still
// reported when nothing links to it.
void find_unlinked_topics(CheckRun &run)
{
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (run.links().incoming(topic).empty())
            run.add_topic_finding(topic,
                                  run.message("no other topic links to topic ", Quoted{run.topics.topic_id(topic)}));
}

void find_empty_titles(CheckRun &run)
{
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (is_blank(run.topics.title(topic)))
            run.add_topic_finding(topic, run.message("topic ", Quoted{run.topics.topic_id(topic)}, " has no title"));
}

void find_cut_links(CheckRun &run)
{
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (run.input.locations.links_cut[topic])
            run.add_topic_finding(topic,
                                  run.message("topic ", Quoted{run.topics.topic_id(topic)}, " has more than ",
                                              std::to_string(max_links_per_file),
                                              " topic links; the report counts only the first ",
                                              std::to_string(max_links_per_file)));
}

} // namespace tavrel
