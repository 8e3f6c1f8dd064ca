#pragma once

#include <cstddef>

namespace tavrel {

// Asks the system to back a large buffer that is about to be filled with
// large memory pages, which saves most of the page faults of a first fill.
// Only a hint: it does nothing where the system offers no such hint.
void advise_large_pages(char *data, std::size_t size);

// Room for a large array that is about to be filled: aligned to a large
// page and advised as a whole, so that large pages can back all of it.
class LargeBlock
{
public:
    explicit LargeBlock(std::size_t size);
    LargeBlock(const LargeBlock &) = delete;
    LargeBlock &operator=(const LargeBlock &) = delete;
    ~LargeBlock();

    void *data() const { return block; }

private:
    bool aligned; // to a large page
    void *block;
};

} // namespace tavrel
