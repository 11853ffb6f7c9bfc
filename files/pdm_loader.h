// The PDM mesh loader: MESH *.PDM replaces the scene with the figure of a
// PDM file, MESH OVERLAY replaces the meshes and pivots of the shown nodes.
// Both parse the whole file into staged records first; nothing in the scene
// changes unless the file is accepted.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "model/object_model.h"

enum {
    PDM_MAX_VERTICES = 32767,  // vertex numbers are int16 in faces and meshes
    PDM_MAX_CHILDREN = MAX_OBJECTS
};

// A figure parsed from a PDM file, not yet in the scene.
struct PDM_FIGURE {
    EDIT_OBJECT objects[MAX_OBJECTS];
    sint32 node_count = 0;
    sint32 origin = 0;
    sint32 vertex_total = 0, face_total = 0;  // read, not used
    bool too_many = false;                     // refused for more than 60 nodes
    const uint8* face_block[MAX_OBJECTS] = {};  // each node's PDA.MESH header
    const uint8* vertex_block[MAX_OBJECTS] = {};  // and PDA.NODES header
};

// Meshes and pivots an overlay brings, per object slot.
struct PDM_OVERLAY {
    bool open_faces[MAX_OBJECTS];     // the slot takes a triangle block
    bool open_vertices[MAX_OBJECTS];  // the slot takes a vertex block
    const uint8* face_block[MAX_OBJECTS];    // header of the block it took, or null
    const uint8* vertex_block[MAX_OBJECTS];
    std::vector<EDIT_FACE> faces[MAX_OBJECTS];
    std::vector<EDIT_VERTEX> vertices[MAX_OBJECTS];
    EDIT_VECTOR pivot[MAX_OBJECTS];
    bool has_pivot[MAX_OBJECTS];
};

// Menu handlers (LOAD "MESH *.PDM" and "MESH OVERLAY", lo-res "LOAD PDM").
void load_pdm();
void overlay_pdm();
int load_pdm(void* arg);
int overlay_pdm(void* arg);

// The commands after the file request: read, parse, check and commit.
// 1 when the scene took the file.
int load_pdm_file(const char* path);
int overlay_pdm_file(const char* path);
// The same on text already in memory; file_name is for the messages.
int load_pdm_text(const uint8* text, size_t length, const char* file_name);
int overlay_pdm_text(const uint8* text, size_t length, const char* file_name);

// Parse and check without touching the scene: 1 accepted, 0 refused with
// text_scanner's fault naming the place and what is wrong.
int parse_pdm(const uint8* text, size_t length, PDM_FIGURE& figure);
int parse_pdm_overlay(const uint8* text, size_t length, PDM_OVERLAY& overlay);

// The steps of parse_pdm, on the scan range set to the file's text.
int read_pdm_counts(PDM_FIGURE& figure);
int read_pdm_names(PDM_FIGURE& figure);
int read_pdm_hierarchy(PDM_FIGURE& figure);
int read_pdm_mesh(PDM_FIGURE& figure);
int read_pdm_nodes(PDM_FIGURE& figure);
int read_pdm_pivots(PDM_FIGURE& figure);
int read_pdm_pose(PDM_FIGURE& figure);
void compute_node_offsets(PDM_FIGURE& figure);
void compute_node_rotations(PDM_FIGURE& figure);
int overlay_pdm_pivots(PDM_OVERLAY& overlay);

// --- Shared by the text loaders ------------------------------------------------
// The message a refused file gets: the fault's title, the file and
// "line N: what".
void show_scan_refusal(const char* title, const char* file_name);
// The same for an allocation that failed at the scanner's fault place:
// "line N: no memory for <what>".
void show_memory_refusal(const char* title, const char* file_name, const char* what);
// Reads the whole file and passes its text to use; "Cant Load File!" when it
// cannot be read. The text is released afterwards. use's result, else 0.
int with_text_file(const char* path, int (*use)(const uint8* text, size_t length, const char* file_name));
