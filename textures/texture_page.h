// The texture page: every texture of the model in one 256-texel-wide 8-bit
// image built from the tiles of a texture sheet, the texture loads that build
// it, and its view in the texture window.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "render3d/render3d.h"

// One texture map: its first texel's offset in the page (-1 when free) and
// its largest u and v in 8.8; the renderer reads the table as it is.
typedef RENDER_TEXTURE TEXTURE_INFO;
enum { TEXTURE_INFO_COUNT = TEXTURE_MAP_CAPACITY, TEXTURE_FREE = -1, TEXTURE_FREE_SIZE = 0x3FFF };

// The sprites of the last sprite sheet: texel offset in the page (free as a
// texture map is), (width - 1) x 256 and (height - 1) x 256, and the
// rectangle the sprite face fills in.
typedef RENDER_SPRITE SPRITE_INFO;
enum { SPRITE_INFO_COUNT = SPRITE_CAPACITY };
extern SPRITE_INFO sprite_info[SPRITE_INFO_COUNT];
// Every entry {free, 1, 1, 0, 0, 0, 0}.
void reset_sprite_info();

enum {
    TEXTURE_PAGE_WIDTH = 256,
    TILE_CAP = 512,             // tiles cut from one sheet
    TILE_SIZE_UNSET = 64,       // what an unset or unusable tile size means
    TILE_SIZE_MIN = 4,
    TILE_SIZE_MAX = 256,
    TEXTURE_WINDOW_ROWS = 512,  // page rows the texture window shows
    PAGE_SLIDER_VISIBLE = 256,
    PAGE_SCROLL_STEP = 8,
    PCX_MIRROR_ROWS_MAX = 2048,
    GRID_DOT_STEP = 16,
    GRID_DOT_COLOUR = 2
};

// Previous page: only its numbers are kept, for remapping after a reload.
struct PREVIOUS_PAGE {
    sint32 width = 0;
    sint32 height = 0;          // 0: there was no page
    sint32 scroll_row = 0;
};

// What the texture window holds: nothing drawn, the page view or the paint
// zoom. The editor state moves on (face info, quads, colour picks) while the
// window keeps what was last drawn there.
enum TEXTURE_WINDOW_VIEW { WINDOW_SHOWS_NOTHING = 0, WINDOW_SHOWS_PAGE = 1, WINDOW_SHOWS_ZOOM = 2 };

struct TEXTURE_PAGE {
    sint32 width = TEXTURE_PAGE_WIDTH;
    sint32 height = 0;
    sint32 scroll_row = 0;       // first page row shown in the texture window
    // width * height palette indices, then TEXTURE_PAGE_TAIL zeros the
    // renderer may read past the end; empty: no page.
    std::vector<uint8> texels;
    PREVIOUS_PAGE previous;
    sint64 selection_frame = -1;  // 60 Hz frame of the last idle selection
    sint32 window_view = WINDOW_SHOWS_NOTHING;  // TEXTURE_WINDOW_VIEW
};
extern TEXTURE_PAGE texture_page;
extern TEXTURE_INFO texture_info[TEXTURE_INFO_COUNT];

// Tiles: 0 sizes are unset (64 when used). The block is released once the
// page is built.
struct TEXTURE_TILES {
    sint32 tile_width = 0;
    sint32 tile_height = 0;
    sint32 tile_count = 0;
    std::vector<uint8> tile_block;
};
extern TEXTURE_TILES texture_tiles;
inline sint32& tile_width = texture_tiles.tile_width;
inline sint32& tile_height = texture_tiles.tile_height;
inline sint32& tile_count = texture_tiles.tile_count;

void reset_texture_page();

// A tile size as used: sizes outside 4..256 (0 is unset) count as 64.
sint32 used_tile_size(sint32 size);
// Page bytes without the tail.
inline sint32 texture_page_size() { return texture_page.width * texture_page.height; }
// Lends the page and the table to the renderer (none without a page).
void lend_texture_page();

// --- Building a page ------------------------------------------------------------
// One load's results, kept apart until everything succeeded.
struct TEXTURE_BUILD {
    sint32 sheet_width = 0, sheet_height = 0;
    std::vector<uint8> sheet_pixels;    // sheet_width * sheet_height indices
    uint8 palette[PALETTE_BYTES] = {};  // 6-bit
    sint32 mirror_width = 0, mirror_height = 0;
    std::vector<uint8> mirror;          // R G B per texel
    sint32 tile_width = 0, tile_height = 0, tile_count = 0;
    std::vector<uint8> tiles;
    sint32 page_height = 0;
    std::vector<uint8> page;            // page_height * 256 + TEXTURE_PAGE_TAIL
    TEXTURE_INFO maps[TEXTURE_INFO_COUNT];
    std::vector<sint16> cells;          // the quantiser's 5-5-5 cache, RGB_LOOKUP to be
    sint32 removed = 0;                 // maps freed by the remap
};

// The sheet's tiles in reading order, at most 512: 0 done, 1 out of memory.
int cut_texture_tiles(TEXTURE_BUILD& build);
// The same with the tile sizes given (a project's, before they are in place).
int cut_texture_tiles(TEXTURE_BUILD& build, sint32 tile_w, sint32 tile_h);
// The page from the tiles: 0 done, 1 out of memory (status "AllocFail in
// move_tmaps()"). With remap, the maps follow their tiles from the current page.
int move_tmaps(TEXTURE_BUILD& build, bool remap);
// Moves build.maps from the previous page onto the built one, freeing and
// counting those whose tile is gone or whose rectangle leaves the page.
void remap_texture_maps(const PREVIOUS_PAGE& previous, TEXTURE_BUILD& build, sint32 previous_width,
                        sint32 previous_height);
// Frees the maps of a table that do not lie inside a page of `rows` rows;
// returns how many.
sint32 free_maps_outside(TEXTURE_INFO* maps, sint32 rows);

// --- Loads ------------------------------------------------------------------------
enum TEXTURE_LOAD_MODE {
    TEXTURE_LOAD_MENU = 0,     // file selector, remap, redraws
    TEXTURE_LOAD_PROJECT = 1,  // path given, silent log, no remap, no redraw
    TEXTURE_LOAD_MIRROR = 2,   // as a project load, but only the RGB mirror: page all 0, palettes kept
    TEXTURE_LOAD_APPEND = 3    // as a menu load, the new page joined below the current one
};
// 1 loaded, 0 failed or cancelled; a failed or cancelled load changes nothing.
int load_textures(TEXTURE_LOAD_MODE mode);
int load_textures(void* arg);
// A project's TGA section in two steps: the bytes decoded, cut with the
// project's tile sizes and laid into build, nothing live touched (1; 0 after
// the load's own messages), then the build put in place as a project load
// puts it (palettes, mirror, page, maps; no redraw). mirror_only: as
// TEXTURE_LOAD_MIRROR (no palette search; the WAD builder needs only the mirror).
// A file the decoder refuses gives its reason in refusal when asked for.
int stage_project_textures(const uint8* bytes, size_t size, sint32 tile_w, sint32 tile_h, TEXTURE_BUILD& build,
                           bool mirror_only = false, std::string* refusal = nullptr);
void commit_project_textures(TEXTURE_BUILD& build, bool mirror_only = false);
// No page, no sheet, no mirror, every map free (a project without textures).
void clear_texture_page();
// The PCX fallback: a TGA from the path's PCX, written beside it (an existing
// file only when the user agrees); 1 written with the path naming the TGA.
int make_tga_from_pcx(TEXTURE_LOAD_MODE mode);
// "TEXT SETTINGS" and "APPEND TEXTURES".
void ask_tile_size();
int ask_tile_size(void* arg);
void append_texture_page();
int append_texture_page(void* arg);
// Every map free (start-up).
void init_system();
// build_object for every slot in use and shown.
void rebuild_all_objects();
// Mirror byte position of a page texel (3 times its offset), or -1 when that
// lies outside the mirror.
sint64 page_to_rgb_address(sint32 offset);

// --- The page view -----------------------------------------------------------------
void texture_mode_on();
void draw_texture_page();
void draw_texture_selection();
// The idle pass's selection: at most once per frame, only over the page view.
void idle_texture_selection();
// Draws the view again that the texture window held (a TEXTURE_WINDOW_VIEW),
// whatever the editor state, on a screen built again.
void show_texture_window(sint32 view);
int refresh_texture_view(void* arg);
int scroll_texture_page_up(void* arg);
int scroll_texture_page_down(void* arg);
// Page slider: total page height, 256 visible, top the scroll row; drawn.
void set_page_slider();

// Releases the page and the buffers it is built from (quit).
void free_texture_buffers();
