// The real editor on a model built in memory, for looking at the 3D view,
// its markers, the info pages and the object list under a real display.
// "view_demo anim": the model with a 9-frame animation of step 2 instead,
// its list shown, for stepping through key and rebuilt frames.
#include <cstring>

#include "editor/editor.h"
#include "platform/platform.h"
#include "support/demo_model.h"

namespace {
bool animated = false;

int demo_entry(int, char**) {
    try {
        if (!start_editor()) return 1;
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
    char* args[] = {argv[0], nullptr};
    platform_main(1, args, demo_entry);
}
