// Bounding circles of display mode 2, written straight into the view.
#pragma once

#include "platform/platform.h"
#include "model/mesh_buffer.h"

// Nothing for a radius <= 0; else the circle of the mesh's radius about its
// centre, under the current matrix.
void print_node_sphere(const MESH_BUFFER& mesh, int colour);
// The circle of radius r about the current matrix's origin, projected with
// the viewport's perspective and written straight into the view's pixels.
void print_radius_circle(sint32 r, int colour);
// Midpoint circle of radius r about (cx, cy), each point clipped to the
// viewport (r above the cap draws nothing).
void draw_view_circle(sint64 cx, sint64 cy, sint64 r, int colour);
enum { CIRCLE_RADIUS_CAP = 32768 };
