#pragma once
// The C library's heap, kept from holding on to memory the app no longer uses.

// glibc raises its trim and mmap thresholds each time a large block is freed (up to
// 64 MiB and 32 MiB): after one folder walk every thread's heap would keep that much
// free memory for good. Fixed thresholds keep freed memory going back. Call once,
// before other threads start.
void useFixedHeapThresholds();

// Hands the free pages of every thread's heap back to the system.
void trimHeap();
