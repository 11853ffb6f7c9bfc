// The real editor building a sprite WAD, for looking at the sprite
// optimisation panel under a real display: "sprite_demo SCRIPT ENTRY..."
// builds SCRIPT's SWD (and its preview TGA) from the sprite entries given,
// one script slot each, then runs the editor.
#include <cstdio>
#include <vector>

#include "app/app.h"
#include "screen/screen.h"
#include "platform/platform.h"
#include "wad/wad.h"

namespace {
int demo_argc = 0;
char** demo_argv = nullptr;

int demo_entry(int, char**) {
    try {
        install_hooks();
        if (!start_editor()) return 1;
        if (demo_argc >= 3) {
            static char script[WAD_PATH_CAPACITY];
            std::snprintf(script, sizeof script, "%s", demo_argv[1]);
            std::vector<char> slots(size_t(demo_argc - 2) * 256, 0);
            for (int i = 2; i < demo_argc; i++) std::snprintf(&slots[size_t(i - 2) * 256], 256, "%s", demo_argv[i]);
            const int done = make_sprite_wad(script, reinterpret_cast<char(*)[256]>(slots.data()), demo_argc - 2);
            std::fprintf(stderr, "make_sprite_wad: %d (%s)\n", done, script);
        }
        for (;;) main_loop_pass();
    } catch (const EditorExit& done) {
        return done.status;
    }
}
}  // namespace

int main(int argc, char** argv) {
    demo_argc = argc;
    demo_argv = argv;
    char* args[] = {argv[0], nullptr};
    platform_main(1, args, demo_entry);
}
