/*
 * Runs a page's text through a small tag scanner that matches id and name attributes against a set
 * of wanted ids. read appends the new text to unread, cuts off one finished tag after another with
 * tag_end and hands it to read_tag, which moves matching ids from missing to found_ids. An
 * unfinished tag stays in unread until a later piece completes it. Once missing is empty, read
 * returns false, so the caller can stop feeding it.
 */
#include "web/html_ids.h"

#include "scan/utf8_text.h"

#include <algorithm>

namespace tavrel {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The few character references that ids hold in practice.
std::string decoded_value(std::string_view value)
{
    static constexpr std::pair<std::string_view, char> references[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string decoded;
    // One pass, so decoded text is not decoded again: "&amp;lt;" gives "&lt;", not "<".
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto reference = std::find_if(std::begin(references), std::end(references), [&](const auto &entry) {
            return value.substr(i).starts_with(entry.first);
        });
        if (reference == std::end(references)) {
            decoded += value[i];
        } else {
            decoded += reference->second;
            // The loop's ++i takes the last step: "&amp;" has 5 characters, so i moves by 4 here.
            i += reference->first.size() - 1;
        }
    }
    return decoded;
}

// Where the tag that starts at text[0] ends (its ">"), quotes respected;
// npos while it has not come yet.
std::size_t tag_end(std::string_view text)
{
    if (text.starts_with("<!--")) {
        const std::size_t end = text.find("-->", 4);
        return end == std::string_view::npos ? end : end + 2;
    }
    // Holds the open quote, or 0 outside quotes. In <a title="x>y"> the ">" at index 11 is skipped
    // and 14 is returned.
    char quote = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

// Repeated ids fold into one entry; with nothing wanted, the first read already returns false.
HtmlIdSearch::HtmlIdSearch(const std::vector<std::string> &wanted)
    : missing(wanted.begin(), wanted.end())
{
}

bool HtmlIdSearch::read(std::string_view piece)
{
    unread += piece;
    // text looks into unread's own storage, so unread must not change until the erase below, which
    // keeps just what text still covers.
    std::string_view text = unread;
    while (!missing.empty()) {
        const std::size_t start = text.find('<');
        if (start == std::string_view::npos) {
            text = {};
            break;
        }
        text.remove_prefix(start);
        const std::size_t end = tag_end(text);
        if (end == std::string_view::npos)
            break;
        read_tag(text.substr(1, end - 1));
        text.remove_prefix(end + 1);
    }
    unread.erase(0, unread.size() - text.size());
    return !missing.empty();
}

void HtmlIdSearch::read_tag(std::string_view tag)
{
    if (tag.starts_with('!') || tag.starts_with('/') || tag.starts_with('?'))
        return;
    std::size_t i = 0;
    while (i < tag.size() && !is_space(tag[i]))
        ++i; // the element's name
    while (i < tag.size()) {
        while (i < tag.size() && (is_space(tag[i]) || tag[i] == '/'))
            ++i;
        const std::size_t name_start = i;
        while (i < tag.size() && !is_space(tag[i]) && tag[i] != '=' && tag[i] != '/')
            ++i;
        std::string name(tag.substr(name_start, i - name_start));
        std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
        while (i < tag.size() && is_space(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=') {
            if (name.empty())
                ++i;
            continue;
        }
        ++i;
        while (i < tag.size() && is_space(tag[i]))
            ++i;
        std::string_view value;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const char quote = tag[i];
            // A quote without a partner takes the rest of the tag; i may then pass the end, which
            // the loop conditions allow for.
            const std::size_t end = std::min(tag.find(quote, i + 1), tag.size());
            value = tag.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            const std::size_t start = i;
            while (i < tag.size() && !is_space(tag[i]))
                ++i;
            value = tag.substr(start, i - start);
        }
        if (name == "id" || name == "name") {
            std::string id = decoded_value(value);
            // Erasing first makes an id count once and keeps unwanted ids out of found_ids.
            if (missing.erase(id) > 0)
                found_ids.insert(std::move(id));
        }
    }
}

} // namespace tavrel
