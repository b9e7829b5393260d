#include "cli/process_memory.h"

#include <malloc.h>

namespace kelvora::cli {

void KeepFreedMemoryInProcess() {
    // Blocks up to 32 MB (the largest the C library allows here) come from the heap, which is
    // neither trimmed below 256 MB nor grown by less than 16 MB at a time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
}

}  // namespace kelvora::cli
