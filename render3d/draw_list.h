// The depth-sorted draw list, the draw-kind drawers, the edge set-ups and
// the span fillers. No depth buffer: records are sorted farthest first and
// painted in that order.
//
// A record is int16 words: the draw kind, then its fields. The texel pointer
// of the textured kinds is stored as a 32-bit offset into the texture page,
// low word first. Layouts (fields after the kind):
//   1 line      x0, y0, x1, y1, colour
//   2 flat      n, n * (x, y), colour              (6 uses the same)
//   3 gouraud   n, n * (x, y, shade), colour
//   4 tmap      n, n * (x, y, u, v), texel offset   (7 uses the same)
//   5 gtmap     n, n * (x, y, shade, u, v), texel offset, attribute  (8 too)
//  10 sprite    left, top, right, bottom, sprite number, shade
#pragma once

#include "platform/platform.h"
#include "render3d/draw_state.h"
#include "render3d/projection.h"

// --- The list -------------------------------------------------------------------
void init_draw_list();
// Appends an entry with its key and reserves a record of `words` int16 words
// (kind included) for the caller to fill. Null when the entry table or the
// record buffer is full: the record is dropped and counted.
sint16* append_draw_record(sint64 key, sint32 words);
// Record length in words (kind included) of a kind with n vertices; 0 for a
// kind or count no drawer accepts.
sint32 draw_record_words(sint32 kind, sint32 n);
// Farthest first; of equal depths the first appended ends up last (on top).
void sort_draw_list();
// Entries low..high, farthest first, in n log n on any order.
void sort_draw_range(sint32 low, sint32 high);
// Draws every entry in array order through the draw-kind table.
void print_draw_list();
// As print_draw_list, for the main view: advances the effect counter once and
// draws kinds 5 and 8 through the effect rasteriser.
void print_draw_list_fx();
// The record of entry i (for tests and face picking), or null.
const sint16* draw_list_record(sint32 i);

// --- Drawers (fields after the kind) -----------------------------------------
typedef void (*DRAW_KIND_DRAWER)(const sint16* fields);
extern const DRAW_KIND_DRAWER draw_kind_table[DRAW_KIND_COUNT];
// Draws one whole record (kind first) of `words` words; kinds without a
// drawer, unknown kinds and records shorter than their layout draw nothing.
void draw_record(const sint16* record, sint32 words);

void draw_nothing(const sint16* fields);
void print_line(const sint16* fields);
void print_flat_poly(const sint16* fields);
void print_gouraud_poly(const sint16* fields);
void print_tmap_poly(const sint16* fields);
void print_gtmap_poly(const sint16* fields);
void print_trans_poly(const sint16* fields);
void print_wtmap_poly(const sint16* fields);
void print_wgtmap_poly(const sint16* fields);

// --- Edge set-ups -----------------------------------------------------------------
// Each reads n and the vertex list, fills the edge buffer and the set-up
// results in draw_state, and returns the position after the vertex list, or
// null when the polygon is rejected (nothing to draw, or n outside 3..32).
const sint16* setup_flat_edges(const sint16* fields);
const sint16* setup_gouraud_edges(const sint16* fields);
const sint16* setup_tmap_edges(const sint16* fields);
const sint16* setup_gtmap_edges(const sint16* fields);

// --- Span fillers (edge buffer lines first .. end-1) --------------------------
void fill_flat_spans(sint32 first, sint32 end, uint8 colour);
void fill_gouraud_spans(sint32 first, sint32 end, uint8 colour);
void fill_tmap_spans(sint32 first, sint32 end, const uint8* texels);
void fill_gtmap_spans(sint32 first, sint32 end, const uint8* texels);
void fill_tmap_spans_level(sint32 first, sint32 end, const uint8* texels, sint32 level);
void fill_wtmap_spans(sint32 first, sint32 end, const uint8* texels);
void fill_wgtmap_spans(sint32 first, sint32 end, const uint8* texels);

// --- Textures and viewport ------------------------------------------------------
void set_texture_view(const TEXTURE_VIEW& view);
// The texels of a map that starts at `offset`, or null when the page has no
// such offset (free map, no page, outside the page).
const uint8* texture_texels(sint32 offset);

// The whole viewport, so that a small box can be drawn into and the old
// viewport put back exactly.
VIEWPORT save_viewport();
void restore_viewport(const VIEWPORT& saved);

// Texel offset as stored in a record (two words, low first).
inline void put_texel_offset(sint16* at, sint32 offset) {
    at[0] = lo16(offset);
    at[1] = lo16(sint32(uint32(offset) >> 16));
}
inline sint32 get_texel_offset(const sint16* at) {
    return sint32(uint32(uint16(at[0])) | (uint32(uint16(at[1])) << 16));
}
