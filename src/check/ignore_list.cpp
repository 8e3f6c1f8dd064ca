#include "check/ignore_list.h"

#include "scan/utf8_text.h"

#include <algorithm>

namespace tavrel {

namespace {

// The length of the character at text[at]; a byte that starts no UTF-8
// character is one.
std::size_t character_length(std::string_view text, std::size_t at)
{
    return std::max<std::size_t>(1, first_utf8_character(text.substr(at)).length);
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

bool glob_matches(std::string_view glob, std::string_view text)
{
    // Greedy matching that, on a mismatch, lets the last "*" take one more
    // character: linear for a single "*", never exponential.
    std::size_t g = 0, t = 0;
    std::size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star = ++g;
            star_text = t;
        } else if (g < glob.size() && glob[g] == '?') {
            ++g;
            t += character_length(text, t);
        } else if (g < glob.size() && glob[g] == text[t]) {
            ++g;
            ++t;
        } else if (star != std::string_view::npos) {
            g = star;
            star_text += character_length(text, star_text);
            t = star_text;
        } else {
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*')
        ++g;
    return g == glob.size() && t == text.size();
}

std::vector<std::string> globs_in_ignore_file(std::string_view text)
{
    std::vector<std::string> globs;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view glob = trimmed(text.substr(0, end));
        if (!glob.empty() && glob.front() != '#')
            globs.emplace_back(glob);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return globs;
}

void IgnoreList::add(std::string glob)
{
    constexpr std::string_view wildcards = "*?";
    const std::size_t first = glob.find_first_of(wildcards);
    if (first == std::string::npos) {
        exact.insert(std::move(glob));
        return;
    }
    // A match starts with the literal in front of the first wildcard and
    // ends with the one behind the last, byte for byte.
    const std::size_t end_length = glob.size() - glob.find_last_of(wildcards) - 1;
    if (first == 0 && end_length == 0) {
        std::string_view longest;
        for (std::string_view rest = glob; !rest.empty();) {
            const std::size_t start = rest.find_first_not_of(wildcards);
            if (start == std::string_view::npos)
                break;
            rest.remove_prefix(start);
            const std::string_view literal = rest.substr(0, rest.find_first_of(wildcards));
            if (literal.size() > longest.size())
                longest = literal;
            rest.remove_prefix(literal.size());
        }
        if (longest.empty()) {
            wildcards_only.push_back(std::move(glob));
        } else {
            std::string key(longest);
            by_inner_literal[std::move(key)].push_back(std::move(glob));
        }
    } else if (first >= end_length) {
        std::string start = glob.substr(0, first);
        by_start[first][std::move(start)].push_back(std::move(glob));
    } else {
        std::string end = glob.substr(glob.size() - end_length);
        by_end[end_length][std::move(end)].push_back(std::move(glob));
    }
}

bool IgnoreList::matches(std::string_view text) const
{
    // Most runs have no ignore list: a text is not even hashed then.
    if (!exact.empty() && exact.find(text) != exact.end())
        return true;
    const auto any_matches = [&](const LiteralIndex &index, bool at_start) {
        for (const auto &[length, globs_by_literal] : index) {
            if (length > text.size())
                break;
            const std::string_view literal = at_start ? text.substr(0, length) : text.substr(text.size() - length);
            const auto found = globs_by_literal.find(literal);
            if (found == globs_by_literal.end())
                continue;
            for (const std::string &glob : found->second)
                if (glob_matches(glob, text))
                    return true;
        }
        return false;
    };
    if (any_matches(by_start, true) || any_matches(by_end, false))
        return true;
    for (const auto &[literal, globs] : by_inner_literal) {
        if (text.find(literal) == std::string_view::npos)
            continue;
        for (const std::string &glob : globs)
            if (glob_matches(glob, text))
                return true;
    }
    for (const std::string &glob : wildcards_only)
        if (glob_matches(glob, text))
            return true;
    return false;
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
