/*
 * Installs the texture code's callbacks in shared hooks: the info panel drawer, both main-view
 * click tails and the shade-table rebuild.
 */
#include "textures/textures.h"

#include "screen/info_panel.h"
#include "screen/object_list.h"
#include "render3d/render3d.h"

void hook_textures_into_screen() {
    info_texture_drawer = show_texture_info;
    view_click_tails.main_left = texture_preview_click;
    view_click_tails.main_right = texture_preview_click;
    shade_tables_rebuilt = refresh_texture_preview;
}
