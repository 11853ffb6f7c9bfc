// The animation editor screen: its layout's storage (the wiring fills in the
// menu, ANIM STUFF panel and gadgets), its set-up and the way back to the main
// screen.
#pragma once

#include "platform/platform.h"
#include "winsys/winsys.h"

enum { ANIM_MENU_ITEMS = 8, ANIM_STUFF_ENTRIES = 14, ANIM_GADGETS = 23 };

// Indices into the screen's gadget list, in hit-test order.
enum {
    AG_LIGHT_SLIDER_A, AG_LIGHT_SLIDER_B, AG_LIST_SLIDER, AG_RULER_SLIDER, AG_ROW_SLIDER,
    AG_LINKS_UP, AG_LINKS_DOWN, AG_RULER_LEFT, AG_RULER_RIGHT, AG_LIST_SWAP,
    AG_FOV_DOWN, AG_FOV_UP, AG_CAM_DOWN, AG_CAM_UP, AG_ALL_ON, AG_ALL_OFF, AG_INTERP,
    AG_FIRST_FRAME, AG_PING_PONG, AG_PLAY, AG_LOOP, AG_LAST_FRAME, AG_FOLLOW
};

struct ANIM_LAYOUT {
    MENU menu;
    MENU_ITEM items[ANIM_MENU_ITEMS];
    PANEL_TITLE title;
    PANEL_ENTRY entries[ANIM_STUFF_ENTRIES];
    // The screen's own gadgets; the list, ruler and row sliders and the
    // follow toggle live with their state and are chained in at set-up.
    GADGET gadgets[ANIM_GADGETS];
};
ANIM_LAYOUT& anim_layout();
// The gadget at a hit-test index, wherever it lives.
GADGET& anim_gadget(int index);

// Lays the animation editor out on a freshly opened screen.
void setup_anim_editor_screen(SCREEN* screen);

// F3 and MAIN "OBJ EDITOR": ends the screen's loop (run_anim_editor, app).
void leave_anim_editor();
int leave_anim_editor(void* arg);
