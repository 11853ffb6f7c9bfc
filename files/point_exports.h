// Point and mesh exports: the model as plain geometry in the output units of
// the compiled meshes. ANM holds the posed vertices (and normals) of every
// frame of the current animation, MSH the merged face list of the shown
// objects, and the single mesh is what the WAD holds for a static object.
//
// Every walk starts at slot 0 from an all-zero camera and the project's
// light, so the model is written in its own frame. A slot takes part when
// it lies below the object count, is used and shown, and has a compiled
// mesh; its vertices are its mesh's. All files are little-endian int16 words.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

enum {
    EXPORT_MAX_WORD = 32767,  // counts and vertex numbers are int16 words
    EXPORT_FAULT_SIZE = 160
};

// The walks' output and counters; words keeps the last export until the next.
struct POINT_EXPORTS {
    std::vector<sint16> words;
    sint32 vertices = 0;     // vertices the walk emitted
    sint32 records = 0;      // face records written
    sint32 vertex_base = 0;  // vertices of the slots emitted before the current one
    bool refused = false;    // a count, index or point did not fit its word
    char fault[EXPORT_FAULT_SIZE] = "";
};
extern POINT_EXPORTS point_exports;
void reset_point_exports();
// The fault of a mesh point past its word: the object's slot, the coordinate.
extern const char POINT_PAST_WORD[];

// OTHER menu "SAVE ANIM POINTS", "SAVE LIT ANIM PT" and "SAVE GLOBAL MESH".
int save_point_anim(void* arg);
int save_lit_point_anim(void* arg);
int save_merged_mesh(void* arg);

// The file images of the commands, built into point_exports.words without
// asking for a name: 1 built, 0 refused (the fault in point_exports.fault).
// The point files leave the current frame at the last frame, posed.
int build_point_anim(bool with_normals);
int build_merged_mesh();

// Appends the single mesh of the shown slots (posed at the current frame) to
// mesh_words, padded to a multiple of 4 bytes: 1 appended, 0 nothing written
// (no vertices, or a count past its word, after a message).
int write_single_mesh(std::vector<sint16>& mesh_words, const sint16* remap);

// The walks from slot: transformed vertices, transformed normals, face
// records and shade words, appended to point_exports.words (the face list to
// out, whose new size it returns).
void write_node_points(int slot);
void write_node_normals(int slot);
size_t write_face_list(int slot, std::vector<sint16>& out, const sint16* remap);
void write_node_shades(int slot);
// One slot's vertices or normals under the current matrix.
void write_mesh_points(int slot);
void write_mesh_normals(int slot);

// A file-name prefix from a name: '/', '\', ':' and control characters
// become '_', so an animation's name cannot pick the folder. At most
// capacity - 1 bytes.
void safe_file_prefix(char* destination, const char* name, size_t capacity);
