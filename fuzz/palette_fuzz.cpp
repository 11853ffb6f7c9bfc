// Any bytes through the palette overlay's choice: a PCX palette, a raw
// palette of 6-bit values, or a refusal with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "screen/palette.h"
#include "platform/platform.h"
#include "textures/textures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8 palette[PALETTE_BYTES];
    std::memset(palette, 0xEE, sizeof palette);
    IMAGE_REFUSAL why;
    const int source = read_palette_file(data, size, palette, why);
    if (source == PALETTE_REFUSED) {
        if (!why.text[0]) std::abort();
        for (uint8 b : palette)
            if (b != 0xEE) std::abort();  // a refusal writes nothing
        return 0;
    }
    for (uint8 b : palette)
        if (b > 63) std::abort();
    if (source == PALETTE_RAW && (size != PALETTE_BYTES || std::memcmp(palette, data, PALETTE_BYTES) != 0)) std::abort();
    return 0;
}
