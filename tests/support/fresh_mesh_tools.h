// The textures' fresh state plus the quad tools.
#pragma once

#include "mesh_tools/mesh_tools.h"
#include "support/fresh_textures.h"

inline void mesh_tools_fresh_state() {
    textures_fresh_state();
    reset_quadify_state();
}
