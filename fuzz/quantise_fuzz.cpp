// Colour quantiser on arbitrary texels and key words: input is the key word
// (4 bytes, little-endian) followed by the texels, 3 bytes each.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "textures/colour_quantiser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4 + 3 * 65536) return 0;
    uint32 key_word = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    const uint8* rgb = data + 4;
    sint32 count = sint32((size - 4) / 3);
    // Exact-size copies, so that the sanitiser sees any read or write past them.
    std::vector<uint8> texels(rgb, rgb + 3 * size_t(count));
    std::vector<uint8> indices(static_cast<size_t>(count));
    std::vector<uint8> palette(768);
    std::vector<sint16> cells(32768, -1);
    if (quantise_image(texels.data(), indices.data(), palette.data(), count, key_word, cells.data()) != 1) abort();

    const bool key_on = (key_word >> 24) != 0;
    bool any_key = false;
    auto is_key = [&](sint32 i) {
        return texels[3 * i] == uint8(key_word) && texels[3 * i + 1] == uint8(key_word >> 8) &&
               texels[3 * i + 2] == uint8(key_word >> 16);
    };
    for (sint32 i = 0; i < count; i++) any_key |= key_on && is_key(i);
    const bool reserved = key_on && (any_key || (key_word & COLOUR_KEY_RESERVE));
    if (reserved && (palette[0] | palette[1] | palette[2])) abort();
    for (sint32 i = 0; i < count; i++) {
        if (reserved && is_key(i) != (indices[i] == 0)) abort();  // key texels and only they take entry 0
        // A texel's index is its cell's.
        sint32 cell = ((texels[3 * i] >> 3) << 10) | ((texels[3 * i + 1] >> 3) << 5) | (texels[3 * i + 2] >> 3);
        if (!(reserved && is_key(i)) && cells[cell] != indices[i]) abort();
    }
    return 0;
}
