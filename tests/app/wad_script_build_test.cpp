// Builds driven by a WAD script as the user starts them (make_wad in batch
// mode, the real program, Make Wad in the editor): the log they leave, the
// builds the game could not load, the files beside the script they must not
// replace, and the build folders of killed and of simultaneous builds.
#include "app/wad_script_build_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/screen/demo_model.h"

namespace {

// --- The log --------------------------------------------------------------------

struct LOG_CASE {
    // Each LOG_CASE builds one script under script_name and compares the log's object lines,
    // everything before the count lines, with lines; an empty lines means the build writes no
    // object line.
    const char* what;
    const char* script_name;
    std::string script;
    std::string lines;  // the log before its count lines
};

const LOG_CASE log_cases[] = {
    {"normal object", "game.was", "ROBOT:z:\\vornk\\graphics\\robot.prk\r\n",
     "Normal Object: ROBOT:z:\\vornk\\graphics\\robot.prk \n"},
    {"static object", "game.was", "ROCK:rock.prk\r\n", "Static Object: 0 \n"},
    {"sprite", "game.was", "FIRE:SPRITE0 TO SPRITE1   fire.tga\r\n", ""},
    {"NULL mesh", "game.was", "GUARD:nullguard.prk\r\n", "Normal Object: GUARD:nullguard.prk \nNULL Node 1 \n"},
    {"skipped preview", "robot.was", "FIRE:SPRITE0   fire.tga\r\nROCK:rock.prk\r\n",
     "Preview robot.TGA not written: a project set of that name is beside it\n"
     "Static Object: 0 \n"
     "Preview robot.TGA not written: a project set of that name is beside it\n"},
};

// Every row of log_cases runs as its own test, named through NameFromWhat.
class ScriptLogTest : public ScriptBuildTest, public ::testing::WithParamInterface<LOG_CASE> {};

TEST_P(ScriptLogTest, ObjectLinesOfABuildFromAScript) {
    const LOG_CASE& c = GetParam();
    write_text(path(c.script_name), c.script);
    // batch_build gives 1 for a finished build; boxes() adds the message boxes of the build to the
    // failure text.
    ASSERT_EQ(batch_build(c.script_name), 1) << boxes();
    EXPECT_EQ(object_lines(), c.lines);
    // The count lines are not compared, only found, so the check holds whatever the counts come
    // to.
    EXPECT_NE(log_text().find("Static Objects     :"), std::string::npos) << "the log ends with its count lines";
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptLogTest, ::testing::ValuesIn(log_cases), NameFromWhat());

TEST_F(ScriptBuildTest, BatchProgramAndMakeWadWriteTheSameLogAndWad) {
    // The same four-slot script is built three ways below. Each way must leave the same log and
    // the same WAD bytes: batch mode, the real program and Make Wad in the editor.
    write_text(path("robot.was"),
               "ROBOT:z:\\vornk\\graphics\\robot.prk\r\n"
               "GUARD:nullguard.prk\r\n"
               "FIRE:SPRITE0 TO SPRITE1   fire.tga\r\n"
               "ROCK:rock.prk\r\n");
    // Here the note gives the reason that the script names the file, not the project-set reason of
    // the table's skipped-preview case.
    const std::string want =
        "Preview robot.TGA not written: the script names that file\n"
        "Normal Object: ROBOT:z:\\vornk\\graphics\\robot.prk \n"
        "Normal Object: GUARD:nullguard.prk \n"
        "NULL Node 1 \n"
        "Static Object: 0 \n"
        "Preview robot.TGA not written: the script names that file\n";

    // The batch build's log and WAD/SWD bytes become the reference for the other two ways.
    ASSERT_EQ(batch_build("robot.was"), 1) << boxes();
    EXPECT_EQ(object_lines(), want);
    const std::string log = log_text();
    const std::vector<uint8> wad = read_bytes(path("robot.WAD")), swd = read_bytes(path("robot.SWD"));
    EXPECT_TRUE(reader_says_ok("robot.WAD"));

    // The old log goes first, so the comparison below reads only what this run wrote and cannot
    // match a leftover log.
    std::remove(path("stower.log").c_str());
    PROGRAM_RUN run = program("robot.was");
    // finished must hold before status is trusted; run.output is shown on failure.
    ASSERT_TRUE(run.finished) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(log_text(), log) << "the real program";
    EXPECT_TRUE(read_bytes(path("robot.WAD")) == wad);

    std::remove(path("stower.log").c_str());
    ASSERT_EQ(make_wad_in_editor("robot.was"), 1) << boxes();
    EXPECT_EQ(log_text(), log) << "Make Wad";
    EXPECT_TRUE(read_bytes(path("robot.WAD")) == wad);
    EXPECT_TRUE(read_bytes(path("robot.SWD")) == swd);
    // No private build entry may be left in the folder after the three builds.
    EXPECT_TRUE(private_entries().empty());
}

// --- Builds the game could not load -------------------------------------------------------

class UnloadableBuildTest : public ScriptBuildTest {
protected:
    // objects.h lists slots P0 to P13 and passes ROCK as the second list to objects_h_text, so a
    // script may use up to 14 P slots.
    void SetUp() override {
        ScriptBuildTest::SetUp();
        std::vector<std::string> names;
        for (int i = 0; i < 14; i++) names.push_back("P" + std::to_string(i));
        write_text(path("objects.h"), objects_h_text(names, {"ROCK"}));
    }
    // Slots P0 on, each naming project.
    std::string copies(const std::string& project, int n) {
        // For example, copies("fig.prk", 2) gives "P0:fig.prk\r\nP1:fig.prk\r\n".
        std::string s;
        for (int i = 0; i < n; i++) s += "P" + std::to_string(i) + ":" + project + "\r\n";
        return s;
    }
};

// A figure of 60 nodes, each turning about two axes in every frame of one
// animation: 129 frame words a frame.
void busy_figure(int frames) {
    // One animation of the given number of frames. Every frame triple is (0.7, 1.1, 0), and
    // interp_step is 0.
    reset_object_model();
    build_tree_model(60, 240, 2);
    EDIT_ANIM& anim = anim_table[0];
    anim.used = 1;
    anim.interp_step = 0;
    anim.frame_count = frames;
    anim.frames.assign(size_t(frames) * size_t(anim_frame_triples(object_count)), EDIT_VECTOR{0.7, 1.1, 0});
    anim_count = 1;
    model.scale_factor = 1.0;
}

struct UNLOADABLE_CASE {
    const char* what;
    int copies;  // of the project in the script
    bool out_of_order;
    const char* message_start;  // of the box that fails the build
    const char* log_line;       // the log keeps it
};

// With 1100 frames of 129 words, one copy takes 1100 × 129 × 2 = 283,800 bytes. Twelve copies give
// 3,405,600 bytes, past the 3,145,728-byte buffer. The second case needs only one copy, because
// its fault is the node order.
const UNLOADABLE_CASE unloadable_cases[] = {
    {"a part past the 3 MB buffer", 12, false,
     "ERROR: The frames part of the WAD is 3405600 bytes, more than the game's 3145728-byte buffer\ngame.WAD not written",
     "ERROR: The frames part of the WAD is 3405600 bytes"},
    {"slots out of depth-first order", 1, true, "ERROR: Node 1 Out Of Tree Order in fig.prk", "Node 1 Out Of Tree Order \n"},
};

class UnloadableTable : public UnloadableBuildTest, public ::testing::WithParamInterface<UNLOADABLE_CASE> {};

TEST_P(UnloadableTable, FailsKeepingTheOldWadSpriteWadAndPreview) {
    const UNLOADABLE_CASE& c = GetParam();
    busy_figure(1100);
    if (c.out_of_order) {
        // Slot 1 is the root's second child: the walk visits another node first.
        std::swap(object_table[0].children[0], object_table[0].children[1]);
    }
    save_project("fig");
    const std::vector<uint8> old_wad = {'o', 'l', 'd'}, old_swd = {'s', 'w', 'd'};
    // The sprite takes slot P12, past the twelve project copies at most (P0 to P11), so the build
    // also has an SWD and a preview to leave alone.
    write_text(path("game.was"), copies("fig.prk", c.copies) + "P12:SPRITE0   fire.tga\r\n");

    // Way 0 is the real program and way 1 is Make Wad. The old files are written again at the
    // start of each pass, so both ways start from the same folder.
    for (int way = 0; way < 2; way++) {
        SCOPED_TRACE(way ? "Make Wad" : "the real program");
        write_bytes(path("game.WAD"), old_wad);
        write_bytes(path("game.SWD"), old_swd);
        write_bytes(path("game.TGA"), marked_preview(0x33));
        clear_box_log();
        if (way == 0) {
            PROGRAM_RUN run = program("game.was");
            ASSERT_TRUE(run.finished) << run.output;
            // The real program reports the failure by exit status 1 and prints both the cause and
            // "Error Creating WAD!!!".
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(c.message_start), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("Error Creating WAD!!!"), std::string::npos) << run.output;
        } else {
            // Make Wad returns 0. rfind(..., 0) == 0 is a prefix test, so one box must begin with
            // the case's message, and the final box must be the generic error.
            EXPECT_EQ(make_wad_in_editor("game.was"), 0);
            bool seen = false;
            for (const std::string& b : box_log()) seen = seen || b.rfind(c.message_start, 0) == 0;
            EXPECT_TRUE(seen) << boxes();
            EXPECT_EQ(box_log().back(), "Error Creating WAD!!!");
            EXPECT_FALSE(has(box_log(), "Wad file created"));
        }
        EXPECT_TRUE(read_bytes(path("game.WAD")) == old_wad);
        EXPECT_TRUE(read_bytes(path("game.SWD")) == old_swd);
        EXPECT_TRUE(read_bytes(path("game.TGA")) == marked_preview(0x33)) << "the preview was replaced";
        // The log keeps the cause even though no WAD was written.
        EXPECT_NE(log_text().find(c.log_line), std::string::npos) << log_text();
        EXPECT_TRUE(private_entries().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnloadableTable, ::testing::ValuesIn(unloadable_cases), NameFromWhat());

TEST_F(UnloadableBuildTest, ElevenCopiesFitTheBuffer) {
    busy_figure(1100);
    save_project("fig");
    write_text(path("game.was"), copies("fig.prk", 11));
    // The log counts frame words: 11 copies × 1100 frames × 129 words = 1,560,900.
    ASSERT_EQ(batch_build("game.was"), 1) << boxes();
    // 1100 frames of 129 words a copy: 3,121,800 bytes, under 3,145,728.
    EXPECT_NE(log_text().find("Frames      : 1560900 x (sint16)\n"), std::string::npos) << log_text();
    EXPECT_TRUE(reader_says_ok("game.WAD"));
}

// --- Files beside the script ---------------------------------------------------------

struct BESIDE_CASE {
    const char* what;
    const char* folder;  // of the script and the file, under the test's folder
    const char* argument;  // the script as the program gets it, from the test's folder
    bool project;          // the file is a project set's section
    bool user_image;       // the file is an image of the user's (not a preview)
    const char* note;      // the log's reason, null when the preview is written
};

// Only the last case, a preview an earlier build left, expects the file to be replaced. Every
// other case expects the log to give the note as the reason.
const BESIDE_CASE beside_cases[] = {
    {"a project named like the script", "", "robot.was", true, false, "a project set of that name is beside it"},
    {"a script in another folder", "outside", "outside/robot.was", true, false,
     "a project set of that name is beside it"},
    {"an image of the user's", "", "robot.was", false, true, "that file is no preview of a build"},
    {"a preview of an earlier build", "", "robot.was", false, false, nullptr},
};

class BesideScriptTest : public ScriptBuildTest, public ::testing::WithParamInterface<BESIDE_CASE> {};

TEST_P(BesideScriptTest, OnlyAPreviewIsReplaced) {
    const BESIDE_CASE& c = GetParam();
    const std::string folder = path(c.folder);
    mkdir(folder.c_str(), 0755);
    // The file whose fate is checked is robot.TGA beside the script, in the case's folder.
    const std::string tga = folder + "/robot.TGA";
    // In the image cases, the robot project files are removed from the test's folder, so no
    // project set named robot sits beside the script.
    if (!c.project)
        for (const char* ext : {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"}) std::remove(path(std::string("robot.") + ext).c_str());
    if (c.project) {
        // The robot project, its page a sheet the build must not touch.
        make_project({NodeShape{}});
        // A "/" joins folder and name only when the folder is not empty.
        save_project(std::string(c.folder) + (c.folder[0] ? "/" : "") + "robot");
    } else if (c.user_image) {
        // A plain 64×64 grey image written by write_tga stands for the user's own picture.
        std::vector<uint8> rgb(64 * 64 * 3, 90);
        ASSERT_EQ(write_tga(tga.c_str(), rgb.data(), 64, 64), 1);
    } else {
        // An earlier build of the sprites alone: its preview shows the sprite page.
        write_text(folder + "/robot.was", "FIRE:SPRITE0   fire.tga\r\n");
        // This first build, of a sprite alone, writes the preview that the second build should
        // replace.
        ASSERT_EQ(batch_build(c.argument), 1) << boxes();
    }
    const std::vector<uint8> before = read_bytes(tga);
    ASSERT_FALSE(before.empty());
    // The script names neither the file nor its project.
    const std::string script = std::string("FIRE:SPRITE0   fire.tga\r\nROCK:") + dir + "/rock.prk\r\n";
    write_text(folder + "/robot.was", script);
    ASSERT_EQ(batch_build(c.argument), 1) << boxes();
    const std::vector<uint8> after = read_bytes(tga);
    if (c.note) {
        EXPECT_TRUE(after == before) << "the build replaced " << tga;
        const std::string line = std::string("Preview ") + c.argument;
        // The note is built from the argument. For example, "Preview outside/robot.was" drops its
        // last three characters and gains "TGA not written: " plus the reason.
        const std::string note = line.substr(0, line.size() - 3) + "TGA not written: " + c.note + "\n";
        EXPECT_EQ(object_lines(), note + "Static Object: 0 \n" + note);
    } else {
        // A written preview is an 18-byte TGA header, PREVIEW_ID_SIZE bytes of id, and 196,608 =
        // 256 × 256 × 3 pixel bytes.
        EXPECT_EQ(after.size(), size_t(18 + PREVIEW_ID_SIZE + 196608));
        EXPECT_FALSE(after == before) << "the old preview was not replaced";
        EXPECT_EQ(object_lines(), "Static Object: 0 \n");
    }
    // The WAD is built beside the script, in the case's folder.
    EXPECT_TRUE(reader_says_ok(std::string(c.folder) + (c.folder[0] ? "/" : "") + "robot.WAD"));
}

INSTANTIATE_TEST_SUITE_P(Table, BesideScriptTest, ::testing::ValuesIn(beside_cases), NameFromWhat());

// --- Build folders ---------------------------------------------------------------------

class ManyProjectsTest : public ScriptBuildTest {
protected:
    void SetUp() override {
        ScriptBuildTest::SetUp();
        std::vector<std::string> names;
        // The names run S0 to S401. The script fills S0 to S399 with robot.prk and puts a
        // two-sprite range in S400.
        for (int i = 0; i <= 401; i++) names.push_back("S" + std::to_string(i));
        objects = objects_h_text(names, {"ROCK"});
        for (int i = 0; i < 400; i++) script += "S" + std::to_string(i) + ":robot.prk\r\n";
        script += "S400:SPRITE0 TO SPRITE1   fire.tga\r\n";
        write_text(path("objects.h"), objects);
        write_text(path("game.was"), script);
    }
    // A second folder with the same files.
    std::string copy_folder(const std::string& name) {
        // Each copy holds the robot project, fire.tga, objects.h and game.was, so a build in it
        // needs nothing from the test's folder.
        const std::string other = path(name);
        mkdir(other.c_str(), 0755);
        for (const char* ext : {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"})
            write_bytes(other + "/robot." + ext, read_bytes(path(std::string("robot.") + ext)));
        write_bytes(other + "/fire.tga", read_bytes(path("fire.tga")));
        write_text(other + "/objects.h", objects);
        write_text(other + "/game.was", script);
        return other;
    }
    std::string objects, script;
};

TEST_F(ManyProjectsTest, KilledBuildsLeaveNothingOnceTheNextBuildRan) {
    // One whole build is timed, so the runs below can be cut off at fractions of its length.
    const auto start = std::chrono::steady_clock::now();
    PROGRAM_RUN whole = program("game.was");
    const int took = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    ASSERT_EQ(whole.status, 0) << whole.output;
    const std::vector<uint8> wad = read_bytes(path("game.WAD"));
    int left = 0;
    for (int percent : {5, 20, 40, 60, 80, 95}) {
        // The last argument cuts each run short at that share of a whole build. If the whole build
        // took 2000 ms, the cuts fall at 100, 400, 800, 1200, 1600 and 1900 ms.
        run_program({"game.was"}, dir, dir, took * percent / 100);
        left += int(private_entries().size());
    }
    // At least one cut-off run must leave a build folder; otherwise the clean-up check below would
    // prove nothing.
    EXPECT_GT(left, 0) << "no kill left a build folder behind";
    // One finished build must remove what the killed runs left and still give the same WAD bytes.
    PROGRAM_RUN next = program("game.was");
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(private_entries().empty()) << private_entries().size() << " entries left, the first "
                                           << private_entries()[0];
    EXPECT_TRUE(read_bytes(path("game.WAD")) == wad);
    std::printf("a 400-project build takes %d ms; the kills left %d build folders in all\n", took, left);
}

TEST_F(ManyProjectsTest, TwoBuildsAtOnceInOneTmpdirGiveTheSameBytes) {
    // A lone build gives the reference WAD and SWD bytes.
    PROGRAM_RUN alone = program("game.was");
    ASSERT_EQ(alone.status, 0) << alone.output;
    const std::vector<uint8> wad = read_bytes(path("game.WAD")), swd = read_bytes(path("game.SWD"));
    // Both copies are built with dir as the third argument to run_program, so the two runs share
    // one tmpdir.
    const std::string a = copy_folder("a"), b = copy_folder("b");
    // A delay of 0 starts both runs together; 150 ms starts the second partway into the first.
    for (int delay_ms : {0, 150}) {
        SCOPED_TRACE(delay_ms);
        // The old WADs go first, so the comparisons read bytes these runs wrote.
        std::remove((a + "/game.WAD").c_str());
        std::remove((b + "/game.WAD").c_str());
        PROGRAM_RUN first, second;
        std::thread one([&] { first = run_program({"game.was"}, a, dir); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        std::thread two([&] { second = run_program({"game.was"}, b, dir); });
        one.join();
        two.join();
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_EQ(second.status, 0) << second.output;
        EXPECT_TRUE(read_bytes(a + "/game.WAD") == wad);
        EXPECT_TRUE(read_bytes(b + "/game.WAD") == wad);
        EXPECT_TRUE(read_bytes(a + "/game.SWD") == swd);
        EXPECT_TRUE(read_bytes(b + "/game.SWD") == swd);
        EXPECT_TRUE(private_entries().empty());
    }
}

// --- Make Wad in the editor ---------------------------------------------------------------

TEST_F(ScriptBuildTest, MakeWadShowsTheLastExportedProject) {
    // word 1 on each shape with the 64×64 map gives three textured nodes; their x and y are
    // tripled before the save.
    NodeShape textured;
    textured.word = 1;
    const TEXTURE_INFO map64 = {0, 64 * 256 - 1, 64 * 256 - 1};
    make_project({textured, textured, textured}, {map64});
    for (int s = 0; s < 3; s++)
        for (EDIT_VERTEX& v : object_table[s].vertices) v.x *= 3, v.y *= 3;
    save_project("guard");
    write_text(path("game.was"), "ROBOT:robot.prk\r\nGUARD:guard.prk\r\n");
    // What LOAD PROJECT shows of the same project.
    ASSERT_EQ(load_from("guard.prk"), 1);
    const std::vector<uint8> loaded_view = view();
    const std::vector<uint8> loaded_list = list_pixels();
    const std::vector<uint8> loaded_page = texture_page.texels;
    // restart empties the editor, and the empty view must differ from the loaded one, or the
    // checks below would pass without Make Wad showing anything.
    restart();
    const std::vector<uint8> empty_view = view();
    ASSERT_FALSE(empty_view == loaded_view);

    // Make Wad must leave the editor showing guard, the last project the script exports, as LOAD
    // PROJECT showed it.
    ASSERT_EQ(make_wad_in_editor("game.was"), 1) << boxes();
    EXPECT_EQ(object_count, 3);
    EXPECT_STREQ(object_table[2].name, "N2");
    EXPECT_TRUE(view() == loaded_view) << "the view does not show the last project";
    EXPECT_TRUE(list_pixels() == loaded_list) << "the object list does not show it";
    EXPECT_TRUE(texture_page.texels == loaded_page) << "its texture page is not there";
}

// --- Messages -------------------------------------------------------------------------------

TEST_F(ScriptBuildTest, ATruncatedTgaSectionNamesItsReasonAsLoadProjectDoes) {
    std::vector<uint8> tga = read_bytes(path("rock.TGA"));
    ASSERT_GT(tga.size(), 1000u);
    // Cutting 1000 bytes makes the file truncated. For a file of N bytes, the message reads
    // "(N-1000 of N bytes)".
    tga.resize(tga.size() - 1000);
    write_bytes(path("rock.TGA"), tga);
    // The buffer holds the full path plus the fixed text around it.
    char want[PATH_CAPACITY + 120];
    std::snprintf(want, sizeof want, " TGA File Not Loaded Correctly\n%s: TGA data is truncated (%zu of %zu bytes)",
                  path("rock.TGA").c_str(), tga.size(), tga.size() + 1000);
    // The build and LOAD PROJECT must give the same box text for the same broken section.
    write_text(path("game.was"), "ROCK:" + path("rock.prk") + "\r\n");
    EXPECT_EQ(batch_build("game.was"), 0);
    EXPECT_TRUE(has(box_log(), want)) << boxes();
    clear_box_log();
    EXPECT_EQ(load_from("rock.prk"), 0);
    EXPECT_TRUE(has(box_log(), want)) << boxes();
}

}  // namespace
