#pragma once

#include <string>
#include <string_view>

namespace tavrel {

class LinkModel;

// The report as plain text that pastes into a spreadsheet: the header lines,
// one tab-separated line per topic (number, topic, outgoing entries,
// incoming entries; entries within a cell divided by "; ", unmatched targets
// marked "(unmatched)"), the totals, then the list of unmatched links. Titles
// have their character references decoded and line breaks and tabs turned
// into spaces. Lines end in CR LF.
std::string report_text(const LinkModel &model, std::string_view project_path_text);

} // namespace tavrel
