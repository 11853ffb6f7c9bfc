// The window system's fresh state plus the model's: objects, meshes, build
// settings, the renderer's context, face options, the editor settings, the
// bounds display, the project names and the random generator.
#pragma once

#include "model/model.h"
#include "platform/platform.h"
#include "render3d/render_context.h"
#include "support/fresh_winsys.h"

inline void model_fresh_state() {
    winsys_fresh_state();
    reset_object_model();
    reset_mesh_compiler();
    reset_build_settings();
    reset_render_context();
    reset_face_options();
    reset_editor_settings();
    reset_bounds_display();
    reset_project_names();
    random_state = RANDOM_STATE{};
}
