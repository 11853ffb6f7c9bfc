// Shared helpers of the draw-list, span and face tests: a surface with a
// sentinel border around the viewport, synthetic shade tables, a texture
// page with a coordinate map, and record builders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "render3d/render3d.h"

namespace draw_test {

enum : uint8 { SENTINEL = 0xEE, BACKGROUND = 0xD0 };

// Viewport of w x h pixels inside a larger buffer whose border must never
// change.
struct Surface {
    int w, h, border, pitch;
    std::vector<uint8> pixels;
    Surface(int width, int height, int border_px = 24) : w(width), h(height), border(border_px) {
        pitch = w + 2 * border;
        pixels.assign(size_t(pitch) * (h + 2 * border), SENTINEL);
        clear(BACKGROUND);
        use();
    }
    void use() { EXPECT_EQ(set_viewport(border, border, w, h, 32, 30000, 35, pitch, pixels.data()), 1); }
    uint8* origin() { return pixels.data() + size_t(border) * pitch + border; }
    const uint8* origin() const { return pixels.data() + size_t(border) * pitch + border; }
    uint8 at(int x, int y) const { return origin()[size_t(y) * pitch + x]; }
    void clear(uint8 v) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) origin()[size_t(y) * pitch + x] = v;
    }
    int count_not(uint8 v) const {
        int n = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) n += at(x, y) != v;
        return n;
    }
    bool border_intact() const {
        int total_h = h + 2 * border;
        for (int y = 0; y < total_h; y++)
            for (int x = 0; x < pitch; x++) {
                bool inside = y >= border && y < border + h && x >= border && x < border + w;
                if (!inside && pixels[size_t(y) * pitch + x] != SENTINEL) return false;
            }
        return true;
    }
};

// Level 0 of LIGHT_TABLE is the identity; other levels and SHADE_TABLE are
// distinct, easily recognised values.
inline uint8 light_of(int level, int colour) { return level == 0 ? uint8(colour) : uint8(colour + 37 * level); }
inline uint8 shade_of(int colour, int level) { return uint8(colour * 3 + level * 5 + 1); }
inline void synthetic_shade_tables() {
    for (int e = 0; e < SHADE_LEVELS; e++)
        for (int c = 0; c < PALETTE_COLOURS; c++) {
            LIGHT_TABLE[e * PALETTE_COLOURS + c] = light_of(e, c);
            SHADE_TABLE[c * SHADE_LEVELS + e] = shade_of(c, e);
        }
}

// A palette of eight ramps of 32 colours, 6-bit components.
inline std::vector<uint8> ramp_palette() {
    std::vector<uint8> p(PALETTE_BYTES);
    static const int hue[8][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    for (int c = 0; c < 256; c++) {
        int ramp = c / 32, k = c % 32;
        for (int i = 0; i < 3; i++) p[c * 3 + i] = uint8(hue[ramp][i] ? k * 2 : k / 2);
    }
    return p;
}

// A texture page of `rows` rows plus its zero tail, with a 16 x 16
// coordinate map (texel = v * 16 + u) as map COORD_MAP.
enum { COORD_MAP = 5, COORD_OFFSET = 16 * 256 + 32, COORD_SIZE = 16 };
struct Page {
    std::vector<uint8> texels;
    std::vector<RENDER_TEXTURE> maps;
    std::vector<RENDER_SPRITE> sprites;
    sint32 size;
    explicit Page(int rows = 64) : size(rows * 256) {
        texels.assign(size_t(size) + TEXTURE_PAGE_TAIL, 0);
        for (int i = 0; i < size; i++) texels[i] = uint8(i * 7 + (i >> 8) * 3);
        for (int v = 0; v < COORD_SIZE; v++)
            for (int u = 0; u < COORD_SIZE; u++) texels[COORD_OFFSET + v * 256 + u] = uint8(v * 16 + u);
        maps.assign(TEXTURE_MAP_CAPACITY, RENDER_TEXTURE{-1, 0x3FFF, 0x3FFF});
        maps[COORD_MAP] = RENDER_TEXTURE{COORD_OFFSET, COORD_SIZE * 256 - 1, COORD_SIZE * 256 - 1};
        sprites.assign(SPRITE_CAPACITY, RENDER_SPRITE{-1, 256, 256, 0, 0, 0, 0});
        use();
    }
    void use() {
        TEXTURE_VIEW v{texels.data(), size, maps.data(), sint32(maps.size()), sprites.data(), sint32(sprites.size())};
        set_texture_view(v);
    }
};

// Fresh renderer state for every test.
// A room vertex at a view-space position (14-bit fixed point), projected as
// the renderer projects vertices onto a width by height viewport.
inline ROOM_VERTEX room_vertex(sint32 x, sint32 y, sint32 z, int shade, int width, int height) {
    ROOM_VERTEX r{};
    r.x = x;
    r.y = y;
    r.z = z;
    r.shade = sint16(shade);
    if (r.z < viewport.near_plane) {
        r.flags = sint16(CLIP_NEAR);
        return r;
    }
    sint64 d = r.z / viewport.focal_length;
    sint64 sx = r.x / d + viewport.centre_x, sy = r.y / d + viewport.centre_y;
    int f = 0;
    if (sx < 0) f |= CLIP_LEFT;
    if (sx > width - 1) f |= CLIP_RIGHT;
    if (sy < 0) f |= CLIP_TOP;
    if (sy > height - 1) f |= CLIP_BOTTOM;
    r.sx = sint16(std::clamp<sint64>(sx, -32760, 32760));
    r.sy = sint16(std::clamp<sint64>(sy, -32760, 32760));
    r.flags = sint16(f);
    return r;
}

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_render_context();
        reset_draw_state();
        synthetic_shade_tables();
    }
};

struct Pt {
    int x, y, shade = 0, u = 0, v = 0;
};

// Record builders: kind first, then the fields of the layout.
inline std::vector<sint16> flat_record(int colour, std::initializer_list<Pt> pts, int kind = DRAW_FLAT) {
    std::vector<sint16> r = {sint16(kind), sint16(pts.size())};
    for (auto& p : pts) r.insert(r.end(), {sint16(p.x), sint16(p.y)});
    r.push_back(sint16(colour));
    return r;
}
inline std::vector<sint16> gouraud_record(int colour, std::initializer_list<Pt> pts) {
    std::vector<sint16> r = {DRAW_GOURAUD, sint16(pts.size())};
    for (auto& p : pts) r.insert(r.end(), {sint16(p.x), sint16(p.y), sint16(p.shade)});
    r.push_back(sint16(colour));
    return r;
}
inline std::vector<sint16> tmap_record(int kind, sint32 offset, std::initializer_list<Pt> pts, int attribute = 0) {
    bool shaded = kind == DRAW_GTMAP || kind == DRAW_WGTMAP;
    std::vector<sint16> r = {sint16(kind), sint16(pts.size())};
    for (auto& p : pts) {
        r.insert(r.end(), {sint16(p.x), sint16(p.y)});
        if (shaded) r.push_back(sint16(p.shade));
        r.insert(r.end(), {sint16(p.u), sint16(p.v)});
    }
    r.push_back(0);
    r.push_back(0);
    put_texel_offset(&r[r.size() - 2], offset);
    if (shaded) r.push_back(sint16(attribute));
    return r;
}
inline std::vector<sint16> line_record(int x0, int y0, int x1, int y1, int colour) {
    return {DRAW_LINE, sint16(x0), sint16(y0), sint16(x1), sint16(y1), sint16(colour)};
}
inline void draw(const std::vector<sint16>& r) { draw_record(r.data(), sint32(r.size())); }

// Appends a whole record to the list.
inline bool append(sint64 key, const std::vector<sint16>& r) {
    sint16* at = append_draw_record(key, sint32(r.size()));
    if (!at) return false;
    for (size_t i = 0; i < r.size(); i++) at[i] = r[i];
    return true;
}

}  // namespace draw_test
