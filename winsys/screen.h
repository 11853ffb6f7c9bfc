// The screen surface, drawing primitives, pointer protocol and text printer.
#pragma once

#include "platform/platform.h"

struct MENU;
struct PANEL_TITLE;
struct GADGET;
struct REQUESTER;

// Handler of a menu item, panel entry, gadget or requester button; the
// argument is the EVENT or the REQUESTER.
typedef int (*HANDLER)(void* arg);

enum { SCREEN_MAGIC = 0x5343524E };  // "SCRN", S in the top byte
enum { SCREEN_MODE_COUNT = 21, EDITOR_SCREEN_MODE = 4 };
enum { FONT_FIRST_CHAR = 33, FONT_GLYPH_COUNT = 95, FONT_LINE_HEIGHT = 8, BLANK_WIDTH = 6 };
enum { PRINT_FMT_CAPACITY = 1024 };

struct SCREEN {
    uint8 pen;                 // text pen of the title box
    uint8 background;          // fill of the title box
    uint32 magic;
    sint16 width, height;
    sint16 bytes_per_pixel;
    sint16 repeat_frames;      // frames an auto-repeat image button waits
    sint32 mode;
    uint8* pixels;             // width x height bytes, owned by the shell
    const char* title;
    uint8 palette[768];        // 6-bit red, green, blue
    MENU* menus;
    sint16 panel_x, panel_y, panel_width, panel_height;
    sint16 panel_title_count;
    sint16 panel_selected;
    uint8 panel_pen, panel_hover_pen, panel_selected_pen;
    PANEL_TITLE* panel_titles;
    GADGET* gadgets;
    REQUESTER* requesters;     // chain of open requesters; the last is active
};

struct SCREEN_MODE { sint32 mode; sint16 width, height, bytes_per_pixel; };
extern const SCREEN_MODE screen_modes[SCREEN_MODE_COUNT];

// Font: per glyph the width (1..8) and 8 row bytes, leftmost pixel in bit 7.
extern const uint8 (&font_glyphs)[FONT_GLYPH_COUNT][9];

// Window-system screen state. One instance; the global names are aliases.
struct SCREEN_STATE {
    SCREEN* current_screen;
    uint8 text_pen;
    // Printer destination, set by open_screen.
    uint8* text_pixels;
    sint32 text_stride;
    sint32 text_line_stride;   // 8 rows
    // Pointer shape and the buffer behind it.
    sint16 pointer_width, pointer_height, pointer_hot_x, pointer_hot_y;
    const uint8* pointer_pixels;
    uint8* pointer_background;
    bool pointer_enabled;      // set once a screen has been opened
    bool pointer_shown;
};
extern SCREEN_STATE screen_state;

inline SCREEN*& current_screen = screen_state.current_screen;
inline uint8& text_pen = screen_state.text_pen;
inline bool& pointer_shown = screen_state.pointer_shown;

// Fresh state: no screen, no pointer shape (tests call it).
void reset_screen_state();

// --- Screen ----------------------------------------------------------------
SCREEN* open_screen(int mode_index, const char* title);
int close_scrn(SCREEN* screen);
void refresh_screen(SCREEN* screen);
void refresh_rect(int x, int y, int width, int height);
void set_screen_palette(const uint8* palette);
void apply_screen_palette();
void draw_title_box(SCREEN* screen);
void clear_screen_pixels(SCREEN* screen);

// --- Primitives on current_screen (clipped to the surface) ------------------
void draw_hline(int x, int y, int length, uint8 pen);
void draw_vline(int x, int y, int length, uint8 pen);
void fill_rect(int x, int y, int width, int height, uint8 pen);
void invert_rect(int x, int y, int width, int height);
// The part of a rectangle inside the surface (width and height 0 when none).
bool clip_surface_rect(int& x, int& y, int& width, int& height);
// Copy a rectangle inside the surface to or from a buffer of width-byte rows
// (what requesters and menus keep of the pixels under them).
void save_surface_rect(int x, int y, int width, int height, uint8* buffer);
void restore_surface_rect(int x, int y, int width, int height, const uint8* buffer);
void draw_frame(int x, int y, int width, int height, uint8 pen);
void draw_bevel(int x, int y, int width, int height, uint8 light, uint8 dark);

// --- Pointer protocol --------------------------------------------------------
void set_pointer_shape(int width, int height, int hot_x, int hot_y, const uint8* pixels);
void def_pointer();
void show_pointer();
void hide_pointer();

// --- Text --------------------------------------------------------------------
// Width in pixels of a glyph (codes 33..127), 0 for any other byte.
int glyph_width(uint8 c);
void print_string(const char* text, int x, int y);
void print_fmt(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// One line of text cut to width pixels from x: the characters that fit whole
// are printed, the rest are left out, so a column never runs into the next.
void print_cut(const char* text, int x, int y, int width);
