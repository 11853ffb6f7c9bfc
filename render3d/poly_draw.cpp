// Polygon drawers of the draw kinds: edge set-up, then the filler, with the
// flat shortcuts where every vertex shares one light level.
#include <algorithm>

#include "render3d/draw_list.h"

namespace {

// Record shades are 0..8191 but a record may come from anywhere: the level
// is kept inside the tables.
inline sint32 level_of(sint32 shade256) { return std::clamp<sint32>(shade256 >> 16, 0, SHADE_LEVELS - 1); }

inline bool one_level() { return (draw_state.edge_shade_low >> 16) == (draw_state.edge_shade_high >> 16); }

}  // namespace

void print_flat_poly(const sint16* fields) {
    const sint16* p = setup_flat_edges(fields);
    if (!p) return;
    fill_flat_spans(draw_state.edge_first, draw_state.edge_end, uint8(p[0]));
}

void print_gouraud_poly(const sint16* fields) {
    const sint16* p = setup_gouraud_edges(fields);
    if (!p) return;
    uint8 colour = uint8(p[0]);
    if (one_level())
        fill_flat_spans(draw_state.edge_first, draw_state.edge_end,
                        SHADE_TABLE[colour * SHADE_LEVELS + level_of(draw_state.edge_shade_low)]);
    else
        fill_gouraud_spans(draw_state.edge_first, draw_state.edge_end, colour);
}

void print_tmap_poly(const sint16* fields) {
    const sint16* p = setup_tmap_edges(fields);
    if (!p) return;
    fill_tmap_spans(draw_state.edge_first, draw_state.edge_end, texture_texels(get_texel_offset(p)));
}

void print_gtmap_poly(const sint16* fields) {
    const sint16* p = setup_gtmap_edges(fields);
    if (!p) return;
    const uint8* texels = texture_texels(get_texel_offset(p));
    if (!texels) return;
    const DRAW_STATE& d = draw_state;
    // Every vertex at level 30 or darker: solid colour 0.
    if (d.edge_shade_low > 7680 * 256)
        fill_flat_spans(d.edge_first, d.edge_end, 0);
    else if (one_level())
        fill_tmap_spans_level(d.edge_first, d.edge_end, texels, level_of(d.edge_shade_low));
    else
        fill_gtmap_spans(d.edge_first, d.edge_end, texels);
}

// Transparent faces are kept in the list but not painted.
void print_trans_poly(const sint16* fields) { setup_flat_edges(fields); }

void print_wtmap_poly(const sint16* fields) {
    const sint16* p = setup_tmap_edges(fields);
    if (!p) return;
    fill_wtmap_spans(draw_state.edge_first, draw_state.edge_end, texture_texels(get_texel_offset(p)));
}

void print_wgtmap_poly(const sint16* fields) {
    const sint16* p = setup_gtmap_edges(fields);
    if (!p) return;
    fill_wgtmap_spans(draw_state.edge_first, draw_state.edge_end, texture_texels(get_texel_offset(p)));
}
