#pragma once
// A command's memory goes back to the system when the process ends, not before. By default the C
// library hands large blocks back as soon as they are freed and takes fresh pages for the next
// ones; every fresh page costs a page fault, which on a virtual machine costs more than the work a
// scheduling run does in it (a run allocates and frees its search tables many times).

namespace kelvora::cli {

// Called first thing in main(): freed memory stays in the process for reuse.
void KeepFreedMemoryInProcess();

}  // namespace kelvora::cli
