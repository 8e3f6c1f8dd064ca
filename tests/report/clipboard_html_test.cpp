/*
 * Checks the HTML made for the clipboard and the Windows clipboard format wrapped around it. The
 * first test gives small pages and compares the whole result, above all where the two fragment
 * markers stand. The second reads the offsets back out of the header and cuts the data with them,
 * so a wrong number shows as wrong text.
 */
#include "report/clipboard_html.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

const std::string prologue = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
                             "<head><style> body {font-size: 12pt; font-family: \"Arial\"; }</style></head>";

TEST(ClipboardHtml, MarkersStandAroundThePageText)
{
    // The start marker goes before the first text that is not white space and the end marker
    // behind the last. Tags between the two stay, and those after the last text are cut off. A
    // non-breaking space written as a reference counts as text.
    const struct { std::string source, expected_after_prologue; } cases[] = {
        {"<br><b>TERMS</b> of use.<br><br>", "<br><b><!--StartFragment-->TERMS</b> of use.<!--EndFragment-->"},
        {"<P><b>x</b></P>", "<P><b><!--StartFragment-->x<!--EndFragment-->"},
        {"<TD>&nbsp;a &amp; b&nbsp;</TD></TR></TABLE></P>",
         "<TD><!--StartFragment-->&nbsp;a &amp; b&nbsp;<!--EndFragment-->"},
        {"  <p>\xE2\x80\xA2 \r\n</p>", "  <p><!--StartFragment-->\xE2\x80\xA2<!--EndFragment-->"},
        {"a & b", "<!--StartFragment-->a & b<!--EndFragment-->"},
        // Markup is read as a browser reads it: a '>' in a quoted value or a
        // comment ends no tag, a '<' that begins no tag is text.
        {"<a title=\"x>y\" name='>'>text</a>", "<a title=\"x>y\" name='>'><!--StartFragment-->text<!--EndFragment-->"},
        {"<!-- a > b --><!x>y<?z>", "<!-- a > b --><!x><!--StartFragment-->y<!--EndFragment-->"},
        {"<b>a < b</b>", "<b><!--StartFragment-->a < b<!--EndFragment-->"},
        {"&lt;script&gt;x&lt;/script&gt;<br>", "<!--StartFragment-->&lt;script&gt;x&lt;/script&gt;<!--EndFragment-->"},
    };
    for (const auto &c : cases) {
        const auto clipboard = clipboard_html_for_page(c.source);
        ASSERT_TRUE(clipboard.has_value()) << c.source;
        EXPECT_EQ(clipboard->html, prologue + c.expected_after_prologue) << c.source;
    }
    // Tags and white space alone leave nothing to mark, so there is no result at all.
    EXPECT_FALSE(clipboard_html_for_page("").has_value());
    EXPECT_FALSE(clipboard_html_for_page("<br> <P>\r\n</P>").has_value());
}

TEST(ClipboardHtml, WindowsHeaderOffsetsMatchTheData)
{
    const std::string page = "<P><b>/p/ ... ...</b> \xE2\x80\xA2 <a href=\"Intro\">Intro</a></P>";
    const auto clipboard = clipboard_html_for_page(page);
    ASSERT_TRUE(clipboard.has_value());
    const std::string data = windows_html_format(*clipboard);

    // The header is 135 bytes, the number it gives for StartHTML: 97 for the version and the four
    // offsets, then 38 for the source line.
    const std::string header = data.substr(0, 135);
    EXPECT_EQ(header.substr(0, 35), "Version:1.0\r\nStartHTML:00000135\r\nEn");
    EXPECT_EQ(header.substr(97), "SourceURL:unsaved:///ThtmlViewer.htm\r\n");
    // An offset is eight digits with leading zeros. For StartHTML the name is 9 characters, so the
    // digits begin 10 after its start and the line break 18 after it.
    auto offset = [&](const std::string &name) {
        const std::size_t at = header.find(name + ":");
        EXPECT_EQ(header.substr(at + name.size() + 9, 2), "\r\n") << name;
        return std::stoul(header.substr(at + name.size() + 1, 8));
    };
    // Offsets count bytes from the start of the data, header included. The bullet in the page is
    // one character but three bytes, so counting characters would put both ends too early.
    EXPECT_EQ(data.substr(offset("StartHTML"), offset("EndHTML") - offset("StartHTML")), clipboard->html);
    EXPECT_EQ(data.substr(offset("StartFragment"), offset("EndFragment") - offset("StartFragment")),
              "/p/ ... ...</b> \xE2\x80\xA2 <a href=\"Intro\">Intro");
    // The closing NUL lies behind EndHTML and is not part of the HTML, which accounts for the one
    // byte more.
    EXPECT_EQ(data.size(), offset("EndHTML") + 1);
    EXPECT_EQ(data.back(), '\0');
}

} // namespace
} // namespace tavrel
