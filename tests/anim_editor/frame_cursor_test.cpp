// The ruler's frame cursor after plain steps, a followed link and an end
// jump: exactly one inverted column, at the current frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim_editor/anim_panel_fixture.h"
#include "anim_editor/link_panel.h"

namespace {

class RulerCursor : public AnimPanelTest {
protected:
    // The ruler columns inverted on the last link row (empty in every
    // animation here, so its ruler part is pen 0 unless the cursor is on it).
    static std::vector<int> inverted_columns() {
        std::vector<int> columns;
        const int y = LINK_ROWS_TOP + LINK_ROW_HEIGHT * (LINK_VISIBLE_ROWS - 1) + 5;
        for (int c = 0; c < RULER_VISIBLE_FRAMES; c++)
            if (screen_pixel(RULER_X + RULER_COLUMN * c + 1, y) == uint8(~0)) columns.push_back(c);
        return columns;
    }
};

struct CursorStep {
    const char* name;
    void (*step)();
    sint32 anim, frame;  // where the step lands
};

TEST_F(RulerCursor, OneColumnAfterEveryStep) {
    // A0 of 10 frames links frames 2..4 to A1 frame 3; A1's end jumps to A0 frame 6.
    make_named_anims({10, 8});
    ANIM_RANGE& link = anim_ranges[0].rows[0];
    set_range_target(link, 1);
    link.start = 2, link.end = 4, link.target_frame = 3;
    anim_commands[1].end_anim = 0;
    anim_commands[1].end_frame = 6;
    selected_link_row = 0;
    flip_follow_toggle();
    ASSERT_TRUE(follow_toggle_on());
    current_anim = 0, current_frame = 0;
    draw_anim_editor_panels();
    ASSERT_EQ(inverted_columns(), std::vector<int>{0});

    const CursorStep steps[] = {
        {"plain", next_anim_frame, 0, 1},
        {"followed_link", next_anim_frame, 1, 3},  // frame 2 lies in the link's range
        {"plain_after_link", next_anim_frame, 1, 4},
        {"back", prev_anim_frame, 1, 3},
        {"plain", next_anim_frame, 1, 4},
        {"plain", next_anim_frame, 1, 5},
        {"plain", next_anim_frame, 1, 6},
        {"plain", next_anim_frame, 1, 7},
        {"end_jump", next_anim_frame, 0, 6},  // past A1's last frame: its end jump
        {"plain_after_jump", next_anim_frame, 0, 7},
        {"last", last_anim_frame, 0, 9},
        {"first", first_anim_frame, 0, 0},
    };
    for (const CursorStep& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        ASSERT_EQ(current_anim, s.anim);
        ASSERT_EQ(current_frame, s.frame);
        EXPECT_EQ(inverted_columns(), std::vector<int>{int(s.frame)});
    }
}

struct FollowPlay {
    const char* name;
    sint32 start_anim, start_frame;
    int link_row;                 // the selected link row, -1 for none
    int idle_polls;               // played before the stop
    enum { RIGHT, KEY, LEFT_THEN_RIGHT } stop;
    std::vector<std::pair<sint32, sint32>> first_shown;  // (animation, frame) the play begins with
};

// The link-following player: it takes links and end jumps on its way,
// redraws nothing while it plays, stops on the right button or a key (a left
// click does not stop it) and puts animation, frame, follow toggle and the
// ruler's cursor back as they were.
TEST_F(RulerCursor, LinkFollowingPlayerTakesLinksAndRestores) {
    // A0 (10 frames) links 2..4 to A1 frame 3 (row 0) and 8..9 to A2 frame 1
    // (row 1); A1 (20) ends into A2 frame 5; A2 (6) ends into A1 frame 0.
    const FollowPlay cases[] = {
        {"link_taken", 0, 0, 0, 3 * 8, FollowPlay::RIGHT, {{0, 1}, {1, 3}, {1, 4}, {1, 5}}},
        {"link_then_key", 0, 1, 0, 3 * 8, FollowPlay::KEY, {{1, 3}, {1, 4}, {1, 5}}},
        {"link_not_reached", 0, 5, 1, 3 * 2, FollowPlay::RIGHT, {{0, 6}}},
        {"second_link", 0, 5, 1, 3 * 6, FollowPlay::RIGHT, {{0, 6}, {0, 7}, {2, 1}, {2, 2}}},
        {"end_jump", 1, 16, 0, 3 * 8, FollowPlay::RIGHT, {{1, 17}, {1, 18}, {1, 19}, {2, 5}}},
        {"left_click_plays_on", 1, 2, -1, 3 * 4, FollowPlay::LEFT_THEN_RIGHT, {{1, 3}, {1, 4}, {1, 5}, {1, 6}}},
    };
    for (const FollowPlay& c : cases) {
        SCOPED_TRACE(c.name);
        anim_editor_fresh_state();
        ASSERT_NE(winsys_open_test_screen(), nullptr);
        anim_editor_active = 1;
        make_named_anims({10, 20, 6});
        ANIM_RANGE& to_a1 = anim_ranges[0].rows[0];
        set_range_target(to_a1, 1);
        to_a1.start = 2, to_a1.end = 4, to_a1.target_frame = 3;
        ANIM_RANGE& to_a2 = anim_ranges[0].rows[1];
        set_range_target(to_a2, 2);
        to_a2.start = 8, to_a2.end = 9, to_a2.target_frame = 1;
        anim_commands[1].end_anim = 2, anim_commands[1].end_frame = 5;
        anim_commands[2].end_anim = 1, anim_commands[2].end_frame = 0;
        selected_link_row = c.link_row;
        flip_follow_toggle();
        ASSERT_TRUE(follow_toggle_on());
        current_anim = c.start_anim, current_frame = c.start_frame;
        draw_anim_editor_panels();
        const int cursor = int(c.start_frame - ruler_first_frame());
        ASSERT_EQ(inverted_columns(), std::vector<int>{cursor});
        headless_clear_presented();

        static std::vector<std::pair<sint32, sint32>> shown;
        static bool ruler_presented;
        shown.clear();
        ruler_presented = false;
        anim_playback.frame_shown = [] {
            shown.emplace_back(current_anim, current_frame);
            for (const PRESENTED_RECT& r : headless_presented())
                if (r.x < RULER_X + RULER_COLUMN * RULER_VISIBLE_FRAMES && r.x + r.width > RULER_X &&
                    r.y < RULER_Y + RULER_HEIGHT && r.y + r.height > RULER_Y)
                    ruler_presented = true;
        };
        headless_script_pointer(200, 200);
        headless_script_idle(c.idle_polls);
        // The left click comes after idle_polls: about a frame per three polls.
        const size_t shown_at_left_click = c.stop == FollowPlay::LEFT_THEN_RIGHT ? size_t(c.idle_polls / 3) : 0;
        switch (c.stop) {
        case FollowPlay::RIGHT: headless_script_hold(EVENT_RIGHT, 2); break;
        case FollowPlay::KEY:
            headless_script_key(0x1E);
            headless_script_idle(3);  // the key is read at the frame after it came
            break;
        case FollowPlay::LEFT_THEN_RIGHT:
            headless_script_click(200, 200, EVENT_LEFT);
            headless_script_idle(3 * 4);
            headless_script_hold(EVENT_RIGHT, 2);
            break;
        }
        bool stopped = true;
        try {
            play_anim();
        } catch (const ScriptExhausted&) {
            stopped = false;  // it played on past the stop
        }
        anim_playback.frame_shown = nullptr;
        EXPECT_TRUE(stopped);

        ASSERT_GE(shown.size(), c.first_shown.size());
        const std::vector<std::pair<sint32, sint32>> begun(shown.begin(), shown.begin() + c.first_shown.size());
        EXPECT_EQ(begun, c.first_shown);
        if (c.stop == FollowPlay::LEFT_THEN_RIGHT) {
            EXPECT_GT(shown.size(), shown_at_left_click + 2);
        }
        EXPECT_FALSE(ruler_presented);  // no panel redraw while playing
        EXPECT_EQ(playing_flag, 0);
        EXPECT_EQ(current_anim, c.start_anim);
        EXPECT_EQ(current_frame, c.start_frame);
        EXPECT_TRUE(follow_toggle_on());
        EXPECT_EQ(inverted_columns(), std::vector<int>{cursor});
        headless_buttons(0);
        winsys_close_test_screen();
    }
}

}  // namespace
