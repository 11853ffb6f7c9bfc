// Working memory whose refusal tests can arrange.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/platform.h"

MEMORY_STATE memory_state;

void reset_memory_state() { memory_state = MEMORY_STATE{}; }

void* request_memory(size_t size) {
    if (memory_state.refuse_in > 0 && --memory_state.refuse_in == 0) return nullptr;
    return std::malloc(size ? size : 1);
}

void keep_freed_memory() {
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (the most it takes) from the heap, and the heap
    // shrunk only past 1 GiB free: two models' worth at any size we load.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}
