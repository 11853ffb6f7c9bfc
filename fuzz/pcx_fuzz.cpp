// Any bytes through the PCX reader; what it accepts must survive our own
// encoder and come back the same.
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
    PCX_IMAGE image;
    IMAGE_REFUSAL why;
    // A refusal must carry a reason in why.text; an empty one aborts.
    if (!read_pcx(data, size, image, why)) {
        if (!why.text[0]) std::abort();
        return 0;
    }
    // One byte per pixel, so an accepted image holds exactly width times height pixels.
    if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
    for (uint8 component : image.palette)
        if (component > 63) std::abort();
    // The round trip compares palettes, so the accepted palette goes into game_palette before
    // encoding.
    std::memcpy(game_palette, image.palette, PALETTE_BYTES);
    if (!encode_pcx(image.pixels.data(), image.width, image.height)) std::abort();
    PCX_IMAGE back;
    // The encoder leaves its file in pcx_output.block, which the reader must take again.
    if (!read_pcx(pcx_output.block.data(), pcx_output.block.size(), back, why)) std::abort();
    if (back.pixels != image.pixels || std::memcmp(back.palette, image.palette, PALETTE_BYTES) != 0) std::abort();
    // Freed after each input, so no output carries into the next.
    release_pcx_output();
    return 0;
}
