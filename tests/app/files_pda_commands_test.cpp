// ANIM *.PDA and ANIM OVERLAY end to end on the headless editor: the menu
// shortcuts, their preconditions, the real file selector and the list.
#include <string>

#include "app/shell_fixture.h"
#include "files/pda_fixture.h"

namespace {

const uint8 K_A = 0x1E, K_I = 0x17, K_RETURN = 0x1C;

// No figure is loaded at the start; the tests that need one call load_figure. notes.pda holds a
// PDM header line, so it is a file of the wrong kind under the right extension.
class PdaCommand : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        write_text(path("walk.pda"), fixture_text("pda_walk.pda"));
        write_text(path("notes.pda"), "PDM Mesh File.\r\n");
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        clear_box_log();
    }
    // Alt and the key, then what the selector (and anything after it) gets.
    void command(uint8 key, void (*answer)()) {
        headless_key_down(SC_LALT);
        headless_script_key(key);
        headless_script_idle(2);
        if (answer) answer();
        headless_script_idle(4);
        EXPECT_EQ(run_script(), -1);
        headless_key_up(SC_LALT);
    }
    // The figure is read from the fixtures folder, and its boxes are cleared so they do not count
    // against the command.
    void load_figure() {
        ASSERT_EQ(load_pdm_file(fixture_path("pda_figure.pdm").c_str()), 1);
        clear_box_log();
    }
    std::string last_box() const { return box_log().empty() ? std::string() : box_log().back(); }
};

void type_name(const char* name) {
    script_text(name);
    headless_script_key(K_RETURN);
    headless_script_idle(1);
}

TEST_F(PdaCommand, BothNeedAFigureAndTheOverlayAnAnimation) {
    // Each refusal raises one box, so an answer is queued before each command.
    box_script_answer(1);
    command(K_A, nullptr);
    EXPECT_EQ(last_box(), " Load A Mesh File First!!");
    box_script_answer(1);
    command(K_I, nullptr);
    EXPECT_EQ(last_box(), " Load A Mesh File First!!");
    load_figure();
    box_script_answer(1);
    command(K_I, nullptr);
    EXPECT_EQ(last_box(), "There are no existing anims to overlay!");
    EXPECT_EQ(anim_count, 0);
}

TEST_F(PdaCommand, AltALoadsTheTypedFile) {
    load_figure();
    command(K_A, [] { type_name("walk.pda"); });
    EXPECT_TRUE(box_log().empty()) << last_box();
    ASSERT_EQ(anim_count, 1);
    EXPECT_STREQ(anim_table[0].name, "Walk_Cycle");
    EXPECT_STREQ(status_line.text, "Ready..............");
    EXPECT_NE(std::string(path_buffer).find("walk.pda"), std::string::npos);
    EXPECT_EQ(current_screen->requesters, nullptr);
}

TEST_F(PdaCommand, AnotherFileIsNamedAndChangesNothing) {
    load_figure();
    // A snapshot of the animation data, which the refused load must leave unchanged.
    const std::vector<uint8> before = animation_state();
    box_script_answer(1);
    command(K_A, [] { type_name("notes.pda"); });
    EXPECT_EQ(animation_state(), before);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0].rfind("Not a PDA Animation File\n", 0), 0u) << box_log()[0];
    EXPECT_NE(box_log()[0].find("notes.pda"), std::string::npos);
}

TEST_F(PdaCommand, AltIOverlaysThePickedAnimation) {
    load_figure();
    ASSERT_EQ(load_pda_string(pda_text({"Body", "Head"}, 4, 1, "Old")), 1);
    command(K_I, [] {
        type_name("walk.pda");
        // After the file is named, a list of its animations is offered; picking entry 0 overlays
        // Walk_Cycle in place of the existing four-frame animation.
        script_list_pick(0);
    });
    EXPECT_TRUE(box_log().empty()) << last_box();
    EXPECT_EQ(anim_count, 1);
    EXPECT_STREQ(anim_table[0].name, "Walk_Cycle");
    EXPECT_EQ(anim_table[0].frame_count, 2);
}

}  // namespace
