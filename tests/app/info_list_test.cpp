// The info panel's pages and stepping, the object list and its clicks, ALL
// ON/OFF, DEL NODE, the wire toggles and the random pose.
#include <cmath>
#include <cstring>

#include "app/view_fixture.h"

namespace {

using InfoPanel = ViewTest;

using InfoClicks = ClickTest;

TEST_F(InfoClicks, LeftClicksStepForwardAndRightClicksBack) {
    for (int expect : {1, 2, 3, 4, 5, 0}) {
        click(120, 620);
        EXPECT_EQ(info_panel_mode, expect);
    }
    click(120, 620, 2);
    EXPECT_EQ(info_panel_mode, 5);
}

TEST_F(InfoClicks, TheEdgesBelongToThePanel) {
    struct { int x, y; bool steps; } cases[] = {
        {32, 531, true}, {231, 731, true}, {32, 731, true}, {231, 531, true},
        {31, 600, false}, {232, 600, false}, {100, 530, false}, {100, 732, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        info_panel_mode = 0;
        click(c.x, c.y);
        EXPECT_EQ(info_panel_mode, c.steps ? 1 : 0);
    }
}

TEST_F(InfoPanel, StatisticsSumTheShownObjects) {
    auto make = [](int slot, int vertices, int faces) {
        std::vector<V3> v(size_t(vertices), V3{0, 0, 0});
        std::vector<EDIT_FACE> f(size_t(faces), make_face(2, FT_LINE, 1, 0, 1));
        return std::ref(make_object(slot, KIND_LIGHT_SOURCED, v, f));
    };
    make(0, 100, 1);
    make(1, 50, 2).get().shown = 0;
    make(2, 10, 3);
    print_info_panel();
    EXPECT_TRUE(panel_shows(2, "Vertices:110  Polygons:4"));
    EXPECT_TRUE(panel_shows(152, "X:0 Y:0 Z:0 M:0"));
    object_table[0].shown = 0;
    print_info_panel();
    EXPECT_TRUE(panel_shows(152, "X:0 Y:0 Z:0 M:2"));
    // The option boxes beside the panel.
    EXPECT_TRUE(shows_text(256, 540, "Transparency OFF", 80, 2));
    EXPECT_TRUE(shows_text(256, 552, "Env mapping OFF", 80, 2));
    EXPECT_TRUE(shows_text(256, 564, "Envmap Level 16", 80, 2));
    trans_option = 1;
    env_level = 3;
    print_info_panel();
    EXPECT_TRUE(shows_text(256, 540, "Transparency ON", 80, 2));
    EXPECT_TRUE(shows_text(256, 564, "Envmap Level 3", 80, 2));
}

TEST_F(InfoPanel, ObjectPageCountsAndNamesTheLastKind) {
    make_object(0, KIND_PRE_LIT, {}, {});
    make_object(2, KIND_TRANSPARENT, {}, {}).shown = 0;
    info_panel_mode = INFO_OBJECT;
    print_info_panel();
    EXPECT_TRUE(panel_shows(2, "  OBJECT INFORMATION"));
    EXPECT_TRUE(panel_shows(12, "Objects:3 ON:1 OFF:1"));
    EXPECT_TRUE(panel_shows(22, object_kind_text(KIND_TRANSPARENT)));
    EXPECT_TRUE(panel_shows(52, "Subdivision OFF (default)"));
    EXPECT_TRUE(panel_shows(62, "Static Collision ON (dflt)"));
    subdivide = 1;
    collision_off = 1;
    print_info_panel();
    EXPECT_TRUE(panel_shows(52, "Subdivision ON"));
    EXPECT_TRUE(panel_shows(62, "Static Collision OFF"));
    // No used slot: no kind line at all.
    reset_object_model();
    print_info_panel();
    EXPECT_TRUE(panel_shows(12, "Objects:0 ON:0 OFF:0"));
    EXPECT_TRUE(panel_shows(22, ""));
}

TEST_F(InfoPanel, VertexPageReadsItsFixedSelection) {
    info_panel_mode = INFO_VERTEX;
    print_info_panel();
    const char* lines[] = {" VERTEX INFORMATION", "Object Number:-1", "Polygon Number:-1", "Vertex Number:-1",
                           "Vertex Yaw:0", "Vertex Pitch:0", "Vertex Size:100%"};
    for (int i = 0; i < 7; i++) EXPECT_TRUE(panel_shows(2 + 10 * i, lines[i])) << lines[i];
    // A negative angle shows as its low 16 bits.
    info_panel.vertex_selection.yaw = -1.0;
    print_info_panel();
    EXPECT_TRUE(panel_shows(42, "Vertex Yaw:55106"));
}

TEST_F(InfoPanel, PolygonCountsSortFacesIntoFamiliesAndColumns) {
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}},
                {make_face(4, FT_DS_WGTMAP4, 1, 0, 0, 0, 0), make_face(4, FT_DS_WGTMAP4, 1, 0, 0, 0, 0),
                 make_face(3, FT_FLAT3, 1, 0, 0, 0), make_face(3, 46, 1, 0, 0, 0), make_face(2, FT_NULL, 1, 0, 0),
                 make_face(2, FT_LINE, 1, 0, 0), make_face(2, FT_LINE, 1, 0, 0), make_face(3, 99, 1, 0, 0, 0),
                 make_face(3, 100, 1, 0, 0, 0)});
    make_object(1, KIND_LIGHT_SOURCED, {{0, 0, 0}}, {make_face(3, FT_FLAT3, 1, 0, 0, 0)}).shown = 0;
    info_panel_mode = INFO_POLYGON_COUNTS;
    print_info_panel();
    EXPECT_TRUE(panel_shows(2, "    POLYGON COUNTS"));
    auto counts_at = [&](int y, const char* label, std::vector<const char*> four) {
        bool ok = shows_text(info_panel.x + 2, info_panel.y + y, label, 44);
        const int columns[] = {48, 68, 88, 108};
        for (int c = 0; c < 4; c++)
            if (four[size_t(c)]) ok &= shows_text(info_panel.x + columns[c], info_panel.y + y, four[size_t(c)], 18);
        return ok;
    };
    EXPECT_TRUE(counts_at(92, "WGTMAP", {"0", "0", "0", "2"}));
    EXPECT_TRUE(counts_at(32, "FLAT", {"1", "0", "0", "0"}));  // the hidden object's face is not counted
    EXPECT_TRUE(counts_at(112, "ENV", {"1", "0", "0", "0"}));
    EXPECT_TRUE(shows_text(info_panel.x + 2, info_panel.y + 182, "NULL//LINE", 80));
    EXPECT_TRUE(counts_at(182, "NULL//LINE", {nullptr, nullptr, "1", "2"}));
}

TEST_F(InfoPanel, AnUnknownModeDrawsTheStatistics) {
    info_panel_mode = 9;
    print_info_panel();
    EXPECT_TRUE(panel_shows(2, "Vertices:0  Polygons:0"));
}

TEST_F(InfoPanel, NothingIsDrawnInTheLoResView) {
    display_mode = DISPLAY_LORES;
    fill_rect(32, 531, 199, 200, 9);
    for (int mode = 0; mode < INFO_PAGES; mode++) {
        info_panel_mode = mode;
        print_info_panel();
    }
    EXPECT_EQ(count_pixels(32, 531, 199, 200, 9), 199 * 200);
}

// --- The object list ---------------------------------------------------------------

using ListClicks = ClickTest;

TEST_F(ListClicks, RightClickCyclesTheKindAndTakesTheLeftColour) {
    make_line_object(0);
    EDIT_OBJECT& obj = make_line_object(1);
    obj.kind = KIND_TRANSPARENT_ENV;
    left_colour = 77;
    show_object_list();
    ASSERT_TRUE(obj.mesh.empty());
    click(520, row_y(1), 2);
    EXPECT_EQ(obj.kind, KIND_NULL);
    EXPECT_EQ(obj.colour, 77);
    EXPECT_FALSE(obj.mesh.empty());  // recompiled
    EXPECT_TRUE(shows_text(504 + 18, 30 + 20 + 9, "N", 8));
    click(520, row_y(1), 2);
    EXPECT_EQ(obj.kind, KIND_LIGHT_SOURCED);
    EXPECT_EQ(object_table[0].kind, KIND_LIGHT_SOURCED);
}

TEST_F(ListClicks, LeftClickHidesAndShowsAndCompilesWhatItShows) {
    EDIT_OBJECT& obj = make_line_object(0);
    obj.shown = 0;
    show_object_list();
    click(505, row_y(0));
    EXPECT_EQ(obj.shown, 1);
    EXPECT_FALSE(obj.mesh.empty());
    EXPECT_TRUE(shows_text(504 + 1, 50, "ON ", 16));
    click(634, row_y(0));  // the right edge still belongs to the list
    EXPECT_EQ(obj.shown, 0);
    EXPECT_TRUE(shows_text(504 + 1, 50, "OFF", 16));
}

TEST_F(ListClicks, ClicksOutsideTheRowsOfUsedObjectsDoNothing) {
    make_line_object(0);
    make_line_object(2);
    object_count = 4;  // slot 3 unused, slot 1 unused
    show_object_list();
    const sint32 redraws = view3d.redraws;
    struct { int x, y; } misses[] = {
        {520, 30 + 5},  {520, 30 + 15},   // the two header rows
        {520, row_y(1)}, {520, row_y(3)},  // unused slots
        {520, row_y(4)}, {520, row_y(40)},  // below the last object
        {503, row_y(0)}, {635, row_y(0)}};  // beside the list
    for (const auto& m : misses) {
        SCOPED_TRACE(testing::Message() << m.x << "," << m.y);
        click(m.x, m.y);
        click(m.x, m.y, 2);
        EXPECT_EQ(object_table[0].shown, 1);
        EXPECT_EQ(object_table[0].kind, KIND_LIGHT_SOURCED);
        EXPECT_EQ(object_table[2].shown, 1);
    }
    EXPECT_EQ(view3d.redraws, redraws);
    // While the animation list is on show the object list takes no clicks.
    list_mode = LIST_ANIMATIONS;
    click(520, row_y(0));
    EXPECT_EQ(object_table[0].shown, 1);
}

TEST_F(ListClicks, AllOnAndAllOff) {
    make_line_object(0).shown = 0;
    make_line_object(1).shown = 0;
    object_table[5].shown = 1;  // an unused slot
    all_objects_on(nullptr);
    EXPECT_EQ(object_table[0].shown + object_table[1].shown, 2);
    EXPECT_FALSE(object_table[1].mesh.empty());
    all_objects_off(nullptr);
    for (const EDIT_OBJECT& obj : object_table) EXPECT_EQ(obj.shown, 0);
}

// --- DEL NODE ------------------------------------------------------------------------

class DelNode : public ViewTest {
protected:
    // A, B, C, D in slots 0 to 3: A the root with children B and D, C under B;
    // one animation of two frames whose triples name their slot.
    void make_model(bool b_shown, bool c_shown) {
        const char* names[] = {"A", "B", "C", "D"};
        for (int s = 0; s < 4; s++) {
            make_line_object(s);
            std::strcpy(object_table[s].name, names[s]);
        }
        compile_all();
        object_table[1].shown = b_shown;
        object_table[2].shown = c_shown;
        link_child(0, 1);
        link_child(0, 3);
        link_child(1, 2);
        std::strcpy(object_table[10].name, "ABOVE");
        object_table[10].kind = 3;
        anim_count = 1;
        anim_table[0].used = 1;
        anim_table[0].frame_count = 2;
        for (int f = 0; f < 2; f++) {
            anim_table[0].frames.push_back(EDIT_VECTOR{100.0 + f, 0, 0});
            for (int s = 0; s < 4; s++) anim_table[0].frames.push_back(EDIT_VECTOR{double(10 * f + s), 0, 0});
        }
        std::string problem;
        ASSERT_TRUE(check_model(object_table, object_count, anim_table, anim_count, problem)) << problem;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int s = 0; s < object_count; s++) out.push_back(object_table[s].name);
        return out;
    }
    void expect_sound_model() {
        std::string problem;
        EXPECT_TRUE(check_model(object_table, object_count, anim_table, anim_count, problem)) << problem;
    }
};

TEST_F(DelNode, RemovesHiddenObjectsAndRenumbersTheRest) {
    make_model(false, false);
    box_script_answer(1);
    delete_unselected(nullptr);
    EXPECT_EQ(box_log().back(), "Delete ALL UNSELECTED Objects??");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(object_count, 2);
    // The tree follows: A's children are just D, now slot 1.
    EXPECT_EQ(object_table[0].child_count, 1);
    EXPECT_EQ(object_table[0].children[0], 1);
    EXPECT_EQ(object_table[1].parent, 0);
    EXPECT_EQ(object_table[1].child_count, 0);
    // Each frame keeps its root and the triples of A and D.
    std::vector<double> xs;
    for (const EDIT_VECTOR& v : anim_table[0].frames) xs.push_back(v.x);
    EXPECT_EQ(xs, (std::vector<double>{100, 0, 3, 101, 10, 13}));
    // The vacated slots own nothing; slots above the old count are untouched.
    for (int s = 2; s < 4; s++) {
        EXPECT_EQ(object_table[s].used, 0);
        EXPECT_EQ(object_table[s].shown, 0);
        EXPECT_EQ(object_table[s].vertex_count + object_table[s].face_count + object_table[s].child_count, 0);
        EXPECT_TRUE(object_table[s].vertices.empty() && object_table[s].faces.empty() &&
                    object_table[s].mesh.empty());
    }
    EXPECT_STREQ(object_table[10].name, "ABOVE");
    EXPECT_EQ(object_table[10].kind, 3);
    expect_sound_model();
    // The list and the view show the result.
    EXPECT_EQ(main_list_slider().total, 19);
    EXPECT_EQ(entries_of_redraw(), 2);
}

TEST_F(DelNode, AHiddenParentOfAShownChildStays) {
    make_model(false, true);  // B hidden, but it places C
    box_script_answer(1);
    delete_unselected(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_STREQ(status_line.text, "Hidden objects kept to place shown ones: 1");
    expect_sound_model();
    // Hiding D as well removes only D.
    object_table[3].shown = 0;
    box_script_answer(1);
    delete_unselected(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(object_table[0].child_count, 1);
    EXPECT_EQ(anim_table[0].frames.size(), 2u * 4u);
    expect_sound_model();
}

TEST_F(DelNode, AllShownOrCancelChangesNothing) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "all shown");
        reset_object_model();
        make_model(cancel ? false : true, true);
        const ANIM_FRAMES frames = anim_table[0].frames;
        box_script_answer(cancel ? 0 : 1);
        delete_unselected(nullptr);
        EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}));
        EXPECT_EQ(object_table[1].shown, cancel ? 0 : 1);
        EXPECT_EQ(anim_table[0].frames.size(), frames.size());
        EXPECT_EQ(object_table[0].child_count, 2);
        expect_sound_model();
    }
}

TEST_F(DelNode, EverythingHiddenEmptiesTheModel) {
    make_model(false, false);
    object_table[0].shown = object_table[3].shown = 0;
    box_script_answer(1);
    delete_unselected(nullptr);
    EXPECT_EQ(object_count, 0);
    EXPECT_EQ(anim_table[0].frames.size(), 2u);  // the roots stay
    for (int s = 0; s < 4; s++) EXPECT_EQ(object_table[s].used, 0);
    expect_sound_model();
}

// --- Wire toggles and the random pose --------------------------------------------------

using WireAndPose = ViewTest;

TEST_F(WireAndPose, WireTogglesSayWhatTheyDidAndRecompile) {
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {make_face(3, FT_FLATLIT3, 1, 0, 1, 2)});
    make_line_object(1).shown = 0;
    struct { int (*toggle)(void*); sint32* flag; const char* on; const char* off; } cases[] = {
        {toggle_wire, &wire_flag, "WireFrame Outline ON", "WireFrame Outline OFF"},
        {toggle_wire_only, &wire_only_flag, "WireFrame Only ON", "WireFrame Only OFF"}};
    for (const auto& c : cases) {
        c.toggle(nullptr);
        EXPECT_EQ(*c.flag, 1);
        EXPECT_STREQ(status_line.text, c.on);
        EXPECT_FALSE(object_table[0].mesh.empty());
        EXPECT_TRUE(object_table[1].mesh.empty());  // hidden: not compiled
        c.toggle(nullptr);
        EXPECT_EQ(*c.flag, 0);
        EXPECT_STREQ(status_line.text, c.off);
    }
    // Wire only draws the three outline lines alone.
    toggle_wire_only(nullptr);
    EXPECT_EQ(draw_state.entry_count, 3);
}

TEST_F(WireAndPose, RandomPoseJigglesShownObjectsUpTo25Degrees) {
    make_line_object(0);
    make_line_object(1).shown = 0;
    make_line_object(2);
    seed_random(7);
    double r[9];
    for (double& a : r) a = random_angle();
    seed_random(7);
    random_pose();
    EXPECT_STREQ(status_line.text, " Whargh!!!");
    EXPECT_EQ(object_table[0].rotation.x, r[0]);
    EXPECT_EQ(object_table[0].rotation.y, r[1]);
    EXPECT_EQ(object_table[0].rotation.z, r[2]);
    EXPECT_EQ(object_table[1].rotation.x, 0.0);
    EXPECT_EQ(object_table[2].rotation.x, r[3]);
    // The range: r 0 gives -25 degrees, 32767 just under +25.
    seed_random(1);
    double lo = 1, hi = -1;
    for (int i = 0; i < 20000; i++) {
        double a = random_angle();
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    EXPECT_GE(lo, -0.43633215698183814);
    EXPECT_LT(hi, 0.43633215698183814);
    EXPECT_LT(lo, -0.43);
    EXPECT_GT(hi, 0.43);
}

}  // namespace
