// Renderer set-up shared by the drawing targets: shade tables and a texture
// page once, then per input a viewport from 1 x 1 up inside a sentinel
// border, and texture and sprite tables of exactly the size the input asks.
#pragma once

#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/sentinel_border.h"
#include "render3d/render3d.h"

struct FuzzRender {
    enum { PAGE_ROWS = 64 };
    std::vector<uint8_t> page;
    std::vector<RENDER_TEXTURE> maps;
    std::vector<RENDER_SPRITE> sprites;

    FuzzRender() {
        reset_render_context();
        reset_draw_state();
        for (int level = 0; level < SHADE_LEVELS; level++)
            for (int c = 0; c < PALETTE_COLOURS; c++) {
                LIGHT_TABLE[level * PALETTE_COLOURS + c] = uint8_t(c + 37 * level);
                SHADE_TABLE[c * SHADE_LEVELS + level] = uint8_t(c * 3 + level * 5 + 1);
            }
        page.assign(size_t(PAGE_ROWS) * 256 + TEXTURE_PAGE_TAIL, 0);
        for (int i = 0; i < PAGE_ROWS * 256; i++) page[size_t(i)] = uint8_t(i * 7 + (i >> 8) * 3);
    }

    // Mostly small viewports, sometimes up to the largest surface.
    static int pick_size(FuzzBytes& in, int largest) {
        return in.u8() < 200 ? in.range(1, 48) : in.range(1, largest);
    }

    // Texture maps and sprites from the input: offsets anywhere, sizes any.
    void pick_textures(FuzzBytes& in) {
        maps.resize(size_t(in.range(0, 8)));
        for (RENDER_TEXTURE& m : maps) m = RENDER_TEXTURE{in.s32(), in.u16(), in.u16()};
        sprites.resize(size_t(in.range(0, 4)));
        for (RENDER_SPRITE& s : sprites)
            s = RENDER_SPRITE{in.s32(), in.u16(), in.u16(), in.s16(), in.s16(), in.s16(), in.s16()};
        TEXTURE_VIEW view{page.data(), PAGE_ROWS * 256, maps.data(), sint32(maps.size()), sprites.data(),
                          sint32(sprites.size())};
        set_texture_view(view);
    }
};

// A viewport of the input's size inside a sentinel border.
inline SentinelSurface pick_viewport(FuzzBytes& in) {
    int w = FuzzRender::pick_size(in, SURFACE_MAX_WIDTH);
    int h = FuzzRender::pick_size(in, SURFACE_MAX_HEIGHT);
    SentinelSurface surface(w, h);
    sint32 near_distance = in.range(-100, 400), far_distance = in.range(-100, 40000);
    sint32 fov = in.range(0, 200);
    FUZZ_CHECK(set_viewport(0, 0, w, h, near_distance, far_distance, fov, surface.pitch, surface.origin()) == 1);
    return surface;
}

// The input's rest as whole words, in a block of exactly that size.
inline std::vector<sint16> rest_as_words(FuzzBytes& in) {
    std::vector<sint16> words(in.remaining() / 2);
    for (sint16& w : words) w = in.s16();
    return words;
}
