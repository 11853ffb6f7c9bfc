/*
 * Checks the frame clock in headless mode, where time moves only at headless_advance_ms or
 * wait_frame. It covers 60 frames a second counted in nanosecond ticks, fractions of a frame
 * carried to the next count, and wait_frame taking exactly one virtual frame. It also covers
 * timer_tick wrapping the colour counter, and one case stops headless mode to run on the real
 * clock.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
};

TEST_F(FrameClock, NoFractionOfAFrameIsLost) {
    ASSERT_EQ(init_frame_clock(), 1);
    // 1000000000 / 60 truncates to 16666666 ns a frame.
    EXPECT_EQ(ticks_per_frame, 1000000000 / 60);
    headless_advance_ms(42);  // 2.5 frames and a little
    EXPECT_EQ(frames_elapsed(), 2);
    headless_advance_ms(8);   // half a frame later: 3 frames in all
    // 50 ms is 3 frames in all; 2 were counted already, so the carried remainder yields 1.
    EXPECT_EQ(frames_elapsed(), 1);
    EXPECT_EQ(frames_elapsed(), 0);
}

TEST_F(FrameClock, WaitFrameTakesExactlyOneVirtualFrame) {
    init_frame_clock();
    for (int i = 0; i < 60; i++) wait_frame();
    EXPECT_EQ(elapsed_ms(), 999u);  // 60 * 16666666 ns
    EXPECT_EQ(frames_elapsed(), 0);
    headless_advance_ms(17);
    EXPECT_EQ(frames_elapsed(), 1);
}

TEST_F(FrameClock, TimerTickCyclesTheColourCounter) {
    headless_set_colour_counter(254);
    timer_tick();
    EXPECT_EQ(colour_counter.load(), 255);
    timer_tick();
    EXPECT_EQ(colour_counter.load(), 0);
    // Only the low byte of the value set is kept.
    headless_set_colour_counter(300);
    EXPECT_EQ(colour_counter.load(), 300 & 255);
}

TEST(FrameClockReal, WaitFrameWaitsAtLeastOneFrameAndStaysAligned) {
    // From here on the real clock runs, so the waits below take wall time.
    headless_stop();
    reset_shell_state();
    auto t0 = std::chrono::steady_clock::now();
    wait_frame();
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count(), 1000000000 / 60);
    EXPECT_GT(ticks_per_frame, 0);
    idle_pause(0);  // takes what earlier tests signalled
    uint64_t a = elapsed_ms();
    idle_pause(a + 20);  // nothing arrives: the deadline ends the wait
    EXPECT_GE(elapsed_ms(), a + 19);
}

}  // namespace
