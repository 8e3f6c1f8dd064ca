/*
 * Copies a piece of HTML in one pass, leaving out tags nested too deep and the tail of overlong
 * words. Each turn of the loop takes either a whole tag, which a stack of flags keeps or drops, or
 * one character of text, which a counter lets through or cuts. Tags that break a line or a cell
 * reset the counter; inline tags leave it running, so a word split by them still counts as one.
 */
#include "view/capped_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

constexpr std::string_view ellipsis = "\u2026";

bool isSpace(char c)
{
    // A non-breaking space is not among these, so it lengthens a word instead of ending it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isOneOf(std::string_view name, const auto &names)
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return equalIgnoringCase(name, n); });
}

// Elements without content and without an end tag.
bool isVoid(std::string_view name)
{
    static constexpr std::array<std::string_view, 14> names{"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                                            "input", "link", "meta", "param", "source", "track", "wbr"};
    return isOneOf(name, names);
}

// Elements whose tags end a line or a cell, and so a word.
bool breaksWords(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> names{"br", "hr", "p", "div", "td", "th", "tr", "table", "li"};
    return isOneOf(name, names);
}

// The end of the tag that starts at html[at] ('<'), quoted values skipped.
std::size_t tagEnd(std::string_view html, std::size_t at)
{
    char quote = 0;
    for (std::size_t i = at + 1; i < html.size(); ++i) {
        const char c = html[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return html.size();
}

// A '<' before a space, a digit or the end of the text is not a tag: in "a < b" it is copied and
// counted as a character.
bool startsTag(std::string_view html, std::size_t at)
{
    if (html[at] != '<' || at + 1 >= html.size())
        return false;
    const char next = html[at + 1];
    return next == '/' || next == '!' || std::isalpha(static_cast<unsigned char>(next));
}

// One character of text at html[at]: a character reference or a UTF-8
// sequence; its length.
std::size_t characterLength(std::string_view html, std::size_t at)
{
    if (html[at] == '&') {
        // For "&amp;" the scan stops at the ';' and the length is 5, so the reference is kept or
        // cut whole. Without a ';' in reach the '&' counts alone as one character.
        std::size_t end = at + 1;
        while (end < html.size() && end - at < 32 && (isNameCharacter(html[end]) || html[end] == '#'))
            ++end;
        if (end < html.size() && html[end] == ';' && end > at + 1)
            return end + 1 - at;
        return 1;
    }
    std::size_t end = at + 1;
    while (end < html.size() && (static_cast<unsigned char>(html[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

} // namespace

std::string capped_for_layout(std::string_view html)
{
    std::string capped;
    capped.reserve(html.size());
    // An element past the depth cap gets an entry too, so that its end tag finds the right flag.
    std::vector<bool> kept; // per open element, whether its tags are kept
    std::size_t keptDepth = 0;
    std::size_t word = 0; // characters since the last white space
    std::size_t at = 0;
    while (at < html.size()) {
        if (startsTag(html, at)) {
            const std::size_t end = tagEnd(html, at);
            const std::string_view tag = html.substr(at, end - at);
            at = end;
            // There is a second byte to read here, since startsTag refuses a '<' that ends the
            // text.
            const bool closing = tag[1] == '/';
            std::size_t nameEnd = closing ? 2 : 1;
            while (nameEnd < tag.size() && isNameCharacter(tag[nameEnd]))
                ++nameEnd;
            const std::string_view name = tag.substr(closing ? 2 : 1, nameEnd - (closing ? 2 : 1));
            if (breaksWords(name))
                word = 0;
            bool keep = true;
            if (tag[1] == '!' || name.empty()) {
                // a declaration or a stray '<': as it stands
            } else if (closing) {
                if (!kept.empty()) {
                    // The end tag shares the fate of the element opened last, whatever its own
                    // name; with nothing open it is copied.
                    keep = kept.back();
                    kept.pop_back();
                    keptDepth -= keep;
                }
            } else if (!isVoid(name) && !tag.ends_with("/>")) {
                // With 40 kept elements open the 41st is dropped. It does not raise keptDepth, but
                // an element inside it finds the depth still at 40 and is dropped as well.
                keep = keptDepth < deepest_laid_out_nesting;
                kept.push_back(keep);
                keptDepth += keep;
            }
            if (keep)
                capped += tag;
            continue;
        }
        const std::size_t length = characterLength(html, at);
        if (isSpace(html[at])) {
            word = 0;
        } else if (++word > longest_laid_out_word) {
            // Only character 2001 of a word writes the ellipsis; the ones after it are skipped
            // silently until the counter is reset.
            if (word == longest_laid_out_word + 1)
                capped += ellipsis;
            at += length;
            continue;
        }
        capped.append(html.substr(at, length));
        at += length;
    }
    return capped;
}
