/*
 * Checks the headless platform's scripted input. Steps queued by the headless_script_ calls are
 * taken one per read_mouse poll or wait_frame, and each poll reports the pointer and buttons its
 * step sets and runs its key snapshot. Once the script is empty, polls and frames throw
 * ScriptExhausted unless that is turned off, while direct input from headless_pointer and
 * headless_buttons never throws. headless_start clears the script, the close count and the
 * unattended flag.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

class HeadlessScript : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
    // One poll's view of mouse_x, mouse_y and mouse_buttons as read_mouse left them.
    struct Sample { int x, y, buttons; };
    static Sample poll() {
        read_mouse();
        return Sample{mouse_x, mouse_y, mouse_buttons};
    }
};

TEST_F(HeadlessScript, ClickIsAMoveTwoHeldPollsAndARelease) {
    // Each click is four steps, hence the 8 remaining counted below.
    headless_script_click(100, 50);
    headless_script_click(7, 8, 2);
    const HeadlessScript::Sample want[] = {
        {100, 50, 0}, {100, 50, 1}, {100, 50, 1}, {100, 50, 0},
        {7, 8, 0}, {7, 8, 2}, {7, 8, 2}, {7, 8, 0}};
    EXPECT_EQ(headless_script_remaining(), 8u);
    for (const auto& w : want) {
        Sample s = poll();
        EXPECT_EQ(s.x, w.x);
        EXPECT_EQ(s.y, w.y);
        EXPECT_EQ(s.buttons, w.buttons);
    }
    EXPECT_EQ(headless_script_remaining(), 0u);
    EXPECT_THROW(poll(), ScriptExhausted);
    EXPECT_THROW(wait_frame(), ScriptExhausted);  // a modal loop keeps failing, never hangs
}

TEST_F(HeadlessScript, KeyStepRunsTheSnapshotAtItsPoll) {
    headless_script_key(0x1E);
    // Two idle steps take the next two polls with no keys; the keys step then queues both codes at
    // one step.
    headless_script_idle(2);
    headless_script_keys("\x30\x2E", 2);
    EXPECT_EQ(pop_key(), 0);  // nothing before the editor polls
    poll();
    EXPECT_EQ(pop_key(), 0x1E);
    EXPECT_EQ(pop_key(), 0);
    EXPECT_EQ(key_state[0x1E].load(), 0);  // released again
    poll();
    poll();
    EXPECT_EQ(pop_key(), 0);
    wait_frame();  // frames take steps too
    poll();
    EXPECT_EQ(pop_key(), 0x30);
    EXPECT_EQ(pop_key(), 0x2E);
    // One wait_frame moved virtual time one 16666666 ns frame, read back as 16 ms.
    EXPECT_EQ(elapsed_ms(), 16u);
}

TEST_F(HeadlessScript, HoldKeepsButtonsForItsPollsThenReleases) {
    headless_pointer(3, 4);
    headless_script_hold(2, 3);
    headless_script_hold(1, 0);  // nothing
    for (int i = 0; i < 3; i++) EXPECT_EQ(poll().buttons, 2);
    EXPECT_EQ(poll().buttons, 0);
    EXPECT_EQ(headless_script_remaining(), 0u);
}

TEST_F(HeadlessScript, DirectInputNeverThrowsAndThrowingCanBeTurnedOff) {
    headless_pointer(-5, 2000);
    headless_buttons(1);
    for (int i = 0; i < 3; i++) poll();
    Sample s = poll();
    EXPECT_EQ(s.x, -5);  // unclamped
    EXPECT_EQ(s.y, 2000);
    EXPECT_EQ(s.buttons, 1);
    wait_frame();

    headless_script_idle(1);
    // With throwing off, the two polls past the single idle step do not throw.
    headless_script_throw_when_empty(false);
    poll();
    poll();
    headless_script_throw_when_empty(true);
    EXPECT_THROW(poll(), ScriptExhausted);
    headless_start();
    poll();  // a fresh start forgets the old script
}

TEST_F(HeadlessScript, PointerTakesTheLowSixteenBits) {
    headless_pointer(70000, -70000);
    Sample s = poll();
    // 70000 keeps its low 16 bits read as signed, 70000 - 65536 = 4464; -70000 likewise gives
    // -4464.
    EXPECT_EQ(s.x, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(s.y, int16_t(uint16_t(-70000 & 0xFFFF)));
}

TEST_F(HeadlessScript, CloseRequestsAreCountedAndUnattendedIsSettable) {
    EXPECT_EQ(headless_close_requests(), 0);
    close_main_window();
    close_main_window();
    EXPECT_EQ(headless_close_requests(), 2);
    EXPECT_FALSE(platform_unattended());
    headless_set_unattended(true);
    EXPECT_TRUE(platform_unattended());
    headless_start();
    EXPECT_FALSE(platform_unattended());
    EXPECT_EQ(headless_close_requests(), 0);
}

}  // namespace
