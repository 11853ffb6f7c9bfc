// The switch to the animation editor's screen and back to the main screen.
#include "app/app.h"

#include "anim_editor/anim_editor_screen.h"
#include "anim_editor/anim_screen.h"
#include "screen/anim_list.h"
#include "screen/layout_rows.h"
#include "screen/object_list.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "winsys/winsys.h"

void run_anim_editor() {
    if (anim_editor_active) return;
    const MAIN_SCREEN_MODE kept = main_screen_mode();
    SCREEN* screen = reopen_screen();
    built_anim_layout();
    setup_anim_editor_screen(screen);
    anim_editor_active = 1;
    view3d.grid_on = 1;
    refresh_screen(screen);
    print_objects();
    show_list_panel();
    // The animation list draws the panels itself; the object list does not.
    if (list_mode == LIST_OBJECTS) draw_anim_editor_panels();
    show_fov();
    show_cam_distance();
    while (anim_editor_active) main_loop_pass();
    view3d.grid_on = 0;
    screen = reopen_screen();
    setup_hiresstuff(screen);
    resume_main_screen(kept);
    refresh_screen(screen);
    print_objects();
}

int run_anim_editor(void*) {
    run_anim_editor();
    return 0;
}
