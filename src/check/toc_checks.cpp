/*
 * Compares the entries of the table of contents with the project's topics and reports what does
 * not fit through the CheckRun. Findings about an entry are placed in the table of contents file
 * at that entry; a finding about an unfinished topic goes to the topic. The entry checks walk
 * entry_topics() and topic_entries side by side, so both lists must have the same length and
 * order.
 */
#include "check/check_engine.h"

#include "check/table_of_contents.h"

#include <string>

namespace tavrel {

// The checks of the table of contents: its entries against the topics.

void find_missing_toc_topics(CheckRun &run)
{
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    for (std::size_t at = 0; at < entry_topics.size(); ++at) {
        if (entry_topics[at] != no_topic)
            continue;
        const TableOfContentsEntry &entry = run.input.contents.topic_entries[at];
        run.add_in_file(std::string(table_of_contents_path), entry.position,
                        run.message("table of contents entry ", Quoted{entry.href}, " names no topic"), entry.href);
    }
}

void find_unreadable_toc(CheckRun &run)
{
    const TableOfContents &contents = run.input.contents;
    if (contents.state == TableOfContents::State::unreadable)
        run.add_in_file(std::string(table_of_contents_path),
                        contents.error_position.line == 0 ? TextPosition{1, 1} : contents.error_position,
                        "the table of contents cannot be read: " + contents.error);
}

void find_differing_toc_captions(CheckRun &run)
{
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    for (std::size_t at = 0; at < entry_topics.size(); ++at) {
        const TableOfContentsEntry &entry = run.input.contents.topic_entries[at];
        const std::int32_t topic = entry_topics[at];
        // A topic number may lie past the end of topic_facts, so it is checked before it is used
        // as an index.
        if (topic == no_topic || std::size_t(topic) >= run.input.topic_facts.size())
            continue;
        const TopicFacts &facts = run.input.topic_facts[std::size_t(topic)];
        // The comparison is exact, letter case included. An entry without a caption compares as
        // empty text, so it is reported when its topic has a title.
        if (facts.well_formed && facts.title != entry.caption)
            run.add_in_file(std::string(table_of_contents_path), entry.position,
                            run.message("table of contents caption ", Quoted{entry.caption}, " differs from the title ",
                                        Quoted{facts.title}, " of topic ", Quoted{entry.href}),
                            entry.href);
    }
}

void find_unfinished_topics(CheckRun &run)
{
    const std::vector<bool> &listed = run.listed_in_contents();
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        // The list is asked about the first topic of the ID: if topics 3 and 7 share one,
        // listed[3] decides for both, and each is reported under its own number.
        if (!facts.status.empty() && listed[std::size_t(run.topics.topic_index().first_of(topic))])
            run.add_topic_finding(topic,
                                  run.message("topic ", Quoted{run.topics.topic_id(topic)}, " is marked ",
                                              Quoted{facts.status}, " but the table of contents lists it"),
                                  facts.status);
    });
}

} // namespace tavrel
