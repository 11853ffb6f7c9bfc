// Shared set-up for the object model and mesh compiler tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "screen/screen.h"
#include "winsys/requesters.h"

// A plain coordinate triple for listing mesh vertices; make_object turns each into a vertex with a
// zero normal.
struct V3 {
    double x, y, z;
};

// Builds a zeroed face with the given corners; v2 and v3 default to 0 when fewer corners are
// given.
inline EDIT_FACE make_face(uint32 flags, sint16 type, sint16 colour, sint16 v0, sint16 v1, sint16 v2 = 0,
                           sint16 v3 = 0) {
    EDIT_FACE f{};
    f.flags = flags;
    f.vertex[0] = v0;
    f.vertex[1] = v1;
    f.vertex[2] = v2;
    f.vertex[3] = v3;
    f.type = type;
    f.colour = colour;
    return f;
}

// Fills a slot as a used, shown object and raises the object count to cover it.
inline EDIT_OBJECT& make_object(int slot, int kind, const std::vector<V3>& verts,
                                const std::vector<EDIT_FACE>& faces) {
    EDIT_OBJECT& obj = object_table[slot];
    obj.used = 1;
    obj.shown = 1;
    obj.kind = sint16(kind);
    set_vertex_count(obj, sint32(verts.size()));
    for (size_t i = 0; i < verts.size(); i++) {
        obj.vertices[i] = EDIT_VERTEX{verts[i].x, verts[i].y, verts[i].z, 0, 0, 0};
    }
    set_face_count(obj, sint32(faces.size()));
    for (size_t i = 0; i < faces.size(); i++) obj.faces[i] = faces[i];
    // The count only grows: filling slot 2 after slot 5 leaves it at 6.
    if (object_count < slot + 1) object_count = slot + 1;
    return obj;
}

class ModelTest : public ::testing::Test {
protected:
    // Resets the shared model, build, compiler, screen, view and requester state before each test,
    // and sets colour_counter to the same start, so no test sees another's leftovers.
    void SetUp() override {
        reset_object_model();
        reset_build_settings();
        reset_mesh_compiler();
        reset_status_line();
        reset_view3d();
        reset_requester_state();
        hook_screen_into_model();
        colour_counter.store(200);
    }
};
