#include "winsys/gadgets.h"

#include <cstring>

GADGET_STATE gadget_state;

void reset_gadget_state() { gadget_state = GADGET_STATE(); gadget_state.bevel_pen = 3; }
void set_gadget_origin(int x, int y, uint8 pen) { gadget_origin_x = sint16(x); gadget_origin_y = sint16(y); gadget_background = pen; }
void set_screen_gadgets(GADGET*) {}
void draw_gadgets(GADGET*) {}
void draw_button(GADGET*) {}
void draw_text_field(GADGET*) {}
void draw_image_button(GADGET*) {}
void draw_slider(GADGET*) {}
void redraw_button(GADGET*) {}
void redraw_text_field(GADGET*) {}
void redraw_image_button(GADGET*) {}
int hit_gadgets(GADGET*) { return 0; }
int hit_button(GADGET*) { return 0; }
int hit_text_field(GADGET*) { return 0; }
int hit_image_button(GADGET*) { return 0; }
int hit_slider(GADGET*) { return 0; }
int in_box(int, int, int, int) { return 0; }
void press_button(GADGET*) {}
void toggle_image_button(GADGET*) {}
void text_field_key(uint8, uint8) {}
int char_width(uint8) { return 0; }
int gadget_x(const GADGET*) { return 0; }
int gadget_y(const GADGET*) { return 0; }
int field_max_length(const GADGET*) { return 0; }
