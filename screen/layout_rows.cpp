/*
 * Builds menus, slider gadgets and image-button gadgets by resetting a record and setting its
 * fields from the arguments, and replaces the current screen with a newly opened one. image_button
 * stores a pointer to the image it is given, so that image must outlive the gadget.
 */
#include "screen/layout_rows.h"

#include "screen/shell.h"

void fill_menu(MENU& menu, MENU* next, const char* title, int x, int width, int height, MENU_ITEM* items,
               uint8 pen, uint8 background, uint8 highlight) {
    // Resetting first leaves every field not set below at zero; y is always 0.
    menu = MENU{};
    menu.next = next;
    menu.pen = pen, menu.background = background, menu.highlight = highlight;
    menu.title = title;
    menu.x = sint16(x), menu.y = 0;
    menu.width = sint16(width), menu.height = sint16(height);
    menu.items = items;
}

GADGET slider(int left, int top, int width, int height, bool horizontal, sint32 total, sint32 visible,
              sint32 first, HANDLER handler) {
    GADGET g{};
    g.flags = GADGET_SLIDER | (horizontal ? GADGET_HORIZ : 0);
    g.left = sint16(left), g.top = sint16(top), g.width = sint16(width), g.height = sint16(height);
    g.total = total, g.visible = visible, g.slider_top = first;
    g.handler = handler;
    g.border_pen = 1, g.knob_pen = 0;
    return g;
}

GADGET image_button(int left, int top, const IMAGE& image, HANDLER handler, const IMAGE* alternate, bool toggle) {
    GADGET g{};
    // A button gets either the toggle flag or the repeat flag, never both.
    g.flags = GADGET_IMAGE | (toggle ? GADGET_TOGGLE : GADGET_REPEAT);
    g.left = sint16(left), g.top = sint16(top);
    g.width = image.width, g.height = image.height;
    g.image = &image;
    g.alt_image = alternate;
    g.handler = handler;
    return g;
}

SCREEN* reopen_screen() {
    close_scrn(current_screen);
    SCREEN* screen = open_screen(EDITOR_SCREEN_MODE, " ");
    // Opening failure ends the program with my_exit(1), so a caller never receives null.
    if (!screen) my_exit(1);
    return screen;
}
