#pragma once

#include "scan/file_reading.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

class TopicTable;

// Why a name is offered in place of a broken target. The order is the
// order in which candidates are tried: the first kind that finds one wins.
enum class SuggestionReason {
    letter_case,     // the same name in another letter case
    decoded,         // the name once percent escapes are decoded or ".htm", ".html", ".xml" dropped
    title,           // a topic whose title is the target
    spelling,        // a name a few edits away
    other_folder,    // an image file of that name in a folder that is no image folder
    other_extension, // an image file of that name with another extension
};

// A likely fix of a finding's target, as the finding keeps it.
struct Suggestion
{
    std::string_view text;
    SuggestionReason reason;

    friend bool operator==(const Suggestion &, const Suggestion &) = default;
};

// The same, owning its text, as the look-ups give it.
struct SuggestedName
{
    std::string text;
    SuggestionReason reason;

    Suggestion view() const { return {text, reason}; }
};

inline std::optional<Suggestion> view_of(const std::optional<SuggestedName> &name)
{
    return name ? std::optional(name->view()) : std::nullopt;
}

// "letter-case", "decoded", ...: how JSON and SARIF spell a reason.
std::string_view suggestion_reason_name(SuggestionReason reason);
std::optional<SuggestionReason> suggestion_reason_named(std::string_view name);
// The reason as a sentence's end for people: "same ID in another letter case".
std::string_view suggestion_reason_text(SuggestionReason reason);

// The most edits a name of that many characters may be away from a
// suggestion: none up to 3 characters, one up to 7, two from 8.
std::size_t spelling_bound(std::size_t characters);

// The optimal string alignment distance (insertions, deletions,
// substitutions and swaps of neighbours, letter case counting) between two
// texts of code points, or nothing when it is above bound.
std::optional<std::size_t> spelling_distance(std::u32string_view a, std::u32string_view b, std::size_t bound);

// Names looked up by spelling, letter case ignored. The names are kept
// sorted, folded: a sorted list is a trie of their prefixes, and a look-up
// walks only the prefixes that stay within the bound, one row of edit
// distances per prefix, instead of measuring every name.
class SpellingIndex
{
public:
    // Names are known by their place in the list given.
    explicit SpellingIndex(std::span<const std::string_view> names);

    struct Match
    {
        std::size_t name; // the place in the list given
        std::size_t distance;
    };
    // The name fewest edits away, within the bound of name's length and more
    // than zero edits away; of those equally close, the first in the list.
    std::optional<Match> closest(std::string_view name) const;
    // The first name in the list that equals name, letter case ignored.
    std::optional<std::size_t> find_ignoring_case(std::string_view name) const;
    // Rows of edit distances the last look-up made: what it cost.
    std::size_t rows_made() const { return rows_counted; }

private:
    struct Entry
    {
        std::uint32_t begin; // of its folded letters
        std::uint32_t length;
        std::size_t name;
    };
    std::u32string_view folded(const Entry &entry) const
    {
        return std::u32string_view(letters).substr(entry.begin, entry.length);
    }
    std::size_t group_end(std::size_t begin, std::size_t end, std::size_t depth, char32_t letter) const;

    std::u32string letters;     // every name folded, one after another
    std::vector<Entry> entries; // by folded name, then place
    mutable std::size_t rows_counted = 0;
};

// Likely fixes for link targets that name no topic, tried in this order:
// the ID in another letter case; the target decoded; a topic whose title
// (decoded, trimmed, letter case ignored) is the target; an ID a few edits
// away. Ties go to the first topic in list order. A target asked for again
// is answered from what the first question found.
class TopicSuggestions
{
public:
    explicit TopicSuggestions(const TopicTable &topics);
    // Those of an earlier run over topics of the same IDs and titles in the
    // same order (see same_names), with what it was asked: a re-run asks
    // anew only about targets that are new.
    TopicSuggestions(const TopicSuggestions &earlier, const TopicTable &topics);
    // Whether two topic tables hold the same IDs and titles in the same order.
    static bool same_names(const TopicTable &a, const TopicTable &b);
    const TopicTable &topic_table() const { return topics; }

    // A view of what the first question about the target found.
    std::optional<Suggestion> for_target(std::string_view target);

private:
    std::optional<SuggestedName> find(std::string_view target) const;
    std::optional<std::size_t> topic_named(std::string_view name) const;
    std::optional<std::size_t> topic_named_ignoring_case(std::string_view name) const;
    std::optional<std::size_t> topic_titled(std::string_view title) const;
    // A title as a target would spell it: decoded, trimmed; none for a
    // title with markup.
    std::optional<std::string_view> plain_title(std::size_t topic, std::string &scratch) const;

    // A hash of the folded text, and a buffer that keeps its folding
    // from allocating text by text.
    static std::size_t folded_hash(std::string_view text, std::string &buffer);

    struct HashedTitle
    {
        std::size_t hash;
        std::size_t topic;
        friend auto operator<=>(const HashedTitle &, const HashedTitle &) = default;
    };

    const TopicTable &topics;
    std::vector<std::size_t> first_topics; // the first topic of each ID
    std::vector<HashedTitle> titles;       // by hash, then topic
    SpellingIndex spelling;
    // Looked up by views of the targets, without a copy of each.
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Answers = std::unordered_map<std::string, std::optional<SuggestedName>, TextHash, std::equal_to<>>;
    // What earlier runs were answered, shared and no longer changed, and
    // what was asked since: a re-run copies only the few answers its run
    // before found beyond the shared ones.
    std::shared_ptr<const Answers> earlier_answers;
    std::shared_ptr<Answers> answered = std::make_shared<Answers>();
};

// A likely fix for an anchor that the target topic lacks, among the anchors
// it has: in another letter case, decoded, or a few edits away; ties go to
// the first in the list.
std::optional<SuggestedName> suggest_anchor(std::string_view anchor, std::span<const std::string_view> anchors);

// Likely fixes for an image that no image folder holds: the name decoded in
// an image folder; an image file of that name (letter case ignored) in
// another folder of the project, given relative to it; one of that name with
// another image extension, in an image folder, else elsewhere in the project.
// Ties go to the first name, then path, in byte order.
class ImageSuggestions
{
public:
    // image_folder_names: the files of the image folders, by folded name to
    // the names as they are; project_images: every image file of the
    // project folder's tree, relative to it with "/".
    ImageSuggestions(const std::unordered_map<std::string, std::vector<std::string>> &image_folder_names,
                     std::vector<std::string> project_images);

    std::optional<SuggestedName> for_image(std::string_view src) const;

private:
    const std::unordered_map<std::string, std::vector<std::string>> &image_folder_names;
    // Folded name or stem: the first path or name in byte order.
    std::unordered_map<std::string, std::string> project_image_of_name;
    std::unordered_map<std::string, std::string> image_folder_image_of_stem;
    std::unordered_map<std::string, std::string> project_image_of_stem;
};

// What a walk for image files found in each folder whose entries had a
// settled identity (see folder_entries_identity): a later walk takes such a
// folder over without listing it while it keeps that identity.
struct ImageWalk
{
    struct Folder
    {
        FileIdentity identity;
        std::vector<std::string> images;  // relative to the walk's folder
        std::vector<std::string> folders; // the names of the folders in it
        std::size_t entries = 0;          // the entries it counted against most_entries
    };
    std::string root;
    std::size_t most_entries = 0;
    std::unordered_map<std::string, Folder> folders; // by path
    std::vector<std::string> images;                 // every image file found
};

// Every image file in the folder's tree, known by its extension, relative
// to it with "/", sorted, in images. Links to folders are not followed, so
// that no walk goes in a circle, and topic files (".xml") are passed over by
// their names. The walk ends after most_entries other entries: a project
// folder given by mistake may hold a whole disk. The folders of the earlier
// walk are taken over where they are as they were; a folder whose times lie
// after settled_before is listed and not kept, since a later change might
// leave them as they are.
inline constexpr std::size_t most_entries_walked_for_images = 200'000;
std::shared_ptr<const ImageWalk> walk_image_files(const std::string &folder, const ImageWalk *earlier,
                                                  std::int64_t settled_before,
                                                  std::size_t most_entries = most_entries_walked_for_images);

} // namespace tavrel
