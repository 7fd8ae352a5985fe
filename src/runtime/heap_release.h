#pragma once

namespace quarnel {

// The client runs all day: memory it no longer uses goes back to the system.
// Both are no-ops where the C library offers no such control.

// Large blocks (pictures, big answers) are mapped on their own and unmapped
// when freed, instead of staying in the heap once one of their size was freed;
// worker threads share heaps. Call first thing in main: the settings hold
// only for what is allocated after them.
void releaseLargeBlocksOnFree();

// Returns the heap's free pages after a large short-lived working set.
void returnFreeHeapPages();

}  // namespace quarnel
