// The one placeholder behind every command whose feature is not built yet,
// and empty stand-ins for routines that the 3D view, the info panel and the
// view clicks call before their features exist.
#include "anim_editor/anim_editor.h"
#include "editor/editor.h"
#include "mesh_tools/mesh_tools.h"
#include "textures/textures.h"

int not_available_yet(void*) {
    show_status("Not available yet");
    return 0;
}

void not_available_yet() {
    show_status("Not available yet");
}

// Interpolation preview.
void draw_interpolated() {}
// Texture assignment and paint tools.
void show_texture_info() { present_empty_info_panel(); }
void texture_select_mode_on() {}
void rebuild_all_objects() {
    for (int slot = 0; slot < object_count && slot < MAX_OBJECTS; slot++)
        if (object_table[slot].used && object_table[slot].shown) build_object(slot, nullptr);
}
void texture_preview_click() {}
// Animation editor panels.
void anim_info_click() {}
void draw_anim_info_panel() {}
void draw_anim_commands_palette() {}
void raise_velocities() {}
void lower_velocities() {}
