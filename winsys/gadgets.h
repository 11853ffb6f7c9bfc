// Gadgets: push buttons, one-line text fields, image buttons and sliders.
#pragma once

#include "platform/platform.h"
#include "winsys/screen.h"

// A label or a requester text; a null text ends the list.
struct GADGET_TEXT {
    GADGET_TEXT* next;
    sint16 x, y;            // relative to the gadget or requester
    const char* text;
    uint8 colour;
};

// Every byte is copied; there is no transparent colour.
struct IMAGE {
    sint16 x, y;            // offset inside the gadget
    sint16 width, height;
    const uint8* pixels;    // width * height bytes, rows top to bottom
};

enum {
    GADGET_BUTTON = 0x0001,
    GADGET_TEXTFIELD = 0x0002,
    GADGET_IMAGE = 0x0004,
    GADGET_SLIDER = 0x0008,
    GADGET_BORDER = 0x0010,
    GADGET_FILL = 0x0020,
    GADGET_HORIZ = 0x0040,
    GADGET_TOGGLE = 0x0100,
    GADGET_ACTIVE = 0x0200,
    GADGET_FLAT = 0x0400,
    GADGET_REPEAT = 0x0800,
    GADGET_IMMEDIATE = 0x1000,
    GADGET_FROM_RIGHT = 0x2000,
    GADGET_FROM_BOTTOM = 0x4000,
    GADGET_SELECTED = 0x8000
};

enum { FIELD_MAX_LENGTH = 256, CLIPBOARD_SIZE = 256, FIELD_HEIGHT = 12 };

// One record for every kind; each kind uses its own tail fields.
struct GADGET {
    GADGET* next;
    uint16 flags;
    sint16 left, top;       // from the list's origin (or the screen's right/bottom edge)
    sint16 width;
    sint16 height;          // text field: its maximum length in characters
    // button
    GADGET_TEXT* labels;
    // text field
    char* text;             // maximum-length bytes
    uint8 text_pen;
    sint16 scroll;          // first visible character
    sint16 cursor;          // character index
    // image button
    const IMAGE* image;
    const IMAGE* alt_image;
    // slider
    sint32 total;
    sint32 visible;
    sint32 slider_top;      // first visible unit
    sint16 knob_x, knob_y, knob_width, knob_height;  // computed when drawn
    sint16 drag;            // 1 while a drag continues across polls
    uint8 knob_pen;
    // shared
    HANDLER handler;
    uint8 border_pen;
    uint8 fill_pen;
};

// Module state of the gadgets.
struct GADGET_STATE {
    sint16 origin_x, origin_y;  // the list's origin: (0,0) or the requester's corner
    uint8 background;           // slider tracks: screen background or requester fill
    uint8 bevel_pen = 3;        // 3 initially, 2 after the editor's start-up
    uint8 clipboard[CLIPBOARD_SIZE];
    // The last key text_field_key took was a character the field had no room
    // for (typed at its end, or inserted into a full field): nothing changed.
    bool field_full;
};
extern GADGET_STATE gadget_state;
void reset_gadget_state();

inline sint16& gadget_origin_x = gadget_state.origin_x;
inline sint16& gadget_origin_y = gadget_state.origin_y;
inline uint8& gadget_background = gadget_state.background;
inline uint8& bevel_pen = gadget_state.bevel_pen;
inline uint8 (&clipboard)[CLIPBOARD_SIZE] = gadget_state.clipboard;
inline bool& text_field_full = gadget_state.field_full;

// Origin and background pen for drawing or hit-testing the next list.
void set_gadget_origin(int x, int y, uint8 background_pen);

void set_screen_gadgets(GADGET* list);
void draw_gadgets(GADGET* list);
void draw_button(GADGET* g);
void draw_text_field(GADGET* g);
void draw_image_button(GADGET* g);
void draw_slider(GADGET* g);
void redraw_button(GADGET* g);
void redraw_text_field(GADGET* g);
void redraw_image_button(GADGET* g);

int hit_gadgets(GADGET* list);
int hit_button(GADGET* g);
int hit_text_field(GADGET* g);
int hit_image_button(GADGET* g);
int hit_slider(GADGET* g);

int in_box(int x, int y, int width, int height);
void press_button(GADGET* g);
void toggle_image_button(GADGET* g);
void text_field_key(uint8 scan, uint8 character);
int char_width(uint8 c);

// Screen position of a gadget in the current list.
int gadget_x(const GADGET* g);
int gadget_y(const GADGET* g);
// A text field's maximum length, bounded by the clipboard's size.
int field_max_length(const GADGET* g);

// Set-up helpers for the toolkit's own requesters: a gadget with pens 1 and 0,
// and a 10 by 6 arrow image (pen 1 on pen 0).
void make_button(GADGET* g, uint16 flags, int x, int y, int w, int h, GADGET_TEXT* label, HANDLER handler);
void make_arrow(uint8* pixels, bool up);
