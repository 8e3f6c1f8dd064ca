#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrel {

// A glob made ready for matching many texts: "*" stands for any run of
// characters, "?" for one character, everything else for itself, letter
// case counting. A character is a well-formed UTF-8 character, or else a
// single byte.
class Glob
{
public:
    explicit Glob(std::string_view glob);

    // The parts between the "*"s are looked for in order, each at its first
    // place, with a linear search: linear in the text and the glob, bar a
    // part that holds literal characters on both sides of a "?", which takes
    // at most its characters beside its longest literal run at each place
    // that run is found.
    bool matches(std::string_view text) const;

private:
    struct Part
    {
        std::u32string characters; // "?" as any_character
        // The longest run without "?", searched for (the whole part when it
        // has none), and its failure table for the search.
        std::size_t run_begin = 0;
        std::size_t run_length = 0;
        std::vector<std::size_t> run_failure;
        bool has_any_character = false;
    };
    // Whether the part stands in the text at at, its characters from
    // skipped_begin to skipped_end left out (known to stand there).
    bool fits(const Part &part, std::u32string_view text, std::size_t at, std::size_t skipped_begin = 0,
              std::size_t skipped_end = 0) const;
    std::size_t find(const Part &part, std::u32string_view text, std::size_t from, std::size_t limit) const;

    std::vector<Part> parts; // split at "*": one part means no "*"
};

// Whether text matches glob (see Glob).
bool glob_matches(std::string_view glob, std::string_view text);

// The globs of an ignore file: one a line, blank lines and lines starting
// with "#" left out, white space around a glob dropped.
std::vector<std::string> globs_in_ignore_file(std::string_view text);

// Literals, each standing for some globs, in a trie over their bytes, so
// that those a text begins with, ends with or holds are found in one pass
// over the text, however many literals there are.
class LiteralTrie
{
public:
    LiteralTrie();
    LiteralTrie(const LiteralTrie &other);
    LiteralTrie(LiteralTrie &&other) noexcept;
    LiteralTrie &operator=(LiteralTrie other) noexcept;
    ~LiteralTrie();

    void add(std::string_view literal, std::uint32_t glob);
    bool empty() const { return nodes.size() == 1; }

    // Calls visit with each glob whose literal the text begins with (with
    // reversed, ends with: for a trie of reversed literals) until visit
    // returns true; says whether it did.
    bool any_at_end(std::string_view text, bool reversed, const std::function<bool(std::uint32_t)> &visit) const;
    // The same for each glob whose literal stands anywhere in the text.
    bool any_inside(std::string_view text, const std::function<bool(std::uint32_t)> &visit) const;

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    struct Node
    {
        std::uint32_t first_child = none;
        std::uint32_t next_sibling = none;
        // The longest proper suffix of the node's text that is a node, and
        // the longest that ends a literal: found once the literals are in.
        std::uint32_t failure = 0;
        std::uint32_t shorter_literal = none;
        unsigned char byte = 0; // that leads here
        std::vector<std::uint32_t> globs; // of the literal ending here
    };
    std::uint32_t child(std::uint32_t node, unsigned char byte) const;
    void link_suffixes() const;

    mutable std::vector<Node> nodes; // the root first
    // The children by node and byte, in a table of open addressing: a
    // look-up for each byte of a text is the inner loop of every match.
    struct Edge
    {
        std::uint64_t key; // node and byte; no_edge where empty
        std::uint32_t child;
    };
    static constexpr std::uint64_t no_edge = UINT64_MAX;
    std::vector<Edge> edges;
    int edge_shift = 0; // 64 less the bits of the table's size
    std::size_t edge_count = 0;
    std::size_t first_slot(std::uint64_t key) const;
    void add_edge(std::uint64_t key, std::uint32_t child);
    // The suffix links are made by the first look-up inside a text after an
    // add; look-ups may come from several threads at once.
    struct Linking
    {
        std::mutex lock;
        std::atomic<bool> linked{true};
    };
    std::unique_ptr<Linking> linking;
};

// The ignore file line whose glob matches text: the text itself, with "?"
// for a line break, for white space at either end and for a "#" at the
// start. Empty for an empty text.
std::string ignore_line_for(std::string_view text);

// The globs of --ignore and the ignore file, indexed once so that a text is
// matched against the few globs that can match it rather than against all:
// globs without wildcards by their text, the others by their literal start
// or end (whichever is longer), those with wildcards at both ends ("*a*b")
// by their longest literal, which a text must hold; "*" and the like alone.
// Texts may be matched from several threads at once, between adds.
class IgnoreList
{
public:
    void add(std::string glob);
    bool matches(std::string_view text) const;

private:
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::unordered_set<std::string, TextHash, std::equal_to<>> exact;
    std::vector<Glob> globs; // those with wildcards, by their place in the tries
    LiteralTrie by_start;
    LiteralTrie by_end; // the literals reversed
    LiteralTrie by_inner_literal;
    std::vector<std::uint32_t> wildcards_only;
};

} // namespace tavrel
