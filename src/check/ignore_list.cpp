#include "check/ignore_list.h"

#include "scan/utf8_text.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace tavrel {

namespace {

// "?" among a glob's characters; no character of a text has this value.
constexpr char32_t any_character = 0xFFFFFFFF;

// A text as its characters: each well-formed UTF-8 character as its code, a
// byte that starts none as a value above every code point.
std::u32string characters_of(std::string_view text)
{
    std::u32string characters;
    characters.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = first_utf8_character(text.substr(at));
        if (character.length == 0) {
            characters.push_back(char32_t(0x110000 + static_cast<unsigned char>(text[at])));
            ++at;
        } else {
            characters.push_back(character.code);
            at += character.length;
        }
    }
    return characters;
}

// The failure table of a search for pattern (Knuth, Morris and Pratt): for
// each length matched, the longest proper prefix that is also a suffix of it.
std::vector<std::size_t> failure_table(std::u32string_view pattern)
{
    std::vector<std::size_t> failure(pattern.size() + 1, 0);
    for (std::size_t at = 1, matched = 0; at < pattern.size(); ++at) {
        while (matched > 0 && pattern[at] != pattern[matched])
            matched = failure[matched];
        if (pattern[at] == pattern[matched])
            ++matched;
        failure[at + 1] = matched;
    }
    return failure;
}

std::string_view trimmed(std::string_view line)
{
    constexpr std::string_view white_space = " \t\r\n\f\v";
    const std::size_t first = line.find_first_not_of(white_space);
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(white_space) - first + 1);
}

} // namespace

Glob::Glob(std::string_view glob)
{
    std::u32string characters = characters_of(glob);
    for (std::u32string_view rest = characters;;) {
        const std::size_t star = std::min(rest.find(U'*'), rest.size());
        Part &part = parts.emplace_back();
        part.characters = rest.substr(0, star);
        for (char32_t &character : part.characters)
            if (character == U'?') {
                character = any_character;
                part.has_any_character = true;
            }
        const std::u32string_view in_part = part.characters;
        for (std::size_t at = 0; at < in_part.size();) {
            const std::size_t begin = in_part.find_first_not_of(any_character, at);
            if (begin == std::u32string_view::npos)
                break;
            const std::size_t end = std::min(in_part.find(any_character, begin), in_part.size());
            if (end - begin > part.run_length) {
                part.run_begin = begin;
                part.run_length = end - begin;
            }
            at = end;
        }
        part.run_failure = failure_table(in_part.substr(part.run_begin, part.run_length));
        if (star == rest.size())
            break;
        rest.remove_prefix(star + 1);
    }
}

bool Glob::fits(const Part &part, std::u32string_view text, std::size_t at, std::size_t skipped_begin,
               std::size_t skipped_end) const
{
    const auto fits_from_to = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (part.characters[i] != any_character && part.characters[i] != text[at + i])
                return false;
        return true;
    };
    return fits_from_to(0, skipped_begin) && fits_from_to(std::max(skipped_begin, skipped_end), part.characters.size());
}

// The first place at or behind from where the part fits and ends by limit.
std::size_t Glob::find(const Part &part, std::u32string_view text, std::size_t from, std::size_t limit) const
{
    const std::size_t length = part.characters.size();
    if (from > limit || limit - from < length)
        return std::u32string_view::npos;
    if (part.run_length == 0)
        return from;
    const std::u32string_view run = std::u32string_view(part.characters).substr(part.run_begin, part.run_length);
    // The run's places: from its offset in the part up to where the rest of
    // the part still fits.
    const std::size_t run_limit = limit - (length - part.run_begin - part.run_length);
    std::size_t matched = 0;
    for (std::size_t at = from + part.run_begin; at < run_limit; ++at) {
        while (matched > 0 && text[at] != run[matched])
            matched = part.run_failure[matched];
        if (text[at] == run[matched])
            ++matched;
        if (matched < run.size())
            continue;
        // The rest of the part around the run found.
        const std::size_t start = at + 1 - run.size() - part.run_begin;
        if (!part.has_any_character || fits(part, text, start, part.run_begin, part.run_begin + part.run_length))
            return start;
        matched = part.run_failure[matched];
    }
    return std::u32string_view::npos;
}

bool Glob::matches(std::string_view text_bytes) const
{
    const std::u32string characters = characters_of(text_bytes);
    const std::u32string_view text = characters;
    const Part &first = parts.front();
    if (parts.size() == 1)
        return text.size() == first.characters.size() && fits(first, text, 0);
    // The first part stands at the start, the last at the end; each part
    // between at its first place leaves the most room for those behind it.
    const Part &last = parts.back();
    if (first.characters.size() + last.characters.size() > text.size())
        return false;
    const std::size_t limit = text.size() - last.characters.size();
    if (!fits(first, text, 0) || !fits(last, text, limit))
        return false;
    std::size_t from = first.characters.size();
    for (std::size_t at = 1; at + 1 < parts.size(); ++at) {
        const std::size_t found = find(parts[at], text, from, limit);
        if (found == std::u32string_view::npos)
            return false;
        from = found + parts[at].characters.size();
    }
    return true;
}

bool glob_matches(std::string_view glob, std::string_view text)
{
    return Glob(glob).matches(text);
}

std::vector<std::string> globs_in_ignore_file(std::string_view text)
{
    std::vector<std::string> globs;
    while (!text.empty()) {
        // CR LF gives an empty line between its two characters, which is dropped like any blank
        // one.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view glob = trimmed(text.substr(0, end));
        if (!glob.empty() && glob.front() != '#')
            globs.emplace_back(glob);
        // Without this, npos + 1 would wrap to 0 and the last line would be read forever.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return globs;
}

LiteralTrie::LiteralTrie() : nodes(1), edges(16, Edge{no_edge, 0}), edge_shift(60), linking(std::make_unique<Linking>())
{
}

LiteralTrie::LiteralTrie(const LiteralTrie &other)
    : nodes(other.nodes), edges(other.edges), edge_shift(other.edge_shift), edge_count(other.edge_count),
      linking(std::make_unique<Linking>())
{
    linking->linked = other.linking->linked.load();
}

LiteralTrie::LiteralTrie(LiteralTrie &&other) noexcept
    : nodes(std::move(other.nodes)), edges(std::move(other.edges)), edge_shift(other.edge_shift),
      edge_count(other.edge_count), linking(std::move(other.linking))
{
}

LiteralTrie &LiteralTrie::operator=(LiteralTrie other) noexcept
{
    nodes = std::move(other.nodes);
    edges = std::move(other.edges);
    edge_shift = other.edge_shift;
    edge_count = other.edge_count;
    linking = std::move(other.linking);
    return *this;
}

LiteralTrie::~LiteralTrie() = default;

std::size_t LiteralTrie::first_slot(std::uint64_t key) const
{
    // Fibonacci hashing: the high bits of the product spread nodes and bytes alike.
    return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> edge_shift);
}

std::uint32_t LiteralTrie::child(std::uint32_t node, unsigned char byte) const
{
    const std::uint64_t key = std::uint64_t(node) << 8 | byte;
    for (std::size_t slot = first_slot(key);; slot = (slot + 1) & (edges.size() - 1)) {
        if (edges[slot].key == key)
            return edges[slot].child;
        if (edges[slot].key == no_edge)
            return none;
    }
}

void LiteralTrie::add_edge(std::uint64_t key, std::uint32_t child)
{
    // At most half full, so that a look-up ends soon.
    if (2 * (edge_count + 1) > edges.size()) {
        const std::vector<Edge> old = std::move(edges);
        edges.assign(2 * old.size(), Edge{no_edge, 0});
        --edge_shift;
        for (const Edge &edge : old)
            if (edge.key != no_edge) {
                std::size_t slot = first_slot(edge.key);
                while (edges[slot].key != no_edge)
                    slot = (slot + 1) & (edges.size() - 1);
                edges[slot] = edge;
            }
    }
    std::size_t slot = first_slot(key);
    while (edges[slot].key != no_edge)
        slot = (slot + 1) & (edges.size() - 1);
    edges[slot] = Edge{key, child};
    ++edge_count;
}

void LiteralTrie::add(std::string_view literal, std::uint32_t glob)
{
    std::uint32_t node = 0;
    for (const char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        std::uint32_t next = child(node, byte);
        if (next == none) {
            next = std::uint32_t(nodes.size());
            Node &made = nodes.emplace_back();
            made.byte = byte;
            made.next_sibling = nodes[node].first_child;
            nodes[node].first_child = next;
            add_edge(std::uint64_t(node) << 8 | byte, next);
        }
        node = next;
    }
    nodes[node].globs.push_back(glob);
    linking->linked = false;
}

// Breadth first, so that every shorter text is linked before the longer
// ones that lead on from it (Aho and Corasick).
void LiteralTrie::link_suffixes() const
{
    if (linking->linked.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(linking->lock);
    if (linking->linked.load(std::memory_order_relaxed))
        return;
    std::deque<std::uint32_t> waiting;
    for (std::uint32_t top = nodes[0].first_child; top != none; top = nodes[top].next_sibling) {
        nodes[top].failure = 0;
        nodes[top].shorter_literal = none;
        waiting.push_back(top);
    }
    while (!waiting.empty()) {
        const std::uint32_t node = waiting.front();
        waiting.pop_front();
        for (std::uint32_t next = nodes[node].first_child; next != none; next = nodes[next].next_sibling) {
            std::uint32_t failure = nodes[node].failure;
            std::uint32_t longest = child(failure, nodes[next].byte);
            while (longest == none && failure != 0) {
                failure = nodes[failure].failure;
                longest = child(failure, nodes[next].byte);
            }
            nodes[next].failure = longest == none ? 0 : longest;
            const Node &suffix = nodes[nodes[next].failure];
            nodes[next].shorter_literal = suffix.globs.empty() ? suffix.shorter_literal : nodes[next].failure;
            waiting.push_back(next);
        }
    }
    linking->linked.store(true, std::memory_order_release);
}

bool LiteralTrie::any_at_end(std::string_view text, bool reversed,
                             const std::function<bool(std::uint32_t)> &visit) const
{
    std::uint32_t node = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        node = child(node, static_cast<unsigned char>(text[reversed ? text.size() - 1 - at : at]));
        if (node == none)
            return false;
        for (const std::uint32_t glob : nodes[node].globs)
            if (visit(glob))
                return true;
    }
    return false;
}

bool LiteralTrie::any_inside(std::string_view text, const std::function<bool(std::uint32_t)> &visit) const
{
    if (empty())
        return false;
    link_suffixes();
    // Each literal is visited once: the literals that end inside one found
    // are those behind it, found with it before.
    std::unordered_set<std::uint32_t> visited;
    std::uint32_t node = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        std::uint32_t next = child(node, byte);
        while (next == none && node != 0) {
            node = nodes[node].failure;
            next = child(node, byte);
        }
        node = next == none ? 0 : next;
        for (std::uint32_t literal = nodes[node].globs.empty() ? nodes[node].shorter_literal : node;
             literal != none && visited.insert(literal).second; literal = nodes[literal].shorter_literal)
            for (const std::uint32_t glob : nodes[literal].globs)
                if (visit(glob))
                    return true;
    }
    return false;
}

void IgnoreList::add(std::string glob)
{
    constexpr std::string_view wildcards = "*?";
    const std::size_t first = glob.find_first_of(wildcards);
    if (first == std::string::npos) {
        exact.insert(std::move(glob));
        return;
    }
    const auto place = std::uint32_t(globs.size());
    globs.emplace_back(glob);
    // A match starts with the literal in front of the first wildcard and
    // ends with the one behind the last, byte for byte.
    const std::string_view text = glob;
    const std::size_t end_length = text.size() - text.find_last_of(wildcards) - 1;
    if (first == 0 && end_length == 0) {
        std::string_view longest;
        for (std::string_view rest = text; !rest.empty();) {
            const std::size_t start = rest.find_first_not_of(wildcards);
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            const std::string_view literal = rest.substr(0, rest.find_first_of(wildcards));
            if (literal.size() > longest.size())
                longest = literal;
            rest.remove_prefix(literal.size());
        }
        if (longest.empty())
            wildcards_only.push_back(place);
        else
            by_inner_literal.add(longest, place);
    } else if (first >= end_length) {
        by_start.add(text.substr(0, first), place);
    } else {
        std::string end(text.substr(text.size() - end_length));
        std::reverse(end.begin(), end.end());
        by_end.add(end, place);
    }
}

bool IgnoreList::matches(std::string_view text) const
{
    // Most runs have no ignore list: a text is not even hashed then.
    if (!exact.empty() && exact.find(text) != exact.end())
        return true;
    if (globs.empty())
        return false;
    const auto glob_matches_text = [&](std::uint32_t place) { return globs[place].matches(text); };
    return by_start.any_at_end(text, false, glob_matches_text) || by_end.any_at_end(text, true, glob_matches_text)
        || by_inner_literal.any_inside(text, glob_matches_text)
        || std::any_of(wildcards_only.begin(), wildcards_only.end(), glob_matches_text);
}

std::string ignore_line_for(std::string_view text)
{
    // "?" stands for what a line cannot hold as itself: a line break, white
    // space at either end (dropped), a "#" at the start (a comment).
    constexpr std::string_view white_space = " \t\r\n\f\v";
    std::string line(text);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool at_an_end = i == 0 || i + 1 == line.size();
        if (line[i] == '\r' || line[i] == '\n' || (at_an_end && white_space.find(line[i]) != std::string_view::npos)
            || (i == 0 && line[i] == '#'))
            line[i] = '?';
    }
    return line;
}

} // namespace tavrel
