// The main editor screen's layout storage: regions, menus, command panel and
// gadgets, and the lo-res view's menu.
#pragma once

#include "platform/platform.h"
#include "winsys/winsys.h"

struct REGION {
    sint32 x, y, width, height;
};

// Screen regions that other parts of the editor draw into.
struct SCREEN_REGIONS {
    REGION clock_box;
    REGION view;
    REGION list;
    REGION info;
    REGION texture_window;
    REGION texture_preview;
    REGION palette_grid;
    REGION command_panel;
    REGION status_line;
};
extern SCREEN_REGIONS screen_regions;
// The regions of the main screen on a screen this wide; the view, the list
// and the palette grid take theirs.
void set_regions(int screen_width);

enum {
    MAIN_ITEMS = 14, LOAD_ITEMS = 12, OTHER_ITEMS = 19, LORES_ITEMS = 4,
    PANEL_TITLES = 9,
    OUTPUT_ENTRIES = 26, QUAD_ENTRIES = 18, MISC_ENTRIES = 17, FLAGS_ENTRIES = 2,
    BOUNDS_ENTRIES = 14, OFFSET_ENTRIES = 4,
    MAIN_GADGETS = 23
};

// Indices into the main gadget list, in hit-test order.
enum {
    G_LIGHT_SLIDER_A, G_LIGHT_SLIDER_B, G_TEXTURE_SLIDER, G_LIST_SLIDER, G_ZOOM_SLIDER,
    G_PAGE_UP, G_PAGE_DOWN, G_LIST_SWAP, G_FOV_UP, G_FOV_DOWN, G_CAM_UP, G_CAM_DOWN,
    G_FIT_VIEW, G_ALL_ON, G_ALL_OFF, G_INTERP, G_FIRST_FRAME, G_PING_PONG, G_PLAY,
    G_LOOP, G_LAST_FRAME, G_DOUBLE_SIDED, G_WINDOWED
};

// Static data of the screens; the panel keeps its selections for the run.
struct MAIN_LAYOUT {
    MENU main_menu, load_menu, other_menu, lores_menu;
    MENU_ITEM main_items[MAIN_ITEMS], load_items[LOAD_ITEMS], other_items[OTHER_ITEMS];
    MENU_ITEM lores_items[LORES_ITEMS];
    PANEL_TITLE titles[PANEL_TITLES];
    PANEL_ENTRY output[OUTPUT_ENTRIES], quad[QUAD_ENTRIES], misc[MISC_ENTRIES];
    PANEL_ENTRY flags[FLAGS_ENTRIES], bounds[BOUNDS_ENTRIES], offset[OFFSET_ENTRIES];
    GADGET gadgets[MAIN_GADGETS];
};
// Filled by the main screen's rows (reset_main_layout) before the screen is
// first set up.
MAIN_LAYOUT& main_layout();
GADGET& main_list_slider();
