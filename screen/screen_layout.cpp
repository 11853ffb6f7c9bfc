// The main editor screen's regions and layout storage, and the lo-res view's
// set-up.
#include "screen/screen_layout.h"

#include "screen/object_list.h"
#include "screen/palette.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "render3d/render3d.h"

SCREEN_REGIONS screen_regions;

void set_regions(int screen_width) {
    // The right-hand column starts 352 pixels from the right edge (672 on a 1024-wide screen); the
    // regions below follow SCREEN_REGIONS's field order, clock box first and status line last.
    const int right = screen_width - 352;
    screen_regions = SCREEN_REGIONS{
        {360, 0, 200, 10},   {0, 10, 472, 496},         {504, 30, 130, 476},
        {32, 531, 199, 200}, {right, 24, 256, 512},     {right, 546, 220, 66},
        {right, 670, 256, 64}, {screen_width - 64, 0, 64, 380}, {0, 756, screen_width - 1, 10}};
    // The view, the list and the palette grid keep their own copies, which change only when
    // set_regions runs.
    view_x = screen_regions.view.x, view_y = screen_regions.view.y;
    view_width = screen_regions.view.width, view_height = screen_regions.view.height;
    object_list.x = screen_regions.list.x, object_list.y = screen_regions.list.y;
    object_list.width = screen_regions.list.width, object_list.height = screen_regions.list.height;
    palette_state.grid_x = screen_regions.palette_grid.x;
    palette_state.grid_y = screen_regions.palette_grid.y;
}

MAIN_LAYOUT& main_layout() {
    static MAIN_LAYOUT layout;
    return layout;
}

GADGET& main_list_slider() { return main_layout().gadgets[G_LIST_SLIDER]; }

void setup_loresstuff(SCREEN* screen) {
    if (!screen) return;
    // The lo-res view uses a fixed 1024 by 768 area whatever the screen's size.
    view_x = 0, view_y = 0, view_width = 1024, view_height = 768;
    set_viewport(0, 0, 1024, 768, 32, 30000, field_of_view, screen->width, screen->pixels);
    set_palette();
    set_menus(&main_layout().lores_menu);
    display_mode = DISPLAY_LORES;
}
