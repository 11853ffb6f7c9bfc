// The object list in the right-hand list panel, the commands that show,
// hide and remove objects, and the 3D view state's default clicks.
#pragma once

#include "platform/platform.h"
#include "winsys/gadgets.h"

enum { LIST_ANIMATIONS = 0, LIST_OBJECTS = 1, LIST_VISIBLE_ROWS = 19, LIST_DRAWN_ROWS = 50 };

// The animation editor screen's list slider as that screen starts: empty, at
// its place beside the list.
GADGET start_anim_list_slider();

struct OBJECT_LIST {
    sint32 list_mode = LIST_OBJECTS;  // which list the panel shows
    sint32 x = 504, y = 30, width = 130, height = 476;
    // The lists scroll by it while the animation editor's screen is on show.
    GADGET anim_list_slider = start_anim_list_slider();
};
extern OBJECT_LIST object_list;
void reset_object_list();

inline sint32& list_mode = object_list.list_mode;

// What the view's clicks do after the lists and the info panel: on the
// animation editor's screen (the animation editor fills those) or on the main
// screen after the palette (the textures fill those). Null: nothing more.
struct VIEW_CLICK_TAILS {
    void (*anim_left)() = nullptr;
    void (*anim_right)() = nullptr;
    void (*main_left)() = nullptr;
    void (*main_right)() = nullptr;
};
extern VIEW_CLICK_TAILS view_click_tails;

// The list slider of the screen on show.
GADGET& shown_list_slider();

void draw_object_list();
void show_object_list();
// The current list from its top.
void show_list_panel();
// The swap arrow: the animation list in place of the object list, or back.
int swap_list_panel(void* arg);
// The list slider's handler: redraws the list on show.
int redraw_list_panel(void* arg);
void object_list_left_click();
void object_list_right_click();
int all_objects_on(void* arg);
int all_objects_off(void* arg);
// "DEL NODE": removes the hidden objects that place no shown one.
int delete_unselected(void* arg);
int toggle_wire(void* arg);
int toggle_wire_only(void* arg);
// Up to 25 degrees either way, in radians.
double random_angle();
void random_pose();

// Editor state 0's click handlers (hi-res screen only).
void view_left_click();
void view_right_click();
