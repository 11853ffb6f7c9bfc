// Shared set-up for the editor shell and screen layout tests: a headless
// shell, fresh editor state and a temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "support/fresh_app.h"
#include "support/test_support.h"
#include "support/winsys_support.h"
#include "textures/textures.h"
#include "winsys/winsys.h"

class EditorTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        app_fresh_state();
    }
    void TearDown() override {
        if (current_screen) close_scrn(current_screen);
        app_fresh_state();
        TempDirTest::TearDown();
    }
};

// The editor started (log, screen, layout, help) with an empty script.
class StartedEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(start_editor());
        headless_clear_presented();
    }
    // Runs loop passes; the exit status when the quit path ran, else -1.
    int passes(int count) {
        try {
            for (int i = 0; i < count; i++) main_loop_pass();
        } catch (const EditorExit& done) {
            return done.status;
        }
        return -1;
    }
    // Runs passes until the script is used up.
    int run_script() {
        try {
            while (headless_script_remaining() > 0) main_loop_pass();
        } catch (const EditorExit& done) {
            return done.status;
        }
        return -1;
    }
    uint8 px(int x, int y) const { return screen_pixel(x, y); }
};
