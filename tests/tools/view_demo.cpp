// The real editor on a model built in memory, for looking at the 3D view,
// its markers, the info pages and the object list under a real display.
// "view_demo anim": the model with a 9-frame animation of step 2 instead,
// its list shown, for stepping through key and rebuilt frames.
// "view_demo paint": a grid of triangles, some folded, and a texture page of
// colour bands with its mirror, for quadifying, joining and painting.
#include <cstring>

#include "app/app.h"
#include "screen/screen.h"
#include "platform/platform.h"
#include "support/screen/demo_model.h"
#include "textures/textures.h"

namespace {
bool animated = false;
bool paint = false;

void build_paint_demo() {
    build_textured_grid(128);
    EDIT_OBJECT& obj = object_table[0];
    for (size_t v = 0; v < obj.vertices.size(); v += 7) obj.vertices[v].z += 6;
    for (EDIT_FACE& f : obj.faces) f.type = FT_GOURAUD3, f.colour = 7;
    calc_vertex_normals(0);
    texture_page.width = 256, texture_page.height = 256;
    texture_page.texels.assign(size_t(256 * 256 + TEXTURE_PAGE_TAIL), 0);
    rgb_mirror.width = 256, rgb_mirror.height = 256;
    rgb_mirror.rgb.assign(size_t(256 * 256 * 3), 0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const uint8 c = uint8(16 + (x / 8 + y / 8) % 8 * 16 + y % 8);
            texture_page.texels[size_t(y) * 256 + x] = c;
            for (int k = 0; k < 3; k++) rgb_mirror.rgb[(size_t(y) * 256 + x) * 3 + k] = uint8(game_palette[c * 3 + k] * 4);
        }
    left_corner = TEXTURE_CORNER{0, 0};
    right_corner = TEXTURE_CORNER{32, 32};
    const int index = find_or_add_texture();
    obj.faces[0].type = FT_GTMAP3, obj.faces[0].colour = sint16(index);
    lend_texture_page();
    build_object(0, nullptr);
    fit_view();
}

int demo_entry(int, char**) {
    try {
        install_hooks();
        if (!start_editor()) return 1;
        if (paint) {
            build_paint_demo();
            show_object_list();
            for (;;) main_loop_pass();
        }
        build_demo_model();
        if (animated) {
            add_figure_animation(0, 9);
            anim_table[0].interp_step = 2;
            current_anim = 0;
            reset_anim_list();
        } else {
            demo_view_settings();
            show_object_list();
        }
        for (;;) main_loop_pass();
    } catch (const EditorExit& done) {
        return done.status;
    }
}
}  // namespace

int main(int argc, char** argv) {
    animated = argc > 1 && std::strcmp(argv[1], "anim") == 0;
    paint = argc > 1 && std::strcmp(argv[1], "paint") == 0;
    char* args[] = {argv[0], nullptr};
    platform_main(1, args, demo_entry);
}
