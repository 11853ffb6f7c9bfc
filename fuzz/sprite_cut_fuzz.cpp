// Any sprite entry and any mirror through the entry parser and the cutter:
// nothing is read outside the mirror, and every sprite cut lies inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "textures/textures.h"
#include "wad/wad.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headless_start();
    headless_set_unattended(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    // The entry: bytes up to the first newline.
    std::string entry;
    while (in.remaining() && entry.size() < 300) {
        char c = char(in.u8());
        if (c == '\n') break;
        entry += c;
    }
    SPRITE_ENTRY e;
    const char* why = nullptr;
    const int parsed = parse_sprite_entry(entry.c_str(), e, &why);
    FUZZ_CHECK(parsed ? why == nullptr : why != nullptr);
    if (parsed) FUZZ_CHECK(e.first >= 0 && e.last >= e.first && e.path[0] != 0);

    // The mirror: a width (mostly the page's), a height in rows, then texels
    // drawn from a palette of key, cyan and two colours so cells vary.
    const int width = in.u8() < 240 ? 256 : in.range(0, 300);
    const int rows = in.range(0, 64 * 9);
    rgb_mirror.width = width;
    rgb_mirror.height = rows;
    rgb_mirror.rgb.assign(size_t(width) * size_t(rows) * 3, 0);
    rgb_mirror.rgb.shrink_to_fit();
    static const uint8_t colours[4][3] = {{255, 0, 255}, {0, 255, 255}, {10, 20, 30}, {255, 255, 255}};
    const size_t texels = size_t(width) * size_t(rows);
    for (size_t t = 0; t < texels; t++) {
        const uint8_t pick = in.remaining() ? data[in.pos + t % in.remaining()] : 0;
        std::memcpy(&rgb_mirror.rgb[t * 3], colours[(pick >> (2 * (t % 4))) & 3], 3);
    }
    requested_count = parsed ? e.last + 1 : in.range(-5, 400);
    cut_sprites();
    FUZZ_CHECK(requested_count >= 0 && requested_count <= SPRITE_ENTRY_MAX);
    for (int k = 0; k < SPRITE_INFO_COUNT; k++) {
        const SPRITE_INFO& s = sprite_info[k];
        if (k >= requested_count) {
            FUZZ_CHECK(s.offset == -1);
            continue;
        }
        FUZZ_CHECK(width == 256);
        const int w = (s.u_max >> 8) + 1, h = (s.v_max >> 8) + 1;
        const int x = s.offset % 256, y = s.offset / 256;
        FUZZ_CHECK(s.offset >= 0 && x + w <= 256 && y + h <= rows);
        FUZZ_CHECK(x / 64 == k % 4 && (x + w - 1) / 64 == k % 4 && y / 64 == k / 4);
    }
    return 0;
}
