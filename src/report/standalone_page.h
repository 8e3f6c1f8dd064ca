#pragma once

#include <iosfwd>
#include <string_view>

namespace tavrel {

class LinkModel;

// A page as a browser opens it on its own: the page's text after a head
// that says its charset (UTF-8), gives its title and the window's fonts
// (Arial, then Liberation Sans, then any sans-serif). With the model of a
// report page, each topic link leads to the row of its topic, the first of
// that ID with letter case ignored as a click in the window finds it; the
// rest of the page is written as it is, in one pass.
void write_standalone_page(std::ostream &out, std::string_view page_html, std::string_view title,
                           const LinkModel *model);

} // namespace tavrel
