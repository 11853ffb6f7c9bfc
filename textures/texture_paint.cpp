// Paint mode, the map buffer, clearing a map, the view snapshot and the
// texture preview box.
#include "textures/texture_paint.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "screen/screen.h"
#include "model/path_names.h"
#include "render3d/render3d.h"
#include "textures/pcx_codec.h"
#include "textures/texture_assign.h"
#include "textures/texture_page.h"
#include "textures/texture_sheet.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

// Edits the texture page in place. The selected map is drawn magnified in the texture window, and
// clicks there paint brush-sized squares in the left or right colour into both the page and its
// RGB mirror. Clicks outside the zoom either pick a face, taking its map, flip and rotation, or
// turn a face's vertex order. Clicks on the preview box change or apply the current flip and
// rotation. The map buffer carries texels and mirror colours between maps, and clearing fills a
// map with the right colour; texel reads and writes go through page_texel and mirror_texel, which
// return null outside the page or mirror.
TEXTURE_PAINT texture_paint;

void reset_texture_paint() { texture_paint = TEXTURE_PAINT{}; }

// --- Brush pointers ------------------------------------------------------------------

namespace {

struct BRUSH_SHAPE {
    sint32 square_low, square_high, thickness;  // the outline's pixels
    sint32 arm_end, arm_start;                  // the cross runs 0..arm_end and arm_start..23
    sint32 hot;
};
const BRUSH_SHAPE brush_shapes[BRUSH_SIZES] = {
    {10, 13, 1, 7, 16, 12}, {8, 15, 2, 5, 18, 10}, {6, 17, 2, 4, 19, 8}, {4, 19, 2, 2, 21, 6}};

// The outline is written after the cross, so colour 2 wins where the two meet. The gap between
// arm_end and arm_start leaves the centre open. For the first shape, the 4 x 4 outline covers
// 10..13 with a hollow 11..12 inside, and the arms stop at 7 and resume at 16.
BRUSH_POINTER make_brush_pointer(const BRUSH_SHAPE& s) {
    BRUSH_POINTER p{};
    const int n = BRUSH_POINTER_SIDE;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const bool in_square = x >= s.square_low && x <= s.square_high && y >= s.square_low && y <= s.square_high;
            const bool inner = x >= s.square_low + s.thickness && x <= s.square_high - s.thickness &&
                               y >= s.square_low + s.thickness && y <= s.square_high - s.thickness;
            const auto on_arm = [&](int along) { return along <= s.arm_end || along >= s.arm_start; };
            uint8 colour = 0;
            if ((x == 11 || x == 12) && on_arm(y)) colour = 1;
            if ((y == 11 || y == 12) && on_arm(x)) colour = 1;
            if (in_square && !inner) colour = 2;
            p.pixels[y * n + x] = colour;
        }
    p.hot_x = p.hot_y = s.hot;
    return p;
}

const BRUSH_POINTER* brush_pointers() {
    static const BRUSH_POINTER pointers[BRUSH_SIZES] = {
        make_brush_pointer(brush_shapes[0]), make_brush_pointer(brush_shapes[1]),
        make_brush_pointer(brush_shapes[2]), make_brush_pointer(brush_shapes[3])};
    return pointers;
}

}  // namespace

// n is clamped to 1..BRUSH_SIZES, so 0 gives the first pointer and anything larger gives the last.
const BRUSH_POINTER& brush_pointer(int n) { return brush_pointers()[std::min<int>(std::max(n, 1), BRUSH_SIZES) - 1]; }

// --- Maps on the page -------------------------------------------------------------------

namespace {

const REGION& window() { return screen_regions.texture_window; }
// In paint mode this slider scrolls the zoom's texel rows instead of the page.
GADGET& page_slider() { return main_layout().gadgets[G_TEXTURE_SLIDER]; }
GADGET& zoom_slider() { return main_layout().gadgets[G_ZOOM_SLIDER]; }

bool has_page() { return !texture_page.texels.empty(); }
bool hires_screen() { return current_screen && display_mode == DISPLAY_HIRES; }

// A map's rectangle in page texels.
struct MAP_RECT {
    // valid: in use and wholly inside the page.
    sint32 x0 = 0, y0 = 0, width = 0, height = 0;
    bool valid = false;  // in use and wholly inside the page
};

// Index 0, an out-of-range index, no page, or a free map all give an invalid zero rectangle.
// Otherwise the rectangle is valid only if it ends within 256 columns and the page height. For
// example, offset 130 x 256 + 200 with u_max 0x0F00 gives x0 200 and width 16, ending at 216.
MAP_RECT map_rect(sint32 index) {
    MAP_RECT r;
    if (index <= 0 || index >= TEXTURE_INFO_COUNT || !has_page()) return r;
    const TEXTURE_INFO& map = texture_info[index];
    if (map.offset < 0) return r;
    r.x0 = map.offset % TEXTURE_PAGE_WIDTH;
    r.y0 = map.offset / TEXTURE_PAGE_WIDTH;
    r.width = (map.u_max >> 8) + 1;
    r.height = (map.v_max >> 8) + 1;
    r.valid = r.x0 + r.width <= TEXTURE_PAGE_WIDTH && sint64(r.y0) + r.height <= texture_page.height;
    return r;
}

// The selected map (found or added), or an invalid rectangle after saying why.
MAP_RECT selected_map(bool say_why) {
    const int index = find_or_add_texture();
    MAP_RECT r = map_rect(index);
    if (!r.valid && say_why) show_status(no_map_reason());
    return r;
}

uint8* page_texel(sint32 x, sint32 y) {
    if (x < 0 || x >= TEXTURE_PAGE_WIDTH || y < 0 || y >= texture_page.height) return nullptr;
    return texture_page.texels.data() + size_t(y) * TEXTURE_PAGE_WIDTH + size_t(x);
}

// The mirror can be shorter than the page, so a texel inside the page may still have no mirror
// bytes.
uint8* mirror_texel(sint32 x, sint32 y) {
    if (x < 0 || x >= TEXTURE_PAGE_WIDTH || y < 0 || y >= texture_page.height) return nullptr;
    const sint64 at = page_to_rgb_address(y * TEXTURE_PAGE_WIDTH + x);
    if (at < 0 || size_t(at) + 3 > rgb_mirror.rgb.size()) return nullptr;
    return rgb_mirror.rgb.data() + at;
}

// A texel in a palette colour: the mirror gets the key colour for 0.
void set_texel(sint32 x, sint32 y, uint8 colour) {
    // Page and mirror are written separately, so either one may be missing. Colours other than 0
    // take the game palette entry scaled by 4, so 63 becomes 252.
    if (uint8* t = page_texel(x, y)) *t = colour;
    if (uint8* m = mirror_texel(x, y)) {
        if (colour == 0) {
            m[0] = KEY_RED, m[1] = KEY_GREEN, m[2] = KEY_BLUE;
        } else {
            for (int k = 0; k < 3; k++) m[k] = uint8(game_palette[colour * 3 + k] * 4);
        }
    }
}

bool paint_mode_shown() { return editor_state == PAINT_STATE && hires_screen(); }

void draw_texture_views() {
    draw_texture_page();
    draw_texture_zoom();
    refresh_texture_preview();
    print_objects();
}

}  // namespace

// True when the map's offset and 8.8 extents equal the selection's. A 32 x 16 selection at (64,
// 128) matches offset 128 x 256 + 64, u_max 8191 and v_max 4095.
int selection_matches_map(sint32 index) {
    if (index <= 0 || index >= TEXTURE_INFO_COUNT) return 0;
    const TEXTURE_INFO& map = texture_info[index];
    const TEXTURE_RECT s = texture_selection();
    return map.offset == s.y0 * TEXTURE_PAGE_WIDTH + s.x0 && sint32(map.u_max) == s.width() * 256 - 1 &&
           sint32(map.v_max) == s.height() * 256 - 1;
}

// --- Paint mode -----------------------------------------------------------------------------

void texture_paint_mode_on() {
    // The info panel switches even when there is no page or no high-resolution screen; nothing
    // else changes then.
    info_panel_mode = INFO_TEXTURE;
    if (!has_page() || !hires_screen()) return;
    const TEXTURE_RECT s = texture_selection();
    GADGET& v = page_slider();
    // Both sliders scroll through the selection in texels, starting from its top-left corner.
    v.slider_top = 0, v.visible = ZOOM_SLIDER_VISIBLE, v.total = s.height();
    GADGET& h = zoom_slider();
    h.slider_top = 0, h.visible = ZOOM_SLIDER_VISIBLE, h.total = s.width();
    draw_slider(&v);
    draw_slider(&h);
    // The state must be set before reselect_brush, because select_brush calls back into this
    // function whenever the state is not PAINT_STATE.
    editor_state = PAINT_STATE;
    reselect_brush();
    const REGION& w = window();
    hide_pointer();
    fill_rect(w.x - 1, w.y - 1, w.width + 2, w.height + 2, 0);
    refresh_rect(w.x - 1, w.y - 1, w.width + 2, w.height + 2);
    show_pointer();
    print_info_panel();
    draw_texture_zoom();
}

int texture_paint_mode_on(void*) {
    texture_paint_mode_on();
    return 0;
}

namespace {
// Both brush sizes follow n. The pointer shape changes only when a screen exists, and choosing a
// brush outside paint mode enters it.
void select_brush(int n) {
    brush_size = n;
    texture_paint.brush_width = texture_paint.brush_height = n;
    if (current_screen) {
        const BRUSH_POINTER& p = brush_pointer(n);
        set_pointer_shape(BRUSH_POINTER_SIDE, BRUSH_POINTER_SIDE, p.hot_x, p.hot_y, p.pixels);
    }
    if (editor_state != PAINT_STATE) texture_paint_mode_on();
}
}  // namespace

int brush_1x1(void*) { select_brush(1); return 0; }
int brush_2x2(void*) { select_brush(2); return 0; }
int brush_3x3(void*) { select_brush(3); return 0; }
int brush_4x4(void*) { select_brush(4); return 0; }

// Reapplies the current brush through its handler; a size outside 1..BRUSH_SIZES does nothing.
void reselect_brush() {
    static const HANDLER brushes[BRUSH_SIZES] = {brush_1x1, brush_2x2, brush_3x3, brush_4x4};
    if (brush_size >= 1 && brush_size <= BRUSH_SIZES) brushes[brush_size - 1](nullptr);
}

void draw_texture_zoom() {
    if (paint_mode_shown()) show_texture_zoom();
}

// The slider tops are the first texel column and row shown, and each texel becomes a ZOOM_SCALE
// square. L, T, R and B are the map's edges in window pixels after scrolling, so a scrolled map
// has a negative L or T and that side's line is left out. Each remaining line is drawn in colour
// 1, clipped to the zoom area.
void show_texture_zoom() {
    const MAP_RECT m = map_rect(find_or_add_texture());
    const sint32 hs = zoom_slider().slider_top, vs = page_slider().slider_top;
    const REGION& w = window();
    hide_pointer();
    fill_rect(w.x - 1, w.y - 1, w.width + 1, w.height + 1, 0);
    if (m.valid) {
        for (sint32 r = std::max(vs, 0); r < m.height && r - vs < ZOOM_ROWS; r++)
            for (sint32 c = std::max(hs, 0); c < m.width && c - hs < ZOOM_COLUMNS; c++) {
                const uint8* t = page_texel(m.x0 + c, m.y0 + r);
                fill_rect(w.x + ZOOM_SCALE * (c - hs), w.y + ZOOM_SCALE * (r - vs), ZOOM_SCALE, ZOOM_SCALE, t ? *t : 0);
            }
        const sint32 zw = ZOOM_SCALE * ZOOM_COLUMNS, zh = ZOOM_SCALE * ZOOM_ROWS;
        const sint32 L = -ZOOM_SCALE * hs, T = -ZOOM_SCALE * vs;
        const sint32 R = L + ZOOM_SCALE * m.width, B = T + ZOOM_SCALE * m.height;
        const sint32 from_x = std::max(L, 0), to_x = std::min(R, zw);
        const sint32 from_y = std::max(T, 0), to_y = std::min(B, zh);
        if (to_x >= from_x) {
            if (T >= 0 && T <= zh) draw_hline(w.x + from_x, w.y + T - 1, to_x - from_x + 1, 1);
            if (B >= 0 && B <= zh) draw_hline(w.x + from_x, w.y + B, to_x - from_x + 1, 1);
        }
        if (to_y >= from_y) {
            if (L >= 0 && L <= zw) draw_vline(w.x + L - 1, w.y + from_y, to_y - from_y + 1, 1);
            if (R >= 0 && R <= zw) draw_vline(w.x + R, w.y + from_y, to_y - from_y + 1, 1);
        }
    }
    texture_page.window_view = WINDOW_SHOWS_ZOOM;
    refresh_rect(w.x - 1, w.y - 1, w.width + 2, w.height + 2);
    show_pointer();
    draw_texture_preview();
}

int redraw_texture_zoom(void*) {
    draw_texture_zoom();
    return 0;
}

// (x, y) is the brush's top-left texel within the selection, not the page. Texels outside the
// selection, or already in the colour, are skipped and not counted, so the caller redraws only on
// a change. For example, a size-3 brush at (30, 0) in a 32-wide selection reaches only columns 30
// and 31, at most 6 texels.
sint32 paint_texels(sint32 x, sint32 y, uint8 colour) {
    const TEXTURE_RECT s = texture_selection();
    sint32 count = 0;
    for (sint32 row = y; row < y + brush_size; row++) {
        if (row < 0 || row >= s.height()) continue;
        for (sint32 column = x; column < x + brush_size; column++) {
            if (column < 0 || column >= s.width()) continue;
            uint8* t = page_texel(s.x0 + column, s.y0 + row);
            if (!t || *t == colour) continue;
            set_texel(s.x0 + column, s.y0 + row, colour);
            count++;
        }
    }
    return count;
}

namespace {

// The face picked last, or null when its slot or face is gone.
EDIT_FACE* last_picked_face() {
    if (picked_object < 0 || picked_object >= MAX_OBJECTS) return nullptr;
    EDIT_OBJECT& obj = object_table[picked_object];
    if (!obj.used || picked_face < 0 || size_t(picked_face) >= obj.faces.size()) return nullptr;
    return &obj.faces[size_t(picked_face)];
}

bool inside(const REGION& r, sint32 x, sint32 y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Applies the current flip to a textured quad (as a negative colour word), or the current
// orientation bits to a textured triangle, then rebuilds the object. A face whose map differs from
// the selection is left alone.
void orient_last_face() {
    EDIT_FACE* f = last_picked_face();
    if (!f) return;
    if (is_textured_quad(*f)) {
        const sint32 index = quad_texture_index(f->colour);
        if (!selection_matches_map(index)) return;
        f->colour = sint16(texture_flip == 1 ? -index : index);
    } else if (is_textured_tri(*f)) {
        const sint32 index = tri_texture_index(f->colour);
        if (!selection_matches_map(index)) return;
        f->colour = lo16(index | (texture_orientation() << TRI_ORIENT_SHIFT));
    } else {
        return;
    }
    build_object(picked_object, nullptr);
}

// The previous pick is saved first because pick_face overwrites it. A left click makes the face's
// map the selection, setting the right corner one past the map's last texel. It also adopts the
// face's flip and rotation; for a triangle, bits 13 and 14 hold the rotation, bit 15 the flip, and
// the bits under TRI_INDEX_MASK the index.
void pick_face_map(bool left) {
    const sint32 previous_object = picked_object, previous_face = picked_face;
    pick_face();
    if (!picked_flag) return;
    EDIT_FACE* f = last_picked_face();
    if (left) {
        sint32 index = -1;
        if (f && is_textured_quad(*f)) {
            texture_flip = f->colour < 0 ? 1 : 0;
            index = quad_texture_index(f->colour);
        } else if (f && is_textured_tri(*f)) {
            const uint16 word = uint16(f->colour);
            texture_rotation = (word >> 13) & 3;
            texture_flip = (word >> 15) & 1;
            index = word & TRI_INDEX_MASK;
        } else {
            // A face without a texture restores the earlier pick, leaving the selection and flags
            // as they were.
            picked_object = previous_object, picked_face = previous_face;
            picked_flag = 0;
            return;
        }
        const MAP_RECT m = map_rect(index);
        if (m.valid) {
            left_corner = TEXTURE_CORNER{m.x0, m.y0};
            right_corner = TEXTURE_CORNER{m.x0 + m.width, m.y0 + m.height};
        }
        print_objects();
        const REGION& w = window();
        hide_pointer();
        fill_rect(w.x - 1, w.y - 1, w.width + 2, w.height + 2, 0);
        show_pointer();
        draw_texture_zoom();
        picked_flag = 0;
        return;
    }
    // A right click on the face picked before shifts its vertex order by one, so v0 v1 v2 v3
    // becomes v1 v2 v3 v0. The earlier pick is restored either way, so repeated right clicks on
    // that face keep turning it.
    if (f && picked_object == previous_object && picked_face == previous_face) {
        sint16* v = f->vertex;
        if (is_textured_quad(*f)) {
            std::rotate(v, v + 1, v + 4);
            show_status("Texture Rotated");
        } else if (is_textured_tri(*f)) {
            std::rotate(v, v + 1, v + 3);
            show_status("Texture Rotated");
        }
        build_object(picked_object, nullptr);
        wait_right_release();
    }
    picked_object = previous_object, picked_face = previous_face;
    picked_flag = 0;
}

}  // namespace

void texture_paint_click() {
    const bool left = (mouse_buttons & 1) != 0;
    // Where the click was: the generic click may wait for the release.
    const sint32 x_at = mouse_x, y_at = mouse_y;
    if (left)
        view_left_click();
    else
        view_right_click();
    // A click in the preview box applies the current flip or orientation to the last picked face.
    if (inside(screen_regions.texture_preview, x_at, y_at)) {
        orient_last_face();
        return;
    }
    const REGION& w = window();
    const sint32 dx = x_at - w.x, dy = y_at - w.y;
    if (dx >= PAINT_REACH_LOW && dx < PAINT_REACH_HIGH && dy >= PAINT_REACH_LOW && dy < PAINT_REACH_HIGH) {
        const uint8 colour = left ? left_colour : right_colour;
        const sint32 x = zoom_slider().slider_top + dx / ZOOM_SCALE;
        const sint32 y = page_slider().slider_top + dy / ZOOM_SCALE;
        if (paint_texels(x, y, colour) > 0) {
            draw_texture_zoom();
            print_objects();
        }
        const EVENT* next = get_event();
        if (!next || next->event_class == 0) print_objects();
        return;
    }
    pick_face_map(left);
}

// --- Buffer, clear ----------------------------------------------------------------------------

int copy_tmap_to_buffer(void*) {
    // The buffer is replaced only when the selected map is valid. Texels without mirror bytes take
    // the key colour.
    const MAP_RECT m = selected_map(true);
    if (!m.valid) return 0;
    map_buffer = MAP_BUFFER{};
    const size_t texels = size_t(m.width) * size_t(m.height);  // at most 256 x 256
    map_buffer.width = m.width, map_buffer.height = m.height;
    map_buffer.texels.resize(texels);
    map_buffer.rgb.resize(texels * 3);
    for (sint32 r = 0; r < m.height; r++)
        for (sint32 c = 0; c < m.width; c++) {
            const size_t at = size_t(r) * size_t(m.width) + size_t(c);
            const uint8* t = page_texel(m.x0 + c, m.y0 + r);
            const uint8* rgb = mirror_texel(m.x0 + c, m.y0 + r);
            static const uint8 key[3] = {KEY_RED, KEY_GREEN, KEY_BLUE};
            map_buffer.texels[at] = t ? *t : 0;
            std::memcpy(&map_buffer.rgb[at * 3], rgb ? rgb : key, 3);
        }
    show_status("Map Copied to Buffer..");
    return 0;
}

// Only the overlap of map and buffer is copied, read using the buffer's own width as stride. For
// example, a 32 x 32 buffer pasted into a 16 x 64 map copies 16 columns of 32 rows.
int paste_tmap_from_buffer(void*) {
    const MAP_RECT m = selected_map(true);
    if (!m.valid) return 0;
    const sint32 rows = std::min(m.height, map_buffer.height), columns = std::min(m.width, map_buffer.width);
    for (sint32 r = 0; r < rows; r++)
        for (sint32 c = 0; c < columns; c++) {
            const size_t at = size_t(r) * size_t(map_buffer.width) + size_t(c);
            if (uint8* t = page_texel(m.x0 + c, m.y0 + r)) *t = map_buffer.texels[at];
            if (uint8* rgb = mirror_texel(m.x0 + c, m.y0 + r)) std::memcpy(rgb, &map_buffer.rgb[at * 3], 3);
        }
    show_status("Map Copied from Buffer..");
    draw_texture_views();
    return 0;
}

// The question is asked before the map is looked up. Because the fill goes through set_texel, a
// right colour of 0 writes the key colour into the mirror.
int clear_texture_map(void*) {
    if (!has_page()) {
        show_status(no_map_reason());
        return 0;
    }
    if (system_request("Clear This Texture Map ?", 0, 0, 15) != 1) return 0;
    const MAP_RECT m = selected_map(true);
    if (!m.valid) return 0;
    for (sint32 r = 0; r < m.height; r++)
        for (sint32 c = 0; c < m.width; c++) set_texel(m.x0 + c, m.y0 + r, right_colour);
    draw_texture_views();
    return 0;
}

// --- Snapshot -------------------------------------------------------------------------------------

int snapshot_to_pcx(void*) {
    // View pixels lying outside the screen are copied as 0, and every exit after the allocation
    // frees the copy.
    SCREEN* s = current_screen;
    if (!s || view_width <= 0 || view_height <= 0) return 0;
    // The view as it is now, before the file selector draws over it.
    uint8* copy = static_cast<uint8*>(Alloc(size_t(view_width) * size_t(view_height)));
    if (!copy) return 0;
    for (sint32 r = 0; r < view_height; r++)
        for (sint32 c = 0; c < view_width; c++) {
            const sint32 x = view_x + c, y = view_y + r;
            copy[size_t(r) * size_t(view_width) + size_t(c)] =
                x >= 0 && x < s->width && y >= 0 && y < s->height ? s->pixels[size_t(y) * size_t(s->width) + size_t(x)]
                                                                  : 0;
        }
    make_file_name(path_buffer, "*", "PCX");
    // The snapshot goes to the chosen name with the PCX extension, and the
    // question is about that file.
    if (!save_request_as("SNAPSHOT TO PCX", path_buffer, "PCX")) {
        show_status(" Save Aborted !");
        std::free(copy);
        return 0;
    }
    // A name that cannot take the extension is reported as too long through errno.
    if (!change_ext(path_buffer, "PCX")) {
        errno = ENAMETOOLONG;
        show_file_error(path_buffer);
        show_status(" PCX Saving Error");
        std::free(copy);
        return 0;
    }
    bool saved = false;
    // The encoder's output is released only when encoding succeeded. The file counts as saved only
    // when save_file reports more than 0.
    if (encode_pcx(copy, view_width, view_height)) {
        saved = save_file(path_buffer, pcx_output.block.data(), size_t(pcx_output.size)) > 0;
        release_pcx_output();
    }
    show_status(saved ? " PCX File Saved" : " PCX Saving Error");
    std::free(copy);
    return 0;
}

// --- The preview box --------------------------------------------------------------------------------

namespace {
// The three samples of map index as the renderer draws them from the table
// it has been lent.
void paint_texture_preview(int index) {
    // Index 0 only clears the box. Otherwise eleven view vertices form two 64 x 64 quads, at x 0
    // and x 74, and a triangle at x 148 whose corner order comes from the rotation. The first quad
    // uses the plain index and the second the flipped one. The triangle's word packs the flip into
    // bit 15 and the rotation into bits 13 and 14, the layout pick_face_map reads. Viewport and
    // vertex limit are restored after the draw.
    const REGION& box = screen_regions.texture_preview;
    hide_pointer();
    fill_rect(box.x, box.y, box.width, box.height, 0);
    if (index > 0) {
        static const sint16 corners[11][2] = {
            {0, 0}, {63, 0}, {63, 63}, {0, 63}, {74, 0}, {137, 0}, {137, 63}, {74, 63}, {148, 0}, {211, 0}, {148, 63}};
        static const sint16 triangles[4][3][2] = {{{148, 0}, {211, 0}, {148, 63}},
                                                  {{211, 0}, {211, 63}, {148, 0}},
                                                  {{211, 63}, {148, 63}, {211, 0}},
                                                  {{148, 63}, {148, 0}, {211, 63}}};
        // Masking keeps the rotation a valid index into the four triangle layouts.
        const sint32 rotation = texture_rotation & 3;
        for (int i = 0; i < 11; i++) {
            VIEW_VERTEX& v = view_vertices[i];
            const bool tri = i >= 8;
            v.sx = tri ? triangles[rotation][i - 8][0] : corners[i][0];
            v.sy = tri ? triangles[rotation][i - 8][1] : corners[i][1];
            v.z = 100 * 16384;
            v.flags = 0;
            v.shade = 0;
        }
        const sint16 word = sint16(index);
        const sint16 faces[] = {0, 1, 2, 3, word, 0,
                                4, 5, 6, 7, sint16(texture_flip == 1 ? -index : index), 0,
                                8, 9, 10, lo16((texture_flip << 15) | (rotation << 13) | index), 0};
        const VIEWPORT saved = save_viewport();
        const sint32 limit = draw_state.face_vertex_limit;
        set_viewport(box.x, box.y, box.width, box.height, 32, 30000, field_of_view, current_screen->width,
                     current_screen->pixels);
        init_draw_list();
        draw_state.face_vertex_limit = 11;
        insert_gtmap4(faces);
        insert_gtmap4(faces + 6);
        insert_gtmap3(faces + 12);
        sort_draw_list();
        print_draw_list();
        draw_state.face_vertex_limit = limit;
        restore_viewport(saved);
    }
    refresh_rect(box.x, box.y, box.width, box.height);
    show_pointer();
    texture_paint.preview_shown = true;
}
}  // namespace

// Lending first makes the renderer draw from the project's own table.
void draw_texture_preview() {
    if (!hires_screen()) return;
    const int index = find_or_add_texture();
    lend_texture_page();
    paint_texture_preview(index);
}

// The lent view must be restored before returning, because the own view points at maps, which
// lives only during this call. When selection_as_map fails, index 0 just clears the box.
void refresh_texture_preview() {
    if (!texture_paint.preview_shown || !hires_screen() || anim_editor_active) return;
    // The selection's rectangle is all the preview shows: lent as map 1 of a
    // table of its own, it is drawn without adding to or purging the
    // project's table, which a load has just put in place.
    TEXTURE_INFO maps[2] = {{TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE},
                            {TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE}};
    const bool shown = selection_as_map(maps[1]);
    lend_texture_page();
    const TEXTURE_VIEW lent = draw_state.textures;
    TEXTURE_VIEW own = lent;
    own.maps = maps;
    own.map_count = 2;
    set_texture_view(own);
    paint_texture_preview(shown ? 1 : 0);
    set_texture_view(lent);
}

void texture_preview_click() {
    // Only the top row of samples responds: the flip sample toggles the flip, and the rotation
    // sample steps it 0, 1, 2, 3 and back to 0. After the redraw, it waits for the release and
    // empties the key queue.
    if (display_mode != DISPLAY_HIRES || anim_editor_active) return;
    const REGION& box = screen_regions.texture_preview;
    const sint32 dx = mouse_x - box.x, dy = mouse_y - box.y;
    if (dy < 0 || dy >= PREVIEW_SAMPLE) return;
    if (dx >= PREVIEW_FLIP_X && dx < PREVIEW_FLIP_X + PREVIEW_SAMPLE)
        texture_flip = texture_flip ? 0 : 1;
    else if (dx >= PREVIEW_ROTATE_X && dx < PREVIEW_ROTATE_X + PREVIEW_SAMPLE)
        texture_rotation = (texture_rotation + 1) & 3;
    else
        return;
    draw_texture_preview();
    print_objects();
    wait_release();
    flush_key_queue();
}
