// The info panel's pages and stepping, the object list and its clicks, ALL
// ON/OFF, DEL NODE, the wire toggles and the random pose.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/view_fixture.h"
#include "files/project_set.h"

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
    // The box as the editor starts (every side 1.0) at the scale 3.0.
    EXPECT_TRUE(panel_shows(152, "X:3 Y:3 Z:3 M:0"));
    object_table[0].shown = 0;
    print_info_panel();
    EXPECT_TRUE(panel_shows(152, "X:3 Y:3 Z:3 M:2"));
    object_table[2].shown = 0;
    print_info_panel();
    EXPECT_TRUE(panel_shows(152, "X:3 Y:3 Z:3 M:3"));  // none shown: the object count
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

// The statistics page's bounds lines against a figure placed by offsets
// alone, whose posed extents the test works out from its vertices.
class StatisticsBounds : public ViewTest {
protected:
    struct PART {
        int parent;
        V3 offset;
        std::vector<V3> vertices;
        bool shown;
    };
    // Slot 0 is hidden and places its children; slot 3 is hidden far out.
    const std::vector<PART> parts = {
        {-1, {4, -2, 0}, {{500, 500, 500}, {501, 500, 500}, {500, 501, 500}}, false},
        {0, {0, -10, 2}, {{-6, 0, -4}, {12, -30, 6}, {0, 5, 0}}, true},
        {1, {3, -7, -1}, {{-3, -8, 2.2}, {7, -2, -9}, {1, 1, 1}}, true},
        {0, {100, 0, 0}, {{40, 40, 40}, {41, 40, 40}, {40, 41, 40}}, false},
    };
    struct EXTENTS {
        long min[3], max[3], radius;
    };

    void SetUp() override {
        ViewTest::SetUp();
        headless_set_unattended(true);
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        scale_factor = 2.5;
        for (size_t i = 0; i < parts.size(); i++) {
            const PART& p = parts[i];
            EDIT_OBJECT& obj = make_object(int(i), KIND_LIGHT_SOURCED, p.vertices,
                                           {make_face(3, FT_FLAT3, 1, 0, 1, 2)});
            std::snprintf(obj.name, sizeof obj.name, "PART%zu", i);
            obj.shown = p.shown;
            obj.offset = EDIT_VECTOR{p.offset.x, p.offset.y, p.offset.z};
            if (p.parent >= 0) link_child(p.parent, int(i));
        }
        compile_all();
        info_panel_mode = INFO_STATISTICS;
    }
    void TearDown() override {
        headless_set_unattended(false);
        ViewTest::TearDown();
    }

    // Each shown vertex at its place: its own and its ancestors' offsets and
    // its position, each times the scale and rounded half away from zero.
    EXTENTS figure_extents() const {
        EXTENTS e{{LONG_MAX, LONG_MAX, LONG_MAX}, {LONG_MIN, LONG_MIN, LONG_MIN}, 0};
        long radius_sq = 0;
        auto units = [](double v) { return long(std::round(v * 2.5)); };
        for (size_t i = 0; i < parts.size(); i++) {
            if (!parts[i].shown) continue;
            long place[3] = {0, 0, 0};
            for (int at = int(i); at >= 0; at = parts[size_t(at)].parent) {
                const V3& o = parts[size_t(at)].offset;
                place[0] += units(o.x), place[1] += units(o.y), place[2] += units(o.z);
            }
            for (const V3& v : parts[i].vertices) {
                const long p[3] = {place[0] + units(v.x), place[1] + units(v.y), place[2] + units(v.z)};
                for (int a = 0; a < 3; a++) e.min[a] = std::min(e.min[a], p[a]), e.max[a] = std::max(e.max[a], p[a]);
                radius_sq = std::max(radius_sq, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            }
        }
        e.radius = long(std::floor(std::sqrt(double(radius_sq)))) + 1;
        return e;
    }

    // The page's lines 112 to 152 as they must read.
    void expect_bounds_lines(const EXTENTS& e, const char* box_line) {
        char line[64];
        std::snprintf(line, sizeof line, "   LOCAL BOUNDS  R:%ld", e.radius);
        EXPECT_TRUE(panel_shows(112, line)) << line;
        const char* axes = "XYZ";
        for (int a = 0; a < 3; a++) {
            std::snprintf(line, sizeof line, "%cmin:%ld  %cmax:%ld", axes[a], e.min[a], axes[a], e.max[a]);
            EXPECT_TRUE(panel_shows(122 + 10 * a, line)) << line;
        }
        EXPECT_TRUE(panel_shows(152, box_line)) << box_line;
    }

    int save_as(const char* name) {
        headless_dialog_answer(path(name).c_str());
        return save_prk_set();
    }
    // As after quitting, starting again and loading the set.
    int restart_and_load(const char* name) {
        close_scrn(current_screen);
        app_fresh_state();
        if (!start_editor()) return 0;
        headless_set_unattended(true);
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        headless_dialog_answer(path(name).c_str());
        return load_prk_set();
    }
};

TEST_F(StatisticsBounds, DefaultShowsTheMeasuredFigureAndItsBox) {
    const EXTENTS e = figure_extents();
    // The figure's own numbers, for the reader: x -5 .. 40, y -105 .. -17,
    // z -21 .. 20, radius 115 (the corner 40, -105, 20).
    ASSERT_EQ(e.max[0], 40);
    ASSERT_EQ(e.min[1], -105);
    ASSERT_EQ(e.radius, 115);
    box_script_answer(1);
    reset_collide_bounds(nullptr);
    char box[64];
    std::snprintf(box, sizeof box, "X:%ld Y:%ld Z:%ld M:1", e.max[0], e.max[1], e.max[2]);
    expect_bounds_lines(e, box);
}

TEST_F(StatisticsBounds, RemovedBoxReadsZeroBesideTheMeasurement) {
    box_script_answer(1);
    remove_collide_bounds(nullptr);
    expect_bounds_lines(figure_extents(), "X:0 Y:0 Z:0 M:1");
}

TEST_F(StatisticsBounds, TheMeshOffsetLeavesTheMeasurementShown) {
    box_script_answer(1);
    reset_collide_bounds(nullptr);
    box_script_answer(1);
    reset_mesh_offset(nullptr);
    // The box is now the shown objects' own extents without placement (the
    // largest scaled vertex words 30, 13 and 15); the page's bounds are still
    // the posed figure's.
    expect_bounds_lines(figure_extents(), "X:30 Y:13 Z:15 M:1");
}

// A load sets the box and measures nothing: the page shows the loaded box,
// its maxima truncated toward zero, beside the last measurement (none since
// the start).
TEST_F(StatisticsBounds, AProjectLoadShowsItsBox) {
    struct {
        const char* name;
        double box[6];
        const char* line;
    } cases[] = {
        {"boxed", {-1.25, 10.75, -20, -2.9, -3, 0.3}, "X:26 Y:-7 Z:0 M:1"},
        {"unboxed", {0, 0, 0, 0, 0, 0}, "X:0 Y:0 Z:0 M:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::copy(c.box, c.box + 6, collide_bounds);
        const std::string file = std::string(c.name) + ".prk";
        ASSERT_EQ(save_as(file.c_str()), 1) << status_line.text;
        ASSERT_EQ(restart_and_load(file.c_str()), 1) << status_line.text;
        ASSERT_EQ(scale_factor, 2.5);
        object_table[0].shown = 0;  // the save switched every object on
        print_info_panel();
        expect_bounds_lines(EXTENTS{{0, 0, 0}, {0, 0, 0}, 0}, c.line);
    }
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

// Each row's counts read whole from the drawn pixels: the vertex count at
// x + 28, the face count and the name each starting past the ink before them
// by more than the blank between two digits, never left of the column given
// for them, and nothing past the panel's edge.
class ObjectListCounts : public ViewTest {
protected:
    static constexpr int list_x = 504, list_right = 504 + 130, vertex_x = 504 + 28;
    struct ROW {
        int face_x, name_x;
    };
    static int row_top(int row) { return 30 + 20 + 9 * row; }
    // Columns from a text's first ink to its last, as the font inks it.
    static int inked_width(const char* text) {
        int w = 0;
        for (const char* p = text; *p; p++) w += glyph_width(uint8(*p)) + 1;
        return w - 1;
    }
    // The first column from `from` on holding text ink in the row, or the
    // panel's right edge.
    int next_ink(int top, int from) const {
        for (int c = from; c < list_right; c++)
            for (int r = 0; r < 8; r++)
                if (px(c, top + r) == 1) return c;
        return list_right;
    }
    // Reads a row; fails the test where a count is cut, moved or too close.
    ROW read_row(int row, const char* vertices, const char* faces) {
        const int top = row_top(row);
        const int vertex_end = vertex_x + inked_width(vertices);
        const int face_x = next_ink(top, vertex_end);
        const int face_end = face_x + inked_width(faces);
        const int name_x = next_ink(top, face_end);
        // Clearly wider than the one blank column between two digits.
        EXPECT_GE(face_x - vertex_end, 3) << "the counts run together";
        EXPECT_GE(face_x, list_x + 45);
        EXPECT_GE(name_x - face_end, 3) << "the face count runs into the name";
        EXPECT_GE(name_x, list_x + 64);
        EXPECT_LE(face_end, list_right - 1) << "the face count leaves the panel";
        EXPECT_TRUE(shows_text(vertex_x, top, vertices, face_x - vertex_x)) << vertices;
        EXPECT_TRUE(shows_text(face_x, top, faces, std::min(name_x, list_right) - face_x)) << faces;
        return ROW{face_x, name_x};
    }
    void put_object(int slot, int vertices, int faces, const char* name) {
        EDIT_OBJECT& obj = make_object(slot, KIND_LIGHT_SOURCED, {}, {});
        set_vertex_count(obj, vertices);
        set_face_count(obj, faces);
        std::snprintf(obj.name, sizeof obj.name, "%s", name);
    }
};

TEST_F(ObjectListCounts, EveryCountIsDrawnWhole) {
    struct {
        int vertices, faces;
        bool in_given_columns;
    } cases[] = {
        {7, 3, true},         {42, 96, true},       {100, 111, false},  {762, 1368, false},
        {2117, 3732, false},  {8096, 8096, false},  {1, 8096, false},   {8096, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << " " << c.faces);
        reset_object_model();
        put_object(0, c.vertices, c.faces, "Hips");
        show_object_list();
        char v[16], f[16];
        std::snprintf(v, sizeof v, "%d", c.vertices);
        std::snprintf(f, sizeof f, "%d", c.faces);
        const ROW row = read_row(0, v, f);
        if (c.in_given_columns) {
            EXPECT_EQ(row.face_x, list_x + 45);
            EXPECT_EQ(row.name_x, list_x + 64);
        }
        // The name follows as far as the panel holds it.
        EXPECT_LT(row.name_x, list_right);
        EXPECT_TRUE(shows_text(row.name_x, row_top(0), "H", 4)) << "the name's first letter";
        EXPECT_EQ(next_ink(row_top(0), list_right - 1), list_right) << "ink on the panel's edge";
    }
}

TEST_F(ObjectListCounts, ColumnsMoveTogetherForTheWidestCount) {
    put_object(0, 8, 6, "Hips");
    put_object(1, 762, 1368, "Chest");
    put_object(2, 8096, 33, "Head");
    put_object(3, 55, 4, "AVeryLongNameForTheArm");
    show_object_list();
    const char* counts[4][2] = {{"8", "6"}, {"762", "1368"}, {"8096", "33"}, {"55", "4"}};
    const ROW widest = read_row(2, counts[2][0], counts[2][1]);
    for (int r = 0; r < 4; r++) {
        SCOPED_TRACE(r);
        const ROW row = read_row(r, counts[r][0], counts[r][1]);
        EXPECT_EQ(row.face_x, widest.face_x);
    }
    // The name column moves for the widest face count (row 1's), and the
    // long name is cut at the panel's edge.
    EXPECT_EQ(read_row(1, counts[1][0], counts[1][1]).name_x, read_row(3, "55", "4").name_x);
    EXPECT_EQ(next_ink(row_top(3), list_right - 1), list_right);
    EXPECT_LT(next_ink(row_top(3), list_right - 8), list_right);
    // Without the wide rows the columns are back in their places.
    reset_object_model();
    put_object(0, 8, 6, "Hips");
    show_object_list();
    const ROW back = read_row(0, "8", "6");
    EXPECT_EQ(back.face_x, list_x + 45);
    EXPECT_EQ(back.name_x, list_x + 64);
}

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
