#pragma once
// A command's memory goes back to the system when the process ends, not before. By default the C
// library hands large blocks back as soon as they are freed and takes fresh pages for the next
// ones; every fresh page costs a page fault, which on a virtual machine costs more than the work a
// scheduling run does in it (a run allocates and frees its search tables many times).

#include <cstddef>

namespace kelvora::cli {

// Called first thing in main(): freed memory stays in the process for reuse.
void KeepFreedMemoryInProcess();

// For a command that loads and works on a whole timetable: the next `bytes` of the heap are made
// ready in one request to the system (about a tenth of the cost of a page fault per page on a
// virtual machine) rather than page by page as the work first touches them, in 2 MB pages where
// the system gives them on request. Without the system's support (Linux before 5.14) the pages
// simply come as they are touched.
void PrepareHeap(std::size_t bytes);

}  // namespace kelvora::cli
