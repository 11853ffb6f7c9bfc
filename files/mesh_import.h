// The ASC and OBJ importers: LOAD "3DS *.ASC" and "SG *.OBJ" bring one
// static mesh from another modelling program into object slot 0 and make
// the scene one object. Both count, read and check into a staged mesh
// first; the scene changes only when the whole file is accepted.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "model/object_model.h"

enum {
    IMPORT_MAX_VERTICES = 8096,
    IMPORT_MAX_FACES = 8096,
    OBJ_MIN_VERTICES = 4
};

// One mesh of an ASC file as the count pass found it.
struct ASC_MESH {
    const uint8* header;  // its "Tri-mesh, Vertices:"
    const uint8* limit;   // the next mesh's header, or the text end
    sint64 vertices, faces;
};

// A mesh read from a file, not yet in the scene.
struct MESH_IMPORT {
    sint64 vertex_total = 0, face_total = 0;  // counted lines or header counts
    std::vector<ASC_MESH> meshes;
    std::vector<EDIT_VERTEX> vertices;
    std::vector<EDIT_FACE> faces;
    sint32 cut_faces = 0;  // OBJ faces of more than four corners, cut to four
    // After a refusal: the box's first line and the status line's text. The
    // scanner's fault names the line when the fault is in the text.
    const char* title = nullptr;
    const char* abort_text = nullptr;
};

// LOAD menu handlers.
int import_asc(void* arg);
int import_obj(void* arg);
// After the file request: 1 when the scene took the file.
int import_asc_file(const char* path);
int import_obj_file(const char* path);
int import_asc_text(const uint8* text, size_t length, const char* file_name);
int import_obj_text(const uint8* text, size_t length, const char* file_name);

// Count, limit checks and read without touching the scene: 1 accepted, 0
// refused (stage.title and stage.abort_text set, the scanner's fault when
// the text is at fault).
int parse_asc(const uint8* text, size_t length, MESH_IMPORT& stage);
int parse_obj(const uint8* text, size_t length, MESH_IMPORT& stage);

// The steps, on the scan range set to the file's text. The counts come
// first and allocate nothing; the reads fill stage.vertices and stage.faces.
int count_asc(MESH_IMPORT& stage);
int read_asc(MESH_IMPORT& stage);
int count_obj(MESH_IMPORT& stage);
int read_obj(MESH_IMPORT& stage);
// The four count checks in their order; 0 with title and abort text set.
int check_import_counts(MESH_IMPORT& stage, bool obj);

// Smallest and largest x, y, z of the slot's vertices (0s without any).
void object_extents(int slot, EDIT_VECTOR& min, EDIT_VECTOR& max);
// scale factor := 500 / the largest extent of the slot: 1 set, 0 kept (the
// extent is 0 or not finite).
int set_world_scale(int slot);
