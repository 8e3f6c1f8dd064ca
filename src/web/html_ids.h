#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Looks through an HTML page, piece by piece as it comes, for elements
// whose id or name is one of those wanted. The page is only read, never
// rendered: tags are picked out, nothing else is looked at.
class HtmlIdSearch
{
public:
    explicit HtmlIdSearch(const std::vector<std::string> &wanted);

    // Reads the next piece of the page; false once every wanted id is found.
    bool read(std::string_view piece);
    bool found(const std::string &id) const { return found_ids.contains(id); }

private:
    void read_tag(std::string_view tag);

    std::set<std::string> missing;
    std::set<std::string> found_ids;
    std::string unread; // the start of a tag whose end has not come yet
};

} // namespace tavrel
