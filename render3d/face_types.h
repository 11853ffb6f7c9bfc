// Face types: the int16 code of every face of a compiled mesh, the table of
// their handlers and what each consumes and produces. A handler reads the
// face's words, drops the face when it cannot be seen and otherwise appends
// one draw record with its depth key.
//
// The mesh compiler uses face_type_info (names, words, kind, sidedness).
#pragma once

#include "platform/platform.h"
#include "render3d/draw_list.h"
#include "render3d/projection.h"

enum {
    FACE_TYPE_NAMED = 68,  // codes 0..67 have names
};

// Codes the renderer and the compiler name directly.
enum {
    FT_NULL = 0, FT_LINE = 1, FT_FLAT3 = 2, FT_FLAT4 = 3, FT_GOURAUD3 = 4, FT_GOURAUD4 = 5,
    FT_TMAP3 = 6, FT_TMAP4 = 7, FT_GTMAP3 = 8, FT_GTMAP4 = 9, FT_FLATLIT3 = 10, FT_FLATLIT4 = 11,
    FT_TRANS3 = 12, FT_TRANS4 = 13, FT_WTMAP3 = 14, FT_WTMAP4 = 15, FT_WGTMAP3 = 16, FT_WGTMAP4 = 17,
    FT_DS_FLAT3 = 18, FT_DS_FLAT4 = 19, FT_DS_GOURAUD3 = 20, FT_DS_GOURAUD4 = 21,
    FT_DS_TMAP3 = 22, FT_DS_TMAP4 = 23, FT_DS_GTMAP3 = 24, FT_DS_GTMAP4 = 25,
    FT_DS_FLATLIT3 = 26, FT_DS_FLATLIT4 = 27, FT_DS_TRANS3 = 28, FT_DS_TRANS4 = 29,
    FT_DS_WTMAP3 = 30, FT_DS_WTMAP4 = 31, FT_DS_WGTMAP3 = 32, FT_DS_WGTMAP4 = 33,
    FT_ROOMFLAT3 = 34, FT_ROOMFLAT4 = 35, FT_ROOMTMAP3 = 36, FT_ROOMTMAP4 = 37,
    FT_TRANS8 = 38, FT_SPRITE = 39,
    FT_GOURAUD3_CYCLING = 76, FT_GOURAUD4_CYCLING = 77, FT_DS_GOURAUD3_CYCLING = 78
};

// How a face type decides whether it is seen.
enum {
    FACE_SIDES_NONE = 0,    // never culled by winding (NULL, LINE, SPRITE)
    FACE_SIDES_SINGLE = 1,  // dropped when it shows its back
    FACE_SIDES_DOUBLE = 2,  // reversed when it shows its back
    FACE_SIDES_ROOM = 3     // single, tested in view space near the eye
};

struct FACE_TYPE_INFO {
    const char* name;  // "" for codes 68..79
    sint16 words;      // int16 words after the type word
    sint16 vertices;   // vertex words among them
    sint16 kind;       // draw kind of its record, -1 for none
    sint16 sides;      // FACE_SIDES_*
};
extern const FACE_TYPE_INFO face_type_info[FACE_TYPE_COUNT];
extern const char* const face_type_names[FACE_TYPE_NAMED];

// Texture corners of triangles: for each case 0..7, per vertex, whether u
// and v take the map's maximum (1) or the lowest coordinate 1 (0).
extern const uint8 triangle_corners[8][3][2];

// --- Handlers: position of the first word after the type -> next type word ---
const sint16* skip_null_face(const sint16* p);
const sint16* insert_line(const sint16* p);
const sint16* insert_flat3(const sint16* p);
const sint16* insert_flat4(const sint16* p);
const sint16* insert_gouraud3(const sint16* p);
const sint16* insert_gouraud4(const sint16* p);
const sint16* insert_tmap3(const sint16* p);
const sint16* insert_tmap4(const sint16* p);
const sint16* insert_gtmap3(const sint16* p);
const sint16* insert_gtmap4(const sint16* p);
const sint16* insert_flatlit3(const sint16* p);
const sint16* insert_flatlit4(const sint16* p);
const sint16* insert_trans3(const sint16* p);
const sint16* insert_trans4(const sint16* p);
const sint16* insert_wtmap3(const sint16* p);
const sint16* insert_wtmap4(const sint16* p);
const sint16* insert_wgtmap3(const sint16* p);
const sint16* insert_wgtmap4(const sint16* p);
const sint16* insert_ds_flat3(const sint16* p);
const sint16* insert_ds_flat4(const sint16* p);
const sint16* insert_ds_gouraud3(const sint16* p);
const sint16* insert_ds_gouraud4(const sint16* p);
const sint16* insert_ds_tmap3(const sint16* p);
const sint16* insert_ds_tmap4(const sint16* p);
const sint16* insert_ds_gtmap3(const sint16* p);
const sint16* insert_ds_gtmap4(const sint16* p);
const sint16* insert_ds_flatlit3(const sint16* p);
const sint16* insert_ds_flatlit4(const sint16* p);
const sint16* insert_ds_trans3(const sint16* p);
const sint16* insert_ds_trans4(const sint16* p);
const sint16* insert_ds_wtmap3(const sint16* p);
const sint16* insert_ds_wtmap4(const sint16* p);
const sint16* insert_ds_wgtmap3(const sint16* p);
const sint16* insert_ds_wgtmap4(const sint16* p);
const sint16* insert_room_flat3(const sint16* p);
const sint16* insert_room_flat4(const sint16* p);
const sint16* insert_room_tmap3(const sint16* p);
const sint16* insert_room_tmap4(const sint16* p);
const sint16* insert_trans8(const sint16* p);
const sint16* insert_sprite(const sint16* p);
const sint16* insert_gouraud3_cycling(const sint16* p);
const sint16* insert_gouraud4_cycling(const sint16* p);
const sint16* insert_ds_gouraud3_cycling(const sint16* p);

// Room faces and sprites draw from these; with none supplied (the default)
// they consume their words and draw nothing. The arrays are lent, not copied.
void set_room_data(const ROOM_VERTEX* vertices, sint32 vertex_count, const RENDER_TEXTURE* maps,
                   sint32 map_count);

// Draws one compiled mesh of `words` int16 words under the current matrix
// into the draw list. A layout that does not fit in `words` draws nothing;
// a face code outside 0..79 or a face cut short ends the walk.
void print_mesh(const sint16* mesh, sint32 words);
