// Ignore globs: the matcher and the index of the ignore list against a plain
// matcher that tries every split, on the lines of the input (each line a
// text; those after the first also globs).

#include "check/ignore_list.h"
#include "fuzz_check.h"
#include "scan/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A well-formed UTF-8 character as its code, any other byte as a value of its own.
std::vector<std::uint32_t> characters_of(std::string_view text)
{
    std::vector<std::uint32_t> characters;
    while (!text.empty()) {
        const tavrel::Utf8Character character = tavrel::first_utf8_character(text);
        const std::size_t length = character.length == 0 ? 1 : character.length;
        characters.push_back(character.length == 0 ? 0x110000u + static_cast<unsigned char>(text[0])
                                                   : std::uint32_t(character.code));
        text.remove_prefix(length);
    }
    return characters;
}

// matched[g][t]: the first g characters of the glob match the first t of the text.
bool plain_glob_matches(std::string_view glob_text, std::string_view text_bytes)
{
    const std::vector<std::uint32_t> glob = characters_of(glob_text);
    const std::vector<std::uint32_t> text = characters_of(text_bytes);
    std::vector<std::vector<bool>> matched(glob.size() + 1, std::vector<bool>(text.size() + 1, false));
    matched[0][0] = true;
    for (std::size_t g = 1; g <= glob.size(); ++g)
        for (std::size_t t = 0; t <= text.size(); ++t) {
            const std::uint32_t c = glob[g - 1];
            if (c == '*')
                matched[g][t] = matched[g - 1][t] || (t > 0 && matched[g][t - 1]);
            else if (t > 0)
                matched[g][t] = matched[g - 1][t - 1] && (c == '?' || c == text[t - 1]);
        }
    return matched[glob.size()][text.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t most_lines = 12;
    constexpr std::size_t longest_line = 64;
    std::vector<std::string> lines;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    while (lines.size() < most_lines) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, std::min(end, longest_line)));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    tavrel::IgnoreList ignored;
    for (std::size_t at = 1; at < lines.size(); ++at)
        ignored.add(lines[at]);
    for (const std::string &text : lines) {
        bool any = false;
        for (std::size_t at = 1; at < lines.size(); ++at) {
            const bool expected = plain_glob_matches(lines[at], text);
            FUZZ_CHECK(tavrel::glob_matches(lines[at], text) == expected);
            any = any || expected;
        }
        FUZZ_CHECK(ignored.matches(text) == any);
    }
    return 0;
}
