// Fresh program state for tests and benchmarks: the headless backend started
// and every subsystem's state reset. No test framework needed.
#pragma once

#include "anim_editor/anim_editor.h"
#include "app/app.h"
#include "screen/screen.h"
#include "files/files.h"
#include "mesh_tools/mesh_tools.h"
#include "render3d/render3d.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

// Headless backend started and every window-system state reset.
inline void winsys_fresh_state() {
    headless_start();
    reset_screen_state();
    reset_event_state();
    reset_menu_state();
    reset_gadget_state();
    reset_requester_state();
    reset_files_state();
    reset_file_selector_state();
    reset_memory_state();
}

// The window system's fresh state plus the editor's.
inline void editor_fresh_state() {
    winsys_fresh_state();
    reset_shell();
    reset_object_model();
    reset_mesh_compiler();
    reset_build_settings();
    reset_render_context();
    reset_name_lists();
    reset_texture_page();
    reset_texture_assign();
    reset_texture_sheet();
    reset_quantiser_state();
    reset_project_names();
    reset_face_options();
    reset_interp_preview();
    reset_anim_screen();
    reset_link_panel();
    reset_anim_layout();
    random_state = RANDOM_STATE{};
    reset_project_set_state();
    reset_bounds_display();
    reset_text_scanner();
    reset_node_frames();
    reset_face_picking();
    reset_point_exports();
    reset_quadify_state();
    reset_texture_paint();
    install_hooks();
}
