#include "cli/process_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace kelvora::cli {

void KeepFreedMemoryInProcess() {
    // Blocks up to 32 MB (the largest the C library allows here) come from the heap, which is
    // neither trimmed below 256 MB nor grown by less than 16 MB at a time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
}

namespace {

// The never-used block of PrepareHeap.
void* volatile g_heapSpacer = nullptr;

}  // namespace

void PrepareHeap(std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // A freed block goes back to the top of the heap, which is not trimmed (above): the pages made
    // ready here are the ones the next allocations use.
    void* block = std::malloc(bytes);
    if (!block) return;
#ifdef MADV_HUGEPAGE
    // Huge pages (where the system offers them on request): the search walks its tables in no
    // particular order, and each miss of the address cache costs a walk of two page tables on a
    // virtual machine. The heap up to the next 2 MB boundary is taken by a block that is never used
    // (nor touched, so it costs no memory), so that every later allocation lies in a whole 2 MB page.
    constexpr std::uintptr_t kHugePage = 2u << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t gap = ((first + kHugePage - 1) & ~(kHugePage - 1)) - first;
    if (gap > 4096) {
        std::free(block);
        g_heapSpacer = std::malloc(gap - 32);  // kept for the life of the process
        // It starts a few bytes before a boundary: a page more makes it end past one too.
        bytes += 4096;
        block = std::malloc(bytes);
        if (!block) return;
    }
#endif
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
#ifdef MADV_HUGEPAGE
    const std::uintptr_t hugeBegin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t hugeEnd = (start + bytes) & ~(kHugePage - 1);
    if (hugeEnd > hugeBegin) madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
#endif
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    std::free(block);
#else
    (void)bytes;
#endif
}

}  // namespace kelvora::cli
