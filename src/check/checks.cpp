#include "check/checks.h"

#include "check/ignore_list.h"
#include "check/table_of_contents.h"
#include "links/link_model.h"
#include "scan/topic_locations.h"
#include "scan/topic_reader.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

namespace tavrel {

namespace {

constexpr std::array<CheckInfo, check_count> check_table = {{
    {Check::broken_link, "broken-link", Severity::error, true, "A topic link whose target names no topic."},
    {Check::anchor_link, "anchor-link", Severity::note, false,
     "A topic link with an empty target: an anchor in the same topic."},
    {Check::external_link, "external-link", Severity::note, false,
     "A topic link to a topic of another help file (\"::\" or a help file's extension)."},
    {Check::duplicate_topic, "duplicate-topic", Severity::error, true,
     "Two topic files with the same topic ID; links reach only the first."},
    {Check::duplicate_topic_case, "duplicate-topic-case", Severity::warning, true,
     "Two topic IDs that differ only in letter case."},
    {Check::toc_missing_topic, "toc-missing-topic", Severity::error, true,
     "A table of contents entry whose href names no topic."},
    {Check::toc_unreadable, "toc-unreadable", Severity::error, true,
     "Maps/table_of_contents.xml exists but cannot be read or is not well-formed XML."},
    {Check::orphan_topic, "orphan-topic", Severity::warning, true,
     "A topic of the Topics folder itself that the table of contents does not list and no other topic links to."},
    {Check::unlinked_topic, "unlinked-topic", Severity::note, true, "A topic that no other topic links to."},
    {Check::empty_title, "empty-title", Severity::warning, true, "A topic file with no title."},
    {Check::link_limit, "link-limit", Severity::warning, true,
     "A topic with more than 500 topic links; the report counts only the first 500."},
}};

constexpr std::array<std::pair<Check, std::string_view>, check_count> help_table = {{
    {Check::broken_link, "Change the target to the topic ID of an existing topic (letter case counts), or add the "
                         "missing topic."},
    {Check::anchor_link, "An empty target stays in the same topic; give the topic ID if another topic was meant."},
    {Check::external_link, "Links into other help files cannot be checked here; make sure that help file ships "
                           "with this one."},
    {Check::duplicate_topic, "Rename one of the two topic files so that every topic ID is unique."},
    {Check::duplicate_topic_case, "Rename one of the topics: IDs that differ only in letter case clash on file "
                                  "systems and web servers that ignore case."},
    {Check::toc_missing_topic, "Point the entry at an existing topic ID, or remove it from the table of contents."},
    {Check::toc_unreadable, "Make Maps/table_of_contents.xml readable and well-formed again, for example by saving "
                            "the project in HM7."},
    {Check::orphan_topic, "Add the topic to the table of contents or link to it from another topic, or remove it "
                          "when it is no longer needed."},
    {Check::unlinked_topic, "Link to the topic from another topic when readers should reach it other than through "
                            "the table of contents."},
    {Check::empty_title, "Give the topic a title in HM7."},
    {Check::link_limit, "Split the topic or move some of its links to another topic; links past the 500th are not "
                        "counted in the report."},
}};

constexpr std::array<std::string_view, 3> severity_names = {"note", "warning", "error"};

bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Collects findings, dropping those the settings turn off or the ignore list names.
class FindingCollector
{
public:
    FindingCollector(const CheckSettings &settings, const IgnoreList &ignored) : settings(settings), ignored(ignored) {}

    bool wanted(Check check) const { return settings.level(check).has_value(); }

    void add(Finding finding)
    {
        const auto level = settings.level(finding.check);
        if (!level || (!finding.topic.empty() && ignored.matches(finding.topic))
            || (finding.target && ignored.matches(*finding.target)))
            return;
        finding.severity = *level;
        findings.push_back(std::move(finding));
    }

    std::vector<Finding> findings;

private:
    const CheckSettings &settings;
    const IgnoreList &ignored;
};

class TopicChecks
{
public:
    TopicChecks(const LinkModel &model, const TopicLocations &locations, FindingCollector &out)
        : model(model), locations(locations), out(out), listed_in_contents(model.size())
    {
    }

    std::string file(std::size_t topic) const { return topic_file_path(model, locations, topic); }

    // Topic-wide findings stand at the title tag, or at the file's start without one.
    Finding topic_finding(Check check, std::size_t topic, std::string message) const
    {
        const TextPosition title_tag = locations.title_tags[topic];
        return {check, Severity::error, std::int32_t(topic), std::string(model.topic_id(topic)), file(topic),
                title_tag.line == 0 ? TextPosition{1, 1} : title_tag, std::nullopt, std::nullopt, std::move(message)};
    }

    void check_links()
    {
        if (!out.wanted(Check::broken_link) && !out.wanted(Check::anchor_link) && !out.wanted(Check::external_link))
            return;
        // The report's unmatched list, split by what the target is.
        for (const UnmatchedLink &link : model.unmatched_links()) {
            const auto topic = std::size_t(link.topic);
            const std::string_view raw_target = model.target_of(link);
            const std::string target = decode_character_references(raw_target);
            Finding finding{Check::broken_link, Severity::error, link.topic, std::string(model.topic_id(topic)), file(topic),
                            locations.links_of(topic)[link.link], target, std::nullopt, {}};
            if (raw_target.empty()) {
                finding.check = Check::anchor_link;
                finding.message = "link with an empty target (an anchor in the same topic)";
            } else if (names_other_help_file(target)) {
                finding.check = Check::external_link;
                finding.message = "link to " + quoted(target) + " leads to another help file";
            } else {
                finding.message = "link to " + quoted(target) + " matches no topic";
            }
            out.add(std::move(finding));
        }
    }

    void check_duplicates()
    {
        const TopicIdIndex &index = model.topic_index();
        std::unordered_map<std::string, std::int32_t> first_of_folded_id;
        for (std::size_t topic = 0; topic < model.size(); ++topic) {
            const auto first = std::size_t(index.first_of(topic));
            if (first != topic) {
                Finding finding = topic_finding(Check::duplicate_topic, topic,
                                                "topic ID " + quoted(model.topic_id(topic)) + " is also the ID of "
                                                    + file(first) + "; links reach only that file");
                finding.related = file(first);
                out.add(std::move(finding));
                continue;
            }
            if (!out.wanted(Check::duplicate_topic_case))
                continue;
            const auto [entry, added] = first_of_folded_id.try_emplace(fold_case(model.topic_id(topic)),
                                                                       std::int32_t(topic));
            if (added)
                continue;
            const auto other = std::size_t(entry->second);
            Finding finding = topic_finding(Check::duplicate_topic_case, topic,
                                            "topic ID " + quoted(model.topic_id(topic))
                                                + " differs only in letter case from "
                                                + quoted(model.topic_id(other)) + " of " + file(other));
            finding.related = file(other);
            out.add(std::move(finding));
        }
    }

    void check_table_of_contents(const TableOfContents &contents)
    {
        if (contents.state == TableOfContents::State::unreadable) {
            out.add({Check::toc_unreadable, Severity::error, no_topic, {}, std::string(table_of_contents_path),
                     contents.error_position.line == 0 ? TextPosition{1, 1} : contents.error_position, std::nullopt,
                     std::nullopt, "the table of contents cannot be read: " + contents.error});
        }
        for (const TableOfContentsEntry &entry : contents.topic_entries) {
            const std::int32_t topic = model.topic_index().find(entry.href);
            if (topic == no_topic) {
                out.add({Check::toc_missing_topic, Severity::error, no_topic, {}, std::string(table_of_contents_path),
                         entry.position, entry.href, std::nullopt,
                         "table of contents entry " + quoted(entry.href) + " names no topic"});
            } else {
                listed_in_contents[std::size_t(topic)] = true;
            }
        }
    }

    void check_each_topic(bool has_contents)
    {
        for (std::size_t topic = 0; topic < model.size(); ++topic) {
            const std::string_view id = model.topic_id(topic);
            const bool unlinked = model.incoming(topic).empty();
            const bool in_topics_folder = model.folder_prefix(topic).empty();
            if (unlinked && in_topics_folder
                && !listed_in_contents[std::size_t(model.topic_index().first_of(topic))]) {
                out.add(topic_finding(Check::orphan_topic, topic,
                                      has_contents ? "topic " + quoted(id)
                                              + " is not in the table of contents and no other topic links to it"
                                                   : "no other topic links to topic " + quoted(id)
                                              + " and the project has no table of contents"));
            }
            if (unlinked)
                out.add(topic_finding(Check::unlinked_topic, topic, "no other topic links to topic " + quoted(id)));
            if (is_blank(model.title(topic)))
                out.add(topic_finding(Check::empty_title, topic, "topic " + quoted(id) + " has no title"));
            if (locations.links_cut[topic])
                out.add(topic_finding(Check::link_limit, topic,
                                      "topic " + quoted(id) + " has more than "
                                          + std::to_string(max_links_per_file)
                                          + " topic links; the report counts only the first "
                                          + std::to_string(max_links_per_file)));
        }
    }

private:
    const LinkModel &model;
    const TopicLocations &locations;
    FindingCollector &out;
    std::vector<bool> listed_in_contents; // by first topic of an ID
};

} // namespace

std::span<const CheckInfo> all_checks()
{
    return check_table;
}

std::string_view check_help(Check check)
{
    for (const auto &[entry, help] : help_table)
        if (entry == check)
            return help;
    return {};
}

const CheckInfo &info(Check check)
{
    return check_table[std::size_t(check)];
}

std::optional<Check> check_named(std::string_view name)
{
    for (const CheckInfo &entry : check_table)
        if (entry.name == name)
            return entry.check;
    return std::nullopt;
}

std::string_view severity_name(Severity severity)
{
    return severity_names[std::size_t(severity)];
}

std::optional<Severity> severity_named(std::string_view name)
{
    for (std::size_t i = 0; i < severity_names.size(); ++i)
        if (severity_names[i] == name)
            return Severity(i);
    return std::nullopt;
}

CheckSettings::CheckSettings()
{
    for (const CheckInfo &entry : check_table)
        if (entry.on_by_default)
            levels[std::size_t(entry.check)] = entry.severity;
}

void CheckSettings::turn_on(Check check)
{
    if (!levels[std::size_t(check)])
        levels[std::size_t(check)] = info(check).severity;
}

bool names_other_help_file(std::string_view target)
{
    static constexpr std::array<std::string_view, 5> help_file_extensions = {".chm", ".hlp", ".mshc", ".hmxp",
                                                                             ".hmxz"};
    if (target.find("::") != std::string_view::npos)
        return true;
    return std::any_of(help_file_extensions.begin(), help_file_extensions.end(),
                       [&](std::string_view extension) { return ends_with_ignoring_ascii_case(target, extension); });
}

std::string topic_file_path(const LinkModel &model, const TopicLocations &locations, std::size_t topic)
{
    std::string path = "Topics/";
    for (const char c : model.folder_prefix(topic))
        path += c == '\\' ? '/' : c;
    return path + locations.file_names[topic];
}

CheckResults run_checks(const LinkModel &model, const TopicLocations &locations, const TableOfContents &contents,
                        const CheckSettings &settings, const IgnoreList &ignored)
{
    FindingCollector collector(settings, ignored);
    TopicChecks checks(model, locations, collector);
    checks.check_links();
    checks.check_duplicates();
    checks.check_table_of_contents(contents);
    checks.check_each_topic(contents.state == TableOfContents::State::read);

    CheckResults results;
    results.topic_count = model.size();
    results.findings = std::move(collector.findings);
    // Grouped by file in report order, the table of contents last; then by place.
    const auto order = [](const Finding &finding) {
        return std::tuple(std::uint32_t(finding.topic_index), finding.position.line, finding.position.column,
                          finding.check);
    };
    std::stable_sort(results.findings.begin(), results.findings.end(),
                     [&](const Finding &a, const Finding &b) { return order(a) < order(b); });
    for (const Finding &finding : results.findings)
        ++results.counts[std::size_t(finding.severity)];
    results.checked_files.reserve(model.size() + 1);
    for (std::size_t topic = 0; topic < model.size(); ++topic)
        results.checked_files.push_back(topic_file_path(model, locations, topic));
    if (contents.state != TableOfContents::State::absent)
        results.checked_files.emplace_back(table_of_contents_path);
    return results;
}

} // namespace tavrel
