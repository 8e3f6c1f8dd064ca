#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// How text from a project reaches the HTML that Tavrel writes (the report
// page, status pages, the clipboard HTML derived from them). Nothing a
// project holds can become a live element, attribute or script there.
//
// Common to all three: a character reference already in the text ("&amp;",
// "&#39;", "&lt;") is passed through as written, so that ordinary text comes
// out byte for byte as it went in; a '&' that starts no reference is written
// "&amp;".

// White space as HTML reads it between and inside tags.
inline bool is_html_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Topic IDs, link targets and paths as text between tags: '<' and '>' as
// "&lt;" and "&gt;".
void append_html_text(std::string &html, std::string_view text);
std::string html_text(std::string_view text);

// The same inside an attribute value in double quotes: '"' as "&quot;" too.
void append_html_attribute(std::string &html, std::string_view text);

// A topic's title, whose inline formatting the page shows: elements of an
// allow-list (b, i, u, font, span, br and the like) are kept with harmless
// attributes only; every other tag, comment or declaration is written as
// text; a CDATA section is text. Elements the title opens are closed at its
// end, and closing tags it did not open are dropped, so that no formatting
// runs on beyond the title.
void append_title_html(std::string &html, std::string_view title);

} // namespace tavrel
