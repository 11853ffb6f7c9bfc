// The texture page's records and how a page is built from a sheet: tiles cut
// in reading order, laid row by row, and the maps moved onto the new page.
#include "textures/texture_page.h"

#include <cstdio>
#include <cstring>

#include "model/build_object.h"
#include "model/object_model.h"
#include "screen/shell.h"
#include "textures/texture_sheet.h"

// Holds the live page, its map table and tiles, and builds a replacement page inside a
// TEXTURE_BUILD. cut_texture_tiles copies the sheet's whole tiles, in reading order, into one
// block. move_tmaps lays those tiles row by row onto a 256-texel-wide page; when asked to remap,
// it first moves each map offset to its tile's new place. Maps whose tile is gone, or whose
// rectangle leaves the page, are reset to the free entry and counted. lend_texture_page hands the
// page, map table and sprite table to the renderer, and reset and release call it after changing
// the buffers.
TEXTURE_PAGE texture_page;
TEXTURE_INFO texture_info[TEXTURE_INFO_COUNT];
TEXTURE_TILES texture_tiles;

// The page and tiles are emptied before lending, so the renderer is given a null page with every
// map and sprite free.
void reset_texture_page() {
    texture_page = TEXTURE_PAGE{};
    texture_tiles = TEXTURE_TILES{};
    init_system();
    reset_sprite_info();
    lend_texture_page();
}

namespace {
const TEXTURE_INFO FREE_MAP = {TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE};

// u_max and v_max are 8.8 largest coordinates, so the whole part plus one is the size in texels:
// 0x3FFF gives 63 + 1 = 64.
sint32 map_width(const TEXTURE_INFO& map) { return (map.u_max >> 8) + 1; }
sint32 map_height(const TEXTURE_INFO& map) { return (map.v_max >> 8) + 1; }
}  // namespace

void init_system() {
    for (TEXTURE_INFO& map : texture_info) map = FREE_MAP;
}

// For example, both 0 and 300 give 64, while 32 stays 32.
sint32 used_tile_size(sint32 size) {
    return size >= TILE_SIZE_MIN && size <= TILE_SIZE_MAX ? size : TILE_SIZE_UNSET;
}

SPRITE_INFO sprite_info[SPRITE_INFO_COUNT];

void reset_sprite_info() {
    for (SPRITE_INFO& s : sprite_info) s = SPRITE_INFO{TEXTURE_FREE, 1, 1, 0, 0, 0, 0};
}

void lend_texture_page() {
    if (texture_page.texels.empty()) {
        set_texture_view(TEXTURE_VIEW{nullptr, 0, texture_info, TEXTURE_INFO_COUNT, sprite_info, SPRITE_INFO_COUNT});
        return;
    }
    set_texture_view(TEXTURE_VIEW{texture_page.texels.data(), texture_page_size(), texture_info,
                                  TEXTURE_INFO_COUNT, sprite_info, SPRITE_INFO_COUNT});
}

// --- Tiles and the page -------------------------------------------------------------

int cut_texture_tiles(TEXTURE_BUILD& build) { return cut_texture_tiles(build, tile_width, tile_height); }

// tiles is cleared first, so a failed allocation leaves no tiles and a count of 0. Only whole
// tiles count: a 320 x 200 sheet with 64 x 64 tiles gives 3 rows of 5, which is 15 tiles. A sheet
// smaller than one tile gives 0 tiles, so the loop never divides by a column count of 0.
int cut_texture_tiles(TEXTURE_BUILD& build, sint32 tile_w, sint32 tile_h) {
    build.tiles.clear();
    const sint32 tw = build.tile_width = used_tile_size(tile_w);
    const sint32 th = build.tile_height = used_tile_size(tile_h);
    const sint64 count = sint64(build.sheet_height / th) * (build.sheet_width / tw);
    build.tile_count = sint32(count < sint64(TILE_CAP) ? count : sint64(TILE_CAP));
    if (!alloc_pixels(build.tiles, size_t(build.tile_count) * size_t(tw * th) + 1, 0)) {
        build.tile_count = 0;
        return 1;
    }
    const sint32 columns = build.sheet_width / tw;
    // Tile n comes from sheet tile row n / columns and column n % columns, and is stored as th
    // rows of tw bytes.
    for (sint32 n = 0; n < build.tile_count; n++) {
        const uint8* from = build.sheet_pixels.data() + size_t(n / columns) * th * build.sheet_width +
                            size_t(n % columns) * tw;
        uint8* to = build.tiles.data() + size_t(n) * tw * th;
        for (sint32 r = 0; r < th; r++) std::memcpy(to + r * tw, from + size_t(r) * build.sheet_width, size_t(tw));
    }
    return 0;
}

// With 64-wide tiles, 4 fit in a page row, so 15 tiles give 64 x (15 / 4 + 1) = 256 rows. On
// allocation failure it returns before the remap, so build.maps are untouched.
int move_tmaps(TEXTURE_BUILD& build, bool remap) {
    const sint32 tw = build.tile_width, th = build.tile_height;
    const sint32 per_row = TEXTURE_PAGE_WIDTH / tw;
    build.page_height = th * (build.tile_count / per_row + 1);
    if (!alloc_pixels(build.page, size_t(build.page_height) * TEXTURE_PAGE_WIDTH + TEXTURE_PAGE_TAIL, 0)) {
        show_status("AllocFail in move_tmaps()");
        return 1;
    }
    // The remap runs only when a page exists, and before the texels are copied. It treats the
    // current page's numbers and the current sheet's size as the previous layout.
    if (remap && !texture_page.texels.empty()) {
        PREVIOUS_PAGE previous{texture_page.width, texture_page.height, texture_page.scroll_row};
        remap_texture_maps(previous, build, texture_sheet.width, texture_sheet.height);
    }
    for (sint32 n = 0; n < build.tile_count; n++) {
        uint8* to = build.page.data() + size_t(n / per_row) * th * TEXTURE_PAGE_WIDTH + size_t(n % per_row) * tw;
        const uint8* from = build.tiles.data() + size_t(n) * tw * th;
        for (sint32 r = 0; r < th; r++) std::memcpy(to + r * TEXTURE_PAGE_WIDTH, from + r * tw, size_t(tw));
    }
    return 0;
}

// A map keeps its offset when the column count is unchanged and the row count did not shrink.
// Otherwise the offset is split into a texel row and column, using the previous page's width as
// stride, then into tile row r and column c. Tile k = r x nc + c is then placed the way move_tmaps
// places it, keeping the position inside the tile. Example with 64 x 64 tiles, nc 5 and stride
// 256: offset 70 x 256 + 10 gives r 1, c 0 and k 5. That lands on page tile row 1, column 1, at
// offset 70 x 256 + 64 + 10.
void remap_texture_maps(const PREVIOUS_PAGE& previous, TEXTURE_BUILD& build, sint32 previous_width,
                        sint32 previous_height) {
    if (build.sheet_width != previous_width || build.sheet_height < previous_height)
        show_message("WARNING: New TGA size may cause undesirable effects!");
    const sint32 tw = build.tile_width, th = build.tile_height;
    const sint32 nc = build.sheet_width / tw, nr = build.sheet_height / th;
    const sint32 pc = previous_width / tw, pr = previous_height / th;
    const sint32 per_row = TEXTURE_PAGE_WIDTH / tw;
    const sint32 stride = previous.width > 0 ? previous.width : TEXTURE_PAGE_WIDTH;
    sint32 removed = 0;
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        TEXTURE_INFO& map = build.maps[i];
        if (map.offset == TEXTURE_FREE) continue;
        const sint32 o = map.offset;
        if (nc == pc && nr >= pr && o >= 0) continue;  // same place on the new page
        const sint32 y = o / stride, x = o % stride;
        const sint32 r = y / th, c = x / tw;
        const sint32 k = r * nc + c;
        // A tile past the right or bottom edge, or past the tile cap, is gone.
        if (o < 0 || c >= nc || r >= nr || k >= build.tile_count) {
            map = FREE_MAP;
            removed++;
            continue;
        }
        map.offset = ((k / per_row) * th + y % th) * TEXTURE_PAGE_WIDTH + (k % per_row) * tw + x % tw;
    }
    // A moved map can still reach past the new page's width or height, so a bounds pass follows
    // and its count joins the total.
    removed += free_maps_outside(build.maps, build.page_height);
    build.removed += removed;
    if (removed) {
        char text[64];
        std::snprintf(text, sizeof text, "\t\t%d textmaps have been removed from model", removed);
        write_log(text);
    }
}

// Entry 0 is skipped. For example, offset 250 with a width of 8 gives x 250, and 250 + 8 = 258 >
// 256, so that map is freed.
sint32 free_maps_outside(TEXTURE_INFO* maps, sint32 rows) {
    sint32 freed = 0;
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        TEXTURE_INFO& map = maps[i];
        if (map.offset == TEXTURE_FREE) continue;
        const sint32 x = map.offset % TEXTURE_PAGE_WIDTH, y = map.offset / TEXTURE_PAGE_WIDTH;
        if (map.offset < 0 || x + map_width(map) > TEXTURE_PAGE_WIDTH || y + map_height(map) > rows) {
            map = FREE_MAP;
            freed++;
        }
    }
    return freed;
}

// Each page texel has three mirror bytes. Offset 10 gives address 30, which is valid only if the
// mirror holds at least 33 bytes.
sint64 page_to_rgb_address(sint32 offset) {
    const sint64 address = sint64(offset) * 3;
    if (offset < 0 || address + 3 > sint64(rgb_mirror.rgb.size())) return -1;
    return address;
}

void rebuild_all_objects() {
    for (int slot = 0; slot < MAX_OBJECTS; slot++)
        if (object_table[slot].used && object_table[slot].shown) build_object(slot, nullptr);
}

// The page, tiles and sheet are cleared and asked to shrink. The page is then lent again, so the
// renderer is given a null page instead of the released texels.
void free_texture_buffers() {
    texture_page.texels.clear();
    texture_page.texels.shrink_to_fit();
    texture_page.height = 0;
    texture_tiles.tile_block.clear();
    texture_tiles.tile_block.shrink_to_fit();
    texture_sheet.pixels.clear();
    texture_sheet.pixels.shrink_to_fit();
    lend_texture_page();
}
