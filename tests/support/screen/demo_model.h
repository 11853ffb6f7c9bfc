// A small model built in memory for the 3D view's goldens, end-to-end runs,
// the look under a real display and the benchmarks: a lit box with a
// textured, turned child panel, and a checker texture lent to the renderer.
#pragma once

#include "screen/screen.h"

// A 32 by 32 checker (palette indices 100 and 200) as texture map 1 and
// stripes (40 and 150) as map 2.
void lend_checker_texture();
// Slots 0 (BODY, gouraud box) and 1 (PANEL, textured quad under BODY),
// compiled. The texture is lent too.
void build_demo_model();
// Every display marker on and a camera that shows them with the model.
void demo_view_settings();
// One object of about `faces` textured triangles (a grid of quads split in
// two), compiled, in slot 0.
void build_textured_grid(int faces);
// `objects` slots of textured grids, about `faces` triangles in all, slots
// 1 and up children of slot 0 spread over a square; compiled.
void build_textured_figure(int objects, int faces);
// Animation slot of `frames` frames that sways every object of the model.
void add_figure_animation(int slot, int frames);
// A binary tree of nodes in depth-first slot order, each placed and turned,
// sharing the vertices out evenly (3 at least each) and with faces triangles
// each, compiled; for the measurement and file benchmarks.
void build_tree_model(int nodes, int vertices, int faces);
