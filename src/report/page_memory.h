#pragma once

#include <cstddef>

namespace tavrel {

// Asks the system to back a large buffer that is about to be filled with
// large memory pages, which saves most of the page faults of a first fill.
// Only a hint: it does nothing where the system offers no such hint.
void advise_large_pages(char *data, std::size_t size);

} // namespace tavrel
