/*
 * Wraps a page's HTML for the clipboard and puts the byte offsets of the Windows HTML clipboard
 * format in front. clipboard_html_for_page runs text_span, which steps over markup with
 * markup_end, and places the fragment markers around the span it finds. windows_html_format takes
 * that result and shifts its offsets by the header's length. The offsets count bytes of html, so
 * that string must not change between the two calls.
 */
#include "report/clipboard_html.h"

#include "report/html_text.h"
#include "scan/utf8_text.h"

#include <cstdio>

namespace tavrel {

namespace {

constexpr std::string_view doctype_line = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n";
constexpr std::string_view default_font_head =
    "<head><style> body {font-size: 12pt; font-family: \"Arial\"; }</style></head>";
constexpr std::string_view start_marker = "<!--StartFragment-->";
constexpr std::string_view end_marker = "<!--EndFragment-->";

// Where the markup that begins at source[at] (a '<') ends, as a browser reads
// it: a tag, with '>' inside its quoted attribute values; a comment; a
// declaration or processing instruction. At is returned for a '<' that is
// text.
std::size_t markup_end(std::string_view source, std::size_t at)
{
    const std::string_view rest = source.substr(at);
    auto behind = [&](std::size_t found, std::size_t length) {
        // Markup that is not closed runs to the end of the source, so nothing behind it counts as
        // text.
        return found == std::string_view::npos ? source.size() : at + found + length;
    };
    if (rest.starts_with("<!--"))
        return behind(rest.find("-->", 4), 3);
    const std::size_t name = rest.starts_with("</") ? 2 : 1;
    if (rest.size() <= name)
        return at;
    // A '<' before anything but a letter, '!', '?' or '/' is text, as in "a < b"; "</" before a
    // non-letter runs to the next '>'.
    if (!is_ascii_letter(rest[name]))
        return (rest[1] == '!' || rest[1] == '?' || rest[1] == '/') ? behind(rest.find('>'), 1) : at;
    for (std::size_t i = name; i < rest.size(); ++i) {
        if (rest[i] == '>')
            return at + i + 1;
        // A quote counts only as the first thing after '=' and white space. The scan resumes at
        // the closing quote, so the '>' in title="a>b" does not end the tag.
        if (rest[i] == '=') {
            std::size_t value = i + 1;
            while (value < rest.size() && is_html_space(rest[value]))
                ++value;
            if (value < rest.size() && (rest[value] == '"' || rest[value] == '\'')) {
                const std::size_t close = rest.find(rest[value], value + 1);
                if (close == std::string_view::npos)
                    return source.size();
                i = close;
            }
        }
    }
    return source.size();
}

// Where the page's text begins and where it ends: outside markup, white
// space aside; a character reference counts as one character.
struct TextSpan
{
    std::size_t first = std::string_view::npos;
    std::size_t end = 0;
};

TextSpan text_span(std::string_view source)
{
    TextSpan span;
    for (std::size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (c == '<') {
            const std::size_t markup = markup_end(source, i);
            if (markup != i) {
                i = markup;
                continue;
            }
        }
        std::size_t next = i + 1;
        if (c == '&') {
            // A space, '<' or another '&' before the ';' means this is no reference, and the '&'
            // then counts alone.
            const std::size_t semicolon = source.find_first_of(";<& ", i + 1);
            if (semicolon != std::string_view::npos && source[semicolon] == ';')
                next = semicolon + 1;
        }
        if (!is_html_space(c)) {
            if (span.first == std::string_view::npos)
                span.first = i;
            // Moves on with each character that is not white space, so it ends behind the last
            // one: "<p>Hi &amp; you </p>" gives first 3 and end 15.
            span.end = next;
        }
        i = next;
    }
    return span;
}

} // namespace

std::optional<ClipboardHtml> clipboard_html_for_page(std::string_view page_source)
{
    const TextSpan span = text_span(page_source);
    if (span.first == std::string_view::npos)
        return std::nullopt;
    ClipboardHtml clipboard;
    std::string &html = clipboard.html;
    html.reserve(doctype_line.size() + default_font_head.size() + span.end + start_marker.size() + end_marker.size());
    html.append(doctype_line).append(default_font_head).append(page_source.substr(0, span.first)).append(start_marker);
    clipboard.fragment_start = html.size();
    html.append(page_source.substr(span.first, span.end - span.first));
    clipboard.fragment_end = html.size();
    html.append(end_marker);
    return clipboard;
}

std::string windows_html_format(const ClipboardHtml &clipboard)
{
    // The fixed text and the four eight-digit numbers below add up to this, so the offsets are
    // known before the header is written; a change to the format string changes this number too.
    constexpr std::size_t header_size = 135;
    if (header_size + clipboard.html.size() > 99'999'999)
        return {}; // offsets have eight digits
    char header[header_size + 1];
    const int written = std::snprintf(header, sizeof header,
                                      "Version:1.0\r\nStartHTML:%08zu\r\nEndHTML:%08zu\r\nStartFragment:%08zu\r\n"
                                      "EndFragment:%08zu\r\nSourceURL:unsaved:///ThtmlViewer.htm\r\n",
                                      header_size, header_size + clipboard.html.size(),
                                      header_size + clipboard.fragment_start, header_size + clipboard.fragment_end);
    std::string data(header, std::size_t(written));
    data.append(clipboard.html);
    // EndHTML does not count this byte.
    data.push_back('\0');
    return data;
}

} // namespace tavrel
