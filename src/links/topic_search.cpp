#include "links/topic_search.h"

#include "links/link_model.h"

#include <algorithm>

namespace tavrel {

namespace {

char folded(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool contains_folded(std::string_view haystack, std::string_view folded_needle)
{
    return std::search(haystack.begin(), haystack.end(), folded_needle.begin(), folded_needle.end(),
                       [](char a, char b) { return folded(a) == b; })
        != haystack.end();
}

} // namespace

std::vector<std::size_t> topics_containing(const LinkModel &model, std::string_view text)
{
    std::vector<std::size_t> found;
    if (text.empty())
        return found;
    std::string needle(text);
    std::transform(needle.begin(), needle.end(), needle.begin(), folded);
    for (std::size_t topic = 0; topic < model.size(); ++topic) {
        const auto links = model.links(topic);
        if (contains_folded(model.topic_id(topic), needle) || contains_folded(model.title(topic), needle)
            || std::any_of(links.begin(), links.end(),
                           [&](std::string_view target) { return contains_folded(target, needle); }))
            found.push_back(topic);
    }
    return found;
}

} // namespace tavrel
