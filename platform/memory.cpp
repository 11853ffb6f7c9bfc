// Working memory whose refusal tests can arrange.
#include <cstdlib>

#include "platform/platform.h"

MEMORY_STATE memory_state;

void reset_memory_state() { memory_state = MEMORY_STATE{}; }

void* request_memory(size_t size) {
    if (memory_state.refuse_in > 0 && --memory_state.refuse_in == 0) return nullptr;
    return std::malloc(size ? size : 1);
}
