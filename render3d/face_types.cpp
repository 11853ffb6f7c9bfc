// Face-type handlers of the projected faces and the face-type table.
#include "render3d/face_types.h"

#include <algorithm>

namespace {

// Each family fixes the draw kind and which fields its record carries. textured() tests f >=
// FAMILY_TMAP, so the four textured families have to stay last in this order.
enum FAMILY {
    FAMILY_FLAT,      // kind 2, colour word
    FAMILY_FLATLIT,   // kind 2, colour looked up by the mean shade
    FAMILY_TRANS,     // kind 6, colour word
    FAMILY_GOURAUD,   // kind 3, colour word
    FAMILY_CYCLING,   // kind 3, colour from colour_counter
    FAMILY_TMAP,      // kind 4
    FAMILY_WTMAP,     // kind 7
    FAMILY_GTMAP,     // kind 5
    FAMILY_WGTMAP     // kind 8
};

constexpr bool textured(FAMILY f) { return f >= FAMILY_TMAP; }
// Families whose records carry one clamped shade word per vertex; flat, FLATLIT and TRANS records
// carry none, and TMAP and WTMAP records carry only texture coordinates.
constexpr bool shaded_record(FAMILY f) {
    return f == FAMILY_GOURAUD || f == FAMILY_CYCLING || f == FAMILY_GTMAP || f == FAMILY_WGTMAP;
}
// FLAT and FLATLIT share DRAW_FLAT because FLATLIT resolves its lit colour at insert time; GOURAUD
// and CYCLING share DRAW_GOURAUD in the same way. The default arm serves FAMILY_WGTMAP.
constexpr sint32 kind_of(FAMILY f) {
    switch (f) {
    case FAMILY_FLAT:
    case FAMILY_FLATLIT: return DRAW_FLAT;
    case FAMILY_TRANS: return DRAW_TRANS;
    case FAMILY_GOURAUD:
    case FAMILY_CYCLING: return DRAW_GOURAUD;
    case FAMILY_TMAP: return DRAW_TMAP;
    case FAMILY_WTMAP: return DRAW_WTMAP;
    case FAMILY_GTMAP: return DRAW_GTMAP;
    default: return DRAW_WGTMAP;
    }
}

// Shades outside 0..SHADE_MAX are pinned to the nearer end, so a shade of -5 is written as 0 and
// is never used as a negative level.
inline sint16 record_shade(sint16 shade) { return sint16(std::clamp<sint32>(shade, 0, SHADE_MAX)); }

// Vertex words name entries below the mesh's vertex count.
inline const VIEW_VERTEX* vertex_of(sint16 word) {
    // Rejects negative words and any word at or above either the mesh's face_vertex_limit or the
    // array capacity. A null result makes the handler skip the face while still returning the next
    // face's position.
    if (word < 0 || word >= draw_state.face_vertex_limit || word >= VIEW_VERTEX_CAPACITY) return nullptr;
    return &view_vertices[word];
}

// Texture map of a face, or null when the map is free, outside the table or
// outside the page.
inline const RENDER_TEXTURE* map_of(sint32 index, const RENDER_TEXTURE* maps, sint32 count,
                                    const uint8** texels) {
    // A bad index returns null before *texels is written, so callers start it at nullptr; a good
    // index can still return null when texture_texels finds no texels for the offset.
    if (!maps || index < 0 || index >= count || index >= TEXTURE_MAP_CAPACITY) return nullptr;
    const RENDER_TEXTURE* m = &maps[index];
    *texels = texture_texels(m->offset);
    return *texels ? m : nullptr;
}

// With farthest_key set, the key is the largest view z; otherwise it is the mean. For z of 100,
// 200 and 300 that gives 300 or 200. Quads shift the sum right by 2, which rounds a negative sum
// down rather than toward zero.
template <int N>
sint64 depth_key(const VIEW_VERTEX* const* v) {
    if (farthest_key) {
        sint32 z = v[0]->z;
        for (int i = 1; i < N; i++) z = std::max(z, v[i]->z);
        return z;
    }
    sint64 sum = 0;
    for (int i = 0; i < N; i++) sum += v[i]->z;
    if (N == 3) return sum / 3;
    if (N == 2) return sum / 2;
    return sum >> 2;
}

// Light level of the face's mean shade (FLATLIT and the room faces).
template <int N>
sint32 mean_level(const sint16* shades) {
    // Sums the clamped shades and divides their mean by 256. For shades 1024, 2048 and 3072 the
    // sum is 6144, the mean 2048 and the level 8. Quads use sum >> 10, which is the mean of four
    // shifted right by 8, so N must be 3 or 4.
    sint32 sum = 0;
    for (int i = 0; i < N; i++) sum += record_shade(shades[i]);
    return N == 3 ? (sum / 3) >> 8 : sum >> 10;
}

// cross of the first three screen points; >= 0 runs clockwise (y down).
inline sint64 winding(sint32 x0, sint32 y0, sint32 x1, sint32 y1, sint32 x2, sint32 y2) {
    // The 2D cross product of p0 - p1 and p2 - p1, widened to 64 bits before multiplying so large
    // screen deltas cannot overflow. For (0,0), (10,0), (0,10) it gives 0*(-10) - 10*(-10) = 100.
    // Quads are judged by their first three points alone.
    return sint64(y0 - y1) * (x2 - x1) - sint64(y2 - y1) * (x0 - x1);
}

// The common handler: outcodes, winding, texture, key, record.
template <int N, FAMILY F, bool DS>
const sint16* insert_poly(const sint16* p) {
    constexpr bool TEX = textured(F);
    // These are the words the face takes after its type word. Untextured faces take their vertex
    // words plus one colour word. Textured single-sided faces take a map word and one more word,
    // and double-sided ones take only the map word. For TMAP3 that is 3 + 2 = 5, matching
    // face_type_info.
    constexpr int WORDS = N + (TEX ? (DS ? 1 : 2) : 1);
    // Computed before any check, so every early return still steps over exactly this face's words.
    const sint16* next = p + WORDS;

    const VIEW_VERTEX* v[N];
    uint16 all = 0xFFFF, any = 0;
    for (int i = 0; i < N; i++) {
        v[i] = vertex_of(p[i]);
        if (!v[i]) return next;
        all &= uint16(v[i]->flags);
        any |= uint16(v[i]->flags);
    }
    // A shared bit means every vertex lies beyond the same clip edge: flags 0x2, 0x6 and 0x2 leave
    // all = 0x2 and drop the face. A vertex flagged CLIP_NEAR drops the whole face rather than
    // clipping it.
    if (all != 0 || (any & CLIP_NEAR)) return next;

    bool reverse = false;
    // A back-facing single-sided face is dropped. A double-sided one is kept, and its corners are
    // written in reverse order so the record winds like a front face.
    if (winding(v[0]->sx, v[0]->sy, v[1]->sx, v[1]->sy, v[2]->sx, v[2]->sy) < 0) {
        if (!DS) return next;
        reverse = true;
    }

    // Texture corners per vertex (0 = lowest coordinate 1, 1 = maximum).
    const RENDER_TEXTURE* map = nullptr;
    const uint8* texels = nullptr;
    uint8 corner[N][2] = {};
    if constexpr (TEX) {
        sint32 word = p[N];
        sint32 index;
        // Triangle map words hold the map index in the low 13 bits and a triangle_corners case in
        // bits 13..15. The word 0x4005 gives map 5 and case 2, with corners (1,1), (0,1), (1,0).
        // Because the word is widened to sint32 first, a set top bit still masks to a case from 4
        // to 7.
        if (N == 3) {
            index = word & 0x1FFF;
            sint32 c = (word >> 13) & 7;
            for (int i = 0; i < N; i++) {
                corner[i][0] = triangle_corners[c][i][0];
                corner[i][1] = triangle_corners[c][i][1];
            }
        } else {
            static const uint8 plain[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            static const uint8 mirrored[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
            // Quad map words give the map index as their magnitude and mirror u by their sign. The
            // word -7 uses map 7 with corners (1,0), (0,0), (0,1), (1,1). Negating -32768 fits
            // because the word is already sint32.
            index = word >= 0 ? word : -word;
            const uint8 (*src)[2] = word >= 0 ? plain : mirrored;
            for (int i = 0; i < N; i++) {
                corner[i][0] = src[i][0];
                corner[i][1] = src[i][1];
            }
        }
        map = map_of(index, draw_state.textures.maps, draw_state.textures.map_count, &texels);
        if (!map) return next;
    }

    sint32 colour = 0;
    if constexpr (!TEX) {
        colour = p[N];
        // Cycling faces ignore their colour word and take the low byte of colour_counter at insert
        // time.
        if (F == FAMILY_CYCLING) colour = colour_counter.load(std::memory_order_relaxed) & 0xFF;
        if (F == FAMILY_FLATLIT) {
            sint16 shades[N];
            for (int i = 0; i < N; i++) shades[i] = v[i]->shade;
            // The low byte of the colour word picks a SHADE_TABLE row of SHADE_LEVELS entries, and
            // the mean shade level picks the entry. Colour 0x0312 at level 8 reads entry 0x12 *
            // SHADE_LEVELS + 8.
            colour = SHADE_TABLE[(colour & 0xFF) * SHADE_LEVELS + mean_level<N>(shades)];
        }
    }

    constexpr sint32 KIND = kind_of(F);
    // The record is sized by draw_record_words for this kind and vertex count. A null return skips
    // the face, with its words still consumed.
    sint16* r = append_draw_record(depth_key<N>(v), draw_record_words(KIND, N));
    if (!r) return next;
    *r++ = sint16(KIND);
    *r++ = sint16(N);
    for (int k = 0; k < N; k++) {
        // Reversal only changes which vertex fills each slot. Each vertex keeps its own shade and
        // corner, so shading and texture stay attached to the same points.
        int i = reverse ? N - 1 - k : k;
        *r++ = v[i]->sx;
        *r++ = v[i]->sy;
        if (shaded_record(F)) *r++ = record_shade(v[i]->shade);
        if (TEX) {
            *r++ = sint16(corner[i][0] ? map->u_max : 1);
            *r++ = sint16(corner[i][1] ? map->v_max : 1);
        }
    }
    if (TEX) {
        // put_texel_offset spreads the offset over two record words, so r advances by two before
        // the extra GTMAP word.
        put_texel_offset(r, map->offset);
        r += 2;
        // Single-sided GTMAP and WGTMAP faces copy the extra word that follows their map word.
        // Double-sided faces have no such word and write 0.
        if (F == FAMILY_GTMAP || F == FAMILY_WGTMAP) *r++ = DS ? 0 : p[N + 1];
    } else {
        *r++ = sint16(colour);
    }
    // Only visible single-sided textured faces tag their vertex words, and they do so after the
    // record is written.
    if (TEX && !DS)
        for (int i = 0; i < N; i++) mark_vertex_tag(p[i]);
    return next;
}

}  // namespace

// Each case puts the three vertices on corners of the unit texture square. Cases 1..3 step case 0
// one corner round the square, and cases 4..7 are cases 0..3 with u flipped.
const uint8 triangle_corners[8][3][2] = {
    {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 0}}, {{1, 1}, {0, 1}, {1, 0}}, {{0, 1}, {0, 0}, {1, 1}},
    {{1, 0}, {0, 0}, {1, 1}}, {{0, 0}, {0, 1}, {1, 0}}, {{0, 1}, {1, 1}, {0, 0}}, {{1, 1}, {1, 0}, {0, 1}},
};

// Type 0 has no words, so the next type word follows directly.
const sint16* skip_null_face(const sint16* p) { return p; }

// Lines take two vertex words and a colour word and have no side, so only the outcode tests apply.
// The record holds the kind, both screen points and the colour, with no count word, and is sized
// with a count of 0.
const sint16* insert_line(const sint16* p) {
    const sint16* next = p + 3;
    const VIEW_VERTEX* v[2] = {vertex_of(p[0]), vertex_of(p[1])};
    if (!v[0] || !v[1]) return next;
    uint16 all = uint16(v[0]->flags) & uint16(v[1]->flags);
    uint16 any = uint16(v[0]->flags) | uint16(v[1]->flags);
    if (all != 0 || (any & CLIP_NEAR)) return next;
    sint16* r = append_draw_record(depth_key<2>(v), draw_record_words(DRAW_LINE, 0));
    if (!r) return next;
    r[0] = DRAW_LINE;
    r[1] = v[0]->sx;
    r[2] = v[0]->sy;
    r[3] = v[1]->sx;
    r[4] = v[1]->sy;
    r[5] = p[2];
    return next;
}

// Takes eight corners and a colour word; it is single-sided and culled on its first three corners.
// The key adds each z >> 3, a mean that loses each z's low three bits and ignores farthest_key.
// Eight z values of 800 give a key of 800.
const sint16* insert_trans8(const sint16* p) {
    const sint16* next = p + 9;
    const VIEW_VERTEX* v[8];
    uint16 all = 0xFFFF, any = 0;
    sint64 key = 0;
    for (int i = 0; i < 8; i++) {
        v[i] = vertex_of(p[i]);
        if (!v[i]) return next;
        all &= uint16(v[i]->flags);
        any |= uint16(v[i]->flags);
        key += v[i]->z >> 3;
    }
    if (all != 0 || (any & CLIP_NEAR)) return next;
    if (winding(v[0]->sx, v[0]->sy, v[1]->sx, v[1]->sy, v[2]->sx, v[2]->sy) < 0) return next;
    sint16* r = append_draw_record(key, draw_record_words(DRAW_TRANS, 8));
    if (!r) return next;
    *r++ = DRAW_TRANS;
    *r++ = 8;
    for (int i = 0; i < 8; i++) {
        *r++ = v[i]->sx;
        *r++ = v[i]->sy;
    }
    *r = p[8];
    return next;
}

// Each wrapper fixes the vertex count, family and sidedness, so face_type_table can hold plain
// function pointers.
const sint16* insert_flat3(const sint16* p) { return insert_poly<3, FAMILY_FLAT, false>(p); }
const sint16* insert_flat4(const sint16* p) { return insert_poly<4, FAMILY_FLAT, false>(p); }
const sint16* insert_gouraud3(const sint16* p) { return insert_poly<3, FAMILY_GOURAUD, false>(p); }
const sint16* insert_gouraud4(const sint16* p) { return insert_poly<4, FAMILY_GOURAUD, false>(p); }
const sint16* insert_tmap3(const sint16* p) { return insert_poly<3, FAMILY_TMAP, false>(p); }
const sint16* insert_tmap4(const sint16* p) { return insert_poly<4, FAMILY_TMAP, false>(p); }
const sint16* insert_gtmap3(const sint16* p) { return insert_poly<3, FAMILY_GTMAP, false>(p); }
const sint16* insert_gtmap4(const sint16* p) { return insert_poly<4, FAMILY_GTMAP, false>(p); }
const sint16* insert_flatlit3(const sint16* p) { return insert_poly<3, FAMILY_FLATLIT, false>(p); }
const sint16* insert_flatlit4(const sint16* p) { return insert_poly<4, FAMILY_FLATLIT, false>(p); }
const sint16* insert_trans3(const sint16* p) { return insert_poly<3, FAMILY_TRANS, false>(p); }
const sint16* insert_trans4(const sint16* p) { return insert_poly<4, FAMILY_TRANS, false>(p); }
const sint16* insert_wtmap3(const sint16* p) { return insert_poly<3, FAMILY_WTMAP, false>(p); }
const sint16* insert_wtmap4(const sint16* p) { return insert_poly<4, FAMILY_WTMAP, false>(p); }
const sint16* insert_wgtmap3(const sint16* p) { return insert_poly<3, FAMILY_WGTMAP, false>(p); }
const sint16* insert_wgtmap4(const sint16* p) { return insert_poly<4, FAMILY_WGTMAP, false>(p); }
const sint16* insert_ds_flat3(const sint16* p) { return insert_poly<3, FAMILY_FLAT, true>(p); }
const sint16* insert_ds_flat4(const sint16* p) { return insert_poly<4, FAMILY_FLAT, true>(p); }
const sint16* insert_ds_gouraud3(const sint16* p) { return insert_poly<3, FAMILY_GOURAUD, true>(p); }
const sint16* insert_ds_gouraud4(const sint16* p) { return insert_poly<4, FAMILY_GOURAUD, true>(p); }
const sint16* insert_ds_tmap3(const sint16* p) { return insert_poly<3, FAMILY_TMAP, true>(p); }
const sint16* insert_ds_tmap4(const sint16* p) { return insert_poly<4, FAMILY_TMAP, true>(p); }
const sint16* insert_ds_gtmap3(const sint16* p) { return insert_poly<3, FAMILY_GTMAP, true>(p); }
const sint16* insert_ds_gtmap4(const sint16* p) { return insert_poly<4, FAMILY_GTMAP, true>(p); }
const sint16* insert_ds_flatlit3(const sint16* p) { return insert_poly<3, FAMILY_FLATLIT, true>(p); }
const sint16* insert_ds_flatlit4(const sint16* p) { return insert_poly<4, FAMILY_FLATLIT, true>(p); }
const sint16* insert_ds_trans3(const sint16* p) { return insert_poly<3, FAMILY_TRANS, true>(p); }
const sint16* insert_ds_trans4(const sint16* p) { return insert_poly<4, FAMILY_TRANS, true>(p); }
const sint16* insert_ds_wtmap3(const sint16* p) { return insert_poly<3, FAMILY_WTMAP, true>(p); }
const sint16* insert_ds_wtmap4(const sint16* p) { return insert_poly<4, FAMILY_WTMAP, true>(p); }
const sint16* insert_ds_wgtmap3(const sint16* p) { return insert_poly<3, FAMILY_WGTMAP, true>(p); }
const sint16* insert_ds_wgtmap4(const sint16* p) { return insert_poly<4, FAMILY_WGTMAP, true>(p); }
const sint16* insert_gouraud3_cycling(const sint16* p) { return insert_poly<3, FAMILY_CYCLING, false>(p); }
const sint16* insert_gouraud4_cycling(const sint16* p) { return insert_poly<4, FAMILY_CYCLING, false>(p); }
const sint16* insert_ds_gouraud3_cycling(const sint16* p) { return insert_poly<3, FAMILY_CYCLING, true>(p); }

// Indexed by face code. Codes 40..79 reuse the plain handlers: 42 (TM_TR3) is drawn as GTMAP3, 46
// (ENV3) as GOURAUD3, and 79 goes to the double-sided Gouraud quad handler.
const FACE_HANDLER face_type_table[FACE_TYPE_COUNT] = {
    skip_null_face,     insert_line,        insert_flat3,       insert_flat4,         // 0-3
    insert_gouraud3,    insert_gouraud4,    insert_tmap3,       insert_tmap4,         // 4-7
    insert_gtmap3,      insert_gtmap4,      insert_flatlit3,    insert_flatlit4,      // 8-11
    insert_trans3,      insert_trans4,      insert_wtmap3,      insert_wtmap4,        // 12-15
    insert_wgtmap3,     insert_wgtmap4,     insert_ds_flat3,    insert_ds_flat4,      // 16-19
    insert_ds_gouraud3, insert_ds_gouraud4, insert_ds_tmap3,    insert_ds_tmap4,      // 20-23
    insert_ds_gtmap3,   insert_ds_gtmap4,   insert_ds_flatlit3, insert_ds_flatlit4,   // 24-27
    insert_ds_trans3,   insert_ds_trans4,   insert_ds_wtmap3,   insert_ds_wtmap4,     // 28-31
    insert_ds_wgtmap3,  insert_ds_wgtmap4,  insert_room_flat3,  insert_room_flat4,    // 32-35
    insert_room_tmap3,  insert_room_tmap4,  insert_trans8,      insert_sprite,        // 36-39
    insert_gouraud3,    insert_gouraud4,    insert_gtmap3,      insert_gtmap4,        // 40-43
    insert_wgtmap3,     insert_wgtmap4,     insert_gouraud3,    insert_gouraud4,      // 44-47
    insert_gtmap3,      insert_gtmap4,      insert_gouraud3,    insert_gouraud4,      // 48-51
    insert_gtmap3,      insert_gtmap4,      insert_ds_gouraud3, insert_ds_gouraud4,   // 52-55
    insert_ds_gtmap3,   insert_ds_gtmap4,   insert_ds_wgtmap3,  insert_ds_wgtmap4,    // 56-59
    insert_ds_gouraud3, insert_ds_gouraud4, insert_ds_gtmap3,   insert_ds_gtmap4,     // 60-63
    insert_ds_gouraud3, insert_ds_gouraud4, insert_ds_gtmap3,   insert_ds_gtmap4,     // 64-67
    insert_wgtmap3,     insert_wgtmap4,     insert_wgtmap3,     insert_wgtmap4,       // 68-71
    insert_ds_wgtmap3,  insert_ds_wgtmap4,  insert_ds_wgtmap3,  insert_ds_wgtmap4,    // 72-75
    insert_gouraud3_cycling, insert_gouraud4_cycling, insert_ds_gouraud3_cycling,     // 76-78
    insert_ds_gouraud4,                                                               // 79
};

// Names in code order for the name column of face_type_info; FACE_TYPE_NAMED is 68, so codes
// 68..79 get none.
constexpr const char* const face_type_names[FACE_TYPE_NAMED] = {
    "NULL", "LINE", "FLAT3", "FLAT4", "GOURAUD3", "GOURAUD4", "TMAP3", "TMAP4", "GTMAP3", "GTMAP4",
    "FLATLIT3", "FLATLIT4", "TRANS3", "TRANS4", "WTMAP3", "WTMAP4", "WGTMAP3", "WGTMAP4",
    "DS_FLAT3", "DS_FLAT4", "DS_GOURAUD3", "DS_GOURAUD4", "DS_TMAP3", "DS_TMAP4", "DS_GTMAP3",
    "DS_GTMAP4", "DS_FLATLIT3", "DS_FLATLIT4", "DS_TRANS3", "DS_TRANS4", "DS_WTMAP3", "DS_WTMAP4",
    "DS_WGTMAP3", "DS_WGTMAP4", "ROOMFLAT3", "ROOMFLAT4", "ROOMTMAP3", "ROOMTMAP4", "TRANS8",
    "SPRITE", "G_TR3", "G_TR4", "TM_TR3", "TM_TR4", "WTM_TR3", "WTM_TR4", "ENV3", "ENV4",
    "TM_ENV3", "TM_ENV4", "TR_ENV3", "TR_ENV4", "TM_TR_ENV3", "TM_TR_ENV4", "DS_G_TR3", "DS_G_TR4",
    "DS_TM_TR3", "DS_TM_TR4", "DS_WTM_TR3", "DS_WTM_TR4", "DS_ENV3", "DS_ENV4", "DS_TM_ENV3",
    "DS_TM_ENV4", "DS_TR_ENV3", "DS_TR_ENV4", "DS_TM_TR_ENV3", "DS_TM_TR_ENV4",
};

namespace {
constexpr sint16 S = FACE_SIDES_SINGLE, D = FACE_SIDES_DOUBLE, R = FACE_SIDES_ROOM, X = FACE_SIDES_NONE;
constexpr const char* name_of(int code) { return code < FACE_TYPE_NAMED ? face_type_names[code] : ""; }
}  // namespace

// Rows: words after the type, vertex words, draw kind, sides. Shared
// handlers share their row's shape.
#define ROW(code, words, vertices, kind, sides) {name_of(code), words, vertices, kind, sides}
// The words column matches what the code's handler consumes. GTMAP3 at code 8 has 3 vertex words,
// a map word and the extra word, making 5; DS_GTMAP3 at code 24 has no extra word, making 4. Codes
// that share a handler repeat its row, so code 42 copies code 8.
const FACE_TYPE_INFO face_type_info[FACE_TYPE_COUNT] = {
    ROW(0, 0, 0, -1, X),  ROW(1, 3, 2, 1, X),   ROW(2, 4, 3, 2, S),   ROW(3, 5, 4, 2, S),
    ROW(4, 4, 3, 3, S),   ROW(5, 5, 4, 3, S),   ROW(6, 5, 3, 4, S),   ROW(7, 6, 4, 4, S),
    ROW(8, 5, 3, 5, S),   ROW(9, 6, 4, 5, S),   ROW(10, 4, 3, 2, S),  ROW(11, 5, 4, 2, S),
    ROW(12, 4, 3, 6, S),  ROW(13, 5, 4, 6, S),  ROW(14, 5, 3, 7, S),  ROW(15, 6, 4, 7, S),
    ROW(16, 5, 3, 8, S),  ROW(17, 6, 4, 8, S),  ROW(18, 4, 3, 2, D),  ROW(19, 5, 4, 2, D),
    ROW(20, 4, 3, 3, D),  ROW(21, 5, 4, 3, D),  ROW(22, 4, 3, 4, D),  ROW(23, 5, 4, 4, D),
    ROW(24, 4, 3, 5, D),  ROW(25, 5, 4, 5, D),  ROW(26, 4, 3, 2, D),  ROW(27, 5, 4, 2, D),
    ROW(28, 4, 3, 6, D),  ROW(29, 5, 4, 6, D),  ROW(30, 4, 3, 7, D),  ROW(31, 5, 4, 7, D),
    ROW(32, 4, 3, 8, D),  ROW(33, 5, 4, 8, D),  ROW(34, 4, 3, 2, R),  ROW(35, 5, 4, 2, R),
    ROW(36, 4, 3, 5, R),  ROW(37, 5, 4, 5, R),  ROW(38, 9, 8, 6, S),  ROW(39, 2, 1, 10, X),
    ROW(40, 4, 3, 3, S),  ROW(41, 5, 4, 3, S),  ROW(42, 5, 3, 5, S),  ROW(43, 6, 4, 5, S),
    ROW(44, 5, 3, 8, S),  ROW(45, 6, 4, 8, S),  ROW(46, 4, 3, 3, S),  ROW(47, 5, 4, 3, S),
    ROW(48, 5, 3, 5, S),  ROW(49, 6, 4, 5, S),  ROW(50, 4, 3, 3, S),  ROW(51, 5, 4, 3, S),
    ROW(52, 5, 3, 5, S),  ROW(53, 6, 4, 5, S),  ROW(54, 4, 3, 3, D),  ROW(55, 5, 4, 3, D),
    ROW(56, 4, 3, 5, D),  ROW(57, 5, 4, 5, D),  ROW(58, 4, 3, 8, D),  ROW(59, 5, 4, 8, D),
    ROW(60, 4, 3, 3, D),  ROW(61, 5, 4, 3, D),  ROW(62, 4, 3, 5, D),  ROW(63, 5, 4, 5, D),
    ROW(64, 4, 3, 3, D),  ROW(65, 5, 4, 3, D),  ROW(66, 4, 3, 5, D),  ROW(67, 5, 4, 5, D),
    ROW(68, 5, 3, 8, S),  ROW(69, 6, 4, 8, S),  ROW(70, 5, 3, 8, S),  ROW(71, 6, 4, 8, S),
    ROW(72, 4, 3, 8, D),  ROW(73, 5, 4, 8, D),  ROW(74, 4, 3, 8, D),  ROW(75, 5, 4, 8, D),
    ROW(76, 4, 3, 3, S),  ROW(77, 5, 4, 3, S),  ROW(78, 4, 3, 3, D),  ROW(79, 5, 4, 3, D),
};
#undef ROW
