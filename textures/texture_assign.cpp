// The map allocator and the face predicates of texture assignment.
#include "textures/texture_assign.h"

#include <algorithm>

#include "model/object_model.h"
#include "model/face_options.h"
#include "render3d/face_types.h"
#include "textures/texture_page.h"

TEXTURE_ASSIGN texture_assign;

void reset_texture_assign() { texture_assign = TEXTURE_ASSIGN{}; }

// The rectangle is normalised so that x0 <= x1 and y0 <= y1, whichever corner was dragged where.
TEXTURE_RECT texture_selection() {
    return TEXTURE_RECT{std::min(left_corner.x, right_corner.x), std::min(left_corner.y, right_corner.y),
                        std::max(left_corner.x, right_corner.x), std::max(left_corner.y, right_corner.y)};
}

// Gives a value from 0 to 7, the low two bits of the rotation plus 4 when flipped: a rotation of
// 5, flipped, gives 1 + 4 = 5.
sint32 texture_orientation() { return (texture_rotation & 3) + (texture_flip ? 4 : 0); }

// --- Predicates -------------------------------------------------------------------

namespace {

bool type_in(sint16 type, std::initializer_list<int> types) {
    for (int t : types)
        if (type == t) return true;
    return false;
}

bool textured_tri_type(sint16 type) {
    // Each textured quad type below is one above the matching tri type.
    return type_in(type, {6, 8, 14, 16, 22, 24, 30, 32, 42, 48, 52, 56, 62, 66});
}
bool textured_quad_type(sint16 type) {
    return type_in(type, {7, 9, 15, 17, 23, 25, 31, 33, 43, 49, 53, 57, 63, 67});
}

}  // namespace

int is_textured_tri(const EDIT_FACE& face) { return textured_tri_type(face.type); }
int is_textured_quad(const EDIT_FACE& face) { return textured_quad_type(face.type); }

int is_env_tri_over_texture(const EDIT_FACE& face) {
    // An environment face drawn over a texture keeps the underlying type in saved_type, and it
    // counts only when that saved type is textured.
    return type_in(face.type, {46, 50, 60, 64}) && textured_tri_type(face.saved_type);
}

int is_env_quad_over_texture(const EDIT_FACE& face) {
    return type_in(face.type, {47, 51, 61, 65}) && textured_quad_type(face.saved_type);
}

// --- Allocator -----------------------------------------------------------------------

namespace {

void free_map(TEXTURE_INFO& map) { map = TEXTURE_INFO{TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE}; }

// Calls fn with every map index a face's texture words name.
template <typename F>
void for_each_named_map(const EDIT_FACE& face, F fn) {
    // A face can name two maps: its own colour word, and for an environment face over a texture
    // its saved_colour as well.
    if (is_textured_tri(face)) fn(tri_texture_index(face.colour));
    else if (is_textured_quad(face)) fn(quad_texture_index(face.colour));
    if (is_env_tri_over_texture(face)) fn(tri_texture_index(face.saved_colour));
    else if (is_env_quad_over_texture(face)) fn(quad_texture_index(face.saved_colour));
}

}  // namespace

// Every map named by a face of a used object that has faces is marked in use and every other map
// is freed. Entry 0 is never freed, and indices outside the table are ignored.
void purge_texture_maps() {
    bool used[TEXTURE_INFO_COUNT] = {};
    used[0] = true;
    for (const EDIT_OBJECT& obj : object_table) {
        if (!obj.used || obj.face_count <= 0) continue;
        for (const EDIT_FACE& face : obj.faces)
            for_each_named_map(face, [&](sint32 index) {
                if (index >= 0 && index < TEXTURE_INFO_COUNT) used[index] = true;
            });
    }
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++)
        if (!used[i]) free_map(texture_info[i]);
}

int count_texture_uses(int index) {
    // Index 0 and negative indices give 0. Each name counts, so a face naming the same map through
    // both of its words counts twice.
    if (index <= 0) return 0;
    int count = 0;
    for (const EDIT_OBJECT& obj : object_table) {
        if (!obj.used) continue;
        for (const EDIT_FACE& face : obj.faces)
            for_each_named_map(face, [&](sint32 named) { count += named == index; });
    }
    return count;
}

void texture_use_counts(sint32* counts) {
    for (int i = 0; i < TEXTURE_INFO_COUNT; i++) counts[i] = 0;
    for (const EDIT_OBJECT& obj : object_table) {
        if (!obj.used) continue;
        for (const EDIT_FACE& face : obj.faces)
            for_each_named_map(face, [&](sint32 named) {
                if (named > 0 && named < TEXTURE_INFO_COUNT) counts[named]++;
            });
    }
}

bool selection_as_map(TEXTURE_INFO& map) {
    if (texture_page.texels.empty()) return false;
    const TEXTURE_RECT r = texture_selection();
    const sint32 w = r.width(), h = r.height();
    if (w < 1 || w > TEXTURE_MAP_SIDE_MAX || h < 1 || h > TEXTURE_MAP_SIDE_MAX) return false;
    // Corners left outside by a shorter page name no texels.
    if (r.x0 < 0 || r.y0 < 0 || r.x1 > texture_page.width || r.y1 > texture_page.height) return false;
    // offset is the texel index of the top-left corner: with a page width of 256, x0 16 and y0 32
    // give 32 * 256 + 16 = 8208. u_max and v_max are the sides in 8.8 fixed point less one, so w =
    // 32 gives 0x1FFF.
    map.offset = r.y0 * texture_page.width + r.x0;
    map.u_max = uint16((w << 8) - 1);
    map.v_max = uint16((h << 8) - 1);
    return true;
}

int find_or_add_texture() {
    // Purging first frees the slots no face names any more, so they can be reused below.
    purge_texture_maps();
    TEXTURE_INFO wanted;
    if (!selection_as_map(wanted)) return 0;
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        const TEXTURE_INFO& map = texture_info[i];
        // A map matches when its offset is the same and its whole-texel sides (the high bytes) are
        // equal. The first match is returned, else the first free slot is filled, and 0 comes back
        // when the selection is unusable or no slot is free.
        if (map.offset == wanted.offset && map.u_max >> 8 == wanted.u_max >> 8 && map.v_max >> 8 == wanted.v_max >> 8)
            return i;
    }
    for (int i = 1; i < TEXTURE_INFO_COUNT; i++) {
        TEXTURE_INFO& map = texture_info[i];
        if (map.offset != TEXTURE_FREE) continue;
        map = wanted;
        return i;
    }
    return 0;
}

// --- Click results -----------------------------------------------------------------------

sint16 texture_click_type(int corners) {
    static const sint16 types[2][2][2] = {
        // [double-sided][windowed][quad]
        {{FT_GTMAP3, FT_GTMAP4}, {FT_WGTMAP3, FT_WGTMAP4}},
        {{FT_DS_GTMAP3, FT_DS_GTMAP4}, {FT_DS_WGTMAP3, FT_DS_WGTMAP4}},
    };
    // Only 3 or 4 corners give a type; the table rows are chosen by single_sided,
    // windowed_textures and whether the face is a quad.
    if (corners != 3 && corners != 4) return 0;
    return types[single_sided ? 0 : 1][windowed_textures ? 1 : 0][corners == 4 ? 1 : 0];
}

sint16 texture_click_word(int corners, int index) {
    // A quad's word is the map index, negated when flipped. A tri's word packs the orientation
    // above TRI_ORIENT_SHIFT and keeps the low 16 bits.
    if (corners == 4) return sint16(texture_flip == 1 ? -index : index);
    return lo16(index | (texture_orientation() << TRI_ORIENT_SHIFT));
}
