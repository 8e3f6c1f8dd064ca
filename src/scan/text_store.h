#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tavrel {

// Texts kept in blocks that never move, so that many small texts cost no
// allocation each and views of them stay valid while the store lives, moved
// or not. It cannot be copied: copies of the views would point into the
// original.
class TextStore
{
public:
    TextStore() = default;
    TextStore(TextStore &&) = default;
    TextStore &operator=(TextStore &&) = default;

    // A copy of text that lives as long as the store.
    std::string_view keep(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_free = nullptr;
    std::size_t m_left = 0;
};

} // namespace tavrel
