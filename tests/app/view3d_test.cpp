// The 3D view: camera keys and buttons, fit view, the redraw's tree walk,
// grid, markers and vertex numbers.
#include <cstdlib>

#include "app/view_fixture.h"

namespace {

// Key codes handed to dispatch_key and headless_press_key; K_SPACE serves only as a filler key
// that is queued before the key under test.
enum : uint8 {
    K_SLASH = 0x35, K_V = 0x2F, K_Q = 0x10, K_Z = 0x2C, K_X = 0x2D, K_C = 0x2E, K_DELETE = 0xD3,
    K_PAGE_DOWN = 0xD1, K_HOME = 0xC7, K_END = 0xCF, K_RIGHT = 0xCD, K_LEFT = 0xCB, K_UP = 0xC8,
    K_DOWN = 0xD0, K_SPACE = 0x39
};

using ViewKeys = ViewTest;

// One row of the table-driven key test: the keys to dispatch, the qualifier mask sent with each,
// and a pointer to member naming which coordinate of camera_placement or object_view the row
// checks.
struct KeyCase {
    const char* name;
    sint32 step;           // camera step before the keys
    std::vector<uint8> keys;
    int qualifiers;
    // A pointer to member lets one loop seed and read x, y or z on whichever POSITION_3D the row
    // picks.
    sint32 POSITION_3D::*field;  // the value that moves
    bool camera;           // the field is the camera's, else the object view's
    sint32 start, expect;
};

// Worked rows: "Z four times" at step 50 takes z from 1000 to 1000 + 4 × 50 = 1200; "Q at step
// 990" takes 1000 to 10; "Q is not clamped" shows z may go below zero, 10 − 50 = −40. Shift gives
// Delete the same −50 as the plain key, while Shift on Page Down keeps the +30 from a start of 5.
TEST_F(ViewKeys, DistanceAndPanKeysMoveByTheStepAndRedrawOnceEach) {
    const KeyCase cases[] = {
        {"Z four times", 50, {K_Z, K_Z, K_Z, K_Z}, 0, &POSITION_3D::z, false, 1000, 1200},
        {"Q at step 990", 990, {K_Q}, 0, &POSITION_3D::z, false, 1000, 10},
        {"Q is not clamped", 50, {K_Q}, 0, &POSITION_3D::z, false, 10, -40},
        {"Delete", 50, {K_DELETE}, 0, &POSITION_3D::x, true, 0, -50},
        {"Shift+Delete", 50, {K_DELETE}, QUAL_LSHIFT, &POSITION_3D::x, true, 0, -50},
        {"Page Down", 30, {K_PAGE_DOWN, K_PAGE_DOWN}, 0, &POSITION_3D::x, true, 0, 60},
        {"Shift+Page Down", 30, {K_PAGE_DOWN}, QUAL_RSHIFT, &POSITION_3D::x, true, 5, 35},
        {"Home", 50, {K_HOME}, 0, &POSITION_3D::y, true, 0, -50},
        {"Shift+End", 70, {K_END}, QUAL_LSHIFT, &POSITION_3D::y, true, 0, 70},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting first keeps a row from inheriting the positions or angles the previous row
        // left behind.
        reset_camera();
        camera_step = c.step;
        // p is a reference, so the seed written through p.*c.field lands in the same storage the
        // key handler moves.
        POSITION_3D& p = c.camera ? camera_placement : object_view;
        p.*c.field = c.start;
        const sint32 before = view3d.redraws;
        for (uint8 k : c.keys) {
            // Queuing a Space before each dispatch and seeing key_count fall to 0 afterwards shows
            // that handling one of these keys also drains the pending keys.
            headless_press_key(K_SPACE);  // a key waiting behind this one
            ASSERT_GT(key_count, 0);
            ASSERT_EQ(dispatch_key(key_table, c.qualifiers, k), 1);
            EXPECT_EQ(key_count, 0);
        }
        EXPECT_EQ(p.*c.field, c.expect);
        // Each key redraws exactly once, so the counter must grow by the number of keys in the
        // row.
        EXPECT_EQ(view3d.redraws - before, sint32(c.keys.size()));
        // The keys never turn the camera.
        EXPECT_EQ(camera_placement.rot_x | camera_placement.rot_y | camera_placement.rot_z, 0);
    }
    // Ctrl is no qualifier of the pan rows.
    EXPECT_EQ(dispatch_key(key_table, QUAL_CTRL, K_DELETE), 0);
}

// 1820 angle units is ten degrees on a 65536-unit circle (65536 / 36 ≈ 1820.4). The rows pair
// opposite keys on each axis: X and C on rot_z, Up and Down on rot_x, Right and Left on rot_y.
TEST_F(ViewKeys, EachTurnStepsTenDegreesAboutItsAxis) {
    struct { uint8 key; sint16 POSITION_3D::*angle; int step; } turns[] = {
        {K_X, &POSITION_3D::rot_z, -1820}, {K_C, &POSITION_3D::rot_z, 1820},
        {K_UP, &POSITION_3D::rot_x, 1820}, {K_DOWN, &POSITION_3D::rot_x, -1820},
        {K_RIGHT, &POSITION_3D::rot_y, 1820}, {K_LEFT, &POSITION_3D::rot_y, -1820}};
    for (const auto& t : turns) {
        SCOPED_TRACE(int(t.key));
        reset_camera();
        const sint32 before = view3d.redraws;
        headless_press_key(K_SPACE);
        ASSERT_EQ(dispatch_key(key_table, 0, t.key), 1);
        EXPECT_EQ(key_count, 0);
        EXPECT_EQ(view3d.redraws - before, 1);
        // get_matrix_angles reads angles back to within about 16 units.
        EXPECT_NEAR(object_view.*t.angle, t.step, 20);
        // The other two angles stay (near) 0.
        int others = std::abs(object_view.rot_x) + std::abs(object_view.rot_y) + std::abs(object_view.rot_z) -
                     std::abs(object_view.*t.angle);
        // others is the summed size of the two untouched angles; 40 allows about 20 units of
        // read-back drift on each of them.
        EXPECT_LE(others, 40);
    }
}

// Each pair turns one way and then back, from a level start and from two tilted ones. The first
// check makes sure the first key changed something, so a pair of no-op keys cannot pass, and the
// second requires every angle to come back within 48 units.
TEST_F(ViewKeys, OppositeTurnsRestoreTheAngles) {
    const uint8 pairs[][2] = {{K_X, K_C}, {K_RIGHT, K_LEFT}, {K_UP, K_DOWN}, {K_C, K_X}};
    // The read-back loses more of the roll the steeper the pitch: about
    // 40 units (a quarter of a degree) at 50 degrees.
    const POSITION_3D starts[] = {{0, 0, 1000, 0, 0, 0}, {0, 0, 1000, 3000, -7000, 12000},
                                  {0, 0, 1000, -9000, 20000, -300}};
    for (const POSITION_3D& start : starts) {
        for (const auto& pair : pairs) {
            SCOPED_TRACE(testing::Message() << int(pair[0]) << " from " << start.rot_x << "," << start.rot_y
                                            << "," << start.rot_z);
            // The whole POSITION_3D is overwritten, so every pair starts from the exact start
            // orientation whatever the previous pair left.
            object_view = start;
            dispatch_key(key_table, 0, pair[0]);
            EXPECT_FALSE(object_view.rot_x == start.rot_x && object_view.rot_y == start.rot_y &&
                         object_view.rot_z == start.rot_z);
            dispatch_key(key_table, 0, pair[1]);
            EXPECT_NEAR(object_view.rot_x, start.rot_x, 48);
            EXPECT_NEAR(object_view.rot_y, start.rot_y, 48);
            EXPECT_NEAR(object_view.rot_z, start.rot_z, 48);
        }
    }
}

// Slash flips vertex_lighting from its starting 1 to 0 and back, and V sets vertex_numbers. Each
// of the three keys redraws once, hence the count of 3.
TEST_F(ViewKeys, LightingAndVertexNumberSwitches) {
    ASSERT_EQ(vertex_lighting, 1);
    const sint32 before = view3d.redraws;
    dispatch_key(key_table, 0, K_SLASH);
    EXPECT_EQ(vertex_lighting, 0);
    dispatch_key(key_table, 0, K_SLASH);
    EXPECT_EQ(vertex_lighting, 1);
    dispatch_key(key_table, 0, K_V);
    EXPECT_EQ(vertex_numbers, 1);
    EXPECT_EQ(view3d.redraws - before, 3);
}

// --- Buttons, sliders, grid spacing ---------------------------------------------

using ViewButtons = ViewTest;

// Calls the gadget's handler directly with a null event, as many times as asked, so no hit testing
// or event queue is involved.
int press_gadget(int gadget, int times = 1) {
    for (int i = 0; i < times; i++) main_layout().gadgets[gadget].handler(nullptr);
    return 0;
}

// 20 + 3 steps = 35 shows the field of view moves by 5 degrees. From 35, 23 presses reach the 150
// cap, so the 30 presses overshoot it. Going down, 40 presses reach the floor of 20, and 3 presses
// up return to 35, where the focal length must be 748 again. The viewport's width and its origin,
// 10 rows down the screen, must not change.
TEST_F(ViewButtons, FovStopsAtItsEndsAndSetsTheFocalLength) {
    ASSERT_EQ(viewport.focal_length, 748);  // the hi-res view at 35 degrees
    const sint32 before = view3d.redraws;
    press_gadget(G_FOV_UP, 30);
    EXPECT_EQ(field_of_view, 150);
    EXPECT_EQ(viewport.focal_length, focal_length_for(472, 150));
    // Every press redraws, including the seven made after the cap was reached.
    EXPECT_EQ(view3d.redraws - before, 30);
    press_gadget(G_FOV_DOWN, 40);
    EXPECT_EQ(field_of_view, 20);
    press_gadget(G_FOV_UP, 3);
    EXPECT_EQ(field_of_view, 35);
    EXPECT_EQ(viewport.focal_length, 748);
    EXPECT_EQ(viewport.width, 472);
    EXPECT_EQ(viewport.origin, current_screen->pixels + 10 * current_screen->width);
    // The FOV box shows the value.
    EXPECT_TRUE(shows_text(311, 642, "35", 16, 0));
}

// The camera step changes only its readout box, so the view's redraw counter must stay where it
// was. 120 presses pin it at 990 going up and at 10 going down.
TEST_F(ViewButtons, CamStepStopsAtItsEndsWithoutARedraw) {
    const sint32 before = view3d.redraws;
    press_gadget(G_CAM_UP, 120);
    EXPECT_EQ(camera_step, 990);
    EXPECT_TRUE(shows_text(311, 662, "990", 17, 0));
    press_gadget(G_CAM_DOWN, 120);
    EXPECT_EQ(camera_step, 10);
    EXPECT_TRUE(shows_text(311, 662, "10", 17, 0));
    EXPECT_EQ(view3d.redraws, before);
}

// One halving gives 32, so the start is 64. Two more halvings would give 8 but stop at 16.
// Doubling at 1024 keeps the value yet still redraws once.
TEST_F(ViewButtons, GridSpacingStopsAt16And1024) {
    halve_grid(nullptr);
    EXPECT_EQ(grid_spacing, 32);
    halve_grid(nullptr);
    halve_grid(nullptr);
    EXPECT_EQ(grid_spacing, 16);
    grid_spacing = 512;
    double_grid(nullptr);
    EXPECT_EQ(grid_spacing, 1024);
    const sint32 before = view3d.redraws;
    double_grid(nullptr);
    EXPECT_EQ(grid_spacing, 1024);
    EXPECT_EQ(view3d.redraws - before, 1);  // still redraws
}

// Pressed with a null event, both sliders must leave their angles at 0. In the table rows each
// handler reads its gadget from e.gadget, so the event is retargeted before the second call, and
// each call redraws once.
TEST_F(ViewButtons, LightSlidersMapTheirPositionsToTheAngles) {
    GADGET& a = main_layout().gadgets[G_LIGHT_SLIDER_A];
    GADGET& b = main_layout().gadgets[G_LIGHT_SLIDER_B];
    press_gadget(G_LIGHT_SLIDER_A);
    press_gadget(G_LIGHT_SLIDER_B);
    EXPECT_EQ(light_angle_1, 0);
    EXPECT_EQ(light_angle_2, 0);
    struct { sint32 a_top, b_top; sint16 angle_1, angle_2; } cases[] = {
        {0, 0, -16384, -32768}, {16384, 32767, 16383, 16384}, {65535, 30000, 13616, -32767}};
    for (const auto& c : cases) {
        a.slider_top = c.a_top;
        b.slider_top = c.b_top;
        EVENT e{};
        e.gadget = &a;
        const sint32 before = view3d.redraws;
        a.handler(&e);
        e.gadget = &b;
        b.handler(&e);
        EXPECT_EQ(light_angle_1, c.angle_1);
        EXPECT_EQ(light_angle_2, c.angle_2);
        EXPECT_EQ(view3d.redraws - before, 2);
    }
}

// --- Fit view and reset -----------------------------------------------------------

using FitView = ViewTest;

// Input x 300, 200, 100 times scale 3 gives 900, 600, 300, so the centre is the negated midpoint,
// −600. y 10 to 70 gives 30 to 210 with midpoint 120, so −120. The x half extent, 300, beats y's
// 90, and the distance is 300 × 748 / 100 = 2244. Only the last vertex lowers the minimum, so the
// maximum must be tracked separately.
TEST_F(FitView, FindsEachAxisMinimumAndMaximumIndependently) {
    // x falls in vertex order: a maximum found only where the minimum does
    // not move would be missed.
    make_object(0, KIND_LIGHT_SOURCED, {{300, 10, 0}, {200, 40, 0}, {100, 70, 0}},
                {make_face(2, FT_LINE, 1, 0, 1)});
    compile_all();
    object_view.rot_x = 1234;
    fit_view();
    // Vertex words are 900, 600, 300 (scale 3) on x and 30 to 210 on y.
    EXPECT_EQ(fit_centre.x, -600);
    EXPECT_EQ(fit_centre.y, -120);
    EXPECT_EQ(fit_centre.z, 0);
    EXPECT_EQ(object_view.z, 300 * 748 / 100);
    EXPECT_EQ(object_view.rot_x, 1234);  // angles stay
}

TEST_F(FitView, DistanceFromTheLargestHalfExtent) {
    struct { const char* name; double half; sint32 expect; } cases[] = {
        {"below one unit", 0.1, 80}, {"100 units at focal length 748", 100.0 / 3, 748},
        {"below the floor of 80", 3.0, 80}, {"just above it", 6.0, 18 * 748 / 100}, {"z is the largest", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_object_model();
        if (c.half > 0) {
            make_object(0, KIND_LIGHT_SOURCED, {{-c.half, 0, 0}, {c.half, 1, 0}}, {make_face(2, FT_LINE, 1, 0, 1)});
        } else {
            // half extents 10, 20, 50 output units: z wins.
            make_object(0, KIND_LIGHT_SOURCED, {{-10 / 3.0, -20 / 3.0, -50 / 3.0}, {10 / 3.0, 20 / 3.0, 50 / 3.0}},
                        {make_face(2, FT_LINE, 1, 0, 1)});
        }
        compile_all();
        fit_view();
        // A zero expect marks the row where z wins, whose distance is 50 × 748 / 100 = 374.
        sint32 expect = c.expect ? c.expect : 50 * 748 / 100;
        EXPECT_EQ(object_view.z, expect);
    }
}

// Slot 0 is shown but never compiled, and slot 1 is built but hidden, so no vertex is measured.
// fit_view then falls back to a centre of zero and the 80 floor.
TEST_F(FitView, NothingMeasuredGivesCentreZeroAndDistance80) {
    // A shown slot that was never compiled adds nothing; nor does a hidden one.
    make_line_object(0);
    EDIT_OBJECT& hidden = make_line_object(1, 500);
    build_object(1, nullptr);
    hidden.shown = 0;
    link_child(0, 1);
    // Seeded with nonzero values, so the zeros checked afterwards must come from fit_view.
    fit_centre = POSITION_3D{5, 6, 7, 0, 0, 0};
    camera_placement = POSITION_3D{100, 200, 300, 11, 12, 13};
    fit_view();
    EXPECT_EQ(fit_centre.x, 0);
    EXPECT_EQ(fit_centre.y, 0);
    EXPECT_EQ(fit_centre.z, 0);
    EXPECT_EQ(object_view.z, 80);
    // The camera's position is cleared, its angles stay.
    EXPECT_EQ(camera_placement.x | camera_placement.y | camera_placement.z, 0);
    EXPECT_EQ(camera_placement.rot_x, 11);
    EXPECT_EQ(camera_placement.rot_z, 13);
}

// Input ±10000 and an offset of 30000 become 60000 to 120000 at scale 3. Times 16384 these are
// 983,040,000 and 1,966,080,000, and their sum, 2,949,120,000, exceeds 2,147,483,647. The centre
// is −sum >> 15 = −90000. The distance is (half span >> 14) × 748 / 100 = 30000 × 7.48 = 224400.
TEST_F(FitView, FarObjectsDoNotWrapTheSums) {
    // The transformed x values lie near 1.5e9: their sum needs 64 bits.
    EDIT_OBJECT& obj = make_object(0, KIND_LIGHT_SOURCED, {{-10000, 0, 0}, {10000, 0, 0}},
                                   {make_face(2, FT_LINE, 1, 0, 1)});
    obj.offset.x = 90000.0 / 3;
    compile_all();
    fit_view();
    const sint64 max_x = (90000 + 30000) * sint64(16384), min_x = (90000 - 30000) * sint64(16384);
    EXPECT_EQ(fit_centre.x, sint32(-(max_x + min_x) >> 15));
    EXPECT_EQ(object_view.z, sint32((((max_x - min_x) / 2) >> 14) * 748 / 100));
}

// In BOUNDS_MESH_OFFSET mode, fit_view centres on (0, 0, 1024) and clears the checked camera
// fields, but leaves object_view.z as it was.
TEST_F(FitView, MeshOffsetModeCentresOnTheBoxes) {
    bounds_display_mode = BOUNDS_MESH_OFFSET;
    camera_placement = POSITION_3D{1, 2, 3, 4, 5, 6};
    object_view.z = 4321;
    fit_view();
    EXPECT_EQ(fit_centre.x, 0);
    EXPECT_EQ(fit_centre.y, 0);
    EXPECT_EQ(fit_centre.z, 1024);
    EXPECT_EQ(camera_placement.x | camera_placement.z | camera_placement.rot_x | camera_placement.rot_z, 0);
    EXPECT_EQ(object_view.z, 4321);
}

// The checked fields are ORed together, so any one of them left nonzero fails the check.
TEST_F(FitView, ResetCameraRestoresTheStart) {
    object_view = POSITION_3D{5, 6, 7, 8, 9, 10};
    camera_placement = POSITION_3D{1, 2, 3, 4, 5, 6};
    fit_centre = POSITION_3D{1, 2, 3, 4, 5, 6};
    reset_camera(nullptr);
    EXPECT_EQ(object_view.z, 1000);
    EXPECT_EQ(object_view.x | object_view.y | object_view.rot_x | object_view.rot_y | object_view.rot_z, 0);
    EXPECT_EQ(camera_placement.x | camera_placement.y | camera_placement.rot_y, 0);
    EXPECT_EQ(fit_centre.x | fit_centre.z | fit_centre.rot_x, 0);
}

// --- The redraw -------------------------------------------------------------------

using Redraw = ViewTest;

// With redraw_switch at 0, print_objects must leave the colour-9 fill untouched, present nothing
// and add no draw-list entries.
TEST_F(Redraw, SwitchedOffChangesAndPresentsNothing) {
    make_line_object(0);
    compile_all();
    redraw_switch = 0;
    fill_rect(0, 0, 1024, 768, 9);
    headless_clear_presented();
    const sint32 entries = draw_state.entry_count;
    print_objects();
    EXPECT_TRUE(headless_presented().empty());
    EXPECT_EQ(count_pixels(0, 0, 1024, 768, 9), 1024 * 768);
    EXPECT_EQ(draw_state.entry_count, entries);
}

// One line object gives one entry. The redraw must present the view rectangle at (0,9), 473 × 498,
// and the info panel at (32,531), 199 × 200.
TEST_F(Redraw, DrawsTheViewFramesItAndRedrawsTheInfoPanel) {
    make_line_object(0);
    compile_all();
    headless_clear_presented();
    EXPECT_EQ(entries_of_redraw(), 1);
    bool view = false, panel = false;
    for (const PRESENTED_RECT& r : headless_presented()) {
        view |= r.x == 0 && r.y == 9 && r.width == 473 && r.height == 498;
        panel |= r.x == 32 && r.y == 531 && r.width == 199 && r.height == 200;
    }
    EXPECT_TRUE(view);
    EXPECT_TRUE(panel);
    // Inside the view lies background colour 3, and column 472 carries the frame in colour 1.
    EXPECT_EQ(px(236, 20), 3);  // view background
    EXPECT_EQ(px(472, 100), 1);  // frame
    // While a player runs the panel is left alone.
    playing_flag = 1;
    headless_clear_presented();
    print_objects();
    for (const PRESENTED_RECT& r : headless_presented()) EXPECT_FALSE(r.x == 32 && r.y == 531);
}

// The eye is far off and pitched by 0x1000, so the whole floor is in view. Each tile adds 3
// entries, one per tile line: the start spacing gives 17 × 33 × 3 = 1683, spacing 16 gives 33 × 65
// × 3, and 1024 gives 1 × 3 × 3. The tile mesh words are checked after the spacing is set to 1024.
TEST_F(Redraw, FloorGridTilesFollowTheSpacing) {
    object_view = POSITION_3D{0, 0, 20000, 0x1000, 0, 0};
    const sint32 none = entries_of_redraw();
    toggle_grid(nullptr);
    EXPECT_EQ(entries_of_redraw() - none, 17 * 33 * 3);
    grid_spacing = 16;
    EXPECT_EQ(entries_of_redraw() - none, 33 * 65 * 3);
    grid_spacing = 32;  // 32 still takes the finer rule
    EXPECT_EQ(entries_of_redraw() - none, 17 * 33 * 3);
    grid_spacing = 1024;
    EXPECT_EQ(entries_of_redraw() - none, 1 * 3 * 3);
    // The tile's corners follow the spacing.
    const MESH_BUFFER& tile = view_markers().grid_tile;
    EXPECT_EQ(tile[6], -1024);
    EXPECT_EQ(tile[8], 1024);
    EXPECT_EQ(tile[16], 16);
}

// With nothing loaded the view starts with the eye in the floor's plane:
// seen edge-on the grid would be one row with its ticks hanging from it.
TEST_F(Redraw, AFloorSeenEdgeOnIsNotDrawn) {
    // The first three views keep the eye in the floor's plane, by turning about y or panning
    // sideways. The others take it out of the plane by raising the eye, by lowering the floor
    // through fit_centre.y, or by pitching ±1820 (ten degrees). Entries and ink must both be zero
    // in the first case and large in the second.
    toggle_grid(nullptr);
    struct {
        const char* what;
        POSITION_3D camera, view, fit;
        bool drawn;
    } cases[] = {
        {"the start view", {}, {0, 0, 1000, 0, 0, 0}, {}, false},
        {"turned about y only", {}, {0, 0, 1000, 0, 0x2000, 0}, {}, false},
        {"panned sideways", {300, 0, 0, 0, 0, 0}, {0, 0, 1000, 0, 0, 0}, {}, false},
        {"the eye panned up", {0, -100, 0, 0, 0, 0}, {0, 0, 1000, 0, 0, 0}, {}, true},
        {"the floor lowered by the fit centre", {}, {0, 0, 1000, 0, 0, 0}, {0, 150, 0, 0, 0, 0}, true},
        {"tilted ten degrees", {}, {0, 0, 1000, 1820, 0, 0}, {}, true},
        {"tilted ten degrees the other way", {}, {0, 0, 1000, -1820, 0, 0}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        camera_placement = c.camera;
        object_view = c.view;
        fit_centre = c.fit;
        const sint32 entries = entries_of_redraw();
        // ink counts the pixels of the 472 × 496 view area below row 10 that are not view_colour.
        const int ink = 472 * 496 - count_pixels(0, 10, 472, 496, view_colour);
        if (c.drawn) {
            EXPECT_GT(entries, 100);
            EXPECT_GT(ink, 1000);
        } else {
            EXPECT_EQ(entries, 0);
            EXPECT_EQ(ink, 0);
        }
    }
}

// A scroll of 640 is five whole 128-unit tiles, so the image must be unchanged. 64 is half a tile,
// so the image must differ.
TEST_F(Redraw, FloorScrollShiftsTheGridByLessThanATile) {
    object_view = POSITION_3D{0, 0, 3000, 0x2000, 0, 0};
    toggle_grid(nullptr);
    print_objects();
    const std::vector<uint8> still = screen_pixels(0, 10, 472, 496);
    floor_scroll_x = 128.0 * 5;  // five whole tiles: the grid looks the same
    print_objects();
    EXPECT_EQ(screen_pixels(0, 10, 472, 496), still);
    floor_scroll_x = 64.0;
    print_objects();
    EXPECT_NE(screen_pixels(0, 10, 472, 496), still);
}

// Two linked line objects give 2 entries. The block adds its 12 lines, the origin its 16, and
// pivot points 16 for each of the two drawn objects. Turning all three off returns to 2 with the
// matrix stack back at depth 0.
TEST_F(Redraw, EachToggleAddsItsMarker) {
    object_view.z = 5000;
    make_line_object(0);
    make_line_object(1);
    link_child(0, 1);
    compile_all();
    const sint32 model = entries_of_redraw();
    EXPECT_EQ(model, 2);
    toggle_block(nullptr);
    EXPECT_EQ(entries_of_redraw(), model + 12);
    toggle_origin(nullptr);
    EXPECT_EQ(entries_of_redraw(), model + 12 + 16);
    toggle_pivot_points(nullptr);  // one per drawn object
    EXPECT_EQ(entries_of_redraw(), model + 12 + 16 + 2 * 16);
    toggle_block(nullptr);
    toggle_origin(nullptr);
    toggle_pivot_points(nullptr);
    EXPECT_EQ(entries_of_redraw(), model);
    EXPECT_EQ(render_context.matrix_depth, 0);
}

// The layout checked for every marker is: word 3 is 350, word 4 is 1, word 5 the corner count,
// then 3 words per corner, then 0 and the line count, then 4 words per line, each starting with
// MESH_LINE. For the block, at = 6 + 24 = 30 and the size is 30 + 2 + 48 = 80.
TEST_F(Redraw, MarkerMeshesHoldOnlyLines) {
    const VIEW_MARKERS& k = view_markers();
    struct { const MESH_BUFFER* mesh; int corners, lines; } cases[] = {
        {&k.grid_tile, 4, 3}, {&k.block, 8, 12}, {&k.origin, 9, 16}};
    for (const auto& c : cases) {
        const MESH_BUFFER& m = *c.mesh;
        EXPECT_EQ(m[3], 350);
        EXPECT_EQ(m[4], 1);
        ASSERT_EQ(m[5], c.corners);
        const size_t at = 6 + 3 * size_t(c.corners);
        EXPECT_EQ(m[at], 0);
        ASSERT_EQ(m[at + 1], c.lines);
        ASSERT_EQ(m.size(), at + 2 + 4 * size_t(c.lines));
        for (int i = 0; i < c.lines; i++) EXPECT_EQ(m[at + 2 + 4 * size_t(i)], MESH_LINE);
    }
    // The origin marker's point: corner 8 at z 32, its last line 5-8 in colour 1.
    EXPECT_EQ(k.origin[6 + 3 * 8 + 2], 32);
    // The origin mesh's last four words are one line record: MESH_LINE, corners 5 and 8, colour 1.
    EXPECT_EQ(std::vector<int>(k.origin.end() - 4, k.origin.end()), (std::vector<int>{MESH_LINE, 5, 8, 1}));
}

// Only the child is drawn, yet moving the hidden parent by 50 input units (150 output) shifts the
// child's word 1 by about 150 × 748 / 1000 ≈ 112. This shows the hidden parent's placement still
// applies.
TEST_F(Redraw, HiddenParentPlacesItsShownChild) {
    EDIT_OBJECT& parent = make_line_object(0);
    make_line_object(1);
    link_child(0, 1);
    compile_all();
    parent.shown = 0;
    ASSERT_EQ(entries_of_redraw(), 1);
    const sint16 x_still = draw_list_record(0)[1];
    parent.offset.x = 50;  // 150 output units at scale 3
    ASSERT_EQ(entries_of_redraw(), 1);
    EXPECT_NEAR(draw_list_record(0)[1] - x_still, 150 * 748 / 1000, 2);
}

// 60 slots are each linked under the previous one and offset by 0.5. All 60 must draw, and the
// matrix stack must return to depth 0.
TEST_F(Redraw, BrokenChildListsStillFinish) {
    // A 60-deep chain draws every link.
    for (int s = 0; s < MAX_OBJECTS; s++) {
        make_line_object(s, 2);
        object_table[s].offset.z = 0.5;
        if (s > 0) link_child(s - 1, s);
    }
    compile_all();
    object_view.z = 2000;
    EXPECT_EQ(entries_of_redraw(), 60);
    EXPECT_EQ(render_context.matrix_depth, 0);

    // A cycle, a slot listed twice and children outside the count.
    reset_object_model();
    make_line_object(0);
    make_line_object(1);
    make_line_object(2);
    compile_all();
    link_child(0, 1);
    link_child(1, 2);
    link_child(2, 0);
    link_child(1, 2);
    EDIT_OBJECT& root = object_table[0];
    // 7, a slot where no object was made, and −3 are appended directly, without link_child. With
    // the cycle 0→1→2→0 and 2 listed twice under 1, each of the three objects is still drawn once.
    root.children[root.child_count++] = 7;
    root.children[root.child_count++] = -3;
    EXPECT_EQ(entries_of_redraw(), 3);
    EXPECT_EQ(render_context.matrix_depth, 0);
    object_table[2].child_count = 1000;  // a count past the list
    EXPECT_EQ(entries_of_redraw(), 3);
}

// push_matrix is called until it fails, filling the stack. init_draw_list empties the list, so
// entry_count counts only this descent, which must draw nothing and leave the depth as it was.
TEST_F(Redraw, AFullMatrixStackEndsTheDescentWithoutAPop) {
    make_line_object(0);
    compile_all();
    set_camera(POSITION_3D{});
    while (push_matrix()) {}
    const sint32 depth = render_context.matrix_depth;
    init_draw_list();
    print_node_tree(0);
    EXPECT_EQ(render_context.matrix_depth, depth);
    EXPECT_EQ(draw_state.entry_count, 0);
}

// On each edge, a tag 15 pixels in is dropped and one 16 in is kept. On the right and bottom that
// means clip − 16 is kept and clip − 15 dropped. Kept tags are drawn in pen 4 over the colour-3
// fill, and text_pen must be 1 afterwards.
TEST_F(Redraw, VertexNumbersKeepSixteenPixelsFromTheEdges) {
    // Tags straight at the view's edges and just inside the margin.
    const sint32 r = viewport.clip_right, b = viewport.clip_bottom;
    struct { sint16 x, y; bool shown; } tags[] = {
        {15, 100, false}, {16, 130, true}, {sint16(r - 16), 200, true}, {sint16(r - 15), 230, false},
        {100, 15, false}, {200, 16, true}, {300, sint16(b - 16), true}, {400, sint16(b - 15), false}};
    fill_rect(0, 0, 1024, 768, 3);
    tag_count = 0;
    // tag_count is reset and the tags are written straight into tag_list, so print_vertex_numbers
    // works from these eight alone.
    for (const auto& t : tags) tag_list[tag_count++] = VERTEX_TAG{1, t.x, t.y, 0, 7};
    print_vertex_numbers();
    for (const auto& t : tags) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
        // Printed at the tag's own coordinates, in pen 4.
        EXPECT_EQ(count_pixels(t.x, t.y, 8, 8, 4) > 0, t.shown);
    }
    EXPECT_EQ(text_pen, 1);
}

// The textured triangle draws one entry with no tags until V is pressed. After that, each of its
// three vertices is tagged for object 0 and shows pen-4 pixels. Turning on the interpolation
// preview with one animation still yields one entry.
TEST_F(Redraw, VertexNumbersOfTexturedFacesWithTheSwitchOn) {
    lend_checker_texture();
    make_object(0, KIND_LIGHT_SOURCED, {{-40, -40, 0}, {40, -40, 0}, {0, 40, 0}},
                {make_face(3, FT_DS_GTMAP3, 1, 0, 2, 1)});
    compile_all();
    ASSERT_EQ(entries_of_redraw(), 1);
    EXPECT_EQ(tag_count, 0);
    dispatch_key(key_table, 0, K_V);
    EXPECT_EQ(tag_count, 3);
    for (int i = 0; i < tag_count; i++) {
        EXPECT_EQ(tag_list[i].object, 0);
        EXPECT_GT(count_pixels(tag_list[i].x, tag_list[i].y, 8, 8, 4), 0) << i;
    }
    // With the switch on the interpolation preview is not used.
    interp_preview = 1;
    anim_count = 1;
    EXPECT_EQ(entries_of_redraw(), 1);
}

// With the parent offset by 100 and the grid and block switched on, mesh offset mode still yields
// only the two line entries. Both share word 1, so no placement reaches them.
TEST_F(Redraw, MeshOffsetModeDrawsWithoutPlacementsOrMarkers) {
    object_view.z = 5000;
    EDIT_OBJECT& a = make_line_object(0);
    make_line_object(1);
    link_child(0, 1);
    compile_all();
    a.offset.x = 100;
    toggle_grid(nullptr);
    toggle_block(nullptr);
    bounds_display_mode = BOUNDS_MESH_OFFSET;
    EXPECT_EQ(entries_of_redraw(), 2);
    // Both lines lie where an unplaced mesh projects.
    EXPECT_EQ(draw_list_record(0)[1], draw_list_record(1)[1]);
}

}  // namespace
