// The mesh compiler: one object slot into its MESH_BUFFER.
#pragma once

#include "platform/platform.h"
#include "model/mesh_buffer.h"
#include "model/object_model.h"

enum { TEXTURE_REMAP_SIZE = 512 };

// State of the last compile of any slot.
struct MESH_COMPILER {
    sint32 lines;            // LINE records made from line faces
    sint32 triangles;        // records of types 76, 8 and 16
    sint32 quads;            // records of types 77, 9 and 17
    sint32 colour_snapshot;  // colour_counter at the start of the build
    sint32 bad_faces;        // faces left out for vertex numbers outside the vertex count
};
extern MESH_COMPILER mesh_compiler;

void reset_mesh_compiler();

// Compiles the slot and redraws the 3D view. remap: 512 entries mapping the
// project's texture indices, or null. The result is the end of the mesh
// (object_table[slot].mesh.data() + its size), or null when nothing was built.
sint16* build_object(int slot, const sint16* remap);

sint16* write_mesh_header(sint16* out, int slot);
int get_subdivide_flag();
// Half away from zero; saturates to int32, NaN gives 0.
inline sint32 round_to_int(double x) {
    if (x != x) return 0;
    return x < 0 ? clamp_to_int32(x - 0.5) : clamp_to_int32(x + 0.5);
}

int is_single_tri_type(int type);
int is_single_quad_type(int type);
int is_double_tri_type(int type);
int is_double_quad_type(int type);

sint16* compile_textured_face(sint16* out, sint32 attribute, sint16 type,
                              sint16 v0, sint16 v1, sint16 v2, sint16 v3,
                              sint16 texture, const sint16* remap, sint32* record_counter);

sint16 remap_tri_texture(sint16 word, const sint16* remap);
sint16 remap_back_tri_texture(sint16 word, const sint16* remap);
sint16 remap_quad_texture(sint16 word, const sint16* remap);
sint16 remap_back_quad_texture(sint16 word, const sint16* remap);
