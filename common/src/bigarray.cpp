#include "common/bigarray.h"

#include <cstdlib>
#include <sys/mman.h>

namespace common::detail {

namespace {
constexpr std::size_t kBig = BigArray<unsigned char>::kZeroedFrom;
}

void* bigAllocate(std::size_t bytes) {
    if (bytes < kBig) {
        void* p = std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Large pages where the system hands them out on request: one fault per
    // 2 MiB instead of per 4 KiB. Only a hint; nothing depends on it.
    ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void bigFree(void* p, std::size_t bytes) noexcept {
    if (bytes < kBig)
        std::free(p);
    else
        ::munmap(p, bytes);
}

} // namespace common::detail
