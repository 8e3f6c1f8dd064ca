/*
 * Works out which name a topic target, an anchor or an image path may have meant, trying the surer
 * readings first and stopping at the first that gives one. TopicSuggestions keeps its answers by
 * target and can pass them, with its indexes, to a later object over the same names. The last
 * resort for topics and anchors is SpellingIndex, a sorted list of case-folded names walked like a
 * prefix tree with one row of edit distances per letter. Images are looked up by folded name and
 * stem instead. walk_image_files gathers image paths from a folder tree, taking unchanged folders
 * over from an earlier walk.
 */
#include "check/suggestions.h"

#include "check/image_index.h"
#include "check/topic_facts.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/project_paths.h"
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

// The rows must stand in the order of the enumerators' values, as the look-ups of name and text
// use the reason as the index.
constexpr std::array<ReasonInfo, 6> reason_table = {{
    {SuggestionReason::letter_case, "letter-case", "the same name in another letter case"},
    {SuggestionReason::decoded, "decoded", "the name decoded"},
    {SuggestionReason::title, "title", "the topic of that title"},
    {SuggestionReason::spelling, "spelling", "a name spelt nearly so"},
    {SuggestionReason::other_folder, "other-folder", "a file of that name in a folder that is no image folder"},
    {SuggestionReason::other_extension, "other-extension", "a file of that name with another extension"},
}};

// The file name endings a target may carry from a page of the built help.
constexpr std::array<std::string_view, 3> page_endings = {".htm", ".html", ".xml"};

// The other spellings a written name may stand for once decoded: percent
// escapes decoded, then a page's file name ending dropped.
std::vector<std::string> decoded_forms(std::string_view written)
{
    // My%20Topic.htm gives two forms, My Topic.htm and My Topic, while Topic.htm gives just Topic.
    // A name that decoding leaves alike gives none, so the caller does not try the written name
    // twice.
    std::vector<std::string> forms;
    std::string decoded = percent_decoded(written).value_or(std::string(written));
    // Something must stand before the ending, so .htm alone stays whole. One ending at most is
    // dropped: a.xml.htm becomes a.xml.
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

// The dot belongs to the extension, so stem and extension join to the whole name again. A dot at
// the very start does not count: .png is all stem. Folders must be cut off first, as a dot in a
// folder's name would be taken too.
std::string_view file_extension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

std::string_view file_stem(std::string_view name)
{
    return name.substr(0, name.size() - file_extension(name).size());
}

// Either slash ends a folder, whatever the platform. A path that ends in a slash gives an empty
// name.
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

// Names of up to 3 characters get no mistakes, 4 to 7 one, longer ones two: in a very short name a
// single change already reaches unrelated names. A bound of 0 makes closest give nothing.
std::size_t spelling_bound(std::size_t characters)
{
    return characters <= 3 ? 0 : characters <= 7 ? 1 : 2;
}

namespace {

using Row = std::vector<std::size_t>;

// The next row of the edit distances between the query and a prefix that
// grows by letter to length depth: row before is the prefix without it, row
// two_before without the letter before too (for a swap of neighbours; null
// at the first letter). Only the cells within bound of the diagonal are
// worked out, as the others are above bound anyway; the one just past them
// is set above it, for the next row to read. Returns the least distance in
// the row.
std::size_t next_row(std::u32string_view query, std::size_t depth, std::size_t bound, char32_t letter,
                     char32_t letter_before, const std::size_t *two_before, const std::size_t *before, std::size_t *row)
{
    const std::size_t above_bound = bound + 1;
    // With bound 2, a query of 8 letters and depth 5, cells 3 to 7 are worked out and cell 8 is
    // set to 3, one above the bound.
    const std::size_t low = depth > bound ? depth - bound : 0;
    const std::size_t high = std::min(query.size(), depth + bound);
    // The prefix is longer than the query by more than bound. The row stays unwritten, so the
    // caller must not read it: closest goes no deeper on this result.
    if (low > high)
        return above_bound;
    if (high < query.size())
        row[high + 1] = above_bound;
    std::size_t at = low;
    // Left of the band nothing was written in this row, so the first cell must not look there.
    std::size_t left = above_bound; // the cell before, in this row
    if (at == 0) {
        left = row[0] = std::min(depth, above_bound);
        at = 1;
    }
    std::size_t least = left;
    for (; at <= high; ++at) {
        const char32_t wanted = query[at - 1];
        // The letter matches or replaces the query's. The two steps after it take the letter as
        // one too many in the name, then the query's letter as missing from it.
        std::size_t best = before[at - 1] + (wanted == letter ? 0 : 1);
        best = std::min(best, before[at] + 1);
        best = std::min(best, left + 1);
        // Two neighbours swapped cost one step: for query ab and prefix ba, the cell two rows up
        // and two to the left is 0, which gives 1 where two replacements would give 2.
        if (two_before && at > 1 && wanted == letter_before && query[at - 2] == letter)
            best = std::min(best, two_before[at - 2] + 1);
        left = row[at] = std::min(best, above_bound);
        least = std::min(least, left);
    }
    return least;
}

} // namespace

std::optional<std::size_t> spelling_distance(std::u32string_view a, std::u32string_view b, std::size_t bound)
{
    const std::size_t longer = std::max(a.size(), b.size());
    // The distance is at least the difference in length. Leaving here also makes sure that the
    // last cell, read at the end, lies in the band that next_row fills.
    if (longer - std::min(a.size(), b.size()) > bound)
        return std::nullopt;
    std::vector<Row> rows(b.size() + 1, Row(a.size() + 1));
    // Row 0 stands for the empty prefix, against which each letter of the query is one too many.
    for (std::size_t at = 0; at <= a.size(); ++at)
        rows[0][at] = std::min(at, bound + 1);
    for (std::size_t depth = 1; depth <= b.size(); ++depth)
        next_row(a, depth, bound, b[depth - 1], depth > 1 ? b[depth - 2] : 0,
                 depth > 1 ? rows[depth - 2].data() : nullptr, rows[depth - 1].data(), rows[depth].data());
    const std::size_t distance = rows[b.size()][a.size()];
    return distance <= bound ? std::optional(distance) : std::nullopt;
}

// An entry holds where its folded letters lie in the one shared string, and the name's place in
// names. Results are such places, so the caller needs a list in the same order to turn them back
// into names.
SpellingIndex::SpellingIndex(std::span<const std::string_view> names)
{
    entries.reserve(names.size());
    std::size_t bytes = 0;
    for (const std::string_view name : names)
        bytes += name.size();
    letters.reserve(bytes);
    for (std::size_t name = 0; name < names.size(); ++name) {
        const auto begin = std::uint32_t(letters.size());
        append_folded_code_points(letters, names[name]);
        entries.push_back({begin, std::uint32_t(letters.size() - begin), name});
    }
    // Names alike once folded are ordered by their place, so no two entries tie and the first
    // given stands first. Sorting and merging therefore end in the same order.
    const auto less = [this](const Entry &a, const Entry &b) {
        const int compared = folded(a).compare(folded(b));
        return compared != 0 ? compared < 0 : a.name < b.name;
    };
    // Names come mostly in order, a run per topic folder as the scan sorts
    // them: merging the runs compares far less than sorting anew.
    std::vector<std::size_t> runs = {0};
    // A run starts where an entry sorts before its neighbour: b, c, a, d has starts 0 and 2, and
    // the end, 4, is added after the test for too many runs.
    for (std::size_t at = 1; at < entries.size(); ++at)
        if (less(entries[at], entries[at - 1]))
            runs.push_back(at);
    constexpr std::size_t most_runs_merged = 64;
    if (runs.size() > most_runs_merged) {
        std::sort(entries.begin(), entries.end(), less);
        return;
    }
    runs.push_back(entries.size());
    const auto at = [&](std::size_t place) { return entries.begin() + std::ptrdiff_t(place); };
    // Each round merges neighbouring runs in pairs and carries an odd last one over. Bounds 0, 2,
    // 5, 9 become 0, 5, 9 and then 0, 9, when one run is left.
    while (runs.size() > 2) {
        std::vector<std::size_t> merged = {0};
        for (std::size_t run = 0; run + 1 < runs.size(); run += 2) {
            const std::size_t end = runs[std::min(run + 2, runs.size() - 1)];
            if (run + 2 < runs.size())
                std::inplace_merge(at(runs[run]), at(runs[run + 1]), at(end), less);
            merged.push_back(end);
        }
        runs = std::move(merged);
    }
}

// The end of the entries from begin on whose letter at depth is letter:
// searched in steps that double, as most groups are small.
std::size_t SpellingIndex::group_end(std::size_t begin, std::size_t end, std::size_t depth, char32_t letter) const
{
    // The letter at depth is read unchecked, so each entry in the range must be longer than depth
    // and share the letters before it. As the entries are sorted and the first has this letter,
    // "not greater" means "equal".
    const auto in_group = [&](std::size_t at) { return letters[entries[at].begin + depth] <= letter; };
    std::size_t step = 1;
    std::size_t low = begin; // in the group
    // For a group of 6 from 0 in a long range, places 1 and 3 are in it and 7 is not. The halving
    // then tests 5 and 6 and gives 6.
    while (low + step < end && in_group(low + step)) {
        low += step;
        step *= 2;
    }
    std::size_t high = std::min(low + step, end); // past the group
    // low stays in the group and high past it. The range's end counts as past it without being
    // read.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (in_group(middle) ? low : high) = middle;
    }
    return high;
}

// Where several names are alike once folded, the place of the first given is returned.
std::optional<std::size_t> SpellingIndex::find_ignoring_case(std::string_view name) const
{
    const std::u32string key = folded_code_points(name);
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), key, [this](const Entry &entry, const std::u32string &key) {
            return folded(entry) < std::u32string_view(key);
        });
    return found != entries.end() && folded(*found) == key ? std::optional(found->name) : std::nullopt;
}

// Gives the nearest name within spelling_bound, and of equally near ones the first given. Names
// that begin alike share the rows of their common letters, and a group of names is left as soon as
// none of them can be near enough.
std::optional<SpellingIndex::Match> SpellingIndex::closest(std::string_view name) const
{
    // Counted anew in each call, although the method is const: afterwards it tells how many rows
    // the last search worked out.
    rows_counted = 0;
    const std::u32string query = folded_code_points(name);
    const std::size_t bound = spelling_bound(query.size());
    if (bound == 0 || entries.empty())
        return std::nullopt;
    std::optional<Match> best;
    // One row per depth of the walk, row(d) for the prefix of d letters, in
    // one block.
    const std::size_t row_size = query.size() + 1;
    // The walk goes down to depth query.size() + bound at most and asks for one row beyond, where
    // next_row gives up. With row 0 that makes query.size() + bound + 2 rows.
    std::vector<std::size_t> cells((query.size() + bound + 2) * row_size);
    const auto row = [&](std::size_t depth) { return cells.data() + depth * row_size; };
    for (std::size_t at = 0; at <= query.size(); ++at)
        row(0)[at] = std::min(at, bound + 1);
    // The limit tightens to the best distance so far. Equal ones still pass, since a name given
    // earlier wins a tie.
    const auto within = [&](std::size_t distance) { return distance <= (best ? best->distance : bound); };
    const auto consider = [&](const Entry &entry, std::size_t distance) {
        // Distance 0 is the query itself but for letter case, which is no misspelling. find and
        // suggest_anchor look for that before they come here.
        if (distance == 0 || !within(distance))
            return;
        // A greater distance has been turned away by now, so the comparison of places decides
        // between equal distances only.
        if (!best || distance < best->distance || entry.name < best->name)
            best = Match{entry.name, distance};
    };
    // Entries [begin, end) share their first depth letters, whose row is row(depth).
    const auto walk = [&](const auto &self, std::size_t begin, std::size_t end, std::size_t depth) -> void {
        // Names that end at this depth sort before the longer ones and must be taken off first, as
        // the groups read a letter at depth. The last cell is read only where the lengths differ
        // by no more than bound. Elsewhere it may be left from another branch, so bound + 1 stands
        // in for it.
        while (begin < end && entries[begin].length == depth)
            consider(entries[begin++],
                     depth + bound >= query.size() && query.size() + bound >= depth ? row(depth)[query.size()]
                                                                                    : bound + 1);
        while (begin < end) {
            const char32_t letter = letters[entries[begin].begin + depth];
            const auto next = group_end(begin, end, depth, letter);
            const char32_t letter_before = depth > 0 ? letters[entries[begin].begin + depth - 1] : 0;
            // Row depth + 1 is written over for each group, as the walk of the group before is
            // done with it. The rows up to depth still belong to the letters this range shares.
            const std::size_t least = next_row(query, depth + 1, bound, letter, letter_before,
                                               depth > 0 ? row(depth - 1) : nullptr, row(depth), row(depth + 1));
            ++rows_counted;
            // The least of a row does not fall as the prefix grows, so when it is over the limit
            // no longer name in the group can come under it.
            if (within(least))
                self(self, begin, next, depth + 1);
            begin = next;
        }
    };
    walk(walk, 0, entries.size(), 0);
    return best;
}

namespace {

// Keeps the topics that the topic index gives as the first of their ID, so that a repeated ID
// enters the spelling index once.
std::vector<std::size_t> first_topics_of(const TopicTable &topics)
{
    std::vector<std::size_t> first;
    for (std::size_t topic = 0; topic < topics.size(); ++topic)
        if (topics.topic_index().first_of(topic) == std::int32_t(topic))
            first.push_back(topic);
    return first;
}

// The IDs keep the order of chosen, so a place found in the spelling index is also a place in
// first_topics and leads back to the topic.
std::vector<std::string_view> ids_of(const TopicTable &topics, const std::vector<std::size_t> &chosen)
{
    std::vector<std::string_view> ids;
    ids.reserve(chosen.size());
    for (const std::size_t topic : chosen)
        ids.push_back(topics.topic_id(topic));
    return ids;
}

} // namespace

// spelling is made from first_topics, which must therefore be declared before it: members are made
// in the order of their declaration, not of this list.
TopicSuggestions::TopicSuggestions(const TopicTable &topics)
    : topics(topics)
    , first_topics(first_topics_of(topics))
    , spelling(ids_of(topics, first_topics))
{
    std::string decoded;
    std::string folded;
    // Only the hash of the folded title and the topic's place are kept. topic_titled makes the few
    // titles it has to compare again from the table.
    titles.reserve(topics.size());
    for (std::size_t topic = 0; topic < topics.size(); ++topic)
        if (const auto title = plain_title(topic, decoded))
            titles.push_back({folded_hash(*title, folded), topic});
    std::sort(titles.begin(), titles.end());
}

// Takes the indexes and answers over without looking at the new table, so both tables must have
// the same IDs and titles at the same places, which same_names tells.
TopicSuggestions::TopicSuggestions(const TopicSuggestions &earlier, const TopicTable &topics)
    : topics(topics)
    , first_topics(earlier.first_topics)
    , titles(earlier.titles)
    , spelling(earlier.spelling)
{
    if (!earlier.earlier_answers) {
        // The map is shared, not copied: a later for_target on the earlier object would still add
        // to it.
        earlier_answers = earlier.answered;
        return;
    }
    // The answers beyond the shared ones join them once they are many.
    if (earlier.answered->size() <= earlier.earlier_answers->size() / 4) {
        // With 400 shared answers, up to 100 newer ones are copied and the large map stays shared.
        // From 101 on, both are joined.
        earlier_answers = earlier.earlier_answers;
        *answered = *earlier.answered;
        return;
    }
    // The join is a new map, as the earlier object goes on reading the old one. No target is in
    // both parts, since for_target adds only those the shared answers lack.
    auto joined = std::make_shared<Answers>(*earlier.earlier_answers);
    joined->insert(earlier.answered->begin(), earlier.answered->end());
    earlier_answers = std::move(joined);
}

// The comparison goes place by place, so the same topics in another order do not pass: the indexes
// taken over hold places.
bool TopicSuggestions::same_names(const TopicTable &a, const TopicTable &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t topic = 0; topic < a.size(); ++topic)
        if (a.topic_id(topic) != b.topic_id(topic) || a.title(topic) != b.title(topic))
            return false;
    return true;
}

// Texts that differ only in letter case get the same hash. The buffer is the caller's, so that a
// loop over many titles can use its memory again.
std::size_t TopicSuggestions::folded_hash(std::string_view text, std::string &buffer)
{
    buffer.clear();
    append_folded(buffer, text);
    return std::hash<std::string_view>{}(buffer);
}

// The result may point into scratch, so it holds only until scratch is used again. The test for
// markup comes before the decoding, so a title that merely decodes to that sign is kept. Such
// markup and a title with nothing to show both give nothing.
std::optional<std::string_view> TopicSuggestions::plain_title(std::size_t topic, std::string &scratch) const
{
    const std::string_view title = topics.title(topic);
    if (title.find('<') != std::string_view::npos)
        return std::nullopt;
    const std::string_view shown = displayed_text(decode_character_references(title, scratch));
    return shown.empty() ? std::nullopt : std::optional(shown);
}

// The first topic whose title, letter case ignored, is the text.
std::optional<std::size_t> TopicSuggestions::topic_titled(std::string_view title) const
{
    std::string buffer;
    const std::size_t hash = folded_hash(displayed_text(title), buffer);
    std::string scratch;
    // Different titles can share a hash, so the texts are compared as well. plain_title can be
    // read without a test here, as only topics for which it gave a title are in the list.
    for (auto at = std::lower_bound(titles.begin(), titles.end(), HashedTitle{hash, 0});
         at != titles.end() && at->hash == hash; ++at)
        if (equal_ignoring_case(*plain_title(at->topic, scratch), displayed_text(title)))
            return at->topic;
    return std::nullopt;
}

// The exact name goes first: where IDs differ only in letter case, the look-up that ignores it
// might give another of them.
std::optional<std::size_t> TopicSuggestions::topic_named(std::string_view name) const
{
    if (const std::int32_t topic = topics.topic_index().find(name); topic != no_topic)
        return std::size_t(topic);
    return topic_named_ignoring_case(name);
}

// The index's look-up, not the topic table's: that one, for a click, goes
// through every ID.
std::optional<std::size_t> TopicSuggestions::topic_named_ignoring_case(std::string_view name) const
{
    const auto found = spelling.find_ignoring_case(name);
    return found ? std::optional(first_topics[*found]) : std::nullopt;
}

std::optional<SuggestedName> TopicSuggestions::find(std::string_view target) const
{
    const auto named = [&](std::size_t topic, SuggestionReason reason) {
        return SuggestedName{std::string(topics.topic_id(topic)), reason};
    };
    if (const auto topic = topic_named_ignoring_case(target))
        return named(*topic, SuggestionReason::letter_case);
    const std::vector<std::string> decoded = decoded_forms(target);
    for (const std::string &form : decoded)
        if (const auto topic = topic_named(form))
            return named(*topic, SuggestionReason::decoded);
    // The title and the spelling, of the target as written and then decoded.
    std::vector<std::string_view> forms = {target};
    // The forms point into target and decoded, which must not change from here on. Each reason is
    // tried on all forms before the next: for My%20Topic.htm, a topic titled My Topic wins over an
    // ID one letter off the target.
    forms.insert(forms.end(), decoded.begin(), decoded.end());
    for (const std::string_view form : forms)
        if (const auto topic = topic_titled(form))
            return named(*topic, SuggestionReason::title);
    for (const std::string_view form : forms)
        if (const auto match = spelling.closest(form))
            return named(first_topics[match->name], SuggestionReason::spelling);
    return std::nullopt;
}

// A target without a suggestion is kept too, as an empty answer, so the spelling search is not
// made again for it. New answers go into answered only, and the shared ones stay as they are.
std::optional<Suggestion> TopicSuggestions::for_target(std::string_view target)
{
    if (earlier_answers)
        if (const auto known = earlier_answers->find(target); known != earlier_answers->end())
            return known->second ? std::optional(known->second->view()) : std::nullopt;
    auto place = answered->find(target);
    if (place == answered->end())
        place = answered->emplace(std::string(target), find(target)).first;
    return place->second ? std::optional(place->second->view()) : std::nullopt;
}

// Within the first two reasons, the first fitting anchor in the order given wins. Without anchors
// there is nothing to suggest.
std::optional<SuggestedName> suggest_anchor(std::string_view anchor, std::span<const std::string_view> anchors)
{
    if (anchors.empty())
        return std::nullopt;
    const std::string folded = fold_case(anchor);
    for (const std::string_view other : anchors)
        if (fold_case(other) == folded)
            return SuggestedName{std::string(other), SuggestionReason::letter_case};
    if (const auto decoded = percent_decoded(anchor))
        for (const std::string_view other : anchors)
            if (equal_ignoring_case(other, *decoded))
                return SuggestedName{std::string(other), SuggestionReason::decoded};
    // This index serves one call only, so it is built after the plain comparisons have failed.
    if (const auto match = SpellingIndex(anchors).closest(anchor))
        return SuggestedName{std::string(anchors[match->name]), SuggestionReason::spelling};
    return std::nullopt;
}

ImageSuggestions::ImageSuggestions(const std::unordered_map<std::string, std::vector<std::string>> &image_folder_names,
                                   std::vector<std::string> project_images)
    : image_folder_names(image_folder_names)
{
    // Made in byte order, so that each key keeps its first.
    std::sort(project_images.begin(), project_images.end());
    for (const std::string &path : project_images) {
        const std::string_view name = bare_name(path);
        project_image_of_name.try_emplace(fold_case(name), path);
        // a/Logo.png and b/logo.gif have the same stem once folded, and a/Logo.png is kept for it.
        project_image_of_stem.try_emplace(fold_case(file_stem(name)), path);
    }
    std::vector<std::string_view> names;
    for (const auto &[folded, written] : image_folder_names)
        names.insert(names.end(), written.begin(), written.end());
    // The map gives its names in no fixed order. Without the sort, which file is kept for a stem
    // could vary.
    std::sort(names.begin(), names.end());
    for (const std::string_view name : names)
        if (is_image_file_name(name))
            image_folder_image_of_stem.try_emplace(fold_case(file_stem(name)), name);
}

// The folder in src is dropped and the name alone looked up: first decoded in the image folders,
// then as written elsewhere in the project, and last by its stem.
std::optional<SuggestedName> ImageSuggestions::for_image(std::string_view src) const
{
    const std::string_view name = bare_name(src);
    if (const auto decoded = percent_decoded(name)) {
        // Of several spellings under one key, the first in byte order is suggested. The list must
        // hold at least one, as its least is read without a test.
        const auto found = image_folder_names.find(fold_case(*decoded));
        if (found != image_folder_names.end())
            return SuggestedName{*std::min_element(found->second.begin(), found->second.end()),
                                 SuggestionReason::decoded};
    }
    if (const auto found = project_image_of_name.find(fold_case(name)); found != project_image_of_name.end())
        return SuggestedName{found->second, SuggestionReason::other_folder};
    const std::string stem = fold_case(file_stem(name));
    // The image folders are asked first, so logo.gif there wins over pics/logo.jpg for a missing
    // logo.png.
    for (const auto *of_stem : {&image_folder_image_of_stem, &project_image_of_stem})
        if (const auto found = of_stem->find(stem); found != of_stem->end())
            return SuggestedName{found->second, SuggestionReason::other_extension};
    return std::nullopt;
}

namespace {

// Adds the image files of a folder and of the folders in it, not going
// into a link: a link to a folder above would lead in a circle. Topic
// files, most of a project's files, are passed over by their names alone.
// entries_left ends the walk of a project folder that holds far more than a
// project. A folder of the earlier walk with the same entries' identity is
// taken over unlisted.
struct ImageWalker
{
    // Null when there is no walk to take folders from.
    const ImageWalk *earlier;
    std::int64_t settled_before;
    ImageWalk &walk;
    // Shared by the whole recursion: what one folder uses up is missing for those after it.
    std::size_t entries_left;

    // relative is empty for the root and otherwise ends in a slash, so that a name can be added
    // directly. It uses forward slashes, while folder uses the platform's separator.
    void add(const std::string &folder, const std::string &relative)
    {
        // Read before the listing: if the folder changes meanwhile, the older identity is the one
        // kept, and the next walk lists it again.
        const std::optional<FileIdentity> identity = folder_entries_identity(folder);
        // After a change this recent, another could leave the same times and so the same identity.
        // Such a folder is listed anew and not kept.
        const bool settled = identity && identity->modified < settled_before && identity->changed < settled_before;
        ImageWalk::Folder found;
        const ImageWalk::Folder *kept = nullptr;
        // A folder with more entries than are left is not taken over but listed, so that the limit
        // cuts it short as in a fresh walk.
        if (settled && earlier)
            if (const auto place = earlier->folders.find(folder); place != earlier->folders.end()
                && place->second.identity == *identity && place->second.entries <= entries_left)
                kept = &place->second;
        if (kept) {
            found = *kept;
            entries_left -= found.entries;
        } else {
            list_into(folder, relative, found);
        }
        // A folder cut short by the walk's end is not whole: not kept.
        const bool whole = kept || entries_left > 0;
        walk.images.insert(walk.images.end(), found.images.begin(), found.images.end());
        // Inner folders are gone into even when this one was taken over, since its identity tells
        // of its own entries and not of theirs.
        for (const std::string &name : found.folders) {
            std::string inner = folder;
            inner.append(1, path_separator).append(name);
            std::string inner_relative = relative;
            inner_relative.append(name).append("/");
            add(inner, inner_relative);
        }
        // Done after the loop, which still reads the folder names that are moved away here.
        // Folders taken over are entered again, so that the next walk finds them in this one.
        if (settled && whole) {
            found.identity = *identity;
            walk.folders.emplace(folder, std::move(found));
        }
    }

    void list_into(const std::string &folder, const std::string &relative, ImageWalk::Folder &found)
    {
        list_folder(folder, [&](std::string_view name) {
            if (entries_left == 0 || ends_with_ignoring_ascii_case(name, ".xml"))
                return;
            // Anything but a topic file counts, image or not. The folder's own count is what a
            // later walk takes off when it does not list it.
            --entries_left;
            ++found.entries;
            // An image is known by its name: asking the system about each of
            // the thousands a project holds would cost more than the rest of
            // the walk. A suggestion names a file; the check itself asks.
            if (is_image_file_name(name)) {
                found.images.push_back(relative + std::string(name));
                return;
            }
            // symlink_status tells of the link itself, so a link to a folder is not a directory
            // here. After an error the type is not directory either, and the entry is passed over.
            std::error_code error;
            const auto type =
                std::filesystem::symlink_status(path_from_utf8(folder + path_separator + std::string(name)), error)
                    .type();
            if (type == std::filesystem::file_type::directory)
                found.folders.emplace_back(name);
        });
    }
};

} // namespace

std::shared_ptr<const ImageWalk> walk_image_files(const std::string &folder, const ImageWalk *earlier,
                                                  std::int64_t settled_before, std::size_t most_entries)
{
    auto walk = std::make_shared<ImageWalk>();
    walk->root = folder;
    walk->most_entries = most_entries;
    // Kept image paths are relative to the root and would be wrong under another one, so such a
    // walk is not used.
    if (earlier && (earlier->root != folder || earlier->most_entries != most_entries))
        earlier = nullptr;
    ImageWalker{earlier, settled_before, *walk, most_entries}.add(folder, "");
    // Sorted, so the result does not depend on the order in which the system lists a folder.
    std::sort(walk->images.begin(), walk->images.end());
    return walk;
}

} // namespace tavrel
