#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavrel {

class LinkModel;

// The topics whose ID, title or one of whose link targets contains the text,
// letter case ignored as the jump ignores it, in list order. Nothing for an
// empty text.
std::vector<std::size_t> topics_containing(const LinkModel &model, std::string_view text);

} // namespace tavrel
