/*
 * Turns the outcomes of asking for web links into findings. One function serves several checks:
 * for each link in the topics and then in the table of contents it looks up the outcome, and
 * web_link_message decides by the running check whether that outcome is a finding.
 */
#include "check/web_link_checks.h"

#include "check/table_of_contents.h"

namespace tavrel {

std::optional<std::string> web_link_message(Check check, std::string_view url, const WebLinkOutcome &outcome)
{
    const std::string quoted = "web link \"" + std::string(url) + "\"";
    using State = WebLinkOutcome::State;
    switch (check) {
    case Check::web_link_broken:
        if (outcome.state == State::broken)
            return quoted + " is broken: " + outcome.detail;
        break;
    case Check::web_link_redirected:
        if (outcome.state == State::redirected)
            return quoted + " has moved permanently to \"" + outcome.detail + "\"";
        break;
    case Check::web_link_unchecked:
        if (outcome.state == State::unchecked)
            return quoted + " was not checked: " + outcome.detail;
        break;
    case Check::web_fragment_missing:
        // A page that was not reached says nothing about its fragment. A redirected link may have
        // a finding here as well as one for its move.
        if (outcome.fragment_missing && outcome.state != State::broken && outcome.state != State::unchecked) {
            // For "page.html#top" the fragment is "top", without the "#".
            const std::size_t hash = url.find('#');
            const std::string_view fragment = hash == std::string_view::npos ? "" : url.substr(hash + 1);
            return quoted + ": the page has no element with the id or name \"" + std::string(fragment) + "\"";
        }
        break;
    default:
        break;
    }
    // Reached when the outcome does not concern this check, or the check is not about web links.
    return std::nullopt;
}

// The findings of the check that runs among the outcomes of the web links.
void find_web_link_outcomes(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &link : facts.web_links)
            if (const WebLinkOutcome *outcome = run.web_outcome(link.text))
                if (const auto message = web_link_message(run.current, link.text, *outcome))
                    run.add_at(topic, link.position, *message, link.text);
    });
    // These links belong to no topic, so their findings are placed in the table of contents file.
    for (const TableOfContentsWebLink &link : run.input.contents.web_links)
        if (const WebLinkOutcome *outcome = run.web_outcome(link.href))
            if (const auto message = web_link_message(run.current, link.href, *outcome))
                run.add_in_file(table_of_contents_path, link.position, *message, link.href);
}

} // namespace tavrel
