/*
 * Sets up the animation editor's screen. anim_layout holds the menu, panel and gadget storage that
 * is filled elsewhere. anim_gadget maps a hit-test index either onto that storage or onto a gadget
 * kept with its state in object_list, anim_screen or link_panel. setup_anim_editor_screen sets the
 * viewport, clears and dresses the screen, and links every gadget into one list that starts at
 * index 0. leave_anim_editor clears anim_editor_active, the flag the panels test before drawing or
 * taking clicks.
 */
#include "anim_editor/anim_editor_screen.h"

#include "anim_editor/anim_info.h"
#include "anim_editor/anim_screen.h"
#include "anim_editor/interp_preview.h"
#include "anim_editor/link_panel.h"
#include "screen/anim_list.h"
#include "screen/screen.h"
#include "screen/gadget_images.h"
#include "screen/layout_rows.h"
#include "screen/object_list.h"
#include "screen/palette.h"
#include "screen/view3d.h"
#include "render3d/render3d.h"

namespace {
// The follow toggle keeps its state between visits; only its pictures are set here.
void dress_follow_toggle() {
    GADGET& f = anim_screen.follow_toggle;
    const GADGET_IMAGES& im = gadget_images();
    f.image = &im.follow_off;
    f.alt_image = &im.follow_on;
    f.width = im.follow_off.width, f.height = im.follow_off.height;
    // No handler is set, because the toggle is read through its selected flag by follow_toggle_on.
    f.handler = nullptr;
}

// Hit-test order, chaining in the gadgets that live with their state.
void chain_gadgets() {
    // Each gadget's next points at the following index and the last one's at null. The four
    // borrowed gadgets are linked in as well, so the list passed to set_screen_gadgets covers all
    // ANIM_GADGETS entries.
    for (int i = 0; i < ANIM_GADGETS; i++) anim_gadget(i).next = i + 1 < ANIM_GADGETS ? &anim_gadget(i + 1) : nullptr;
}

}  // namespace

// Zero until the wiring's rows fill it (reset_anim_layout).
ANIM_LAYOUT& anim_layout() {
    static ANIM_LAYOUT layout;
    return layout;
}

GADGET& anim_gadget(int index) {
    switch (index) {
    case AG_LIST_SLIDER: return object_list.anim_list_slider;
    case AG_RULER_SLIDER: return anim_screen.ruler_slider;
    case AG_ROW_SLIDER: return link_panel.row_slider;
    case AG_FOLLOW: return anim_screen.follow_toggle;
    default: return anim_layout().gadgets[index];
    }
}

void setup_anim_editor_screen(SCREEN* screen) {
    if (!screen) return;
    ANIM_LAYOUT& l = anim_layout();
    display_mode = DISPLAY_HIRES;
    view_x = 0, view_y = 10, view_width = 472, view_height = 496;
    object_list.x = 504, object_list.y = 30, object_list.width = 130, object_list.height = 476;
    set_viewport(0, 10, 472, 496, 32, 30000, field_of_view, screen->width, screen->pixels);
    fill_rect(0, 0, screen->width, screen->height, 0);
    set_palette();
    set_menus(&l.menu);
    set_command_panel(&l.title, screen->width - 64, 0, 64, 380, 1, 2, 1, 3);
    dress_follow_toggle();
    chain_gadgets();
    dress_interp_toggle(l.gadgets[AG_INTERP]);
    set_screen_gadgets(&anim_gadget(0));
    editor_state = 0;
    text_pen = 1;
    print_fmt(10, 1, "MAIN");
    refresh_screen(screen);
}

void leave_anim_editor() { anim_editor_active = 0; }

int leave_anim_editor(void*) {
    leave_anim_editor();
    return 0;
}
