// The 3D view as pixels: goldens of the demo model with every marker on, and
// an end-to-end run through the real keys, gadgets, panels and menus.
#include <cstring>
#include <string>

#include "app/view_fixture.h"

namespace {

class ViewGolden : public ViewTest {
protected:
    ::testing::AssertionResult view_matches(const char* name) {
        if (getenv("VIEW3D_DUMP")) write_screen_ppm(std::string("/tmp/view3d-h/") + name + ".ppm");
        return matches_golden(name, current_screen->pixels + 10 * current_screen->width, 472, 496,
                              current_screen->width);
    }
};

TEST_F(ViewGolden, MarkersAndModelOnTheEditorScreen) {
    build_demo_model();
    demo_view_settings();
    print_objects();
    EXPECT_TRUE(view_matches("view3d_hires"));
}

TEST_F(ViewGolden, MarkersAndModelInTheLoResView) {
    build_demo_model();
    demo_view_settings();
    setup_loresstuff(current_screen);
    print_objects();
    // The model and markers fill the middle of the screen; the panel is not drawn.
    const int x = 256, y = 192;
    if (getenv("VIEW3D_DUMP")) write_screen_ppm("/tmp/view3d-h/lores.ppm");
    EXPECT_TRUE(matches_golden("view3d_lores", current_screen->pixels + y * current_screen->width + x, 512, 384,
                               current_screen->width));
}

TEST_F(ViewGolden, WireOnlyDrawsOutlines) {
    build_demo_model();
    demo_view_settings();
    view3d.grid_on = view3d.pivot_points_on = 0;
    object_table[0].shown = object_table[1].shown = 0;
    const sint32 markers = entries_of_redraw();
    object_table[0].shown = object_table[1].shown = 1;
    toggle_wire_only(nullptr);
    // Four lines for each quad of the box and the panel, and no faces.
    EXPECT_EQ(draw_state.entry_count - markers, 6 * 4 + 4);
}

// The handler the layout gives a menu item or a panel entry.
HANDLER layout_handler(const char* text) {
    MAIN_LAYOUT& l = main_layout();
    for (MENU* m : {&l.main_menu, &l.load_menu, &l.other_menu})
        for (MENU_ITEM* i = m->items; i; i = i->next)
            if (std::string(i->text) == text) return i->handler;
    for (PANEL_TITLE& t : l.titles)
        for (int e = 0; e < t.entry_count; e++)
            if (std::string(t.entries[e].text) == text) return t.entries[e].handler;
    return nullptr;
}

class EndToEnd : public ClickTest {
protected:
    void run(int extra_idle = 4) {
        headless_script_idle(extra_idle);
        ASSERT_EQ(run_script(), -1);
    }
};

TEST_F(EndToEnd, KeysButtonsSliderPanelListAndDelNode) {
    build_demo_model();
    demo_view_settings();
    // A third object, hidden, to be removed by DEL NODE.
    make_line_object(2).shown = 0;
    std::strcpy(object_table[2].name, "SPARE");
    show_object_list();

    // Keys: two steps nearer, a turn each way.
    for (uint8 k : {uint8(0x2C), uint8(0x2C), uint8(0xCD), uint8(0xC8), uint8(0x2D)}) headless_script_key(k);
    run();
    EXPECT_EQ(object_view.z, 2500);
    EXPECT_NE(object_view.rot_y, 0x1400);

    // FOV and CAM buttons.
    SCOPED_TRACE("buttons");
    click(331, 640);
    EXPECT_EQ(field_of_view, 40);
    click(301, 660);
    EXPECT_EQ(camera_step, 40);

    SCOPED_TRACE("slider");
    // Drag the horizontal light slider's knob to the left.
    GADGET& slider = main_layout().gadgets[G_LIGHT_SLIDER_A];
    const int knob_x = slider.knob_x + slider.left + slider.knob_width / 2;
    headless_pointer(knob_x, 511);
    headless_buttons(1);
    headless_script_pointer(knob_x, 511);
    for (int x = knob_x - 20; x >= knob_x - 100; x -= 20) headless_script_pointer(x, 511);
    headless_script_hold(0, 2);
    run();
    EXPECT_LT(slider.slider_top, 32768 - 10000);
    EXPECT_EQ(light_angle_2, lo16(-32768 - slider.slider_top));
    EXPECT_NE(light_angle_2, 0);

    SCOPED_TRACE("panel and list");
    // The info panel to its object page, the list's right button on PANEL.
    click(120, 620);
    EXPECT_EQ(info_panel_mode, INFO_OBJECT);
    click(520, row_y(1), 2);
    EXPECT_EQ(object_table[1].kind, KIND_PRE_LIT);
    EXPECT_TRUE(panel_shows(12, "Objects:3 ON:2 OFF:1"));

    // The menus: pivots off, then DEL NODE removes SPARE.
    layout_handler("PIVOT POINTS")(nullptr);
    EXPECT_EQ(view3d.pivot_points_on, 0);
    box_script_answer(1);
    layout_handler("DEL NODE")(nullptr);
    EXPECT_EQ(object_count, 2);
    EXPECT_TRUE(panel_shows(12, "Objects:2 ON:2 OFF:0"));
    std::string problem;
    EXPECT_TRUE(check_model(object_table, object_count, anim_table, anim_count, problem)) << problem;

    print_objects();
    if (getenv("VIEW3D_DUMP")) write_screen_ppm("/tmp/view3d-h/end_to_end.ppm");
    EXPECT_TRUE(matches_golden("view3d_end_to_end", current_screen->pixels + 10 * current_screen->width, 472,
                               496, current_screen->width));
}

TEST_F(EndToEnd, IdlePassesWithAModelDrawnPresentOnlyTheClock) {
    build_demo_model();
    demo_view_settings();
    show_object_list();
    const std::vector<uint8> view = screen_pixels(0, 10, 472, 496);
    const sint32 redraws = view3d.redraws;
    headless_clear_presented();
    headless_script_throw_when_empty(false);
    for (int i = 0; i < 1000; i++) {
        headless_advance_ms(10);
        EXPECT_FALSE(main_loop_pass());
    }
    EXPECT_EQ(view3d.redraws, redraws);
    EXPECT_EQ(screen_pixels(0, 10, 472, 496), view);
    ASSERT_FALSE(headless_presented().empty());
    // The clock box, and the pointer it hides and shows again.
    int clock = 0;
    for (const PRESENTED_RECT& r : headless_presented()) {
        const bool clock_box = r.x == 360 && r.y == 0 && r.width == 200 && r.height == 10;
        const bool pointer = r.x <= mouse_x && r.y <= mouse_y && r.x + r.width <= mouse_x + 16 &&
                             r.y + r.height <= mouse_y + 24;
        EXPECT_TRUE(clock_box || pointer) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        clock += clock_box;
    }
    EXPECT_GE(clock, 9);  // ten seconds of passes
}

}  // namespace
