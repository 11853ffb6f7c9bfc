// Collision bounds, mesh offsets, radius factors, object scale and the
// screen dump: the tools of the BOUNDS, OFFSET and MISC pages that size the
// model for the game.
#pragma once

#include "platform/platform.h"
#include "model/bounds.h"
#include "model/mesh_buffer.h"

enum {
    BOX_MESH_CORNERS = 8,
    BOX_MESH_LINES = 12,
    BOUND_BOX_COLOUR = 1,
    SIDE_HIGHLIGHT_COLOUR = 2,
    COLLIDE_BOX_COLOUR = 4,
    DUMP_WIDTH = 640,
    DUMP_HEIGHT = 480
};

// --- Measuring -------------------------------------------------------------------
// Poses the current frame and measures the posed model in its own frame:
// bounds, radius and both box meshes. Nothing measured gives 0s.
void measure_object_bounds();
// The measurement without the pose or the meshes (DEFAULT and REMOVE).
void walk_posed_model();
// Extents of the used, shown objects' own vertices x scale factor, without
// placement, in whole units (0s when nothing is shown); then both meshes.
// The measurement of the posed model is kept as it was.
void measure_local_extents(sint32 min[3], sint32 max[3]);
// The bound-box mesh from the extents given; the collision-box mesh from the
// collision box and the selected side.
void fill_box_meshes(const sint32 box_min[3], const sint32 box_max[3]);
// Both box meshes again from the figure and the collision box as they are
// now, for the bounds display mode in force: the posed figure's extents in
// the box modes, the local extents in the mesh-offset mode. The last
// measurement (the statistics page's) is kept as it was. Every command that
// changes the figure, its scale or the box calls it before its redraw.
void refill_box_meshes();
// floor(sqrt(n)) over the whole int64 range (0 for n < 0).
sint64 int_sqrt64(sint64 n);

// --- BOUNDS page -------------------------------------------------------------------
int show_bound_box(void* arg);
int show_spheres(void* arg);
int show_boxes(void* arg);
int next_box_side(void* arg);
int move_box_side_in(void* arg);
int move_box_side_out(void* arg);
int reset_collide_bounds(void* arg);
int remove_collide_bounds(void* arg);
int grow_radius(void* arg);
int shrink_radius(void* arg);
int ask_radius(void* arg);
int clear_radius(void* arg);

// --- OFFSET page -------------------------------------------------------------------
int reset_mesh_offset(void* arg);
int next_offset_side(void* arg);
int move_offset_side_in(void* arg);
int move_offset_side_out(void* arg);

// --- MISC page: the scale factor ------------------------------------------------------
int double_scale(void* arg);
int halve_scale(void* arg);
int ask_scale(void* arg);
// True for a scale factor the model can use: finite, normal, non-zero.
bool usable_scale(double value);

// --- Screen dump (F12) -----------------------------------------------------------------
// The view at 640 by 480 into "editNNNN.pcx" in the current directory: the
// first number from counter + 1 on (1000 becoming 1) whose name is not in use
// there, so no file is ever replaced; the screen outside the view is left as
// it was. Failures (memory, encoding, saving, every name in use) say so on
// the status line.
void dump_screen_pcx();
enum { DUMP_NAME_SIZE = 13, DUMP_NAMES = 999 };
// Said when every name from edit0001.pcx to edit0999.pcx is in use.
extern const char* const DUMP_NAMES_IN_USE;
// "edit0000.pcx" with the counter's last three digits in characters 6 to 8.
void dump_file_name(sint32 counter, char name[DUMP_NAME_SIZE]);
