#include "links/topic_search.h"

#include "links/link_model.h"
#include "links/topic_lookup.h"
#include "scan/utf8_text.h"

#include <algorithm>

namespace tavrel {

namespace {

// An ASCII needle is compared byte by byte with ASCII letters folded: the
// other letters fold to letters outside ASCII, so this gives what folding
// every letter would, without folding the haystack.
bool contains_folded(std::string_view haystack, std::string_view folded_needle, bool ascii_needle)
{
    if (!ascii_needle)
        return fold_case(haystack).find(folded_needle) != std::string::npos;
    return std::search(haystack.begin(), haystack.end(), folded_needle.begin(), folded_needle.end(),
                       [](char a, char b) { return ascii_lower(a) == b; })
        != haystack.end();
}

} // namespace

std::vector<std::size_t> topics_containing(const LinkModel &model, std::string_view text)
{
    std::vector<std::size_t> found;
    if (text.empty())
        return found;
    const std::string needle = fold_case(text);
    const bool ascii = std::all_of(needle.begin(), needle.end(), [](char c) { return (unsigned char)c < 0x80; });
    auto contains = [&](std::string_view haystack) { return contains_folded(haystack, needle, ascii); };
    for (std::size_t topic = 0; topic < model.size(); ++topic) {
        const auto links = model.links(topic);
        if (contains(model.topic_id(topic)) || contains(model.title(topic)) || std::any_of(links.begin(), links.end(), contains))
            found.push_back(topic);
    }
    return found;
}

} // namespace tavrel
