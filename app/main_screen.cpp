// The main editor screen: its menus, command panel pages and gadgets, which
// name the commands of every room, and the switch back to it.
#include "app/app.h"

#include <cstring>

#include "screen/layout_rows.h"
#include "anim_editor/anim_editor.h"
#include "screen/anim_list.h"
#include "screen/gadget_images.h"
#include "screen/object_list.h"
#include "screen/palette.h"
#include "screen/screen_layout.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "mesh_tools/mesh_tools.h"
#include "files/pda_loader.h"
#include "files/pdm_loader.h"
#include "files/point_exports.h"
#include "files/game_exports.h"
#include "files/mesh_import.h"
#include "files/project_set.h"
#include "textures/textures.h"
#include "render3d/render3d.h"
#include "wad/wad_script.h"

namespace {
// Qualifier bits a row's shortcut needs. find_key_row keeps only the low four qualifier bits and
// matches a mask-0 key_table row only when none of them is set, so scan 0x10 with ALT held skips
// key_table's Q row (view_distance_down).
enum : uint8 { ALT = 8, CTRL = 4 };

// DirectInput scan codes of the shortcut keys.
enum : uint8 {
    // The enumerators count on by one from 0x02, so K_9 is 0x0A and K_0 is 0x0B, the codes of the
    // top digit row.
    K_1 = 0x02, K_2, K_3, K_4, K_5, K_6, K_7, K_8, K_9, K_0,
    K_TAB = 0x0F, K_Q = 0x10, K_W = 0x11, K_T = 0x14, K_Y = 0x15, K_I = 0x17, K_O = 0x18,
    K_P = 0x19, K_A = 0x1E, K_S = 0x1F, K_G = 0x22, K_K = 0x25, K_L = 0x26, K_V = 0x2F,
    K_B = 0x30, K_M = 0x32
};

// Commands still on the placeholder name the routine that replaces it.
const ITEM_ROW main_rows[MAIN_ITEMS] = {
    {"HELP ME !!", CTRL, K_B, show_about},
    {"LO-RES VIEW", ALT, K_V, view_lo_res},
    {"LOAD PROJECT", ALT, K_L, load_prk_set},
    {"WIRE ONLY", ALT, K_W, toggle_wire_only},
    {"WIRE", CTRL, K_W, toggle_wire},
    {"GRID", ALT, K_G, toggle_grid},
    {"BLOCK", ALT, K_B, toggle_block},
    {"ORIGIN", ALT, K_O, toggle_origin},
    {"PIVOT POINTS", CTRL, K_P, toggle_pivot_points},
    {"SAVE PROJECT", ALT, K_S, save_prk_set},
    {"OVERLAY PRK", CTRL, K_K, overlay_prk_set},
    {"ANIM EDITOR", ALT, K_TAB, run_anim_editor},
    {"QUIT", ALT, K_Q, quit_program},
    {" ", 0, 0, nullptr},
};

// Rows of the second menu, which build chains after the main menu. Rows with 0, 0 carry no
// shortcut.
const ITEM_ROW load_rows[LOAD_ITEMS] = {
    {"3DS *.ASC", CTRL, K_L, import_asc},
    {"SG *.OBJ", CTRL, K_S, import_obj},
    {"PALETTE", ALT, K_P, overlay_palette},
    {"MESH *.PDM", ALT, K_M, load_pdm},
    {"MESH OVERLAY", CTRL, K_M, overlay_pdm},
    {"ANIM *.PDA", ALT, K_A, load_pda},
    {"ANIM OVERLAY", ALT, K_I, overlay_pda},
    {"TEXTURES", ALT, K_T, load_textures},
    {"TEXT SETTINGS", CTRL, K_T, ask_tile_size},
    {"APPEND TEXTURES", ALT, K_Y, append_texture_page},
    {"IMPORT ANIMS", 0, 0, import_prk_anims},
    {" ", 0, 0, nullptr},
};

// Rows of dashes have no handler and no shortcut and only divide the menu. The digit shortcuts run
// ALT+1 to ALT+0 down the rows that have one.
const ITEM_ROW other_rows[OTHER_ITEMS] = {
    {"SAVE ANIMS", ALT, K_1, save_anim_prog},
    {"SAVE MESHES", ALT, K_2, save_mesh_files},
    {"SAVE BONES", ALT, K_3, save_bones_prog},
    {"LOAD VESK", 0, 0, load_interpolation},
    {"SAVE VESK", 0, 0, save_interpolation},
    {"------------", 0, 0, nullptr},
    {"SAVE RAW TEXTURE", ALT, K_4, save_raw_tpage},
    {"SAVE TEXTURE INFO", ALT, K_5, save_texture_info},
    {"SAVE RAW PALETTE", ALT, K_6, save_palette_raw},
    {"---------------", 0, 0, nullptr},
    {"---------------", 0, 0, nullptr},
    {"EDIT WAD SCRIPT", ALT, K_7, make_wad},
    {"---------------", 0, 0, nullptr},
    {"MERGE DEFAULT WAD", 0, 0, merge_default_wad},
    {"---------------", 0, 0, nullptr},
    {"---------------", 0, 0, nullptr},
    {"SAVE GLOBAL MESH", ALT, K_8, save_merged_mesh},
    {"SAVE ANIM POINTS", ALT, K_9, save_point_anim},
    {"SAVE LIT ANIM PT", ALT, K_0, save_lit_point_anim},
};

// The lo-res view's only menu. ALT+V here ends the view through end_view_lo_res, the same keys
// that open it from main_rows. The project load is CTRL+L here and ALT+L on the main menu.
const ITEM_ROW lores_rows[LORES_ITEMS] = {
    {"EDIT", ALT, K_V, end_view_lo_res},
    {"LOAD PDM", ALT, K_M, load_pdm},
    {"LOAD PDA", ALT, K_A, load_pda},
    {"LOAD PRJ", CTRL, K_L, load_prk_set},
};

// Command panel entries carry no shortcut. Dash rows with a null handler are dividers.
const ENTRY_ROW output_rows[OUTPUT_ENTRIES] = {
    {"FLATLIT ALL", flatlit_all_faces},
    {"TMAP ALL", tmap_all_faces},
    {"TRANS ALL", trans_all_faces},
    {"UNTRANS ALL", untrans_all_faces},
    {"---------", nullptr},
    {"EMAP", toggle_env_paint},
    {"EMAP ALL", env_all_faces},
    {"UNEMAP ALL", unenv_all_faces},
    {"EMAP LEV+", env_level_up},
    {"EMAP LEV-", env_level_down},
    {"EMAP APPLY", apply_env_level},
    {"---------", nullptr},
    {"TRANS", toggle_trans_paint},
    {"----------", nullptr},
    {"FACETYPE?", face_info_mode},
    {"----------", nullptr},
    {"TEXTURE", texture_select_mode_on},
    {"EDIT", texture_paint_mode_on},
    {"BRUSH 1x1", brush_1x1},
    {"BRUSH 2x2", brush_2x2},
    {"BRUSH 3x3", brush_3x3},
    {"BRUSH 4x4", brush_4x4},
    {"TO BUF", copy_tmap_to_buffer},
    {"FROM BUF", paste_tmap_from_buffer},
    {"CLEAR TMAP", clear_texture_map},
    {"SNAPSHOT", snapshot_to_pcx},
};

// Each tolerance entry takes its handler by index from quad_tolerance_entries, so label i must
// name the tolerance of that table's row i. Reordering either side silently pairs a label with
// another angle.
const ENTRY_ROW quad_rows[QUAD_ENTRIES] = {
    {"QUAD ON", manual_quadify_on},
    {"HIDE QUADS", hide_quad_marks},
    {"SHOW QUADS", show_quad_marks},
    {"JOIN EM", join_picked_polys},
    {"----------", nullptr},
    {"0.1 DEGREE", quad_tolerance_entries[0].handler},
    {"0.2 DEGREE", quad_tolerance_entries[1].handler},
    {"0.5 DEGREE", quad_tolerance_entries[2].handler},
    {"1.0 DEGREE", quad_tolerance_entries[3].handler},
    {"2.0 DEGREE", quad_tolerance_entries[4].handler},
    {"3.0 DEGREE", quad_tolerance_entries[5].handler},
    {"4.0 DEGREE", quad_tolerance_entries[6].handler},
    {"5.0 DEGREE", quad_tolerance_entries[7].handler},
    {"6.0 DEGREE", quad_tolerance_entries[8].handler},
    {"7.0 DEGREE", quad_tolerance_entries[9].handler},
    {"8.0 DEGREE", quad_tolerance_entries[10].handler},
    {"9.0 DEGREE", quad_tolerance_entries[11].handler},
    {"10.0 DEGREE", quad_tolerance_entries[12].handler},
};

const ENTRY_ROW misc_rows[MISC_ENTRIES] = {
    {"DEL ANIM", delete_anim},
    {"DEL ANIM ALL", delete_all_anims},
    {"DEL NODE", delete_unselected},
    {"---------", nullptr},
    {"SCALE UP", double_scale},
    {"SCALE DOWN", halve_scale},
    {"SCALE MAN", ask_scale},
    {"---------", nullptr},
    {"RESET CAM", reset_camera},
    {"GEN DEPTHQ", gen_depth_cue},
    {"---------", nullptr},
    {"LIT UP", shade_up},
    {"LIT DOWN", shade_down},
    {"--------", nullptr},
    {"MOVE ORG X", offset_anims_x},
    {"MOVE ORG Y", offset_anims_y},
    {"MOVE ORG Z", offset_anims_z},
};

const ENTRY_ROW flags_rows[FLAGS_ENTRIES] = {
    {"SUBDIVIDE", toggle_subdivide},
    {"COLLIDE", toggle_static_collision},
};

// Labels with leading blanks head a group and also switch its display on.
const ENTRY_ROW bounds_rows[BOUNDS_ENTRIES] = {
    {"  BOUND BOX", show_bound_box},
    {"---------", nullptr},
    {"  SPHERES ", show_spheres},
    {"RADIUS UP", grow_radius},
    {"RADIUS DOWN", shrink_radius},
    {"RADIUS MAN", ask_radius},
    {"NO RADIUS", clear_radius},
    {"---------", nullptr},
    {"  BOXES", show_boxes},
    {"DEFAULT", reset_collide_bounds},
    {"NEXT SIDE", next_box_side},
    {"MOVE IN", move_box_side_in},
    {"MOVE OUT", move_box_side_out},
    {"REMOVE", remove_collide_bounds},
};

const ENTRY_ROW offset_rows[OFFSET_ENTRIES] = {
    {"GET MESH", reset_mesh_offset},
    {"NEXT SIDE", next_offset_side},
    {"MOVE IN", move_offset_side_in},
    {"MOVE OUT", move_offset_side_out},
};

// Resets a title slot to its default value and gives it a single blank, for panel slots with no
// entries.
void empty_page(PANEL_TITLE& title) {
    title = PANEL_TITLE{};
    title.text = " ";
}

// Fills every row table into the layout, then the menus, panel pages and gadgets. The menus form a
// chain main, load, other, ending in nullptr, and setup_hiresstuff hands its head to set_menus.
// The lo-res menu stands alone.
void build(MAIN_LAYOUT& l) {
    fill_items(l.main_items, main_rows);
    fill_items(l.load_items, load_rows);
    fill_items(l.other_items, other_rows);
    fill_items(l.lores_items, lores_rows);
    // The x positions 0, 90 and 212 sit one pixel left of the titles print_fmt writes at 1, 91 and
    // 213 in setup_hiresstuff. A menu moved here needs its title moved there.
    fill_menu(l.main_menu, &l.load_menu, "MAIN", 0, 84, 136, l.main_items, 1, 0, 2);
    fill_menu(l.load_menu, &l.other_menu, "LOAD", 90, 100, 128, l.load_items, 1, 0, 2);
    fill_menu(l.other_menu, nullptr, "OTHER", 212, 108, 180, l.other_items, 1, 0, 2);
    // Wide enough that the shortcut marks (at width - 17) clear "LOAD PDM".
    fill_menu(l.lores_menu, nullptr, "MENU", 0, 64, 64, l.lores_items, 0, 1, 2);

    // Slots 0, 7 and 8 of the PANEL_TITLES titles stay blank. Slots 1 to 6 get the pages in panel
    // order.
    empty_page(l.titles[0]);
    fill_page(l.titles[1], "OUTPUT", l.output, output_rows);
    fill_page(l.titles[2], "QUAD", l.quad, quad_rows);
    fill_page(l.titles[3], "MISC", l.misc, misc_rows);
    fill_page(l.titles[4], "FLAGS", l.flags, flags_rows);
    fill_page(l.titles[5], "BOUNDS", l.bounds, bounds_rows);
    fill_page(l.titles[6], "OFFSET", l.offset, offset_rows);
    empty_page(l.titles[7]);
    empty_page(l.titles[8]);

    const GADGET_IMAGES& im = gadget_images();
    GADGET* g = l.gadgets;
    // 472 and 496 are the width and height set_viewport gets in setup_hiresstuff. The horizontal
    // slider sits at y 508, just under a view that runs from y 10 to 506, and the vertical one at
    // x 474, just right of it.
    g[G_LIGHT_SLIDER_A] = slider(0, 508, 472, 8, true, 65536, 1820, 32768, on_light_slider_a);
    g[G_LIGHT_SLIDER_B] = slider(474, 10, 8, 496, false, 32768, 1820, 16384, on_light_slider_b);
    g[G_TEXTURE_SLIDER] = slider(936, 20, 10, 512, false, 65536, 910, 0, refresh_texture_view);
    // setup_hiresstuff writes these four numbers back into this gadget on every call, so a change
    // here must be made there as well.
    g[G_LIST_SLIDER] = slider(494, 40, 8, 466, false, 15, 5, 0, redraw_list_panel);
    g[G_ZOOM_SLIDER] = slider(675, 10, 256, 10, true, 64, 64, 0, redraw_texture_zoom);
    g[G_PAGE_UP] = image_button(936, 12, im.page_up, scroll_texture_page_up);
    g[G_PAGE_DOWN] = image_button(936, 533, im.page_down, scroll_texture_page_down);
    g[G_LIST_SWAP] = image_button(495, 30, im.list_swap, swap_list_panel);
    g[G_FOV_UP] = image_button(330, 638, im.step_up, fov_up);
    g[G_FOV_DOWN] = image_button(300, 638, im.step_down, fov_down);
    g[G_CAM_UP] = image_button(330, 658, im.step_up, cam_distance_up);
    g[G_CAM_DOWN] = image_button(300, 658, im.step_down, cam_distance_down);
    g[G_FIT_VIEW] = image_button(350, 642, im.fit_view, fit_view);
    g[G_ALL_ON] = image_button(512, 10, im.all_on, all_objects_on);
    g[G_ALL_OFF] = image_button(534, 10, im.all_off, all_objects_off);
    g[G_INTERP] = image_button(494, 10, im.interp_off, toggle_interp_preview, &im.interp_on, true);
    g[G_FIRST_FRAME] = image_button(380, 642, im.first_frame, first_anim_frame);
    g[G_PING_PONG] = image_button(400, 642, im.ping_pong, play_anim_pingpong);
    g[G_PLAY] = image_button(420, 642, im.play, play_anim);
    g[G_LOOP] = image_button(440, 642, im.loop, play_anim_loop);
    g[G_LAST_FRAME] = image_button(460, 642, im.last_frame, last_anim_frame);
    g[G_DOUBLE_SIDED] = image_button(490, 652, im.double_sided, toggle_double_sided, &im.double_sided_on, true);
    g[G_WINDOWED] = image_button(490, 634, im.windowed, toggle_windowed_textures, &im.windowed_on, true);
    // Links the gadgets in index order into the list set_screen_gadgets receives, with the last
    // one ending it. Every G_ index must be below MAIN_GADGETS to be reached.
    for (int i = 0; i + 1 < MAIN_GADGETS; i++) g[i].next = &g[i + 1];
    g[MAIN_GADGETS - 1].next = nullptr;
}

// The screen's storage stays zero until the rows fill it: the first set-up
// does, unless a reset already has.
bool layout_built = false;

// Builds the layout on first use only. Later calls return the same storage with whatever changes
// callers have made to it.
MAIN_LAYOUT& built_main_layout() {
    if (!layout_built) reset_main_layout();
    return main_layout();
}
}  // namespace

// Always rebuilds, overwriting gadget geometry or links changed since the last build. Setting the
// flag stops built_main_layout from building a second time.
void reset_main_layout() {
    build(main_layout());
    layout_built = true;
}

// A null screen leaves display_mode and every other setting untouched. Otherwise this resets the
// texture preview, the texture window and editor_state. A caller that must return to the same
// state takes main_screen_mode first and passes it to resume_main_screen after, as view_lo_res and
// run_anim_editor do.
void setup_hiresstuff(SCREEN* screen) {
    if (!screen) return;
    MAIN_LAYOUT& l = built_main_layout();
    display_mode = DISPLAY_HIRES;
    set_regions(screen->width);
    GADGET& list_slider = l.gadgets[G_LIST_SLIDER];
    // Restores the geometry build gave the list slider, whatever another screen set since.
    list_slider.left = 494, list_slider.top = 40, list_slider.width = 8, list_slider.height = 466;
    set_viewport(0, 10, 472, 496, 32, 30000, field_of_view, screen->width, screen->pixels);
    // Clears the whole screen to pen 0 before any panel is drawn over it.
    fill_rect(0, 0, screen->width, screen->height, 0);
    texture_paint.preview_shown = false;
    texture_page.window_view = WINDOW_SHOWS_NOTHING;
    set_palette();
    set_menus(&l.main_menu);
    set_command_panel(l.titles, screen->width - 64, 0, 64, 380, 1, 2, PANEL_TITLES, 3);
    dress_interp_toggle(l.gadgets[G_INTERP]);
    set_screen_gadgets(l.gadgets);
    draw_palette_grid();
    show_fov();
    show_cam_distance();
    show_list_panel();
    // State 0 makes state_row pick view_left_click and view_right_click for held buttons in
    // main_loop_pass.
    editor_state = 0;
    text_pen = 1;
    print_fmt(1, 1, "MAIN");
    print_fmt(91, 1, "LOAD");
    print_fmt(213, 1, "OTHER");
    refresh_screen(screen);
}

// Captures the three values setup_hiresstuff resets, so a caller can put them back after switching
// screens.
MAIN_SCREEN_MODE main_screen_mode() {
    return MAIN_SCREEN_MODE{editor_state, texture_paint.preview_shown, texture_page.window_view};
}

// The state goes back first, so the state_table row in use on the next pass is the one that was
// left.
void resume_main_screen(const MAIN_SCREEN_MODE& mode) {
    editor_state = mode.editor_state;
    // The window's view, not the state: face info, quads and colour picks
    // leave the page view or the zoom on the screen.
    show_texture_window(mode.texture_window);
    // The preview's map is the selection's, already in the table.
    if (mode.preview_shown) draw_texture_preview();
    // The text is copied to a local first, so show_status never gets status_line's own buffer as
    // its source while it redraws the line.
    if (status_line.shown) {
        char text[sizeof status_line.text];
        std::memcpy(text, status_line.text, sizeof text);
        show_status(text);
    }
}

