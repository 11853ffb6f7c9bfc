// The point exports from their OTHER menu shortcuts on the headless editor,
// through the real file selector, to the file and the status line.
#include <string>

#include "app/shell_fixture.h"
#include "files/pdm_fixture.h"

namespace {

const uint8 K_8 = 0x09, K_9 = 0x0A, K_0 = 0x0B, K_RETURN = 0x1C, K_ESCAPE = 0x01;

class PointExportCommand : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        write_text(path("figure.pdm"), fixture_text("pdm_two_nodes.pdm"));
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", dir.c_str());
        shell.remembered_folder_set = true;
        ASSERT_EQ(load_pdm_file(path("figure.pdm").c_str()), 1);
        clear_box_log();
    }
    // Alt and the key, then the name typed into the selector (or Escape).
    void command(uint8 key, const char* name) {
        headless_key_down(SC_LALT);
        headless_script_key(key);
        headless_script_idle(2);
        if (name) {
            script_text(name);
            headless_script_key(K_RETURN);
        } else {
            headless_script_key(K_ESCAPE);
        }
        headless_script_idle(4);
        EXPECT_EQ(run_script(), -1);
        headless_key_up(SC_LALT);
    }
};

TEST_F(PointExportCommand, AltNineSavesThePoints) {
    command(K_9, "robot.anm");
    // One frame of the seven vertices of the two nodes.
    const std::vector<uint8_t> bytes = read_bytes(path("robot.anm"));
    ASSERT_EQ(bytes.size(), 2u + 2u + 7u * 6u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 7);
    EXPECT_STREQ(status_line.text, "Anim Points File Saved....");
    EXPECT_TRUE(box_log().empty());
}

TEST_F(PointExportCommand, AltZeroSavesPointsAndNormals) {
    command(K_0, "robot.anm");
    EXPECT_EQ(read_bytes(path("robot.anm")).size(), 2u + 2 * (2u + 7u * 6u));
    EXPECT_STREQ(status_line.text, "Anim Points+Normals File Saved....");
}

TEST_F(PointExportCommand, AltEightWithoutTexturedFacesSavesNothing) {
    command(K_8, "robot.msh");
    EXPECT_TRUE(read_bytes(path("robot.msh")).empty());
    EXPECT_STREQ(status_line.text, "No Textured Faces To Save");
}

TEST_F(PointExportCommand, EscapeLeavesTheStatus) {
    const std::string before = status_line.text;
    command(K_9, nullptr);
    EXPECT_EQ(status_line.text, before);
    EXPECT_TRUE(box_log().empty());
}

}  // namespace
