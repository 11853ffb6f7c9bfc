// Stepping, the floor-scroll preview, the pacing and the three players.
#include <cmath>
#include <limits>

#include "app/anim_fixture.h"

namespace {

// Adds nothing to the shared animation fixture; each test below builds its own objects and
// animations before it steps or plays.
class AnimPlay : public AnimTest {};

TEST_F(AnimPlay, SteppingWrapsBothWaysAndPoses) {
    make_objects(2);
    make_anim(0, 3);
    current_frame = 2;
    // Stepping past the last of three frames wraps to frame 0, and each step poses again, which
    // the test sees as object 0's offset x equal to the frame index.
    next_anim_frame();
    EXPECT_EQ(current_frame, 0);
    EXPECT_EQ(object_table[0].offset.x, 0.0);
    prev_anim_frame();
    EXPECT_EQ(current_frame, 2);
    EXPECT_EQ(object_table[0].offset.x, 2.0);
    prev_anim_frame();
    EXPECT_EQ(current_frame, 1);
    EXPECT_EQ(object_table[0].offset.x, 1.0);

    last_anim_frame();
    EXPECT_EQ(current_frame, 2);
    first_anim_frame();
    EXPECT_EQ(current_frame, 0);
}

TEST_F(AnimPlay, StepKeysEmptyTheKeyQueue) {
    make_objects(1);
    make_anim(0, 4);
    headless_press_key(0x10);
    headless_press_key(0x10);
    ASSERT_GT(key_count, 0);
    // One step, from frame 0 to frame 1, must also empty the queued presses. The full stop and
    // comma rows then step forward to 2 and back to 1.
    next_anim_frame();
    EXPECT_EQ(key_count, 0);
    EXPECT_EQ(dispatch_key(key_table, 0, 0x34), 1);  // full stop
    EXPECT_EQ(current_frame, 2);
    EXPECT_EQ(dispatch_key(key_table, 0, 0x33), 1);  // comma
    EXPECT_EQ(current_frame, 1);
}

TEST_F(AnimPlay, FloorStepsByPreviewDirection) {
    make_objects(1);
    make_anim(0, 4);
    anim_commands[0].forward_start = anim_commands[0].forward_end = 1.0;  // 3 output units a frame
    anim_commands[0].lateral_start = anim_commands[0].lateral_end = 2.0;  // 6
    struct Case {
        int (*direction)(void*);
        double x, z;  // after one forward step
    };
    // With forward 3 and lateral 6 a frame, the forward preview scrolls x by the lateral 6 and z
    // by the forward 3. Each quarter turn rotates that pair, so right gives (3, -6) and back
    // negates both.
    const Case cases[] = {
        {preview_dir_forward, 6, 3},
        {preview_dir_right, 3, -6},
        {preview_dir_back, -6, -3},
        {preview_dir_left, -3, 6},
    };
    for (const Case& c : cases) {
        // Each direction handler takes an unused event pointer and sets preview_direction, which
        // the failure messages print.
        c.direction(nullptr);
        floor_scroll_x = floor_scroll_z = 0;
        current_frame = 1;
        next_anim_frame();
        EXPECT_EQ(floor_scroll_x, c.x) << preview_direction;
        EXPECT_EQ(floor_scroll_z, c.z) << preview_direction;
        prev_anim_frame();  // a back step undoes it
        EXPECT_EQ(floor_scroll_x, 0.0) << preview_direction;
        EXPECT_EQ(floor_scroll_z, 0.0) << preview_direction;
    }
    // First and last frame jumps take no step.
    floor_scroll_x = floor_scroll_z = 0;
    last_anim_frame();
    first_anim_frame();
    EXPECT_EQ(floor_scroll_z, 0.0);
    EXPECT_EQ(floor_scroll_x, 0.0);
}

TEST_F(AnimPlay, VelocityOfTheCurrentFrame) {
    make_objects(1);
    make_anim(0, 5);
    make_anim(1, 1);
    for (int a : {0, 1}) {
        anim_commands[a].forward_start = 1.0, anim_commands[a].forward_end = 3.0;
        anim_commands[a].lateral_start = -2.0, anim_commands[a].lateral_end = 4.0;
    }
    current_anim = 0, current_frame = 2;  // the midpoint
    // Velocity runs linearly from start at frame 0 to end at the last frame. Frame 2 of 5 is
    // halfway, so forward is (1+3)/2 = 2 and lateral (-2+4)/2 = 1, each times 3.
    EXPECT_DOUBLE_EQ(forward_velocity_at_frame(), 2.0 * 3.0);
    EXPECT_DOUBLE_EQ(lateral_velocity_at_frame(), 1.0 * 3.0);
    current_frame = 4;
    EXPECT_DOUBLE_EQ(forward_velocity_at_frame(), 3.0 * 3.0);
    current_anim = 1, current_frame = 0;  // one frame: the start velocity
    EXPECT_DOUBLE_EQ(forward_velocity_at_frame(), 1.0 * 3.0);
    EXPECT_DOUBLE_EQ(lateral_velocity_at_frame(), -2.0 * 3.0);
    // An animation index past the table gives zero velocity instead of reading outside it.
    current_anim = 600;
    EXPECT_EQ(forward_velocity_at_frame(), 0.0);
}

TEST_F(AnimPlay, FloorGridOffsetRepeatsEvery2048) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (sint32 spacing : {16, 64, 1024}) {
        const sint32 mask = 2 * spacing - 1;
        // The position truncates toward zero and keeps only the bits under twice the spacing. For
        // spacing 16 the mask is 31, so 100.9 gives 4 and -100.9 gives 28.
        EXPECT_EQ(floor_grid_offset(100.9, spacing), 100 & mask);
        EXPECT_EQ(floor_grid_offset(-100.9, spacing), -100 & mask);
        // Travel far away draws the grid it draws near the start.
        EXPECT_EQ(floor_grid_offset(100.5 + 2048.0 * 1e9, spacing), 100 & mask) << spacing;
        EXPECT_EQ(floor_grid_offset(-100.5 - 2048.0 * 3, spacing), -100 & mask) << spacing;
        // NaN and both infinities give 0, and a finite but huge value still lands inside 0..mask.
        for (double bad : {nan, inf, -inf}) EXPECT_EQ(floor_grid_offset(bad, spacing), 0);
        const sint32 huge = floor_grid_offset(1e300, spacing);
        EXPECT_GE(huge, 0);
        EXPECT_LE(huge, mask);
    }
}

TEST_F(AnimPlay, PlayOnceShowsEveryFrameTwoTicksApartAndEndsOnTheLast) {
    make_objects(1);
    make_anim(0, 6);
    current_frame = 3;
    // Playing once starts at frame 0 whatever the current frame is, and it records each frame
    // shown with its time.
    play_anim(nullptr);
    EXPECT_EQ(shown_frames.frames, (std::vector<sint32>{0, 1, 2, 3, 4, 5}));
    for (size_t i = 1; i < shown_frames.at_ms.size(); i++)
        EXPECT_GE(shown_frames.at_ms[i] - shown_frames.at_ms[i - 1], 33u) << i;  // 2 ticks of 60 Hz
    EXPECT_EQ(current_frame, 5);
    EXPECT_EQ(list_mode, LIST_ANIMATIONS);
}

TEST_F(AnimPlay, PlayOnceCannotBeStopped) {
    make_objects(1);
    make_anim(0, 4);
    // The right button is held before the L key plays once, yet all four frames are still shown.
    headless_buttons(2);
    dispatch_key(key_table, 0, 0x26);  // L
    EXPECT_EQ(shown_frames.frames.size(), 4u);
}

TEST_F(AnimPlay, PacingWaitsOnlyForTheTicksStillMissing) {
    stamp_frame_clock();
    pace_player();
    const uint64_t t0 = elapsed_ms();
    // The player waits until two 60 Hz ticks have passed since the stamp. With 17 ms already gone
    // about 16 ms remain, so the total lands between 33 and 50.
    headless_advance_ms(17);  // one tick has passed already
    pace_player();
    EXPECT_GE(elapsed_ms() - t0, 33u);
    EXPECT_LT(elapsed_ms() - t0, 50u);
    const uint64_t t1 = elapsed_ms();
    headless_advance_ms(60);  // enough: no wait
    pace_player();
    EXPECT_EQ(elapsed_ms() - t1, 60u);
}

TEST_F(AnimPlay, LoopStopsAtTheRightButtonOnItsFrame) {
    make_objects(1);
    make_anim(0, 3);
    // The fixture reports the right button after five frames have been shown, so the loop shows
    // 0..2 once and stops partway through its second pass.
    shown_frames.right_after = 5;
    play_anim_loop(nullptr);
    EXPECT_EQ(shown_frames.frames, (std::vector<sint32>{0, 1, 2, 0, 1}));
    EXPECT_EQ(current_frame, 2);  // the frame it was at when it saw the button
    EXPECT_STREQ(status_line.text, "Ready...");
}

TEST_F(AnimPlay, PingPongOverOneTwoAndThreeFrames) {
    make_objects(1);
    struct Case { sint32 frames; std::vector<sint32> shown; };
    const Case cases[] = {
        {1, {0, 0, 0}},
        {2, {0, 1, 0, 1}},
        {3, {0, 1, 2, 1, 0, 1}},
    };
    // The turning frames are not shown twice: three frames run 0,1,2,1,0,1, and a single frame
    // just repeats 0.
    for (const Case& c : cases) {
        make_anim(0, c.frames);
        // The record and the button script are reset for each case, so frame counts from the last
        // case do not carry over.
        shown_frames = SHOWN_FRAMES{};
        shown_frames.right_after = int(c.shown.size());
        headless_buttons(0);
        play_anim_pingpong(nullptr);
        EXPECT_EQ(shown_frames.frames, c.shown) << c.frames;
        EXPECT_STREQ(status_line.text, "Ready...");
    }
}

TEST_F(AnimPlay, LeftButtonJigglesInTheLoopAndPingPongsBackwardPassOnly) {
    make_objects(2);
    make_anim(0, 3);
    headless_buttons(1);
    shown_frames.last_seed = random_state.seed;
    shown_frames.right_after = 6;
    play_anim_pingpong(nullptr);
    ASSERT_EQ(shown_frames.frames, (std::vector<sint32>{0, 1, 2, 1, 0, 1}));
    // Only the backward pass's frame 1 ran the jiggle before its pose.
    EXPECT_EQ(shown_frames.jiggled, (std::vector<bool>{false, false, false, true, false, false}));

    headless_buttons(1);
    shown_frames = SHOWN_FRAMES{};
    shown_frames.last_seed = random_state.seed;
    shown_frames.right_after = 4;
    play_anim_loop(nullptr);
    // In the loop, every shown frame is jiggled while the left button is held.
    EXPECT_EQ(shown_frames.jiggled, (std::vector<bool>{true, true, true, true}));
}

TEST_F(AnimPlay, PlayersNeedAnAnimationWithFrames) {
    make_objects(1);
    // Animation 0 has no frames yet, and 600 and -1 are outside the table. Each player and end
    // jump must simply return for all three.
    for (sint32 bad : {0, 600, -1}) {
        current_anim = bad;
        play_anim();
        play_anim_loop();
        play_anim_pingpong();
        first_anim_frame();
        last_anim_frame();
    }
    make_anim(0, 0);
    current_anim = 0;
    play_anim_loop();
    EXPECT_TRUE(shown_frames.frames.empty());
}

// Values as a loaded project may hold them: nothing is read outside the
// tables, no conversion overflows.
TEST_F(AnimPlay, BadValuesFromAFile) {
    make_objects(2);
    make_anim(0, 4);
    make_anim(1, 3);
    view3d.grid_on = 1;
    // Stepping, resetting the list and printing stats with animation 600 must not read past the
    // tables, and the frame ends at 0.
    current_anim = 600;
    next_anim_frame();
    prev_anim_frame();
    reset_anim_list();
    info_panel_mode = INFO_ANIM_STATS;
    print_info_panel();
    EXPECT_EQ(current_frame, 0);

    // Frame data shorter than the stride: nothing posed.
    current_anim = 1;
    anim_table[1].frames.resize(anim_table[1].frames.size() - 1);
    // 77 marks the offset, so the test can see that no pose was written from the short frame data.
    object_table[0].offset.x = 77;
    current_frame = 2;
    apply_anim_frame();
    EXPECT_EQ(object_table[0].offset.x, 77.0);

    // Velocities that are not numbers or that overflow any integer.
    current_anim = 0;
    anim_commands[0].forward_start = std::numeric_limits<double>::quiet_NaN();
    anim_commands[0].lateral_start = 1e300;
    anim_commands[0].lateral_end = 1e300;
    for (int i = 0; i < 5; i++) next_anim_frame();
    // A NaN forward start carries into the z scroll rather than being cleared. The prints that
    // follow must still cope with it and with the 1e300 lateral values.
    EXPECT_TRUE(std::isnan(floor_scroll_z));
    print_objects();
    print_info_panel();

    // End jumps and link targets past the table, on the animation editor screen.
    anim_editor_active = 1;
    flip_follow_toggle();
    anim_commands[0].end_anim = 900;
    anim_ranges[0].rows[0] = ANIM_RANGE{40, 0, 10, 5, 0};
    current_frame = 3;
    // From the last of four frames, an end link past the table keeps animation 0 and wraps to
    // frame 0. A negative link also keeps animation 0.
    next_anim_frame();
    EXPECT_EQ(current_anim, 0);
    EXPECT_EQ(current_frame, 0);
    anim_commands[0].end_anim = -3;
    current_frame = 3;
    next_anim_frame();
    EXPECT_EQ(current_anim, 0);
    anim_editor_active = 0;
}

}  // namespace
