// A page, through the clipboard HTML that COPY ALL builds of it.

#include "fuzz_check.h"
#include "report/clipboard_html.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char *>(data), size);
    const auto clipboard = tavrel::clipboard_html_for_page(page);
    // A page for which no clipboard HTML is built is a valid outcome, with nothing to check.
    if (!clipboard)
        return 0;

    const std::string_view html = clipboard->html;
    constexpr std::string_view start_marker = "<!--StartFragment-->";
    constexpr std::string_view end_marker = "<!--EndFragment-->";
    // Comes first so that the subtraction two lines down cannot wrap below zero.
    FUZZ_CHECK(clipboard->fragment_start >= start_marker.size());
    FUZZ_CHECK(clipboard->fragment_start < clipboard->fragment_end);
    FUZZ_CHECK(html.substr(clipboard->fragment_start - start_marker.size(), start_marker.size()) == start_marker);
    // substr runs to the end of the HTML, so nothing may follow the end marker.
    FUZZ_CHECK(html.substr(clipboard->fragment_end) == end_marker);
    const std::string_view fragment =
        html.substr(clipboard->fragment_start, clipboard->fragment_end - clipboard->fragment_start);
    // The fragment must be an unchanged stretch of the page.
    FUZZ_CHECK(page.find(fragment) != std::string_view::npos);

    const std::string windows = tavrel::windows_html_format(*clipboard);
    // The header's own StartHTML field gives the same offset, 00000135. The total size is the
    // header, the HTML and one closing NUL.
    constexpr std::size_t header_size = 135;
    FUZZ_CHECK(windows.size() == header_size + html.size() + 1);
    FUZZ_CHECK(windows.compare(0, 32, "Version:1.0\r\nStartHTML:00000135\r") == 0);
    FUZZ_CHECK(std::string_view(windows).substr(header_size, html.size()) == html);
    FUZZ_CHECK(windows.back() == '\0');
    return 0;
}
