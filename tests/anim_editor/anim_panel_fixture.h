// Shared set-up for the animation editor's panel tests: a headless screen on
// fresh state with the animation editor marked open, and animations made in
// memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "support/fresh_anim_editor.h"
#include "support/winsys_support.h"

// Animations of the given frame counts named A0, A1, ... (no frame data).
inline void make_named_anims(const std::vector<sint32>& frames) {
    anim_count = sint32(frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        anim_table[i].used = 1;
        anim_table[i].frame_count = frames[i];
        std::snprintf(anim_table[i].name, sizeof anim_table[i].name, "A%d", int(i));
    }
}

class AnimPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        anim_editor_fresh_state();
        ASSERT_NE(winsys_open_test_screen(), nullptr);
        anim_editor_active = 1;
        clear_box_log();
    }
    void TearDown() override {
        anim_editor_active = 0;
        headless_buttons(0);
        winsys_close_test_screen();
        anim_editor_fresh_state();
    }
    // The pointer where a click of the current event would be.
    static void point(int x, int y) {
        headless_pointer(x, y);
        mouse_x = sint16(x);
        mouse_y = sint16(y);
    }
};
