#include "runtime/heap_release.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quarnel {

void releaseLargeBlocksOnFree() {
#if defined(__GLIBC__)
    // A fixed threshold turns off glibc's raising of it after each freed
    // mapping, which otherwise keeps later pictures in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Each thread that allocates would get a heap of its own, kept at its
    // high-water mark; the few threads here share two.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreeHeapPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace quarnel
