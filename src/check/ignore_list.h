#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Whether text matches glob: "*" stands for any run of characters, "?" for
// one character, everything else for itself, letter case counting.
bool glob_matches(std::string_view glob, std::string_view text);

// The globs of an ignore file: one a line, blank lines and lines starting
// with "#" left out, white space around a glob dropped.
std::vector<std::string> globs_in_ignore_file(std::string_view text);

class IgnoreList
{
public:
    void add(std::string glob) { globs.push_back(std::move(glob)); }
    bool matches(std::string_view text) const;

private:
    std::vector<std::string> globs;
};

} // namespace tavrel
