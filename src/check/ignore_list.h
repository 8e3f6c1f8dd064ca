#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrel {

// Whether text matches glob: "*" stands for any run of characters, "?" for
// one character, everything else for itself, letter case counting.
bool glob_matches(std::string_view glob, std::string_view text);

// The globs of an ignore file: one a line, blank lines and lines starting
// with "#" left out, white space around a glob dropped.
std::vector<std::string> globs_in_ignore_file(std::string_view text);

// The ignore file line whose glob matches text: the text itself, with "?"
// for a line break, for white space at either end and for a "#" at the
// start. Empty for an empty text.
std::string ignore_line_for(std::string_view text);

// The globs of --ignore and the ignore file, indexed once so that a text is
// matched against the few globs that can match it rather than against all:
// globs without wildcards by their text, the others by their literal start
// or end (whichever is longer), those with wildcards at both ends ("*a*b")
// by their longest literal, which a text must hold; "*" and the like alone.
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
    using GlobsByLiteral = std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>>;
    // By the literal's length: a text is looked up once per length.
    using LiteralIndex = std::map<std::size_t, GlobsByLiteral>;

    std::unordered_set<std::string, TextHash, std::equal_to<>> exact;
    LiteralIndex by_start;
    LiteralIndex by_end;
    GlobsByLiteral by_inner_literal;
    std::vector<std::string> wildcards_only;
};

} // namespace tavrel
