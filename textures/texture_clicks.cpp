// The texture clicks of editor states 6 and 7: selection corners on the page
// view, textures and environment mapping onto picked faces, and the rotation
// of a textured face's corners.
#include <algorithm>

#include "screen/screen.h"
#include "model/face_options.h"
#include "textures/texture_assign.h"
#include "textures/texture_page.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

namespace {

// A clicked corner coordinate: on the 4-texel grid inside 0..limit, never on
// the other corner (4 past it, or 4 before it at the far edge) and at most
// one largest map away from it.
sint32 place_corner(sint32 v, sint32 other, sint32 limit) {
    // Rounding the limit down keeps a corner at the far edge on the grid: a page 250 texels tall
    // gives a limit of 248.
    limit &= ~3;
    v = std::min(v & ~3, limit);
    // Equal corners would make an empty selection. With the other corner at 64, a click at 66
    // snaps to 64 and moves to 68. With the other corner at a limit of 256, the click moves to 252
    // instead.
    if (v == other) v = v + TEXTURE_GRID <= limit ? v + TEXTURE_GRID : v - TEXTURE_GRID;
    // Keeps the selection at most 256 texels on a side, the largest map find_or_add_texture
    // accepts.
    v = std::max(std::min(v, other + TEXTURE_MAP_SIDE_MAX), other - TEXTURE_MAP_SIDE_MAX);
    // The clamp to one map's reach can leave the page, so the clamp to the page comes last.
    return std::max(std::min(v, limit), 0);
}

// The picked face, or null.
EDIT_FACE* picked_edit_face() {
    // An out-of-range slot or face index gives null instead of indexing past the table.
    if (!picked_flag || picked_object < 0 || picked_object >= MAX_OBJECTS) return nullptr;
    EDIT_OBJECT& obj = object_table[picked_object];
    if (picked_face < 0 || picked_face >= sint32(obj.faces.size())) return nullptr;
    return &obj.faces[size_t(picked_face)];
}

// Applies the click to the picked face by the first matching case: a face of a KIND_NULL object
// becomes FT_NULL, env mode toggles environment mapping, and otherwise the selection's map is
// assigned. Faces without 3 or 4 corners are left alone, but the object is still rebuilt.
void texture_picked_face() {
    EDIT_FACE* face = picked_edit_face();
    if (!face) return;
    const int corners = face_corners(*face);
    if (corners == 3 || corners == 4) {
        if (object_table[picked_object].kind == KIND_NULL) {
            face->type = FT_NULL;
        } else if (env_mode) {
            face->flags ^= FACE_ENV_MAPPED;
            // Only when the toggle turned the flag on are the bits under 0xF80 replaced by
            // env_level shifted left by 6.
            if (face->flags & FACE_ENV_MAPPED) face->flags = (face->flags & ~0xF80u) | uint32(env_level << 6);
        } else {
            const int index = find_or_add_texture();
            // A zero index means no map was made, so the face keeps its type and colour and the
            // status line gives the reason.
            if (index == 0) {
                show_status(no_map_reason());
            } else {
                // Both the current and saved words are set; the info panel reads an environment
                // face's map through its saved word.
                face->type = face->saved_type = texture_click_type(corners);
                face->colour = face->saved_colour = texture_click_word(corners, index);
                if (trans_option == 1) face->flags |= FACE_TRANSPARENT;
            }
        }
    }
    const int slot = picked_object;
    // Clearing picked_flag makes picked_edit_face give null until the next pick.
    picked_flag = 0;
    build_object(slot, nullptr);
    print_objects();
}

}  // namespace

// Tests the cases, other than a full table, that make find_or_add_texture give 0; when neither
// holds, the table is taken to be full.
const char* no_map_reason() {
    if (texture_page.texels.empty()) return "No texture page: load textures before texturing faces";
    const TEXTURE_RECT r = texture_selection();
    if (r.width() < 1 || r.height() < 1 || r.width() > TEXTURE_MAP_SIDE_MAX || r.height() > TEXTURE_MAP_SIDE_MAX ||
        r.x0 < 0 || r.y0 < 0 || r.x1 > texture_page.width || r.y1 > texture_page.height)
        return "The selection is no texture map: face left as it was";
    return "Texture table full: face left as it was";
}


void texture_select_mode_on() {
    if (editor_state == 7 || texture_page.texels.empty()) return;
    // Scrolls the page so the selection's top row is first in view.
    texture_page.scroll_row = texture_selection().y0;
    set_page_slider();
    editor_state = 7;
    if (current_screen) def_pointer();
    draw_texture_page();
}

// Callback form of the call above; it always returns 0.
int texture_select_mode_on(void*) {
    texture_select_mode_on();
    return 0;
}

void texture_state_lmb() {
    if (env_mode)
        texture_state_click();
    else
        view_left_click();
}

// A click inside the page window places a corner (the left button the left corner, the right
// button the right one). A click outside acts on the 3D view: the left button textures the picked
// face and the right button rotates its texture unless env mode is on.
void texture_state_click() {
    if (display_mode != DISPLAY_HIRES) return;
    const bool left = mouse_buttons & 1;
    const REGION& w = screen_regions.texture_window;
    const sint32 dx = mouse_x - w.x, dy = mouse_y - w.y;
    // dx may equal the page width, so a far corner can sit one column past the last texel, as a
    // far corner must.
    if (dx >= 0 && dx <= TEXTURE_PAGE_WIDTH && dy >= 0 && dy < TEXTURE_WINDOW_ROWS) {
        if (texture_page.texels.empty()) return;
        TEXTURE_CORNER& corner = left ? left_corner : right_corner;
        const TEXTURE_CORNER& other = left ? right_corner : left_corner;
        corner.x = place_corner(dx, other.x, texture_page.width);
        // Window rows are offset by the scroll row to give page rows.
        corner.y = place_corner(dy + texture_page.scroll_row, other.y, texture_page.height);
        draw_texture_page();
        draw_texture_preview();
        print_objects();
        return;
    }
    if (left) {
        view_left_click();
        pick_face();
        texture_picked_face();
    } else {
        if (!env_mode) rotate_face_texture();
        print_objects();
    }
}

// Rotating the corner list moves each vertex one place forward, so the map's corners fall on other
// vertices: quad {a,b,c,d} becomes {b,c,d,a}. Faces that are not textured are only rebuilt.
void rotate_face_texture() {
    view_right_click();
    pick_face();
    EDIT_FACE* face = picked_edit_face();
    if (!face) return;
    sint16* v = face->vertex;
    if (is_textured_quad(*face)) {
        std::rotate(v, v + 1, v + 4);
        show_status("Texture Rotated");
    } else if (is_textured_tri(*face)) {
        std::rotate(v, v + 1, v + 3);
        show_status("Texture Rotated");
    }
    const int slot = picked_object;
    picked_flag = 0;
    build_object(slot, nullptr);
    wait_right_release();
}
