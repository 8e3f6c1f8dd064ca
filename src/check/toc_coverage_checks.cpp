#include "check/toc_coverage_checks.h"

#include "check/check_engine.h"
#include "check/table_of_contents.h"
#include "links/link_model.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

namespace tavrel {

std::vector<std::int32_t> topics_of_entries(const TopicTable &topics, const TableOfContents &contents)
{
    std::vector<std::int32_t> entry_topics;
    entry_topics.reserve(contents.topic_entries.size());
    for (const TableOfContentsEntry &entry : contents.topic_entries)
        entry_topics.push_back(topics.topic_index().find(entry.href));
    return entry_topics;
}

std::vector<bool> first_topics_listed(const TopicTable &topics, std::span<const std::int32_t> entry_topics)
{
    std::vector<bool> listed(topics.size());
    for (const std::int32_t topic : entry_topics)
        if (topic != no_topic)
            listed[std::size_t(topic)] = true;
    return listed;
}

bool left_out_of_contents(const TopicTable &topics, const std::vector<bool> &listed, std::size_t topic)
{
    return topics.folder_prefix(topic).empty() && !listed[std::size_t(topics.topic_index().first_of(topic))];
}

// not-in-toc: the topics left out of a table of contents that was read.
void find_topics_not_in_toc(CheckRun &run)
{
    // Without a table of contents every topic would be left out of it.
    if (run.input.contents.state != TableOfContents::State::read)
        return;
    const std::vector<bool> &listed = run.listed_in_contents();
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (left_out_of_contents(run.topics, listed, topic))
            run.add_topic_finding(
                topic, run.message("topic ", Quoted{run.topics.topic_id(topic)}, " is not in the table of contents"));
}

// toc-duplicate: an entry that names the topic and anchor of an earlier one.
void find_repeated_toc_entries(CheckRun &run)
{
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    const std::vector<TableOfContentsEntry> &entries = run.input.contents.topic_entries;
    // The entries that name a topic, sorted by topic and anchor: each after
    // the first of its kind lists that place again.
    std::vector<std::size_t> named;
    for (std::size_t at = 0; at < entry_topics.size(); ++at)
        if (entry_topics[at] != no_topic)
            named.push_back(at);
    const auto place = [&](std::size_t at) { return std::tuple(entry_topics[at], entries[at].anchor, at); };
    std::sort(named.begin(), named.end(), [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
    for (std::size_t i = 1, first = named.empty() ? 0 : named[0]; i < named.size(); ++i) {
        run.end_if_stopped();
        const std::size_t at = named[i];
        if (entry_topics[at] != entry_topics[first] || entries[at].anchor != entries[first].anchor) {
            first = at;
            continue;
        }
        const TableOfContentsEntry &entry = entries[at];
        run.add_in_file(std::string(table_of_contents_path), entry.position,
                        run.message("table of contents entry ", Quoted{entry.href}, " lists topic ",
                                    Quoted{run.topics.topic_id(std::size_t(entry_topics[at]))},
                                    " again; the first entry is at line ",
                                    std::to_string(entries[first].position.line)),
                        entry.href);
    }
}

} // namespace tavrel
