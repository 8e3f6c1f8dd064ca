#include "check/suggestions.h"

#include "check/checks.h"
#include "check/topic_facts.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/utf8_text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace tavrel {

namespace {

struct ReasonInfo
{
    SuggestionReason reason;
    std::string_view name;
    std::string_view text;
};

constexpr std::array<ReasonInfo, 6> reason_table = {{
    {SuggestionReason::letter_case, "letter-case", "the same name in another letter case"},
    {SuggestionReason::decoded, "decoded", "the name decoded"},
    {SuggestionReason::title, "title", "the topic of that title"},
    {SuggestionReason::spelling, "spelling", "a name spelt nearly so"},
    {SuggestionReason::other_folder, "other-folder", "a file of that name in a folder that is no image folder"},
    {SuggestionReason::other_extension, "other-extension", "a file of that name with another extension"},
}};

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The file name endings a target may carry from a page of the built help.
constexpr std::array<std::string_view, 3> page_endings = {".htm", ".html", ".xml"};

// The other spellings a written name may stand for once decoded: percent
// escapes decoded, then a page's file name ending dropped.
std::vector<std::string> decoded_forms(std::string_view written)
{
    std::vector<std::string> forms;
    std::string decoded = percent_decoded(written).value_or(std::string(written));
    for (const std::string_view ending : page_endings)
        if (decoded.size() > ending.size() && ends_with_ignoring_ascii_case(decoded, ending)) {
            if (decoded != written)
                forms.push_back(decoded);
            decoded.resize(decoded.size() - ending.size());
            break;
        }
    if (decoded != written)
        forms.push_back(std::move(decoded));
    return forms;
}

std::string_view file_extension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

std::string_view file_stem(std::string_view name)
{
    return name.substr(0, name.size() - file_extension(name).size());
}

std::string_view bare_name(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string_view suggestion_reason_name(SuggestionReason reason)
{
    return reason_table[std::size_t(reason)].name;
}

std::optional<SuggestionReason> suggestion_reason_named(std::string_view name)
{
    for (const ReasonInfo &info : reason_table)
        if (info.name == name)
            return info.reason;
    return std::nullopt;
}

std::string_view suggestion_reason_text(SuggestionReason reason)
{
    return reason_table[std::size_t(reason)].text;
}

std::size_t spelling_bound(std::size_t characters)
{
    return characters <= 3 ? 0 : characters <= 7 ? 1 : 2;
}

std::optional<std::string> percent_decoded(std::string_view text)
{
    if (text.find('%') == std::string_view::npos)
        return std::nullopt;
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const int high = at + 2 < text.size() && text[at] == '%' ? hex_value(text[at + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[at + 2]) : -1;
        if (low < 0) {
            decoded += text[at];
            continue;
        }
        decoded += char(high * 16 + low);
        at += 2;
    }
    if (decoded == text)
        return std::nullopt;
    return decoded;
}

std::u32string folded_code_points(std::string_view text)
{
    std::u32string codes;
    codes.reserve(text.size());
    while (!text.empty()) {
        const Utf8Character character = first_utf8_character(text);
        if (character.length == 0) {
            // Above every code point, so that it matches no character.
            codes.push_back(char32_t(0x110000 + static_cast<unsigned char>(text.front())));
            text.remove_prefix(1);
        } else {
            codes.push_back(case_folded(character.code));
            text.remove_prefix(character.length);
        }
    }
    return codes;
}

namespace {

using Row = std::vector<std::size_t>;

// The next row of the edit distances between the query and a prefix that
// grows by letter: row before is the prefix without it, row two_before
// without the letter before too (for a swap of neighbours).
void next_row(std::u32string_view query, char32_t letter, char32_t letter_before, const Row *two_before,
              const Row &before, Row &row)
{
    row[0] = before[0] + 1;
    for (std::size_t at = 1; at <= query.size(); ++at) {
        const std::size_t substitution = before[at - 1] + (query[at - 1] == letter ? 0 : 1);
        std::size_t best = std::min({before[at] + 1, row[at - 1] + 1, substitution});
        if (two_before && at > 1 && query[at - 1] == letter_before && query[at - 2] == letter)
            best = std::min(best, (*two_before)[at - 2] + 1);
        row[at] = best;
    }
}

} // namespace

std::optional<std::size_t> spelling_distance(std::u32string_view a, std::u32string_view b, std::size_t bound)
{
    const std::size_t longer = std::max(a.size(), b.size());
    if (longer - std::min(a.size(), b.size()) > bound)
        return std::nullopt;
    std::vector<Row> rows(b.size() + 1, Row(a.size() + 1));
    for (std::size_t at = 0; at <= a.size(); ++at)
        rows[0][at] = at;
    for (std::size_t depth = 1; depth <= b.size(); ++depth)
        next_row(a, b[depth - 1], depth > 1 ? b[depth - 2] : 0, depth > 1 ? &rows[depth - 2] : nullptr,
                 rows[depth - 1], rows[depth]);
    const std::size_t distance = rows[b.size()][a.size()];
    return distance <= bound ? std::optional(distance) : std::nullopt;
}

SpellingIndex::SpellingIndex(std::span<const std::string_view> names)
{
    entries.reserve(names.size());
    for (std::size_t name = 0; name < names.size(); ++name)
        entries.push_back({folded_code_points(names[name]), name});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
}

std::optional<SpellingIndex::Match> SpellingIndex::closest(std::string_view name) const
{
    rows_counted = 0;
    const std::u32string query = folded_code_points(name);
    const std::size_t bound = spelling_bound(query.size());
    if (bound == 0 || entries.empty())
        return std::nullopt;
    std::optional<Match> best;
    // One row per depth of the walk: rows[d] is the prefix of d letters.
    std::vector<Row> rows(query.size() + bound + 2, Row(query.size() + 1));
    for (std::size_t at = 0; at <= query.size(); ++at)
        rows[0][at] = at;
    const auto within = [&](std::size_t distance) {
        return distance <= (best ? best->distance : bound);
    };
    const auto consider = [&](const Entry &entry, std::size_t distance) {
        if (distance == 0 || !within(distance))
            return;
        if (!best || distance < best->distance || entry.name < best->name)
            best = Match{entry.name, distance};
    };
    // Entries [begin, end) share their first depth letters, whose row is rows[depth].
    const auto walk = [&](const auto &self, std::size_t begin, std::size_t end, std::size_t depth) -> void {
        while (begin < end && entries[begin].folded.size() == depth)
            consider(entries[begin++], rows[depth][query.size()]);
        while (begin < end) {
            const char32_t letter = entries[begin].folded[depth];
            const auto group_end = std::partition_point(
                entries.begin() + std::ptrdiff_t(begin), entries.begin() + std::ptrdiff_t(end),
                [&](const Entry &entry) { return entry.folded[depth] <= letter; });
            const auto next = std::size_t(group_end - entries.begin());
            const char32_t letter_before = depth > 0 ? entries[begin].folded[depth - 1] : 0;
            next_row(query, letter, letter_before, depth > 0 ? &rows[depth - 1] : nullptr, rows[depth],
                     rows[depth + 1]);
            ++rows_counted;
            if (within(*std::min_element(rows[depth + 1].begin(), rows[depth + 1].end())))
                self(self, begin, next, depth + 1);
            begin = next;
        }
    };
    walk(walk, 0, entries.size(), 0);
    return best;
}

namespace {

std::vector<std::size_t> first_topics_of(const TopicTable &topics)
{
    std::vector<std::size_t> first;
    for (std::size_t topic = 0; topic < topics.size(); ++topic)
        if (topics.topic_index().first_of(topic) == std::int32_t(topic))
            first.push_back(topic);
    return first;
}

std::vector<std::string_view> ids_of(const TopicTable &topics, const std::vector<std::size_t> &chosen)
{
    std::vector<std::string_view> ids;
    ids.reserve(chosen.size());
    for (const std::size_t topic : chosen)
        ids.push_back(topics.topic_id(topic));
    return ids;
}

} // namespace

TopicSuggestions::TopicSuggestions(const TopicTable &topics)
    : topics(topics), first_topics(first_topics_of(topics)), spelling(ids_of(topics, first_topics))
{
    std::string decoded;
    for (std::size_t topic = 0; topic < topics.size(); ++topic) {
        const std::string_view title = topics.title(topic);
        // A title with markup is not what a target would spell.
        if (title.find('<') != std::string_view::npos)
            continue;
        const std::string_view shown = displayed_text(decode_character_references(title, decoded));
        if (!shown.empty())
            title_topics.try_emplace(fold_case(shown), topic);
    }
}

std::optional<std::size_t> TopicSuggestions::topic_named(std::string_view name) const
{
    std::int32_t topic = topics.topic_index().find(name);
    if (topic == no_topic)
        topic = topics.topic_index().find_ignoring_case(name);
    return topic == no_topic ? std::nullopt : std::optional(std::size_t(topic));
}

std::optional<SuggestedName> TopicSuggestions::find(std::string_view target) const
{
    const auto named = [&](std::size_t topic, SuggestionReason reason) {
        return SuggestedName{std::string(topics.topic_id(topic)), reason};
    };
    if (const std::int32_t topic = topics.topic_index().find_ignoring_case(target); topic != no_topic)
        return named(std::size_t(topic), SuggestionReason::letter_case);
    const std::vector<std::string> decoded = decoded_forms(target);
    for (const std::string &form : decoded)
        if (const auto topic = topic_named(form))
            return named(*topic, SuggestionReason::decoded);
    // The title and the spelling, of the target as written and then decoded.
    std::vector<std::string_view> forms = {target};
    forms.insert(forms.end(), decoded.begin(), decoded.end());
    for (const std::string_view form : forms)
        if (const auto titled = title_topics.find(fold_case(displayed_text(form))); titled != title_topics.end())
            return named(titled->second, SuggestionReason::title);
    for (const std::string_view form : forms)
        if (const auto match = spelling.closest(form))
            return named(first_topics[match->name], SuggestionReason::spelling);
    return std::nullopt;
}

std::optional<Suggestion> TopicSuggestions::for_target(std::string_view target)
{
    const auto [place, added] = answered.try_emplace(std::string(target));
    if (added)
        place->second = find(target);
    return place->second ? std::optional(place->second->view()) : std::nullopt;
}

std::optional<SuggestedName> suggest_anchor(std::string_view anchor, std::span<const std::string_view> anchors)
{
    const std::string folded = fold_case(anchor);
    for (const std::string_view other : anchors)
        if (fold_case(other) == folded)
            return SuggestedName{std::string(other), SuggestionReason::letter_case};
    if (const auto decoded = percent_decoded(anchor))
        for (const std::string_view other : anchors)
            if (equal_ignoring_case(other, *decoded))
                return SuggestedName{std::string(other), SuggestionReason::decoded};
    if (const auto match = SpellingIndex(anchors).closest(anchor))
        return SuggestedName{std::string(anchors[match->name]), SuggestionReason::spelling};
    return std::nullopt;
}

ImageSuggestions::ImageSuggestions(const std::unordered_map<std::string, std::vector<std::string>> &image_folder_names,
                                   std::vector<std::string> project_images)
    : image_folder_names(image_folder_names), project_images(std::move(project_images))
{
    std::sort(this->project_images.begin(), this->project_images.end());
    for (const auto &[folded, names] : image_folder_names)
        image_folder_names_sorted.insert(image_folder_names_sorted.end(), names.begin(), names.end());
    std::sort(image_folder_names_sorted.begin(), image_folder_names_sorted.end());
}

std::optional<SuggestedName> ImageSuggestions::for_image(std::string_view src) const
{
    const std::string_view name = bare_name(src);
    if (const auto decoded = percent_decoded(name)) {
        const auto found = image_folder_names.find(fold_case(*decoded));
        if (found != image_folder_names.end())
            return SuggestedName{*std::min_element(found->second.begin(), found->second.end()),
                                 SuggestionReason::decoded};
    }
    const std::string folded_name = fold_case(name);
    for (const std::string &path : project_images)
        if (fold_case(bare_name(path)) == folded_name)
            return SuggestedName{path, SuggestionReason::other_folder};
    const std::string folded_stem = fold_case(file_stem(name));
    const auto same_stem = [&](std::string_view other) {
        const std::string_view other_name = bare_name(other);
        return fold_case(file_stem(other_name)) == folded_stem && is_image_file_name(other_name);
    };
    for (const std::vector<std::string> *names : {&image_folder_names_sorted, &project_images})
        for (const std::string &other : *names)
            if (same_stem(other))
                return SuggestedName{other, SuggestionReason::other_extension};
    return std::nullopt;
}

std::vector<std::string> image_files_under(const std::string &folder)
{
    std::vector<std::string> images;
    std::error_code error;
    const std::filesystem::path top = path_from_utf8(folder);
    std::filesystem::recursive_directory_iterator entry(
        top, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        const std::string name = utf8_from_path(entry->path().filename());
        if (!is_image_file_name(name) || !entry->is_regular_file(error))
            continue;
        const std::u8string relative = entry->path().lexically_relative(top).generic_u8string();
        images.emplace_back(relative.begin(), relative.end());
    }
    std::sort(images.begin(), images.end());
    return images;
}

} // namespace tavrel
