// The collision bounds as the 3D view draws them: the bound-box and
// collision-box meshes and the bounding circles.
#pragma once

#include "platform/platform.h"
#include "editor/mesh_buffer.h"

struct BOUNDS_DISPLAY {
    MESH_BUFFER bound_box_mesh;    // empty until the bounds are measured
    MESH_BUFFER collide_box_mesh;
};
extern BOUNDS_DISPLAY bounds_display;
void reset_bounds_display();

inline MESH_BUFFER& bound_box_mesh = bounds_display.bound_box_mesh;
inline MESH_BUFFER& collide_box_mesh = bounds_display.collide_box_mesh;

// The circle of a mesh's bounding sphere under the current matrix.
void print_node_sphere(const MESH_BUFFER& mesh, int colour);
// A circle of the radius around the current matrix's origin.
void print_radius_circle(sint32 radius, int colour);
