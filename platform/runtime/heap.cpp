#include "platform/runtime/heap.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#ifdef __GLIBC__
#include <malloc.h>
#endif

void useFixedHeapThresholds() {
#ifdef __GLIBC__
    // glibc's own starting values; setting them is what stops them from growing.
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void trimHeap() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}
