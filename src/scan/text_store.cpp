#include "scan/text_store.h"

#include <algorithm>

namespace tavrel {

namespace {

// Small enough to come from the heap that earlier runs left, not from fresh pages.
constexpr std::size_t block_size = std::size_t{64} * 1024;

} // namespace

std::string_view TextStore::keep(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() > m_left) {
        const std::size_t size = std::max(block_size, text.size());
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_free = m_blocks.back().get();
        m_left = size;
    }
    char *const kept = std::copy(text.begin(), text.end(), m_free) - text.size();
    m_free += text.size();
    m_left -= text.size();
    return {kept, text.size()};
}

} // namespace tavrel
