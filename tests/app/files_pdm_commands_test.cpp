// MESH *.PDM and MESH OVERLAY end to end on the headless editor: the menu
// shortcut, the real file selector, the scene, the list and the status line.
#include <cstring>
#include <string>

#include "app/shell_fixture.h"
#include "files/pdm_fixture.h"

namespace {

const uint8 K_M = 0x32, K_RETURN = 0x1C, K_ESCAPE = 0x01, K_DOWN = 0xD0;

class PdmCommand : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        write_text(path("figure.pdm"), fixture_text("pdm_two_nodes.pdm"));
        write_text(path("over.pdm"), fixture_text("pdm_overlay.pdm"));
        write_text(path("notes.pdm"), "not a mesh");
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        clear_box_log();
    }
    // The shortcut with its qualifier held, then what the selector gets.
    void command(uint8 qualifier_key, void (*answer)()) {
        headless_key_down(qualifier_key);
        headless_script_key(K_M);
        headless_script_idle(2);
        answer();
        headless_script_idle(4);
        EXPECT_EQ(run_script(), -1);
        headless_key_up(qualifier_key);
    }
    // Pixels of the list panel that are not its background.
    int list_ink() {
        int ink = 0;
        for (uint8 p : screen_pixels(object_list.x, object_list.y + 20, object_list.width, 20)) ink += p != 3;
        return ink;
    }
};

void press(uint8 scan) {
    headless_script_key(scan);
    headless_script_idle(1);
}

void type_figure() {
    script_text("figure.pdm");
    press(K_RETURN);
}

TEST_F(PdmCommand, AltMLoadsTheTypedFile) {
    int before = list_ink();
    command(SC_LALT, type_figure);
    ASSERT_EQ(object_count, 2) << (box_log().empty() ? "" : box_log().back());
    EXPECT_STREQ(object_table[0].name, "Body");
    EXPECT_STREQ(object_table[1].name, "Head");
    EXPECT_STREQ(status_line.text, "Ready..............");
    EXPECT_TRUE(box_log().empty());
    EXPECT_GT(list_ink(), before);  // two rows of names in the list
    EXPECT_NE(std::string(path_buffer).find("figure.pdm"), std::string::npos);
    EXPECT_EQ(current_screen->requesters, nullptr);
}

// The shortcut's own key is still down when the selector opens; whatever the
// order the chord is let go in, M reaches the name field neither through
// Alt's key-up (which queues every key still held) nor through a repeat.
TEST_F(PdmCommand, TheShortcutKeyIsNotTypedIntoTheSelector) {
    struct Case {
        const char* what;
        void (*release)();
    } cases[] = {
        {"Alt let go first", [] {
             headless_script_key_up(SC_LALT);
             headless_script_idle(1);
             headless_script_key_up(K_M);
         }},
        {"M repeats, then let go first", [] {
             headless_script_key_down(K_M);
             headless_script_idle(1);
             headless_script_key_up(K_M);
             headless_script_key_up(SC_LALT);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::strcpy(base_name, "figure");  // the name field opens empty all the same
        object_count = 0;
        box_script_answer(1);  // a wrong name shows the file error and the load failure
        box_script_answer(1);
        headless_script_key_down(SC_LALT);
        headless_script_key_down(K_M);
        headless_script_idle(2);
        c.release();
        headless_script_idle(1);
        type_figure();
        headless_script_idle(4);
        EXPECT_EQ(run_script(), -1);
        const char* name = std::strrchr(path_buffer, '/');
        EXPECT_STREQ(name ? name + 1 : path_buffer, "figure.pdm");
        EXPECT_EQ(object_count, 2);
        EXPECT_TRUE(box_log().empty()) << box_log().back();
        clear_box_log();
    }
}

TEST_F(PdmCommand, TheSelectorListsTheLowerCaseFile) {
    // "../", "figure.pdm", "notes.pdm", "over.pdm": the second row goes to the name field.
    command(SC_LALT, [] {
        press(K_DOWN);
        press(K_DOWN);
        press(K_RETURN);
    });
    ASSERT_EQ(object_count, 2);
    EXPECT_STREQ(object_table[0].name, "Body");
}

TEST_F(PdmCommand, CancelChangesNothing) {
    ASSERT_EQ(load_pdm_file(path("figure.pdm").c_str()), 1);
    const std::vector<uint8> before = scene_bytes();
    const std::string status = status_line.text;
    command(SC_LALT, [] {
        script_text("over.pdm");
        press(K_ESCAPE);
    });
    EXPECT_EQ(scene_bytes(), before);
    EXPECT_EQ(status_line.text, status);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(PdmCommand, CtrlMOverlaysTheShownMeshes) {
    ASSERT_EQ(load_pdm_file(path("figure.pdm").c_str()), 1);
    command(SC_LCTRL, [] {
        script_text("over.pdm");
        press(K_RETURN);
    });
    EXPECT_TRUE(box_log().empty()) << box_log().back();
    EXPECT_DOUBLE_EQ(object_table[0].pivot.x, -1.0);  // whole units from 1.7
    EXPECT_EQ(object_table[0].face_count, 1);
    EXPECT_EQ(object_table[1].vertex_count, 3);
    EXPECT_STREQ(status_line.text, "Ready..............");
}

TEST_F(PdmCommand, AnotherTextIsNotAMesh) {
    box_script_answer(1);
    command(SC_LALT, [] {
        script_text("notes.pdm");
        press(K_RETURN);
    });
    EXPECT_EQ(object_count, 0);
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back().rfind("Not a PDM Mesh File", 0), 0u);
}

}  // namespace
