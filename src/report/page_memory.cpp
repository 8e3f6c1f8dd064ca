#include "report/page_memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h> // platform-specific: madvise
#endif

namespace tavrel {

// Platform-specific: Linux transparent huge pages. Windows grants large
// pages only with a privilege that users do not have, so it is left alone.
#ifdef __linux__

void advise_large_pages(char *data, std::size_t size)
{
    constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge_page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // a refusal changes nothing
}

#else

void advise_large_pages(char *, std::size_t) {}

#endif

} // namespace tavrel
