// The editable model: 60 object slots (hierarchy nodes with their own
// vertices and faces) and 500 animation slots that pose them frame by frame.
// Editor thread only.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "platform/unset_allocator.h"
#include "model/mesh_buffer.h"

enum {
    MAX_OBJECTS = 60,
    MAX_ANIMS = 500,
    OBJECT_NAME_SIZE = 32,
    ANIM_NAME_SIZE = 32
};

// Three float64 values: a position, an offset or a rotation (radians).
struct EDIT_VECTOR {
    double x, y, z;
};

// Position and unit normal of one vertex, editor units, local to its object.
struct EDIT_VERTEX {
    double x, y, z;
    double nx, ny, nz;  // all 0 when no face uses the vertex
};

// Face flag bits.
enum : uint32 {
    FACE_CORNERS = 0x000F,         // 2 line, 3 triangle, 4 quad
    FACE_TRANSPARENT = 0x0010,
    FACE_ENV_MAPPED = 0x0020,
    FACE_ENV_LEVEL = 0x0FC0,       // level << 6; readers see (flags >> 6) & 0x3E
    FACE_QUAD_HIGHLIGHT = 0x1000,  // compiled in the cycling colour
    FACE_QUAD_HIDDEN = 0x2000      // left out of the compiled mesh
};

struct EDIT_FACE {
    uint32 flags;
    sint16 vertex[4];     // a line uses 0-1, a triangle 0-2, a quad 0-3
    sint16 type;          // face-type code
    sint16 colour;        // palette index or texture word, by type
    sint16 saved_type;    // second type kept beside the first by the texture and quad tools
    sint16 saved_colour;
};

inline int face_corners(const EDIT_FACE& f) { return int(f.flags & FACE_CORNERS); }
// The env level as every reader sees it: even, 0 to 62.
inline int face_env_level(uint32 flags) { return int((flags >> 6) & 0x3E); }

// Object kinds.
enum {
    KIND_NULL = 0,
    KIND_LIGHT_SOURCED = 1,
    KIND_PRE_LIT = 2,
    KIND_ENV_MAPPED = 3,
    KIND_TRANSPARENT = 4,
    KIND_TRANSPARENT_ENV = 5,
    OBJECT_KIND_COUNT = 6
};

struct OBJECT_KIND_INFO {
    const char* letter;  // object list
    const char* text;    // object information panel
};
extern const OBJECT_KIND_INFO object_kinds[OBJECT_KIND_COUNT];
// Letter and text of any kind value ("?" and the unknown-type text outside 0-5).
const char* object_kind_letter(int kind);
const char* object_kind_text(int kind);

// One object slot. The arrays are owned by the slot; vertex_count and
// face_count always equal the sizes of vertices and faces.
// Every field starts defined (a staged record made with new included), so
// no record carries stale heap bytes into a file.
struct EDIT_OBJECT {
    sint32 used = 0;
    sint32 shown = 0;
    sint32 vertex_count = 0;
    sint32 face_count = 0;
    sint16 kind = 0;
    sint16 colour = 0;             // set by the object list; nothing reads it
    double radius_scale = 0;       // `radius scale factor`: 0 means no radius
    EDIT_VECTOR pivot = {};
    EDIT_VECTOR offset = {};       // from the parent's origin; slot 0: root position of the pose
    EDIT_VECTOR rotation = {};     // radians
    char name[OBJECT_NAME_SIZE] = {};  // always zero-terminated, zeros after the terminator
    MESH_BUFFER mesh;              // compiled by build_object, reused by later compiles
    std::vector<EDIT_FACE> faces;
    std::vector<EDIT_VERTEX> vertices;
    sint32 parent = 0;             // -1 for none; the child lists drive the tree walks
    sint32 child_count = 0;        // 0 to 60
    sint32 children[MAX_OBJECTS] = {};  // the first child_count entries are valid, the rest 0
};

// An animation frame: (object count + 1) triples, the root position first,
// then one rotation per object slot in slot order.
struct ANIM_FRAME {
    EDIT_VECTOR* triple;
    EDIT_VECTOR& root() const { return triple[0]; }
    EDIT_VECTOR& rotation(int slot) const { return triple[1 + slot]; }
};
inline sint64 anim_frame_triples(sint32 object_count) { return sint64(object_count) + 1; }

// Frame triples: resize(n) leaves new triples unset (see unset_allocator.h),
// so a load reads straight into them without zeroing 70 MB first.
typedef std::vector<EDIT_VECTOR, UNSET_ALLOCATOR<EDIT_VECTOR>> ANIM_FRAMES;

struct EDIT_ANIM {
    sint16 used = 0;
    sint16 interp_step = 0;          // 0 to 4
    sint32 frame_count = 0;
    char name[ANIM_NAME_SIZE] = {};  // always zero-terminated, zeros after the terminator
    ANIM_FRAMES frames;              // frame_count * (object count + 1) triples, or none
};

// Frame f of an animation laid out for object_count objects (the caller
// makes sure f is below the frame count and the data is there).
inline ANIM_FRAME anim_frame(EDIT_ANIM& anim, sint32 frame, sint32 object_count) {
    return ANIM_FRAME{anim.frames.data() + sint64(frame) * anim_frame_triples(object_count)};
}

// Result of bounding_sphere, editor units.
struct SPHERE_RESULT {
    double x, y, z, radius;
};

// Model globals.
struct OBJECT_MODEL {
    EDIT_OBJECT object_table[MAX_OBJECTS];
    sint32 object_count;
    EDIT_ANIM anim_table[MAX_ANIMS];
    sint32 anim_count;
    sint32 current_anim;
    sint32 current_frame;
    double scale_factor = 3.0;  // `scale factor`: editor units to output units
    SPHERE_RESULT sphere;  // the last bounding_sphere
};
extern OBJECT_MODEL model;

inline EDIT_OBJECT (&object_table)[MAX_OBJECTS] = model.object_table;
inline sint32& object_count = model.object_count;
inline EDIT_ANIM (&anim_table)[MAX_ANIMS] = model.anim_table;
inline sint32& anim_count = model.anim_count;
inline sint32& current_anim = model.current_anim;
inline sint32& current_frame = model.current_frame;
inline double& scale_factor = model.scale_factor;
inline SPHERE_RESULT& sphere_result = model.sphere;

// Program-start state: every slot empty with its arrays released, counts 0,
// scale factor 3.0; also resets the animation command records.
void reset_object_model();

// Releases a slot's face, vertex and mesh arrays and sets its counts to 0.
void free_object_arrays(EDIT_OBJECT& obj);
// Resizes a slot's arrays and keeps the counts equal to them (new entries zero).
void set_vertex_count(EDIT_OBJECT& obj, sint32 count);
void set_face_count(EDIT_OBJECT& obj, sint32 count);
// Releases an animation's frame data and sets its frame count to 0.
void free_anim_frames(EDIT_ANIM& anim);

void init_object_info();
void init_animation_info();

// Recomputes every vertex normal of the slot. Faces whose vertex numbers lie
// outside the vertex count add nothing; the result is how many there were.
int calc_vertex_normals(int slot);
// Adds the unit normal of one face to sum (nothing for a degenerate face or
// one whose first three vertex numbers are out of range).
void add_face_normal(int face, int slot, double sum[3]);
// Unit normal of a face from its first three corners; false (and n untouched)
// when they are out of range or the cross product has no length.
bool face_unit_normal(const EDIT_OBJECT& obj, const EDIT_FACE& face, double n[3]);

void default_face_types(int slot);
void bounding_sphere(int slot);
