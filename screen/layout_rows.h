// What the screens' layouts are built from: menu and panel rows as tables,
// the menus, pages, sliders and image buttons made from them, and the one way
// a screen is opened again in place of the current one.
#pragma once

#include "winsys/winsys.h"

struct ITEM_ROW {
    const char* text;
    uint8 mask;
    uint8 scan;
    HANDLER handler;  // null: a separator
};

struct ENTRY_ROW {
    const char* text;
    HANDLER handler;
};

template <int N>
void fill_items(MENU_ITEM (&items)[N], const ITEM_ROW (&rows)[N]) {
    for (int i = 0; i < N; i++) {
        items[i] = MENU_ITEM{};
        items[i].next = i + 1 < N ? &items[i + 1] : nullptr;
        items[i].text = rows[i].text;
        items[i].handler = rows[i].handler;
        items[i].qualifier_mask = rows[i].mask;
        items[i].scan_code = rows[i].scan;
    }
}

template <int N>
void fill_page(PANEL_TITLE& title, const char* text, PANEL_ENTRY (&entries)[N], const ENTRY_ROW (&rows)[N]) {
    for (int i = 0; i < N; i++) {
        entries[i] = PANEL_ENTRY{};
        entries[i].text = rows[i].text;
        entries[i].handler = rows[i].handler;
        entries[i].flags = 0;
    }
    title = PANEL_TITLE{};
    title.text = text;
    title.selected_entry = 0;
    title.entry_count = N;
    title.entries = entries;
}

void fill_menu(MENU& menu, MENU* next, const char* title, int x, int width, int height, MENU_ITEM* items,
               uint8 pen, uint8 background, uint8 highlight);

GADGET slider(int left, int top, int width, int height, bool horizontal, sint32 total, sint32 visible,
              sint32 first, HANDLER handler);

// Image buttons draw only their images. Arrows and players repeat every 6
// frames while held; a toggle flips once per press, so how long the button
// was held does not decide its state.
GADGET image_button(int left, int top, const IMAGE& image, HANDLER handler, const IMAGE* alternate = nullptr,
                    bool toggle = false);

// Closes the current screen and opens the editor's mode again; a screen that
// cannot be opened ends the program.
SCREEN* reopen_screen();
