// The real editor on a model built in memory, for looking at the 3D view,
// its markers, the info pages and the object list under a real display.
#include "editor/editor.h"
#include "platform/platform.h"
#include "support/demo_model.h"

namespace {
int demo_entry(int, char**) {
    try {
        if (!start_editor()) return 1;
        build_demo_model();
        demo_view_settings();
        show_object_list();
        for (;;) main_loop_pass();
    } catch (const EditorExit& done) {
        return done.status;
    }
}
}  // namespace

int main(int, char** argv) {
    char* args[] = {argv[0], nullptr};
    platform_main(1, args, demo_entry);
}
