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
// Texture paint tools.
void texture_preview_click() {}
void draw_texture_preview() {}
