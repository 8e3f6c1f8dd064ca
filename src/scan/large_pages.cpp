#include "scan/large_pages.h"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h> // platform-specific: madvise
#endif

namespace tavrel {

namespace {

constexpr std::size_t large_page = std::size_t(2) << 20;

} // namespace

// Platform-specific: Linux transparent huge pages. Windows grants large
// pages only with a privilege that users do not have, so it is left alone.
#ifdef __linux__

void advise_large_pages(char *data, std::size_t size)
{
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(large_page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // a refusal changes nothing
}

#else

void advise_large_pages(char *, std::size_t) {}

#endif

// Blocks below a large page gain nothing from one; larger ones are rounded
// up to whole large pages, whose rest is never touched unless filled.
LargeBlock::LargeBlock(std::size_t size) : aligned(size >= large_page)
{
    if (!aligned) {
        block = ::operator new(size);
        return;
    }
    const std::size_t rounded = (size + large_page - 1) & ~(large_page - 1);
    block = ::operator new(rounded, std::align_val_t(large_page));
    advise_large_pages(static_cast<char *>(block), rounded);
}

// Unsized: not every compiler offers sized deallocation by default.
LargeBlock::~LargeBlock()
{
    if (aligned)
        ::operator delete(block, std::align_val_t(large_page));
    else
        ::operator delete(block);
}

} // namespace tavrel
