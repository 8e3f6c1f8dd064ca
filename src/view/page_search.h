#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {
struct ReportPage;
}

// The text a piece of a page shows: tags left out, character references
// decoded as a topic link's target is, and each run of white space one
// space. A line break, a rule or a new cell shows as a line feed, which no
// typed text holds, so that a match stays within one line.
std::string visible_text(std::string_view html);

// The row numbers, from 1 to rowCount, of the topic rows whose topic, links
// out or links in show the text, letter case ignored as the jump ignores
// it. Nothing for an empty text.
std::vector<std::size_t> rows_showing(const tavrel::ReportPage &page, std::size_t rowCount, std::string_view text);
