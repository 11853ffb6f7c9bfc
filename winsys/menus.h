// Pull-down menus with shortcut keys, and the paged command panel.
#pragma once

#include "platform/platform.h"
#include "winsys/screen.h"

struct EVENT;

struct MENU_ITEM {
    MENU_ITEM* next;
    const char* text;
    HANDLER handler;       // may be null
    uint8 qualifier_mask;  // 3 Shift, 4 Ctrl, 8 Alt; 0 no shortcut
    uint8 scan_code;
};

struct MENU {
    MENU* next;
    uint8 pen;             // frame, title, separator and item text
    uint8 background;      // box fill and unhighlighted rows
    uint8 highlight;       // highlighted row
    const char* title;
    sint16 x, y;
    sint16 width, height;  // x .. x + width is also the title's span in the bar
    MENU_ITEM* items;
};

enum { PANEL_ENTRY_UNMARKED = 0x0001 };  // not left marked after a pick

struct PANEL_ENTRY {
    const char* text;
    HANDLER handler;       // may be null
    uint32 flags;
};

struct PANEL_TITLE {
    const char* text;
    sint16 selected_entry; // 1-based; 0 none marked
    sint16 entry_count;
    PANEL_ENTRY* entries;
};

enum { MENU_ROW_HEIGHT = 8, PANEL_ROW_HEIGHT = 8 };

enum { KEPT_PANELS = 4 };

struct KEPT_PANEL_PAGE {
    const PANEL_TITLE* titles;
    sint16 selected;
};

// Menu and panel module state. One instance.
struct MENU_STATE {
    uint8* saved_pixels;   // pixels under the dropped menu
    sint16 page_entry_count;  // entries of the page on show
    // The page selected on the last screen that showed each set of titles:
    // it comes back when a new screen shows them again, also after screens
    // with a panel of their own.
    KEPT_PANEL_PAGE kept_pages[KEPT_PANELS];
    sint16 kept_count;
};
extern MENU_STATE menu_state;

void reset_menu_state();

// --- Menus -------------------------------------------------------------------
void set_menus(MENU* first);
MENU* menu_at(int x, int y);
// 1 when the pixels under the box were saved, 0 when they could not be.
int save_under_menu(MENU* menu);
void draw_menu(MENU* menu);
void close_menu(MENU* menu);
void track_menu_items(int x, int y);
MENU_ITEM* item_at(MENU* menu, int n);
void draw_menu_item(MENU_ITEM* item, MENU* menu, uint8 fill);
void draw_shortcut_mark(MENU_ITEM* item, MENU* menu, int x, int y);

// --- Command panel -------------------------------------------------------------
void set_command_panel(PANEL_TITLE* titles, int x, int y, int width, int height, uint8 pen,
                       uint8 hover_pen, int title_count, uint8 selected_pen);
void draw_command_panel(PANEL_TITLE* titles, int count);
// Remembers the screen's selected page for its titles (close_scrn calls it).
void keep_panel_page(const SCREEN* screen);
void draw_panel_entries(PANEL_TITLE* title, int x, int y);
void track_panel_titles(int x, int y);
void track_panel_entries(int x, int y);
PANEL_TITLE* title_at(int row);
PANEL_ENTRY* entry_at(PANEL_TITLE* title, int n);
void draw_title_row(PANEL_TITLE* title, uint8 fill);
void draw_entry_row(PANEL_TITLE* title, PANEL_ENTRY* entry, uint8 fill);
