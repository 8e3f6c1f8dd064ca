#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The HTML that COPY ALL puts on the clipboard for a whole page: the DOCTYPE
// line, a head fixing the view's default font, then the page source up to
// its last text character with the fragment markers around the text.
struct ClipboardHtml
{
    std::string html;
    std::size_t fragment_start = 0; // just behind the start marker
    std::size_t fragment_end = 0;   // at the end marker
};

// Nothing when the page has no text character.
std::optional<ClipboardHtml> clipboard_html_for_page(std::string_view page_source);

// The Windows "HTML Format" data: a 135-byte header of byte offsets, the
// HTML, and a closing zero byte. Empty when the HTML is too large for the
// format's eight-digit offsets.
std::string windows_html_format(const ClipboardHtml &clipboard);

} // namespace tavrel
