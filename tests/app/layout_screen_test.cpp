/*
 * Checks the main editor layout that the started editor builds: its menus, items and shortcuts,
 * the nine-title command panel, the screen regions and viewport, and the gadgets' places, flags
 * and images. The later tests drive the headless script with keys, menu picks, panel clicks,
 * gadget clicks and held buttons. Before each check, swap_all_handlers points every handler at
 * record_wrong and the one under test at record_right, so the two counters show exactly which
 * routine an input reached. TearDown calls reset_main_layout to restore the real handlers for the
 * next test.
 */
#include <string>

#include "app/shell_fixture.h"
#include "mesh_tools/mesh_tools.h"
#include "files/pda_loader.h"
#include "files/pdm_loader.h"
#include "files/point_exports.h"
#include "files/game_exports.h"
#include "files/mesh_import.h"
#include "wad/wad_script.h"

namespace {

// Separators and the gadgets that act through their own loops have no
// handler; every other row has its routine.
const HANDLER NONE = nullptr;

// Which item or entry ran: every handler of the layout is swapped for one of
// these, the one under test for the right one.
int right_runs, wrong_runs;
// Both recorders return the new count; the tests read only the globals.
int record_right(void*) { return ++right_runs; }
int record_wrong(void*) { return ++wrong_runs; }

class Layout : public StartedEditorTest {
protected:
    void TearDown() override {
        reset_main_layout();
        StartedEditorTest::TearDown();
    }
    // Bound once per fixture to the layout the started editor installed; the swaps below change
    // that layout in place.
    MAIN_LAYOUT& l = main_layout();

    // Walks the screen's menu chain (MAIN, LOAD, OTHER); the lo-res menu is not on it.
    std::vector<MENU_ITEM*> main_items() {
        std::vector<MENU_ITEM*> items;
        for (MENU* m = current_screen->menus; m; m = m->next)
            for (MENU_ITEM* i = m->items; i; i = i->next) items.push_back(i);
        return items;
    }
    // Every handler of the menus, panel and gadgets becomes record_wrong
    // (separators stay null).
    void swap_all_handlers() {
        // The lo-res menu is swapped as well, although it is not on the screen's chain.
        for (MENU* m : {&l.main_menu, &l.load_menu, &l.other_menu, &l.lores_menu})
            for (MENU_ITEM* i = m->items; i; i = i->next)
                if (i->handler) i->handler = record_wrong;
        for (PANEL_TITLE& t : l.titles)
            for (int e = 0; e < t.entry_count; e++)
                if (t.entries[e].handler) t.entries[e].handler = record_wrong;
        // Every gadget is swapped, including those built with no handler, so a stray click on any
        // gadget counts as wrong.
        for (GADGET& g : l.gadgets) g.handler = record_wrong;
        right_runs = wrong_runs = 0;
    }
    // Queues idle frames and then runs the whole script; every caller expects run_script to return
    // -1.
    void settle(int polls = 20) {
        headless_script_idle(polls);
        EXPECT_EQ(run_script(), -1);
    }
};

// One expected menu row; mask and scan are 0 for items without a shortcut.
struct ITEM_ROW {
    const char* text;
    uint8 mask, scan;
    HANDLER handler;  // null or the routine
};

// Compares a menu's header and then its linked items against the expected rows, in order. Every
// menu is expected at y 0 with highlight pen 2, and the list must end exactly after the last
// expected row.
void expect_menu(const MENU& menu, const char* title, int x, int width, int height, uint8 pen,
                 uint8 background, const std::vector<ITEM_ROW>& items) {
    SCOPED_TRACE(title);
    EXPECT_STREQ(menu.title, title);
    EXPECT_EQ(menu.x, x);
    EXPECT_EQ(menu.y, 0);
    EXPECT_EQ(menu.width, width);
    EXPECT_EQ(menu.height, height);
    EXPECT_EQ(menu.pen, pen);
    EXPECT_EQ(menu.background, background);
    EXPECT_EQ(menu.highlight, 2);
    const MENU_ITEM* item = menu.items;
    for (const ITEM_ROW& want : items) {
        ASSERT_NE(item, nullptr) << want.text;
        EXPECT_STREQ(item->text, want.text);
        EXPECT_EQ(item->qualifier_mask, want.mask) << want.text;
        EXPECT_EQ(item->scan_code, want.scan) << want.text;
        EXPECT_EQ(item->handler, want.handler) << want.text;
        item = item->next;
    }
    EXPECT_EQ(item, nullptr);
}

TEST_F(Layout, MenusHoldTheirItemsAndShortcuts) {
    // Handlers are copied into locals so the rows below stay short; the :: prefix is needed where
    // a local takes the same name as the function it holds.
    const HANDLER about = show_about, lores = view_lo_res, quit = quit_program;
    const HANDLER edit = end_view_lo_res;
    const HANDLER load_pdm = ::load_pdm, overlay_pdm = ::overlay_pdm;
    const HANDLER load_pda = ::load_pda, overlay_pda = ::overlay_pda;
    const HANDLER run_anim_editor = ::run_anim_editor;
    const HANDLER load_prk = load_prk_set, save_prk = save_prk_set, overlay_prk = overlay_prk_set;
    const HANDLER import_anims = import_prk_anims, raw_page = save_raw_tpage, inf = save_texture_info;
    const HANDLER edit_wad = make_wad, merge_wad = merge_default_wad;
    // Qualifier masks: 8 is the one pressed with Alt and 4 the one pressed with Ctrl, matching the
    // choice made in the shortcut test.
    const uint8 A = 8, C = 4;
    expect_menu(l.main_menu, "MAIN", 0, 84, 136, 1, 0,
                {{"HELP ME !!", C, 0x30, about}, {"LO-RES VIEW", A, 0x2F, lores},
                 {"LOAD PROJECT", A, 0x26, load_prk}, {"WIRE ONLY", A, 0x11, toggle_wire_only},
                 {"WIRE", C, 0x11, toggle_wire}, {"GRID", A, 0x22, toggle_grid},
                 {"BLOCK", A, 0x30, toggle_block}, {"ORIGIN", A, 0x18, toggle_origin},
                 {"PIVOT POINTS", C, 0x19, toggle_pivot_points}, {"SAVE PROJECT", A, 0x1F, save_prk},
                 {"OVERLAY PRK", C, 0x25, overlay_prk}, {"ANIM EDITOR", A, 0x0F, run_anim_editor}, {"QUIT", A, 0x10, quit},
                 {" ", 0, 0, nullptr}});
    expect_menu(l.load_menu, "LOAD", 90, 100, 128, 1, 0,
                {{"3DS *.ASC", C, 0x26, import_asc}, {"SG *.OBJ", C, 0x1F, import_obj}, {"PALETTE", A, 0x19, overlay_palette},
                 {"MESH *.PDM", A, 0x32, load_pdm}, {"MESH OVERLAY", C, 0x32, overlay_pdm}, {"ANIM *.PDA", A, 0x1E, load_pda},
                 {"ANIM OVERLAY", A, 0x17, overlay_pda}, {"TEXTURES", A, 0x14, load_textures},
                 {"TEXT SETTINGS", C, 0x14, ask_tile_size}, {"APPEND TEXTURES", A, 0x15, append_texture_page},
                 {"IMPORT ANIMS", 0, 0, import_anims}, {" ", 0, 0, nullptr}});
    const char* dashes = "---------------";
    expect_menu(l.other_menu, "OTHER", 212, 108, 180, 1, 0,
                {{"SAVE ANIMS", A, 0x02, save_anim_prog}, {"SAVE MESHES", A, 0x03, save_mesh_files},
                 {"SAVE BONES", A, 0x04, save_bones_prog}, {"LOAD VESK", 0, 0, load_interpolation},
                 {"SAVE VESK", 0, 0, save_interpolation}, {"------------", 0, 0, nullptr},
                 {"SAVE RAW TEXTURE", A, 0x05, raw_page}, {"SAVE TEXTURE INFO", A, 0x06, inf},
                 {"SAVE RAW PALETTE", A, 0x07, save_palette_raw}, {dashes, 0, 0, nullptr}, {dashes, 0, 0, nullptr},
                 {"EDIT WAD SCRIPT", A, 0x08, edit_wad}, {dashes, 0, 0, nullptr},
                 {"MERGE DEFAULT WAD", 0, 0, merge_wad}, {dashes, 0, 0, nullptr}, {dashes, 0, 0, nullptr},
                 {"SAVE GLOBAL MESH", A, 0x09, save_merged_mesh}, {"SAVE ANIM POINTS", A, 0x0A, save_point_anim},
                 {"SAVE LIT ANIM PT", A, 0x0B, save_lit_point_anim}});
    // The lo-res menu swaps the pen and background values (0 and 1) that the three main menus use.
    expect_menu(l.lores_menu, "MENU", 0, 64, 64, 0, 1,
                {{"EDIT", A, 0x2F, edit}, {"LOAD PDM", A, 0x32, load_pdm}, {"LOAD PDA", A, 0x1E, load_pda},
                 {"LOAD PRJ", C, 0x26, load_prk}});
    // The three main menus form one chain; the lo-res menu stands alone.
    EXPECT_EQ(l.main_menu.next, &l.load_menu);
    EXPECT_EQ(l.load_menu.next, &l.other_menu);
    EXPECT_EQ(l.other_menu.next, nullptr);
    EXPECT_EQ(l.lores_menu.next, nullptr);
}

// The panel entries that are built (page, entry); null for the rest.
HANDLER built_entry_handler(int page, int entry) {
    // Each array is indexed by entry number, so callers must keep the entry below the page's
    // count. MISC rows left null fall through to the later checks: for example, page 3 entry 5
    // finds misc[5] null and returns halve_scale. Separators and the DEL NODE and RESET CAM rows
    // stay null here and are matched by name in the test.
    static const HANDLER bounds[BOUNDS_ENTRIES] = {
        show_bound_box, nullptr, show_spheres, grow_radius, shrink_radius, ask_radius, clear_radius,
        nullptr, show_boxes, reset_collide_bounds, next_box_side, move_box_side_in, move_box_side_out,
        remove_collide_bounds};
    static const HANDLER offset[OFFSET_ENTRIES] = {reset_mesh_offset, next_offset_side, move_offset_side_in,
                                                   move_offset_side_out};
    static const HANDLER output[OUTPUT_ENTRIES] = {
        flatlit_all_faces, tmap_all_faces, trans_all_faces, untrans_all_faces, nullptr, toggle_env_paint,
        env_all_faces, unenv_all_faces, env_level_up, env_level_down, apply_env_level, nullptr, toggle_trans_paint,
        nullptr, face_info_mode, nullptr, texture_select_mode_on, texture_paint_mode_on, brush_1x1, brush_2x2,
        brush_3x3, brush_4x4, copy_tmap_to_buffer, paste_tmap_from_buffer, clear_texture_map, snapshot_to_pcx};
    static const HANDLER quad[QUAD_ENTRIES] = {
        manual_quadify_on, hide_quad_marks, show_quad_marks, join_picked_polys, nullptr,
        quad_tolerance_entries[0].handler, quad_tolerance_entries[1].handler, quad_tolerance_entries[2].handler,
        quad_tolerance_entries[3].handler, quad_tolerance_entries[4].handler, quad_tolerance_entries[5].handler,
        quad_tolerance_entries[6].handler, quad_tolerance_entries[7].handler, quad_tolerance_entries[8].handler,
        quad_tolerance_entries[9].handler, quad_tolerance_entries[10].handler, quad_tolerance_entries[11].handler,
        quad_tolerance_entries[12].handler};
    static const HANDLER misc[MISC_ENTRIES] = {delete_anim, delete_all_anims, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, gen_depth_cue, nullptr,
                                               shade_up, shade_down};
    static const HANDLER flags[FLAGS_ENTRIES] = {toggle_subdivide, toggle_static_collision};
    if (page == 1) return output[entry];
    if (page == 2) return quad[entry];
    // Only MISC rows that are non-null in the array return here; the rest reach the scale and
    // origin checks below.
    if (page == 3 && misc[entry]) return misc[entry];
    if (page == 4) return flags[entry];
    if (page == 5) return bounds[entry];
    if (page == 6) return offset[entry];
    if (page == 3 && entry == 4) return double_scale;
    if (page == 3 && entry == 5) return halve_scale;
    if (page == 3 && entry == 6) return ask_scale;
    if (page == 3 && entry == 14) return offset_anims_x;
    if (page == 3 && entry == 15) return offset_anims_y;
    if (page == 3 && entry == 16) return offset_anims_z;
    // Pages 0, 7 and 8 have no built entries.
    return nullptr;
}

// The six pages with entries hold 26, 18, 17, 2, 14 and 4 rows; the three blank titles hold none.
TEST_F(Layout, PanelHoldsItsNineTitlesAndEveryEntry) {
    const std::vector<std::vector<const char*>> pages = {
        {},
        {"FLATLIT ALL", "TMAP ALL", "TRANS ALL", "UNTRANS ALL", "---------", "EMAP", "EMAP ALL",
         "UNEMAP ALL", "EMAP LEV+", "EMAP LEV-", "EMAP APPLY", "---------", "TRANS", "----------",
         "FACETYPE?", "----------", "TEXTURE", "EDIT", "BRUSH 1x1", "BRUSH 2x2", "BRUSH 3x3",
         "BRUSH 4x4", "TO BUF", "FROM BUF", "CLEAR TMAP", "SNAPSHOT"},
        {"QUAD ON", "HIDE QUADS", "SHOW QUADS", "JOIN EM", "----------", "0.1 DEGREE", "0.2 DEGREE",
         "0.5 DEGREE", "1.0 DEGREE", "2.0 DEGREE", "3.0 DEGREE", "4.0 DEGREE", "5.0 DEGREE",
         "6.0 DEGREE", "7.0 DEGREE", "8.0 DEGREE", "9.0 DEGREE", "10.0 DEGREE"},
        {"DEL ANIM", "DEL ANIM ALL", "DEL NODE", "---------", "SCALE UP", "SCALE DOWN", "SCALE MAN",
         "---------", "RESET CAM", "GEN DEPTHQ", "---------", "LIT UP", "LIT DOWN", "--------",
         "MOVE ORG X", "MOVE ORG Y", "MOVE ORG Z"},
        {"SUBDIVIDE", "COLLIDE"},
        {"  BOUND BOX", "---------", "  SPHERES ", "RADIUS UP", "RADIUS DOWN", "RADIUS MAN",
         "NO RADIUS", "---------", "  BOXES", "DEFAULT", "NEXT SIDE", "MOVE IN", "MOVE OUT", "REMOVE"},
        {"GET MESH", "NEXT SIDE", "MOVE IN", "MOVE OUT"},
        {},
        {}};
    const char* titles[] = {" ", "OUTPUT", "QUAD", "MISC", "FLAGS", "BOUNDS", "OFFSET", " ", " "};
    // The screen's panel points straight at the layout's title array rather than at a copy.
    ASSERT_EQ(current_screen->panel_titles, l.titles);
    EXPECT_EQ(current_screen->panel_title_count, 9);
    EXPECT_EQ(current_screen->panel_x, 960);
    EXPECT_EQ(current_screen->panel_y, 0);
    EXPECT_EQ(current_screen->panel_width, 64);
    EXPECT_EQ(current_screen->panel_height, 380);
    EXPECT_EQ(current_screen->panel_pen, 1);
    EXPECT_EQ(current_screen->panel_hover_pen, 2);
    EXPECT_EQ(current_screen->panel_selected_pen, 3);
    EXPECT_EQ(current_screen->panel_selected, 0);
    for (int t = 0; t < 9; t++) {
        SCOPED_TRACE(titles[t]);
        EXPECT_STREQ(l.titles[t].text, titles[t]);
        ASSERT_EQ(l.titles[t].entry_count, int(pages[t].size()));
        for (size_t e = 0; e < pages[t].size(); e++) {
            const PANEL_ENTRY& entry = l.titles[t].entries[e];
            EXPECT_STREQ(entry.text, pages[t][e]);
            EXPECT_EQ(entry.flags, 0u);
            // A row whose text begins with '-' is a separator and must have no handler. Otherwise
            // a handler known by name or from built_entry_handler must match exactly, and any
            // other row only needs a non-null handler.
            bool separator = pages[t][e][0] == '-';
            HANDLER want = NONE;
            if (std::string(pages[t][e]) == "DEL NODE") want = delete_unselected;
            if (std::string(pages[t][e]) == "RESET CAM") want = reset_camera;
            if (built_entry_handler(t, int(e))) want = built_entry_handler(t, int(e));
            if (separator)
                EXPECT_EQ(entry.handler, nullptr) << pages[t][e];
            else if (want)
                EXPECT_EQ(entry.handler, want) << pages[t][e];
            else
                EXPECT_NE(entry.handler, nullptr) << pages[t][e];
        }
    }
}

TEST_F(Layout, ScreenRegionsViewportAndTitles) {
    EXPECT_EQ(display_mode, DISPLAY_HIRES);
    EXPECT_EQ(editor_state, 0);
    EXPECT_EQ(view_x, 0);
    EXPECT_EQ(view_y, 10);
    EXPECT_EQ(view_width, 472);
    EXPECT_EQ(view_height, 496);
    EXPECT_EQ(screen_regions.clock_box.x, 360);
    EXPECT_EQ(screen_regions.list.x, 504);
    EXPECT_EQ(screen_regions.list.height, 476);
    EXPECT_EQ(screen_regions.info.y, 531);
    EXPECT_EQ(screen_regions.texture_window.x, 672);
    EXPECT_EQ(screen_regions.texture_window.y, 24);
    EXPECT_EQ(screen_regions.texture_preview.y, 546);
    EXPECT_EQ(screen_regions.palette_grid.x, 672);
    EXPECT_EQ(screen_regions.palette_grid.y, 670);
    EXPECT_EQ(screen_regions.command_panel.x, 960);
    EXPECT_EQ(screen_regions.status_line.y, 756);
    EXPECT_EQ(screen_regions.status_line.width, 1023);
    EXPECT_EQ(palette_state.grid_x, 672);

    EXPECT_EQ(viewport.width, 472);
    EXPECT_EQ(viewport.height, 496);
    EXPECT_EQ(viewport.pitch, 1024);
    // The viewport starts view_y (10) rows down a 1024-pixel pitch, below the menu bar.
    EXPECT_EQ(viewport.origin, current_screen->pixels + 10 * 1024);
    // Computed with the same helper the layout uses, from the view width.
    EXPECT_EQ(viewport.focal_length, focal_length_for(472, 35));
    EXPECT_EQ(viewport.near_plane, 32 * 16384);

    EXPECT_EQ(current_screen->menus, &l.main_menu);
    EXPECT_EQ(current_screen->gadgets, &l.gadgets[0]);
    EXPECT_EQ(std::memcmp(current_screen->palette, editor_palette, 768), 0);
    EXPECT_EQ(bevel_pen, 2);

    // The bar's titles in pen 1, each starting one pixel in.
    auto glyph_ink = [&](int x0) {
        // Counts pen-1 pixels in a 20-column strip across rows 1 to 8 of the bar.
        int ink = 0;
        for (int y = 1; y < 9; y++)
            for (int x = x0; x < x0 + 20; x++) ink += px(x, y) == 1;
        return ink;
    };
    // Positions 1, 91 and 213 are one pixel in from the menus' x values of 0, 90 and 212.
    EXPECT_GT(glyph_ink(1), 15);
    EXPECT_GT(glyph_ink(91), 15);
    EXPECT_GT(glyph_ink(213), 15);
    // Column 140 lies past the LOAD title's text and before OTHER's, so nothing is inked there.
    EXPECT_EQ(glyph_ink(140), 0);
}

// The gadget handlers; the rest have none.
HANDLER built_gadget_handler(int gadget) {
    // Gadgets not listed, such as the image rows with no routine, are expected to have a null
    // handler.
    switch (gadget) {
    case G_LIGHT_SLIDER_A: return on_light_slider_a;
    case G_LIGHT_SLIDER_B: return on_light_slider_b;
    case G_LIST_SLIDER: return redraw_list_panel;
    case G_FOV_UP: return fov_up;
    case G_FOV_DOWN: return fov_down;
    case G_CAM_UP: return cam_distance_up;
    case G_CAM_DOWN: return cam_distance_down;
    case G_FIT_VIEW: return fit_view;
    case G_ALL_ON: return all_objects_on;
    case G_ALL_OFF: return all_objects_off;
    case G_LIST_SWAP: return swap_list_panel;
    case G_FIRST_FRAME: return first_anim_frame;
    case G_PING_PONG: return play_anim_pingpong;
    case G_PLAY: return play_anim;
    case G_LOOP: return play_anim_loop;
    case G_LAST_FRAME: return last_anim_frame;
    case G_DOUBLE_SIDED: return toggle_double_sided;
    case G_WINDOWED: return toggle_windowed_textures;
    case G_INTERP: return toggle_interp_preview;
    case G_TEXTURE_SLIDER: return refresh_texture_view;
    case G_PAGE_UP: return scroll_texture_page_up;
    case G_PAGE_DOWN: return scroll_texture_page_down;
    case G_ZOOM_SLIDER: return redraw_texture_zoom;
    default: return NONE;
    }
}

TEST_F(Layout, GadgetsSitWhereTheLayoutPutsThem) {
    // Indexed by gadget number; kind is the flag that each gadget must carry.
    struct { int left, top, width, height; uint16 kind; } expected[MAIN_GADGETS] = {
        {0, 508, 472, 8, GADGET_SLIDER}, {474, 10, 8, 496, GADGET_SLIDER},
        {936, 20, 10, 512, GADGET_SLIDER}, {494, 40, 8, 466, GADGET_SLIDER},
        {675, 10, 256, 10, GADGET_SLIDER}, {936, 12, 8, 6, GADGET_IMAGE},
        {936, 533, 8, 6, GADGET_IMAGE}, {495, 30, 6, 8, GADGET_IMAGE}, {330, 638, 6, 8, GADGET_IMAGE},
        {300, 638, 6, 8, GADGET_IMAGE}, {330, 658, 6, 8, GADGET_IMAGE}, {300, 658, 6, 8, GADGET_IMAGE},
        {350, 642, 18, 17, GADGET_IMAGE}, {512, 10, 16, 10, GADGET_IMAGE},
        {534, 10, 17, 10, GADGET_IMAGE}, {494, 10, 10, 10, GADGET_IMAGE},
        {380, 642, 18, 17, GADGET_IMAGE}, {400, 642, 18, 17, GADGET_IMAGE},
        {420, 642, 18, 17, GADGET_IMAGE}, {440, 642, 18, 17, GADGET_IMAGE},
        {460, 642, 18, 17, GADGET_IMAGE}, {490, 652, 56, 14, GADGET_IMAGE},
        {490, 634, 56, 14, GADGET_IMAGE}};
    for (int i = 0; i < MAIN_GADGETS; i++) {
        const GADGET& g = l.gadgets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(g.left, expected[i].left);
        EXPECT_EQ(g.top, expected[i].top);
        EXPECT_EQ(g.width, expected[i].width);
        EXPECT_EQ(g.height, expected[i].height);
        EXPECT_TRUE(g.flags & expected[i].kind);
        // The gadgets are linked in array order, and the last one ends the chain.
        EXPECT_EQ(g.next, i + 1 < MAIN_GADGETS ? &l.gadgets[i + 1] : nullptr);
        EXPECT_EQ(g.handler, built_gadget_handler(i));
        if (expected[i].kind == GADGET_IMAGE) {
            EXPECT_EQ(g.flags & (GADGET_BORDER | GADGET_FILL), 0);
            // Toggles flip once per press; arrows and players repeat while held.
            bool toggle = i == G_INTERP || i == G_DOUBLE_SIDED || i == G_WINDOWED;
            // Among the image gadgets, only the three toggles lack GADGET_REPEAT.
            EXPECT_EQ((g.flags & GADGET_REPEAT) != 0, !toggle);
            ASSERT_NE(g.image, nullptr);
            EXPECT_EQ(g.image->width, g.width);
            EXPECT_EQ(g.image->height, g.height);
            // The picture is on the screen where the gadget is.
            EXPECT_EQ(screen_pixels(g.left, g.top, g.width, g.height),
                      std::vector<uint8>(g.image->pixels, g.image->pixels + g.width * g.height));
        } else {
            EXPECT_EQ(g.border_pen, 1);
            EXPECT_EQ(g.knob_pen, 0);
        }
    }
    // GADGET_TOGGLE is checked on every gadget, sliders included, and only the three toggles may
    // carry it.
    for (int i = 0; i < MAIN_GADGETS; i++) {
        bool toggle = i == G_INTERP || i == G_DOUBLE_SIDED || i == G_WINDOWED;
        EXPECT_EQ((l.gadgets[i].flags & GADGET_TOGGLE) != 0, toggle) << i;
    }
    // Each toggle needs a second image of its own size for its other state.
    for (int i : {G_INTERP, G_DOUBLE_SIDED, G_WINDOWED}) {
        const GADGET& g = l.gadgets[i];
        ASSERT_NE(g.alt_image, nullptr) << i;
        EXPECT_EQ(g.alt_image->width, g.width);
        EXPECT_EQ(g.alt_image->height, g.height);
    }
    EXPECT_TRUE(l.gadgets[G_LIGHT_SLIDER_A].flags & GADGET_HORIZ);
    EXPECT_FALSE(l.gadgets[G_LIGHT_SLIDER_B].flags & GADGET_HORIZ);
    EXPECT_TRUE(l.gadgets[G_ZOOM_SLIDER].flags & GADGET_HORIZ);
    // Slider A's knob starts halfway, at 32768 of 65536; slider B's starts halfway, at 16384 of
    // 32768.
    EXPECT_EQ(l.gadgets[G_LIGHT_SLIDER_A].total, 65536);
    EXPECT_EQ(l.gadgets[G_LIGHT_SLIDER_A].visible, 1820);
    EXPECT_EQ(l.gadgets[G_LIGHT_SLIDER_A].slider_top, 32768);
    EXPECT_EQ(l.gadgets[G_LIGHT_SLIDER_B].total, 32768);
    EXPECT_EQ(l.gadgets[G_LIGHT_SLIDER_B].slider_top, 16384);
    EXPECT_EQ(l.gadgets[G_TEXTURE_SLIDER].visible, 910);
}

TEST_F(Layout, EveryMenuShortcutRunsItsItemAndPlainKeysDoNot) {
    int checked = 0;
    for (MENU_ITEM* target : main_items()) {
        // Items without a qualifier have no shortcut to press.
        if (!target->qualifier_mask) continue;
        SCOPED_TRACE(target->text);
        swap_all_handlers();
        target->handler = record_right;
        // A mask of 8 is pressed with Alt; any other non-zero mask is pressed with Ctrl.
        uint8 modifier = target->qualifier_mask == 8 ? SC_LALT : SC_LCTRL;
        headless_key_down(modifier);
        headless_script_key(target->scan_code);
        settle(3);
        headless_key_up(modifier);
        EXPECT_EQ(right_runs, 1);
        EXPECT_EQ(wrong_runs, 0);
        // The same key alone picks no item (S alone asks for the animation text's file).
        right_runs = 0;
        // Queued before the key so that the file dialog the plain key opens is cancelled rather
        // than left waiting.
        if (target->scan_code == 0x1F) headless_dialog_cancel();
        headless_script_key(target->scan_code);
        settle(3);
        EXPECT_EQ(right_runs, 0);
        EXPECT_EQ(wrong_runs, 0);
        checked++;
    }
    // 33 items with a qualifier across the three chained menus.
    EXPECT_EQ(checked, 12 + 10 + 11);
}

TEST_F(Layout, ShortcutNeedsItsOwnQualifier) {
    swap_all_handlers();
    MENU_ITEM& load_pdm = l.load_items[3];     // Alt+M
    MENU_ITEM& overlay_pdm = l.load_items[4];  // Ctrl+M
    load_pdm.handler = record_right;
    headless_key_down(SC_LCTRL);
    headless_script_key(0x32);
    settle(3);
    headless_key_up(SC_LCTRL);
    EXPECT_EQ(right_runs, 0);
    // Ctrl+M reaches the item that takes the Ctrl qualifier, whose handler is record_wrong, never
    // the Alt+M item.
    EXPECT_EQ(wrong_runs, 1);  // Ctrl+M is the overlay
    (void)overlay_pdm;
}

TEST_F(Layout, PickingSeparatorsAndBlankItemsRunsNothing) {
    swap_all_handlers();
    // Picks MAIN item 13 and LOAD item 11 (the blank rows), and OTHER items 5, 9 and 15 (dash
    // separators); title_x falls on each menu's title in the bar.
    struct { int title_x; int item; } picks[] = {{10, 13}, {100, 11}, {220, 5}, {220, 9}, {220, 15}};
    for (const auto& p : picks) {
        headless_script_click(p.title_x, 4);  // drops the menu
        headless_script_idle(2);
        // Item rows are 8 pixels high and start at y 12, so this is the middle of the row; 20
        // pixels right of the title keeps the click inside the dropped menu.
        headless_script_click(p.title_x + 20, 12 + 8 * p.item + 4);
        settle(4);
        // Even a pick that runs nothing closes the menu.
        EXPECT_EQ(open_menu, nullptr);
    }
    EXPECT_EQ(wrong_runs, 0);
    // A real item picked the same way runs.
    headless_script_click(220, 4);
    headless_script_idle(2);
    // OTHER's first row, SAVE ANIMS, has a handler, which is record_wrong after the swap.
    headless_script_click(240, 12 + 8 * 0 + 4);
    settle(4);
    EXPECT_EQ(wrong_runs, 1);
}

TEST_F(Layout, EveryPanelEntryRunsItsEntryAndSeparatorsNothing) {
    int entries = 0;
    for (int t = 0; t < PANEL_TITLES; t++) {
        SCOPED_TRACE(l.titles[t].text);
        // Titles are 8-pixel rows from y 0 at the panel's x of 960; a click selects that page.
        headless_script_click(980, 8 * t + 4);
        settle(4);
        EXPECT_EQ(current_screen->panel_selected, t);
        // Past the last entry (and on pages without entries) nothing runs.
        int count = l.titles[t].entry_count;
        // The extra pass with e equal to count clicks one row past the last entry.
        for (int e = 0; e <= count; e++) {
            swap_all_handlers();
            // The swap leaves null handlers null, so a null here marks a separator.
            bool separator = e < count && !l.titles[t].entries[e].handler;
            if (e < count && !separator) l.titles[t].entries[e].handler = record_right;
            // Entries begin at y 72, just below the nine 8-pixel title rows.
            headless_script_click(990, 72 + 8 * e + 4);
            settle(4);
            EXPECT_EQ(right_runs, e < count && !separator ? 1 : 0) << "entry " << e;
            EXPECT_EQ(wrong_runs, 0) << "entry " << e;
            entries += e < count;
        }
    }
    // Separators are counted too: the six pages' 81 rows, matching the sizes in the panel test.
    EXPECT_EQ(entries, 26 + 18 + 17 + 2 + 14 + 4);
}

TEST_F(Layout, EveryGadgetClickedRunsItsHandler) {
    // The list slider can only move with more rows than it shows.
    GADGET& list = l.gadgets[G_LIST_SLIDER];
    // A larger total than the list shows gives the knob room to page when clicked.
    list.total = 60;
    draw_slider(&list);
    for (int i = 0; i < MAIN_GADGETS; i++) {
        SCOPED_TRACE(i);
        GADGET& g = l.gadgets[i];
        swap_all_handlers();
        g.handler = record_right;
        // Image gadgets are clicked at their centre.
        int x = g.left + g.width / 2, y = g.top + g.height / 2;
        // Sliders are clicked on the track past the knob, which pages them.
        if (g.flags & GADGET_SLIDER) {
            // Three pixels from the far end of the track lies beyond the knob's starting place on
            // every slider except the zoom slider.
            if (g.flags & GADGET_HORIZ) x = g.left + g.width - 3;
            else y = g.top + g.height - 3;
        }
        headless_script_click(x, y);
        settle(30);
        // The zoom slider shows all of its range: nothing moves, nothing runs.
        EXPECT_EQ(right_runs, i == G_ZOOM_SLIDER ? 0 : 1);
        EXPECT_EQ(wrong_runs, 0);
    }
}

TEST_F(Layout, HoldingFovUpRepeatsOncePerSixFrames) {
    // Static because the handler is a captureless lambda, which is needed for it to convert to a
    // HANDLER function pointer.
    static std::vector<uint64_t> calls;
    calls.clear();
    l.gadgets[G_FOV_UP].handler = [](void*) {
        calls.push_back(elapsed_ms());
        return 0;
    };
    // The centre of the 6×8 gadget placed at 330,638 in the gadget table above.
    headless_script_pointer(333, 642);
    // The button is held long enough for the delay and at least two repeats after it, which the
    // size check below needs.
    headless_script_hold(1, 2 * REPEAT_DELAY_FRAMES + 60);
    settle(30);
    uint64_t released = elapsed_ms();
    ASSERT_GE(calls.size(), 4u);
    // The first repeat waits the delay, so a normal click steps once.
    EXPECT_GE(calls[1] - calls[0], 399u);
    // A tolerance of 1 ms on either side allows for the rounding of frame times.
    EXPECT_LE(calls[1] - calls[0], 401u);
    for (size_t i = 2; i < calls.size(); i++) {
        uint64_t gap = calls[i] - calls[i - 1];
        EXPECT_GE(gap, 99u);  // six frames of 1/60 s
        EXPECT_LE(gap, 101u);
    }
    // After the release nothing repeats.
    size_t n = calls.size();
    // Further idle frames after the release must not add any calls.
    headless_script_idle(40);
    run_script();
    EXPECT_EQ(calls.size(), n);
    EXPECT_LE(calls.back(), released);
}

TEST_F(Layout, SetupRestoresTheEditorState) {
    editor_state = 13;
    display_mode = DISPLAY_LORES;
    // Resets editor_state to 0 and the mode to hi-res whatever they held before.
    setup_hiresstuff(current_screen);
    EXPECT_EQ(editor_state, 0);
    EXPECT_EQ(display_mode, DISPLAY_HIRES);
}

}  // namespace
