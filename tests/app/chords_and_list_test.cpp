// Chords let go before the editor polls run the chord's command, and the
// object list keeps its text inside its panel and its columns apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell_fixture.h"
#include "screen/view3d.h"

namespace {

enum : uint8 { K_LALT = 0x38, K_LCTRL = 0x1D, K_O = 0x18, K_P = 0x19 };

struct ChordOrder {
    const char* name;
    bool qualifier_first;  // how a fast chord (and xdotool's key) lets go
};
void PrintTo(const ChordOrder& order, std::ostream* os) { *os << order.name; }

class Chords : public StartedEditorTest, public ::testing::WithParamInterface<ChordOrder> {
protected:
    static void chord(uint8 modifier, uint8 key, bool qualifier_first) {
        key_message(modifier, true);
        key_message(key, true);
        key_message(qualifier_first ? modifier : key, false);
        key_message(qualifier_first ? key : modifier, false);
    }
};

TEST_P(Chords, ChordPressedAndLetGoInsideOnePollRunsTheChordsCommandOnly) {
    const uint8 view_colour_before = uint8(view_colour);
    // Alt+O then Ctrl+P, each let go before the editor looks.
    chord(K_LALT, K_O, GetParam().qualifier_first);
    chord(K_LCTRL, K_P, GetParam().qualifier_first);
    headless_script_throw_when_empty(false);
    EXPECT_EQ(passes(6), -1);
    EXPECT_EQ(view3d.origin_on, 1);          // ORIGIN, once
    EXPECT_EQ(view3d.pivot_points_on, 1);    // PIVOT POINTS, once
    EXPECT_EQ(uint8(view_colour), view_colour_before);  // not O's view colour
    EXPECT_STRNE(status_line.text, " Pick A Color !!");  // not P's colour pick
}

INSTANTIATE_TEST_SUITE_P(ReleaseOrders, Chords,
                         ::testing::Values(ChordOrder{"key_let_go_first", false},
                                           ChordOrder{"qualifier_let_go_first", true}),
                         [](const ::testing::TestParamInfo<ChordOrder>& info) { return std::string(info.param.name); });

class ObjectListPanel : public StartedEditorTest {
protected:
    // count used objects with the given name and counts.
    static void fill_objects(int count, const char* name, sint32 vertices, sint32 faces) {
        for (int i = 0; i < MAX_OBJECTS; i++) object_table[i].used = 0;
        for (int i = 0; i < count; i++) {
            EDIT_OBJECT& o = object_table[i];
            o.used = 1;
            o.shown = 1;
            std::memset(o.name, 0, sizeof o.name);
            std::memcpy(o.name, name, std::min(std::strlen(name), sizeof o.name - 1));  // cut, as a file's name is
            o.vertex_count = vertices;
            o.face_count = faces;
        }
        object_count = count;
    }
    static std::vector<uint8> right_of_panel() {
        const int right = object_list.x + object_list.width;
        return screen_pixels(right + 1, object_list.y, 30, object_list.height);
    }
};

TEST_F(ObjectListPanel, LongListThenShortOneLeavesNothingOutsideThePanel) {
    const std::vector<uint8> outside = right_of_panel();
    fill_objects(MAX_OBJECTS, "A Very Long Name Past The Panel", 140, 252);
    draw_object_list();
    EXPECT_EQ(right_of_panel(), outside);
    fill_objects(3, "1 2 3", 4, 2);
    draw_object_list();
    EXPECT_EQ(right_of_panel(), outside);
}

TEST_F(ObjectListPanel, WideCountsPushTheLaterColumnsRight) {
    // Counts too wide for their column, and three-digit ones that just fit.
    const struct { sint32 vertices, faces; int face_x; } cases[] = {
        {99999999, 99999999, 28 + 47 + 4}, {169, 288, 28 + 15 + 4}, {888, 999, 28 + 17 + 4}, {99, 288, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        const std::vector<uint8> outside = right_of_panel();
        fill_objects(1, "", c.vertices, c.faces);
        draw_object_list();
        const int row_y = object_list.y + 20;
        char v[16], f[16];
        std::snprintf(v, sizeof v, "%d", c.vertices);
        std::snprintf(f, sizeof f, "%d", c.faces);
        // Both counts whole, the face count at its column or four clear
        // columns (digits are one apart) after the vertex count, so the two
        // never read as one number.
        const int face_x = object_list.x + c.face_x;
        const std::vector<uint8> row = screen_pixels(object_list.x + 28, row_y, object_list.width - 29, 8);
        fill_rect(object_list.x + 28, row_y, object_list.width - 29, 8, 3);
        text_pen = 1;
        print_string(v, object_list.x + 28, row_y);
        print_string(f, face_x, row_y);
        EXPECT_EQ(screen_pixels(object_list.x + 28, row_y, object_list.width - 29, 8), row);
        EXPECT_EQ(right_of_panel(), outside);
    }
}

TEST_F(ObjectListPanel, ThreeDigitCountsAreShownWhole) {
    fill_objects(1, "", 169, 288);
    draw_object_list();
    const int row_y = object_list.y + 20;
    const std::vector<uint8> row = screen_pixels(object_list.x + 28, row_y, 35, 8);
    fill_rect(object_list.x + 28, row_y, 35, 8, 3);
    text_pen = 1;
    print_string("169", object_list.x + 28, row_y);
    print_string("288", object_list.x + 47, row_y);  // four clear columns after "169"
    EXPECT_EQ(screen_pixels(object_list.x + 28, row_y, 35, 8), row);
}

}  // namespace
