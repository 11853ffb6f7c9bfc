// Info panel page 2, " TEXTURE-MAP INFORMATION": the selection and its map,
// the table's use, and the first textured face whose map is wrong.
#include <cstdio>

#include "screen/screen.h"
#include "textures/texture_assign.h"
#include "textures/texture_page.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

namespace {

// The index a textured face names, and which word holds it.
bool named_map(const EDIT_FACE& face, sint32& index) {
    // Textured faces name their map in colour and environment-over-texture faces in saved_colour.
    // A triangle word keeps the index in bits 0-12; a quad word gives it as its magnitude, so -5
    // names map 5.
    if (is_textured_tri(face)) index = tri_texture_index(face.colour);
    else if (is_textured_quad(face)) index = quad_texture_index(face.colour);
    else if (is_env_tri_over_texture(face)) index = tri_texture_index(face.saved_colour);
    else if (is_env_quad_over_texture(face)) index = quad_texture_index(face.saved_colour);
    else return false;
    return true;
}

// The check line of one face's map, or false when the map is sound.
bool check_map(int slot, sint32 index, char* line, size_t size) {
    // The first failing check writes the line, and the range checks run before texture_info is
    // indexed.
    if (index >= TEXTURE_INFO_COUNT) {
        std::snprintf(line, size, "Node:%d has invalid texture number %d", slot, index);
        return true;
    }
    if (index <= 0) {
        std::snprintf(line, size, "Node:%d has texture 0, never assigned", slot);
        return true;
    }
    const TEXTURE_INFO& map = texture_info[index];
    if (map.offset == TEXTURE_FREE) {
        std::snprintf(line, size, "Node:%d has texture %d, which is free", slot, index);
        return true;
    }
    // The page check counts (u_max >> 8) + 1 texels across, so u_max 0x0F00 spans 16 texels.
    if (map.u_max > 0x4000 || map.v_max > 0x4000) {
        std::snprintf(line, size, "Node:%d has texture greater than 64x64", slot);
        return true;
    }
    if (map.u_max <= 255 || map.v_max <= 255) {
        std::snprintf(line, size, "Node:%d has width or height of 0", slot);
        return true;
    }
    // offset is a texel index into the page: offset 1030 gives x 6 and y 4.
    const sint32 x = map.offset % TEXTURE_PAGE_WIDTH, y = map.offset / TEXTURE_PAGE_WIDTH;
    if (map.offset < 0 || x + (map.u_max >> 8) + 1 > TEXTURE_PAGE_WIDTH ||
        y + (map.v_max >> 8) + 1 > texture_page.height) {
        std::snprintf(line, size, "Node:%d has texture %d outside the page", slot, index);
        return true;
    }
    return false;
}

void panel_text(int y_offset, const char* text) {
    print_fmt(info_panel.x + 2, info_panel.y + y_offset, "%s", text);
}

}  // namespace

// Slots are walked in order and the walk stops at the first bad map, so the line names the lowest
// such slot; false when every textured face's map passes.
bool texture_check_line(char* line, size_t size) {
    for (int slot = 0; slot < MAX_OBJECTS; slot++) {
        const EDIT_OBJECT& obj = object_table[slot];
        if (!obj.used) continue;
        for (const EDIT_FACE& face : obj.faces) {
            sint32 index;
            if (named_map(face, index) && check_map(slot, index, line, size)) return true;
        }
    }
    return false;
}

void show_texture_info() {
    if (display_mode != DISPLAY_HIRES || !current_screen) return;
    sint32 used = 0, memory = 0;
    // Map 0 is skipped. memory adds each used map's texel area: u_max 0x0F00 with v_max 0x0700
    // adds 16 × 8 = 128.
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        const TEXTURE_INFO& map = texture_info[i];
        if (map.offset == TEXTURE_FREE) continue;
        used++;
        memory += ((map.u_max >> 8) + 1) * ((map.v_max >> 8) + 1);
    }
    const TEXTURE_RECT r = texture_selection();
    // Finding the selection's map can add it to the table as a first free entry; when the result
    // is 0, the count is that of map 0.
    const int uses = count_texture_uses(find_or_add_texture());
    hide_pointer();
    fill_rect(info_panel.x, info_panel.y, info_panel.width, info_panel.height, 3);
    text_pen = 1;
    char text[96];
    panel_text(2, " TEXTURE-MAP INFORMATION");
    panel_text(22, texture_flip ? "Texture Is Flipped" : "Texture Is NOT Flipped");
    std::snprintf(text, sizeof text, "Texture Rotation:%d", texture_rotation);
    panel_text(32, text);
    std::snprintf(text, sizeof text, "Width:%d  Height:%d", r.width(), r.height());
    panel_text(52, text);
    std::snprintf(text, sizeof text, "Used %d times", uses);
    panel_text(62, text);
    std::snprintf(text, sizeof text, "Textures Used:%d", used);
    panel_text(82, text);
    std::snprintf(text, sizeof text, "Memory Used:%d", memory);
    panel_text(92, text);
    // The check line appears only when some face names a faulty map.
    if (texture_check_line(text, sizeof text)) panel_text(102, text);
    refresh_rect(info_panel.x, info_panel.y, info_panel.width, info_panel.height);
    show_pointer();
}
