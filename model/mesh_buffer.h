// MESH_BUFFER: the compiled mesh the renderer draws and the exports write.
// int16 words, in this order, without gaps:
//   centre x, y, z; radius (0 = none); flags (bit 0 subdivide); vertex count N;
//   3N vertex words; M (N normals, -N shades, 0 neither) then 3N, N or 0 words;
//   record count F; F records, each a type word followed by its words.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "platform/unset_allocator.h"

// The words of the last compile: size() is the mesh length in words. The
// storage is kept between compiles so a recompile allocates nothing, and
// growing it leaves the words unset (a compile sizes it for its largest
// case, then writes what it keeps).
typedef std::vector<sint16, UNSET_ALLOCATOR<sint16>> MESH_BUFFER;

enum {
    MESH_HEADER_WORDS = 6,        // centre, radius, flags, N
    MESH_MAX_VERTICES = 10000,    // the renderer's projected-vertex table
    MESH_MAX_RECORDS = 32767,     // F is one int16 word
    MESH_MAX_FACE_WORDS = 30,     // four wire lines and two quad records
    MESH_NORMAL_ONE = 16300       // unit length of a compiled normal
};

// Record types build_object writes.
enum {
    MESH_LINE = 1,      // v0, v1, colour
    MESH_GTMAP3 = 8,    // v0, v1, v2, texture word, attribute
    MESH_GTMAP4 = 9,    // v0..v3, texture word, attribute
    MESH_WGTMAP3 = 16,
    MESH_WGTMAP4 = 17,
    MESH_CYCLE3 = 76,   // v0, v1, v2, colour snapshot: drawn in the cycling colour
    MESH_CYCLE4 = 77    // v0..v3, colour snapshot
};

// Words after the type word of a record build_object writes, and how many of
// them are vertex numbers (-1 for a type it never writes).
int mesh_record_words(int type);
int mesh_record_vertices(int type);
