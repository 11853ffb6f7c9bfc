// The whole batch build: projects saved by the project set, a sprite slot and
// an undefined slot, built by the real program without a display; the WAD
// decoded by the independent reader, and a second build byte for byte equal.
#include <dirent.h>
#include <sys/stat.h>

#include "app/project_set_fixture.h"
#include "wad/program_run.h"
#include "wad/wad_script_fixture.h"
#include "wad/wad.h"

namespace {

class BatchEndToEnd : public ProjectSetTest {
protected:
    void SetUp() override {
        ProjectSetTest::SetUp();
        tmp = path("tmp");
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    }
    int private_folders() const {
        char uid[32];
        std::snprintf(uid, sizeof uid, "%u", unsigned(geteuid()));
        DIR* d = opendir((tmp + "/kinetor-" + uid).c_str());
        if (!d) return 0;
        int found = 0;
        while (dirent* e = readdir(d)) found += e->d_type == DT_DIR && e->d_name[0] != '.';
        closedir(d);
        return found;
    }
    std::string tmp;
};

TEST_F(BatchEndToEnd, BuildsTheWadAndBuildsItAgainTheSame) {
    build_project(0);
    ASSERT_EQ(save_as("hero.prk"), 1);
    restart();
    build_project(1);
    ASSERT_EQ(save_as("robot.prk"), 1);
    write_sprite_sheet(path("fire.tga"));
    write_text("objects.h", objects_h_text({"HERO", "FIRE", "EMPTY", "ROBOT", "LAST"}, {"LAMP"}));
    write_text("game.was",
               "HERO:hero.prk\r\n"
               "FIRE:SPRITE0 TO SPRITE1   fire.tga\r\n"
               "ROBOT:z:\\vornk\\graphics\\robot.prk\r\n");

    PROGRAM_RUN first = run_program({"game.was"}, dir, tmp);
    ASSERT_TRUE(first.finished) << first.output;
    ASSERT_EQ(first.status, 0) << first.output;
    for (const char* made : {"game.WAD", "game.SWD", "game.TGA", "stower.log"})
        EXPECT_TRUE(std::ifstream(path(made)).good()) << made;
    EXPECT_EQ(private_folders(), 0);
    EXPECT_TRUE(reference_check(KINETOR_TESTS_DIR "/wad/wad_reader.py", path("game.WAD"), path("reader.txt")));
    const std::vector<uint8> wad = read_bytes(path("game.WAD")), swd = read_bytes(path("game.SWD")),
                             tga = read_bytes(path("game.TGA"));
    EXPECT_FALSE(wad.empty());
    EXPECT_GT(swd.size(), 16u) << "the sprite slot's sprites are in the sprite WAD";

    PROGRAM_RUN second = run_program({"game.was"}, dir, tmp);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(read_bytes(path("game.WAD")) == wad) << "a second build differs";
    EXPECT_TRUE(read_bytes(path("game.SWD")) == swd);
    EXPECT_TRUE(read_bytes(path("game.TGA")) == tga);
    // The script is rewritten only by the editor, never by a batch build.
    std::vector<uint8> script = read_bytes(path("game.was"));
    EXPECT_EQ(std::string(script.begin(), script.end()),
              "HERO:hero.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\nROBOT:z:\\vornk\\graphics\\robot.prk\r\n");
}

// Folders in a script's paths are found whatever their case, as file names
// are: each case builds the bytes of the script that names them exactly.
TEST_F(BatchEndToEnd, ScriptFoldersAreFoundInAnyCase) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path("sub/Deep").c_str(), 0700), 0);
    build_project(0);
    ASSERT_EQ(save_as("sub/hero.prk"), 1);
    restart();
    build_project(1);
    ASSERT_EQ(save_as("sub/Deep/robot.prk"), 1);
    write_text("objects.h", objects_h_text({"HERO", "ROBOT", "LAST"}, {}));
    write_text("exact.was", "HERO:sub\\hero.prk\r\nROBOT:sub\\Deep\\robot.prk\r\n");
    PROGRAM_RUN exact = run_program({"exact.was"}, dir, tmp);
    ASSERT_EQ(exact.status, 0) << exact.output;
    const std::vector<uint8> want = read_bytes(path("exact.WAD"));
    ASSERT_FALSE(want.empty());
    struct { const char* what; const char* script; } cases[] = {
        {"folder in capitals", "HERO:SUB\\HERO.PRK\r\nROBOT:SUB\\DEEP\\ROBOT.PRK\r\n"},
        {"mixed case", "HERO:Sub\\hero.prk\r\nROBOT:sUB\\deep\\Robot.Prk\r\n"},
        {"a game folder first", "HERO:z:\\vornk\\SUB\\hero.prk\r\nROBOT:Z:\\VORNK\\GRAPHICS\\SUB\\DEEP\\ROBOT.PRK\r\n"},
    };
    for (const auto& c : cases) {
        write_text("other.was", c.script);
        PROGRAM_RUN run = run_program({"other.was"}, dir, tmp);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.output;
        EXPECT_TRUE(read_bytes(path("other.WAD")) == want) << c.what;
    }
}

// A normal object with a vertex past what a word holds fails the batch build
// with the point, the node and the project named, and the old WAD stays.
TEST_F(BatchEndToEnd, AVertexPastAWordFailsTheBuildAndKeepsTheWad) {
    build_project(0);
    ASSERT_EQ(save_as("hero.prk"), 1);
    write_text("objects.h", objects_h_text({"HERO", "LAST"}, {}));
    write_text("game.was", "HERO:hero.prk\r\n");
    PROGRAM_RUN good = run_program({"game.was"}, dir, tmp);
    ASSERT_EQ(good.status, 0) << good.output;
    const std::vector<uint8> wad = read_bytes(path("game.WAD"));
    ASSERT_FALSE(wad.empty());

    object_table[1].vertices[0].x = 60000.0 / scale_factor;
    ASSERT_EQ(save_as("far.prk"), 1);
    write_text("game.was", "HERO:far.prk\r\n");
    PROGRAM_RUN far = run_program({"game.was"}, dir, tmp);
    ASSERT_TRUE(far.finished) << far.output;
    EXPECT_EQ(far.status, 1) << far.output;
    EXPECT_NE(far.output.find("Object 1: a point lies at 60000, past what a word holds\n"), std::string::npos)
        << far.output;
    EXPECT_NE(far.output.find("ERROR: Node 1 (PART1) does not fit its words\nfar.prk\n"), std::string::npos)
        << far.output;
    EXPECT_TRUE(read_bytes(path("game.WAD")) == wad) << "the old WAD is kept";
    EXPECT_EQ(private_folders(), 0);
}

}  // namespace
