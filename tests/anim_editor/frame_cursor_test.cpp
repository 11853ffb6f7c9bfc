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

// The link-following player: it takes the link, redraws nothing while it
// plays, stops on the right button and puts everything back.
TEST_F(RulerCursor, LinkFollowingPlayerTakesTheLinkAndRestores) {
    make_named_anims({10, 8});
    ANIM_RANGE& link = anim_ranges[0].rows[0];
    set_range_target(link, 1);
    link.start = 2, link.end = 4, link.target_frame = 3;
    selected_link_row = 0;
    flip_follow_toggle();
    current_anim = 0, current_frame = 0;
    draw_anim_editor_panels();
    headless_clear_presented();

    static std::vector<sint32> anims_played;
    static bool ruler_presented;
    anims_played.clear();
    ruler_presented = false;
    anim_playback.frame_shown = [] {
        anims_played.push_back(current_anim);
        for (const PRESENTED_RECT& r : headless_presented())
            if (r.x < RULER_X + RULER_COLUMN * RULER_VISIBLE_FRAMES && r.x + r.width > RULER_X &&
                r.y < RULER_Y + RULER_HEIGHT && r.y + r.height > RULER_Y)
                ruler_presented = true;
    };
    headless_script_pointer(200, 200);
    headless_script_idle(3 * 8);  // about eight played frames
    headless_script_hold(EVENT_RIGHT, 2);
    play_anim();
    anim_playback.frame_shown = nullptr;

    ASSERT_GE(anims_played.size(), 4u);
    EXPECT_NE(std::find(anims_played.begin(), anims_played.end(), 1), anims_played.end());  // the link was taken
    EXPECT_FALSE(ruler_presented);  // no panel redraw while playing
    EXPECT_EQ(playing_flag, 0);
    EXPECT_EQ(current_anim, 0);
    EXPECT_EQ(current_frame, 0);
    EXPECT_TRUE(follow_toggle_on());
    EXPECT_EQ(inverted_columns(), std::vector<int>{0});
}

}  // namespace
