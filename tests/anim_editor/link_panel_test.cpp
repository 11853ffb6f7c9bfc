// The link panel of the animation editor screen: the range rule, the ruler,
// the row edits by click and by list, the ANIM STUFF commands, following
// links, and the panel's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_panel_fixture.h"
#include "support/test_support.h"

namespace {

class LinkPanel : public AnimPanelTest {
protected:
    void SetUp() override {
        AnimPanelTest::SetUp();
        make_named_anims({10, 4, 33});
    }
    ANIM_RANGE& row(int r, int anim = 0) { return anim_ranges[anim].rows[r]; }
    std::vector<uint8> panel() { return screen_pixels(684, 20, 260, 221); }
};

struct RangeCase {
    sint16 start, end;
    sint32 frames;
    sint16 want_start, want_end;
};

TEST(LinkRange, NormalisingOrdersAndBoundsTheRange) {
    const RangeCase cases[] = {
        {3, 3, 10, 3, 4},    // widened by one
        {7, 2, 10, 2, 7},    // swapped
        {12, 15, 10, 9, 10}, // pulled inside the animation
        {2, 12, 10, 2, 10},
        {9, 9, 10, 9, 10},
        {0, 0, 1, 0, 1},
        {5, 5, 3, 2, 3},
        {32767, 32767, 40000, 32767, 32767},  // the widened end does not wrap
    };
    for (const RangeCase& c : cases) {
        ANIM_RANGE r{1, c.start, c.end, 0, 0};
        normalise_link_range(r, c.frames);
        EXPECT_EQ(r.start, c.want_start) << c.start << "," << c.end << " of " << c.frames;
        EXPECT_EQ(r.end, c.want_end) << c.start << "," << c.end << " of " << c.frames;
        ANIM_RANGE again = r;
        normalise_link_range(again, c.frames);
        if (c.want_start < c.want_end) {
            EXPECT_EQ(again.start, r.start);  // a normalised range stays as it is
            EXPECT_EQ(again.end, r.end);
        }
    }
}

TEST_F(LinkPanel, RulerTotalIsFramesRoundedUpPastAFiveAndAtLeastThirty) {
    const sint32 frames[][2] = {{12, 30}, {30, 35}, {33, 35}, {0, 30}, {29, 30}, {34, 35}, {35, 40}};
    for (const auto& f : frames) {
        anim_table[0].frame_count = f[0];
        current_anim = 0;
        anim_screen.ruler_slider.slider_top = 5;
        draw_anim_editor_panels();
        EXPECT_EQ(anim_screen.ruler_slider.total, f[1]) << f[0];
        EXPECT_EQ(ruler_first_frame(), 0);
        EXPECT_EQ(anim_screen.ruler_slider.visible, 30);
    }
}

TEST_F(LinkPanel, DrawingStoresTheNormalisedRange) {
    row(0) = ANIM_RANGE{2, 7, 2, 0, 0};
    row(1) = ANIM_RANGE{2, 12, 15, 0, 0};
    row(2) = ANIM_RANGE{0, 12, 15, 0, 0};  // an empty row is left as it is
    draw_link_panel();
    EXPECT_EQ(row(0).start, 2);
    EXPECT_EQ(row(0).end, 7);
    EXPECT_EQ(row(1).start, 9);
    EXPECT_EQ(row(1).end, 10);
    EXPECT_EQ(row(2).start, 12);
}

TEST_F(LinkPanel, TargetFrameWrapsBothWays) {
    row(0) = ANIM_RANGE{2, 0, 5, 3, 0};  // to A1 (4 frames) at its last frame
    point(795, 45);
    next_link_frame();
    EXPECT_EQ(row(0).target_frame, 0);
    prev_link_frame();
    EXPECT_EQ(row(0).target_frame, 3);
    prev_link_frame();
    EXPECT_EQ(row(0).target_frame, 2);
    // Locked, empty and stale rows are left alone without a word.
    row(0).state = RANGE_LOCK;
    row(1) = ANIM_RANGE{0, 0, 0, 1, 0};
    row(2) = ANIM_RANGE{9, 0, 5, 1, 0};  // names an animation past the count
    for (int y : {45, 55, 65}) {
        point(795, y);
        next_link_frame();
        prev_link_frame();
    }
    EXPECT_EQ(row(0).target_frame, 2);
    EXPECT_EQ(row(1).target_frame, 1);
    EXPECT_EQ(row(2).target_frame, 1);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(LinkPanel, RulerClicksSetStartAndEndOfUnlockedRows) {
    row(3) = ANIM_RANGE{1, 0, 1, 0, 0};
    // Each click redraws the row, which orders the range: the end goes first.
    point(808 + 4 * 7 + 3, 75);
    set_range_end();
    point(809 + 4 * 2, 75);  // column 2
    set_range_start();
    EXPECT_EQ(row(3).start, 2);
    EXPECT_EQ(row(3).end, 7);
    anim_screen.ruler_slider.total = 35;
    anim_screen.ruler_slider.slider_top = 5;
    point(808 + 4 * 1, 75);
    set_range_start();
    EXPECT_EQ(row(3).start, 6);  // the ruler's first frame counts
    row(3).state = RANGE_LOCK;
    point(900, 75);
    set_range_end();
    EXPECT_EQ(row(3).end, 7);
    point(900, 85);  // an empty row
    set_range_end();
    EXPECT_EQ(row(4).end, 0);
}

struct ClickEdge {
    int x, y;
    bool selects;
};

TEST_F(LinkPanel, ClickEdges) {
    // Selecting: 685 <= x <= 787 and 40 < y < 240.
    const ClickEdge select_cases[] = {{684, 45, false}, {685, 45, true}, {787, 45, true}, {788, 45, false},
                                      {700, 40, false}, {700, 41, true}, {700, 239, true}, {700, 240, false}};
    for (const ClickEdge& c : select_cases) {
        selected_link_row = 33;
        point(c.x, c.y);
        select_link_row();
        EXPECT_EQ(selected_link_row != 33, c.selects) << c.x << "," << c.y;
    }
    point(700, 239);
    select_link_row();
    EXPECT_EQ(selected_link_row, 19);
    link_panel.row_slider.slider_top = 30;
    point(700, 41);
    select_link_row();
    EXPECT_EQ(selected_link_row, 30);

    // The ruler: 809 <= x <= 927; the target-frame box 789 to 807.
    link_panel.row_slider.slider_top = 0;
    row(0) = ANIM_RANGE{3, 1, 2, 5, 0};
    const ClickEdge ruler_cases[] = {{808, 45, false}, {809, 45, true}, {927, 45, true}, {928, 45, false}};
    for (const ClickEdge& c : ruler_cases) {
        row(0).start = 1;
        point(c.x, c.y);
        set_range_start();
        EXPECT_EQ(row(0).start != 1, c.selects) << c.x;
    }
    const ClickEdge frame_cases[] = {{788, 45, false}, {789, 45, true}, {807, 45, true}, {808, 45, false}};
    for (const ClickEdge& c : frame_cases) {
        row(0).target_frame = 5;
        point(c.x, c.y);
        next_link_frame();
        EXPECT_EQ(row(0).target_frame != 5, c.selects) << c.x;
    }
}

TEST_F(LinkPanel, RightClickAt724DoesNothing) {
    point(724, 45);
    link_panel_rclick();  // no list is offered: an unscripted one would throw
    EXPECT_EQ(headless_script_remaining(), 0u);
    EXPECT_TRUE(range_empty(row(0)));
}

TEST_F(LinkPanel, SetLinkAnimationByList) {
    // Items: "Empty" then A0, A1, A2; row 2 of the list is A1, stored as 2.
    script_list_pick(2);
    point(740, 55);
    link_panel_rclick();
    EXPECT_EQ(row(1).target, 2);
    EXPECT_EQ(selected_link_row, 1);
    EXPECT_STREQ(requester_state.title, "SET LINK ANIMATION");
    EXPECT_STREQ(requester_state.insertion[0].name, "Empty");
    EXPECT_EQ(requester_state.insertion[3].value, 3);

    // Cancel and the close box change nothing.
    row(1) = ANIM_RANGE{2, 1, 4, 2, 7};
    const ANIM_RANGE kept = row(1);
    script_list_cancel();
    point(740, 55);
    link_panel_rclick();
    script_list_close();
    point(740, 55);
    link_panel_rclick();
    EXPECT_EQ(0, std::memcmp(&row(1), &kept, sizeof kept));

    // "Empty" clears all five fields.
    selected_link_row = 0;
    script_list_pick(0);
    point(740, 55);
    link_panel_rclick();
    const ANIM_RANGE zero{};
    EXPECT_EQ(0, std::memcmp(&row(1), &zero, sizeof zero));
    EXPECT_EQ(selected_link_row, 0);

    // A locked row offers no list.
    row(1) = ANIM_RANGE{2, 1, 4, 2, RANGE_LOCK};
    point(740, 55);
    link_panel_rclick();
    EXPECT_STREQ(status_line.text, "Range is locked!");
    EXPECT_EQ(row(1).target, 2);
}

TEST_F(LinkPanel, SetLinkTypeByList) {
    std::snprintf(STATE_NAMES[4], sizeof STATE_NAMES[4], "Run");
    row(2) = ANIM_RANGE{2, 1, 4, 2, 9};
    script_list_pick(4);
    point(700, 65);
    link_panel_rclick();
    EXPECT_EQ(row(2).state, 4);
    EXPECT_FALSE(range_locked(row(2)));
    EXPECT_EQ(selected_link_row, 2);
    EXPECT_STREQ(requester_state.title, "SET LINK TYPE");
    EXPECT_STREQ(requester_state.insertion[4].name, "Run");

    script_list_cancel();
    point(700, 65);
    link_panel_rclick();
    EXPECT_EQ(row(2).state, 4);

    row(2).state = RANGE_LOCK | 4;
    point(700, 65);
    link_panel_rclick();
    EXPECT_STREQ(status_line.text, "Range is locked!");
    EXPECT_EQ(row(2).state, RANGE_LOCK | 4);
}

TEST_F(LinkPanel, TidyUpPacksEveryAnimationInOrder) {
    row(3) = ANIM_RANGE{1, 1, 2, 0, 0};
    row(7) = ANIM_RANGE{2, 3, 4, 0, RANGE_LOCK};
    row(49) = ANIM_RANGE{3, 5, 6, 0, 0};
    row(5, 2) = ANIM_RANGE{1, 0, 1, 0, 0};
    row(0, 4) = ANIM_RANGE{1, 0, 1, 0, 0};  // past the anim count: left alone
    row(9, 4) = ANIM_RANGE{1, 0, 1, 0, 0};
    selected_link_row = 12;
    tidy_links();
    EXPECT_EQ(row(0).target, 1);
    EXPECT_EQ(row(1).target, 2);
    EXPECT_EQ(row(1).state, RANGE_LOCK);
    EXPECT_EQ(row(2).target, 3);
    for (int r = 3; r < ANIM_RANGE_ROWS; r++) EXPECT_TRUE(range_empty(row(r))) << r;
    EXPECT_EQ(row(49).start, 0);  // the places left are cleared whole
    EXPECT_EQ(row(0, 2).target, 1);
    EXPECT_EQ(row(9, 4).target, 1);
    EXPECT_EQ(selected_link_row, 0);
}

TEST_F(LinkPanel, ClearAnimAsksAndClearsOnlyTheCurrentAnimation) {
    current_anim = 1;
    row(4, 1) = ANIM_RANGE{1, 1, 2, 0, RANGE_LOCK};
    row(4, 0) = ANIM_RANGE{1, 1, 2, 0, 0};
    selected_link_row = 4;
    box_script_answer(0);
    clear_anim_links();
    EXPECT_EQ(row(4, 1).target, 1);
    EXPECT_EQ(selected_link_row, 4);
    box_script_answer(1);
    clear_anim_links();
    EXPECT_TRUE(range_empty(row(4, 1)));
    EXPECT_EQ(row(4, 1).state, 0);
    EXPECT_EQ(row(4, 0).target, 1);
    EXPECT_EQ(selected_link_row, 0);
    ASSERT_EQ(box_log().size(), 2u);
    EXPECT_EQ(box_log()[0], "Are You Sure?");
}

TEST_F(LinkPanel, UnlockFlipsTheLockBitOfAnyRowWhileOpen) {
    selected_link_row = 6;
    toggle_link_lock();
    EXPECT_EQ(row(6).state, RANGE_LOCK);  // an empty row takes it too
    EXPECT_TRUE(range_empty(row(6)));
    toggle_link_lock();
    EXPECT_EQ(row(6).state, 0);
    anim_editor_active = 0;
    toggle_link_lock();
    EXPECT_EQ(row(6).state, 0);
}

TEST_F(LinkPanel, ArrowsScrollAndClamp) {
    for (int i = 0; i < 40; i++) scroll_links_down();
    EXPECT_EQ(first_visible_link_row(), 30);
    scroll_links_up();
    EXPECT_EQ(first_visible_link_row(), 29);
    anim_table[0].frame_count = 33;
    draw_anim_editor_panels();  // total 35
    scroll_ruler_right();
    EXPECT_EQ(ruler_first_frame(), 5);
    scroll_ruler_right();
    EXPECT_EQ(ruler_first_frame(), 5);
    scroll_ruler_left();
    scroll_ruler_left();
    EXPECT_EQ(ruler_first_frame(), 0);
}

TEST_F(LinkPanel, TwoFrameCursorsRestoreThePixels) {
    row(0) = ANIM_RANGE{2, 1, 6, 2, 0};
    draw_link_panel();
    current_frame = 4;
    const std::vector<uint8> before = panel();
    xor_frame_cursor();
    EXPECT_NE(panel(), before);
    xor_frame_cursor();
    EXPECT_EQ(panel(), before);
}

// Selected and locked rows, a range bar, ticks, the end marker, a state past
// the names and an empty target.
TEST_F(LinkPanel, PanelGolden) {
    anim_table[0].frame_count = 12;
    std::snprintf(anim_table[0].name, sizeof anim_table[0].name, "Walk");
    std::snprintf(anim_table[1].name, sizeof anim_table[1].name, "Run");
    std::snprintf(STATE_NAMES[1], sizeof STATE_NAMES[1], "Go");
    row(0) = ANIM_RANGE{2, 2, 6, 3, 1};
    row(1) = ANIM_RANGE{3, 8, 8, 12, uint16(RANGE_LOCK | 1)};
    row(2) = ANIM_RANGE{9, 0, 11, 0, 200};  // a stale target and an unnamed state
    row(3) = ANIM_RANGE{0, 0, 0, 0, RANGE_LOCK};
    selected_link_row = 1;
    current_frame = 5;
    draw_anim_editor_panels();
    EXPECT_TRUE(matches_golden("anim_editor_link_panel", current_screen->pixels + 20 * 1024 + 684, 260, 221, 1024));
}

}  // namespace
