// The program's pseudo-random generator: a 32-bit linear congruential
// sequence whose upper bits give 15-bit numbers.
#include "platform/platform.h"

RANDOM_STATE random_state;

void seed_random(uint32 seed) { random_state.seed = seed; }

sint32 random_number() {
    random_state.seed = random_state.seed * 1103515245u + 12345u;
    return sint32((random_state.seed >> 16) & 0x7FFF);
}
