#pragma once

#include "check/check_registry.h"

#include <string_view>
#include <vector>

namespace tavrel {

class LinkModel;

// A target that names a topic of another help file: "other.chm::/topic.htm"
// or a help file itself (.chm, .hlp, .mshc, .hmxp, .hmxz; letter case ignored).
bool names_other_help_file(std::string_view target);

// Per unmatched link of the link model: which of the three link checks
// (broken-link, anchor-link, external-link) it is for.
std::vector<Check> classify_unmatched_links(const LinkModel &links);

} // namespace tavrel
