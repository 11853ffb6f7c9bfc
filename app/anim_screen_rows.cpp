// The animation editor screen's menu, ANIM STUFF panel and gadgets.
#include "app/app.h"

#include "anim_editor/anim_editor_screen.h"
#include "anim_editor/anim_info.h"
#include "anim_editor/interp_preview.h"
#include "anim_editor/link_panel.h"
#include "screen/anim_list.h"
#include "screen/gadget_images.h"
#include "screen/layout_rows.h"
#include "screen/object_list.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/view3d.h"

namespace {
// These are qualifier bits and key codes for the menu rows' shortcuts.
enum : uint8 { ALT = 8, CTRL = 4 };
enum : uint8 { K_TAB = 0x0F, K_W = 0x11, K_C = 0x2E, K_B = 0x30 };

// The three " " rows with no handler are blank fillers that bring the table to ANIM_MENU_ITEMS.
const ITEM_ROW menu_rows[ANIM_MENU_ITEMS] = {
    {"COLOR", ALT, K_C, toggle_editor_colours},
    {"ABOUT", CTRL, K_B, show_about},
    {"WIRE ONLY", ALT, K_W, toggle_wire_only},
    {"WIRE", CTRL, K_W, toggle_wire},
    {"OBJ EDITOR", ALT, K_TAB, leave_anim_editor},
    {" ", 0, 0, nullptr},
    {" ", 0, 0, nullptr},
    {" ", 0, 0, nullptr},
};

// Entries still on the placeholder name the routine that replaces it.
const ENTRY_ROW stuff_rows[ANIM_STUFF_ENTRIES] = {
    {"TIDY UP", tidy_links},
    {"CLR ANIM", clear_anim_links},
    {"GRID x2", double_grid},
    {"GRID x0.5", halve_grid},
    {"SET TYPE", rename_anim_type},
    {"UN/LOCK", toggle_link_lock},
    {" ", nullptr},
    {"FORWARD", preview_dir_forward},
    {"BACK", preview_dir_back},
    {"LEFT", preview_dir_left},
    {"RIGHT", preview_dir_right},
    {" ", nullptr},
    {"DEL ANIM", delete_anim},
    {"UNUSED?", find_unused_anim},
};

// Fills the layout in place: the menu items from menu_rows, the MAIN menu over them, the ANIM
// STUFF page from stuff_rows, and each gadget at its AG_ index. The two link arrows and two ruler
// arrows call the link panel's scroll handlers.
void build(ANIM_LAYOUT& l) {
    fill_items(l.items, menu_rows);
    fill_menu(l.menu, nullptr, "MAIN", 0, 80, 128, l.items, 1, 0, 2);
    fill_page(l.title, "ANIM STUFF", l.entries, stuff_rows);

    const GADGET_IMAGES& im = gadget_images();
    GADGET* g = l.gadgets;
    g[AG_LIGHT_SLIDER_A] = slider(0, 508, 472, 8, true, 65536, 1820, 32768, on_light_slider_a);
    g[AG_LIGHT_SLIDER_B] = slider(474, 10, 8, 496, false, 32768, 1820, 16384, on_light_slider_b);
    g[AG_LINKS_UP] = image_button(949, 34, im.page_up, scroll_links_up);
    g[AG_LINKS_DOWN] = image_button(949, 240, im.page_down, scroll_links_down);
    g[AG_RULER_LEFT] = image_button(799, 20, im.step_down, scroll_ruler_left);
    g[AG_RULER_RIGHT] = image_button(934, 20, im.step_up, scroll_ruler_right);
    g[AG_LIST_SWAP] = image_button(495, 30, im.list_swap, swap_list_panel);
    g[AG_FOV_DOWN] = image_button(300, 638, im.step_down, fov_down);
    g[AG_FOV_UP] = image_button(330, 638, im.step_up, fov_up);
    g[AG_CAM_DOWN] = image_button(300, 658, im.step_down, cam_distance_down);
    g[AG_CAM_UP] = image_button(330, 658, im.step_up, cam_distance_up);
    g[AG_ALL_ON] = image_button(512, 10, im.all_on, all_objects_on);
    g[AG_ALL_OFF] = image_button(534, 10, im.all_off, all_objects_off);
    // The interpolation toggle is the only gadget given a second image, im.interp_on, and a true
    // flag.
    g[AG_INTERP] = image_button(496, 10, im.interp_off, toggle_interp_preview, &im.interp_on, true);
    g[AG_FIRST_FRAME] = image_button(380, 642, im.first_frame, first_anim_frame);
    g[AG_PING_PONG] = image_button(400, 642, im.ping_pong, play_anim_pingpong);
    g[AG_PLAY] = image_button(420, 642, im.play, play_anim);
    g[AG_LOOP] = image_button(440, 642, im.loop, play_anim_loop);
    g[AG_LAST_FRAME] = image_button(460, 642, im.last_frame, last_anim_frame);
}

// The screen's storage stays zero until the rows fill it: the first visit
// does, unless a reset already has.
bool layout_built = false;
}  // namespace

// Marks the layout as built, so built_anim_layout does not build over it again.
void reset_anim_layout() {
    build(anim_layout());
    layout_built = true;
}

// Builds on first use only. Later calls return the same storage with whatever changes it holds.
ANIM_LAYOUT& built_anim_layout() {
    if (!layout_built) reset_anim_layout();
    return anim_layout();
}
