// What a build replaces: the WAD, the SWD and the preview, together or not
// at all; builds of one WAD one after the other, also when one is killed;
// previews only over previews; the editor's settings as they were.
#include "app/wad_script_build_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "screen/info_panel.h"

namespace {

// The three files a build of game.was or game.WAS replaces.
struct OUTPUTS {
    std::vector<uint8> wad, swd, tga;
    bool operator==(const OUTPUTS& o) const { return wad == o.wad && swd == o.swd && tga == o.tga; }
};

// The program with the seam that holds a build between its replacements
// while the file hold names stands.
RUN_OPTIONS held_program() {
    RUN_OPTIONS o;
    o.program = KINETOR_HELD_PROGRAM;
    return o;
}
std::vector<std::string> hold_at(const std::string& hold) { return {"KINETOR_HOLD_WAD_COMMIT=" + hold}; }

// The process has the WAD's turn file open (".game.WAD.lock" beside it).
bool holds_a_turn_file(pid_t pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fds.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        char target[PATH_MAX];
        const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string t(target, size_t(n));
        found = found || (t.size() > 15 && t.compare(t.size() - 15, 15, "/.game.WAD.lock") == 0);
    }
    closedir(d);
    return found;
}

// A file's bytes; nothing for a folder.
std::vector<uint8> bytes_of(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? read_bytes(file) : std::vector<uint8>();
}

class WadOutputsTest : public ScriptBuildTest {
protected:
    void SetUp() override {
        ScriptBuildTest::SetUp();
        // Two scripts of one WAD that give different files.
        write_text(path("game.was"), script_a);
        write_text(path("game.WAS"), script_b);
    }
    OUTPUTS outputs() const {
        return {bytes_of(path("game.WAD")), bytes_of(path("game.SWD")), bytes_of(path("game.TGA"))};
    }
    void put(const OUTPUTS& o) {
        write_bytes(path("game.WAD"), o.wad);
        write_bytes(path("game.SWD"), o.swd);
        write_bytes(path("game.TGA"), o.tga);
    }
    // The two scripts' files, each built alone.
    void build_both_alone() {
        ASSERT_EQ(program("game.WAS").status, 0);
        b = outputs();
        ASSERT_EQ(program("game.was").status, 0);
        a = outputs();
        ASSERT_FALSE(a.wad == b.wad);
        ASSERT_FALSE(a.swd == b.swd);
        ASSERT_FALSE(a.tga.empty());
    }
    // A build of the same WAD that fails once it has its turn.
    void failing_build() {
        write_text(path("game.was"), "ROBOT:missing.prk\r\n");
        PROGRAM_RUN r = program("game.was");
        EXPECT_EQ(r.status, 1) << r.output;
        write_text(path("game.was"), script_a);
    }
    // Staged files left beside the outputs.
    std::vector<std::string> staged_left() const {
        std::vector<std::string> found;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::strncmp(e->d_name, ".kinetor-", 9) == 0) found.push_back(e->d_name);
        if (d) closedir(d);
        return found;
    }
    bool is_a_or_b(const OUTPUTS& o) const { return o == a || o == b; }

    const std::string script_a = "ROBOT:robot.prk\r\nFIRE:SPRITE0 TO SPRITE1   fire.tga\r\n";
    const std::string script_b = "GUARD:nullguard.prk\r\nROCK:rock.prk\r\nFIRE:SPRITE0   fire.tga\r\n";
    OUTPUTS a, b;
};

// --- A failed build ------------------------------------------------------------------

struct FAILED_CASE {
    const char* what;
    std::string script;
    bool swd_folder;       // game.SWD is a folder
    rlim_t file_limit;     // bytes a file may have while the build runs, 0 for no limit
    const char* last_box;
};

const FAILED_CASE failed_cases[] = {
    {"a project that does not load", "ROBOT:robot.prk\r\nGUARD:missing.prk\r\nFIRE:SPRITE0   fire.tga\r\n", false, 0,
     "Error Creating WAD!!!"},
    {"the SWD a folder", "ROBOT:robot.prk\r\nFIRE:SPRITE0   fire.tga\r\n", true, 0, "ERROR: Whilst Making Sprite WAD"},
    // Room for the sprite page's preview and the SWD, not for the two
    // texture pages' preview or the WAD: a disk that fills up.
    {"a disk that fills up", "ROBOT:big.prk\r\nFIRE:SPRITE0   fire.tga\r\n", false, 300000,
     "Error Creating WAD!!!"},
};

class FailedBuildTable : public WadOutputsTest, public ::testing::WithParamInterface<FAILED_CASE> {};

TEST_P(FailedBuildTable, LeavesTheWadTheSwdAndThePreviewAsTheyWere) {
    const FAILED_CASE& c = GetParam();
    // A project whose maps fill two texture pages.
    NodeShape first, second;
    first.word = 1;
    second.word = 2;
    make_project({first, second}, {{0, 0xFFFF, 0xFFFF}, {0, 16 * 256 - 1, 16 * 256 - 1}});
    save_project("big");
    ASSERT_EQ(batch_build("game.was"), 1) << boxes();
    if (c.swd_folder) {
        std::remove(path("game.SWD").c_str());
        ASSERT_EQ(mkdir(path("game.SWD").c_str(), 0755), 0);
    }
    const OUTPUTS before = outputs();
    ASSERT_EQ(before.tga.size(), size_t(18 + PREVIEW_ID_SIZE + PAGE_BYTES));

    write_text(path("game.was"), c.script);
    clear_box_log();
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    if (c.file_limit) {
        struct rlimit limit = {c.file_limit, old_limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const int built = batch_build("game.was");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(built, 0) << c.what;
    EXPECT_EQ(box_log().empty() ? "" : box_log().back(), c.last_box) << boxes();
    EXPECT_TRUE(outputs() == before) << c.what << ": a file was replaced";
    struct stat st;
    if (c.swd_folder) {
        EXPECT_TRUE(stat(path("game.SWD").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    EXPECT_TRUE(staged_left().empty()) << staged_left()[0];
    EXPECT_TRUE(private_entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FailedBuildTable, ::testing::ValuesIn(failed_cases), NameFromWhat());

// --- Builds of one WAD ------------------------------------------------------------------

TEST_F(WadOutputsTest, TwoScriptsBuiltIntoOneWadAtOnceLeaveOneScriptsFiles) {
    build_both_alone();
    int waited = 0, rounds_with_a = 0;
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        PROGRAM_RUN one, two;
        std::thread first([&] { one = program("game.was"); });
        std::thread second([&] { two = program("game.WAS"); });
        first.join();
        second.join();
        ASSERT_EQ(one.status, 0) << one.output;
        ASSERT_EQ(two.status, 0) << two.output;
        const OUTPUTS now = outputs();
        ASSERT_TRUE(is_a_or_b(now)) << "the WAD of one script, the SWD or preview of the other";
        rounds_with_a += now == a;
        for (const PROGRAM_RUN* r : {&one, &two})
            waited += r->output == "Waiting for another build of game.WAD\n";
    }
    EXPECT_TRUE(staged_left().empty());
    EXPECT_TRUE(private_entries().empty()) << private_entries()[0];
    std::printf("60 rounds: %d ended with game.was's files, %d builds waited\n", rounds_with_a, waited);
}

TEST_F(WadOutputsTest, ABuildWaitsForTheOtherAndSaysSo) {
    build_both_alone();
    const std::string hold = path("hold");
    PROGRAM_RUN held, waiting;
    std::thread first([&] { held = run_program({"game.WAS"}, dir, dir, 60000, 0, {}, hold_at(hold), held_program()); });
    struct stat st;
    for (int i = 0; i < 2000 && stat(hold.c_str(), &st) != 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(stat(hold.c_str(), &st), 0) << "the build never came to its replacements";
    // The second build waits once it holds the turn's file open.
    std::atomic<bool> at_the_turn{false};
    std::thread second([&] {
        waiting = run_program({"game.was"}, dir, dir, 60000, 0, [&](pid_t pid) {
            if (!at_the_turn) at_the_turn = holds_a_turn_file(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    });
    for (int i = 0; i < 4000 && !at_the_turn; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(at_the_turn) << "the second build never came to its turn";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(read_bytes(path("game.WAD")) == b.wad) << "the held build's WAD";
    EXPECT_TRUE(read_bytes(path("game.SWD")) == a.swd) << "the second build did not wait";
    std::remove(hold.c_str());
    first.join();
    second.join();
    EXPECT_EQ(held.status, 0) << held.output;
    EXPECT_EQ(held.output, "");
    EXPECT_EQ(waiting.status, 0) << waiting.output;
    EXPECT_EQ(waiting.output, "Waiting for another build of game.WAD\n");
    EXPECT_TRUE(outputs() == a);
    EXPECT_TRUE(private_entries().empty());
}

TEST_F(WadOutputsTest, KilledBetweenTheReplacementsTheNextBuildFinishesThem) {
    build_both_alone();
    const std::string hold = path("hold");
    bool killed = false;
    run_program({"game.WAS"}, dir, dir, 60000, 0, [&](pid_t pid) {
        struct stat st;
        if (!killed && stat(hold.c_str(), &st) == 0) {
            kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }, hold_at(hold), held_program());
    ASSERT_TRUE(killed);
    std::remove(hold.c_str());
    EXPECT_TRUE(read_bytes(path("game.WAD")) == b.wad);
    EXPECT_TRUE(read_bytes(path("game.SWD")) == a.swd) << "the kill did not come between the two";
    // The next build of the WAD puts the rest in place before it fails.
    failing_build();
    EXPECT_TRUE(outputs() == b);
    EXPECT_TRUE(staged_left().empty());
    EXPECT_TRUE(private_entries().empty()) << private_entries()[0];
}

// The program users run has no switch that writes, empties or waits for a
// file: the hold is the test program's alone.
TEST_F(WadOutputsTest, TheProgramUsersRunTakesNoHoldFromItsEnvironment) {
    const std::string hold = path("hold");
    write_text(hold, "a file of the user's");
    const auto start = std::chrono::steady_clock::now();
    PROGRAM_RUN r = run_program({"game.was"}, dir, dir, 30000, 0, {}, hold_at(hold));
    EXPECT_TRUE(r.finished) << "the build waited";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.status, 0) << r.output;
    const std::vector<uint8> left = read_bytes(hold);
    EXPECT_EQ(std::string(left.begin(), left.end()), "a file of the user's");
}

TEST_F(WadOutputsTest, KilledAtAnyMomentTheNextBuildFindsOnePair) {
    build_both_alone();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(program("game.WAS").status, 0);
    const int took = std::max(1, int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start).count()));
    int old_pair = 0, new_pair = 0;
    for (int percent = 5; percent <= 120; percent += 5) {
        SCOPED_TRACE(percent);
        put(a);
        run_program({"game.WAS"}, dir, dir, took * percent / 100);
        failing_build();
        const OUTPUTS now = outputs();
        ASSERT_TRUE(is_a_or_b(now)) << "the files of two builds";
        (now == a ? old_pair : new_pair)++;
        EXPECT_TRUE(staged_left().empty());
    }
    EXPECT_TRUE(private_entries().empty()) << private_entries()[0];
    std::printf("a build takes %d ms; kills left the old files %d times, the new %d\n", took, old_pair, new_pair);
}

// --- The preview -----------------------------------------------------------------------

struct PREVIEW_CASE {
    const char* what;
    const char* file;  // made beside the script before the build
    const char* note;  // the log's reason, null when the preview is written
};

const PREVIEW_CASE preview_cases[] = {
    {"a TGA of another program of the preview's form", "fx.TGA", "that file is no preview of a build"},
    {"an unmarked TGA that is not the WAD's pages", "fx.TGA", "that file is no preview of a build"},
    {"an artist's sheet of the name in another letter case", "fx.tga", "fx.tga beside it is no preview of a build"},
    {"a folder of the preview's name", "fx.TGA", "that file is no preview of a build"},
    {"a preview written before previews were marked", "fx.TGA", "that file is no preview of a build"},
    {"a marked preview of the SWD beside it", "fx.TGA", nullptr},
    {"a marked preview whose pixels were edited", "fx.TGA",
     "that preview was edited: its pixels differ from the checksum in its mark"},
    {"an edited preview of the name in another letter case", "fx.tga", "fx.tga beside it is an edited preview"},
};

class PreviewTable : public WadOutputsTest, public ::testing::WithParamInterface<PREVIEW_CASE> {};

TEST_P(PreviewTable, OnlyAPreviewOfABuildIsReplaced) {
    const PREVIEW_CASE& c = GetParam();
    const std::string what = c.what, file = path(c.file);
    write_text(path("fx.was"), script_a);
    ASSERT_EQ(batch_build("fx.was"), 1) << boxes();
    const std::vector<uint8> fresh = read_bytes(path("fx.TGA"));
    std::remove(path("fx.TGA").c_str());
    if (what == "a TGA of another program of the preview's form") {
        std::vector<uint8> tga(18 + PAGE_BYTES);
        const uint8 head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0};
        std::memcpy(tga.data(), head, 18);
        for (size_t i = 18; i < tga.size(); i++) tga[i] = uint8(i * 7);
        write_bytes(file, tga);
    } else if (what == "an unmarked TGA that is not the WAD's pages") {
        std::vector<uint8> tga = unmarked(fresh);
        tga[1000] ^= 1;
        write_bytes(file, tga);
    } else if (what == "an artist's sheet of the name in another letter case") {
        write_sprite_sheet(file);
    } else if (what == "a folder of the preview's name") {
        ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    } else if (what == "a preview written before previews were marked") {
        write_bytes(file, unmarked(fresh));
    } else if (what == "a marked preview of the SWD beside it") {
        // A build of the sprites alone: its preview shows the sprite page.
        write_text(path("fx.was"), "FIRE:SPRITE0 TO SPRITE1   fire.tga\r\n");
        ASSERT_EQ(batch_build("fx.was"), 1) << boxes();
        write_text(path("fx.was"), script_a);
        ASSERT_FALSE(read_bytes(file) == fresh);
    } else {
        // Mark and header kept, as an image editor keeps them.
        std::vector<uint8> tga = fresh;
        for (size_t i = 18 + PREVIEW_ID_SIZE; i < 18 + PREVIEW_ID_SIZE + 50 * 3; i++) tga[i] = 0xEE;
        ASSERT_FALSE(tga == fresh);
        write_bytes(file, tga);
    }
    const std::vector<uint8> before = bytes_of(file);
    ASSERT_EQ(batch_build("fx.was"), 1) << boxes();
    const std::string log = log_text();
    if (c.note) {
        const std::string line = std::string("Preview fx.TGA not written: ") + c.note + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_TRUE(bytes_of(file) == before);
        if (std::string(c.file) != "fx.TGA") {
            EXPECT_FALSE(std::ifstream(path("fx.TGA")).good()) << "a preview beside the sheet";
        }
    } else {
        EXPECT_EQ(log.find("Preview fx.TGA not written"), std::string::npos) << log;
        EXPECT_TRUE(read_bytes(path("fx.TGA")) == fresh);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewTable, ::testing::ValuesIn(preview_cases), NameFromWhat());

// An image editor keeps the mark and the header of the preview it edits.
TEST_F(WadOutputsTest, APreviewEditedInAnImageEditorIsKeptByTheNextBuild) {
    ASSERT_EQ(program("game.was").status, 0);
    const std::vector<uint8> built = read_bytes(path("game.TGA"));
    ASSERT_EQ(std::system(("cd '" + dir + "' && /usr/bin/convert game.TGA -fill red -draw 'rectangle 0,0 50,50' -alpha off "
                           "game.TGA").c_str()),
              0);
    const std::vector<uint8> edited = read_bytes(path("game.TGA"));
    ASSERT_FALSE(edited == built);
    ASSERT_GE(edited.size(), size_t(18 + PREVIEW_MARK_SIZE));
    ASSERT_EQ(std::string(edited.begin() + 18, edited.begin() + 18 + PREVIEW_MARK_SIZE), PREVIEW_MARK)
        << "the editor dropped the mark";
    PROGRAM_RUN r = program("game.was");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(read_bytes(path("game.TGA")) == edited) << "the edited preview was replaced";
    EXPECT_NE(log_text().find("Preview game.TGA not written: that preview was edited: its pixels differ from the "
                              "checksum in its mark\n"),
              std::string::npos)
        << log_text();
}

TEST_F(WadOutputsTest, APreviewNeverShadowsASheetOfItsName) {
    // game.was cuts its sprites from fx.tga; fx.was names another sheet.
    write_sprite_sheet(path("fx.tga"));
    write_text(path("game.was"), "FIRE:SPRITE0 TO SPRITE5   fx.tga\r\n");
    write_text(path("fx.was"), "ROBOT:robot.prk\r\nFIRE:SPRITE0 TO SPRITE5   fire.tga\r\n");
    ASSERT_EQ(batch_build("game.was"), 1) << boxes();
    const std::vector<uint8> swd = read_bytes(path("game.SWD"));
    ASSERT_EQ(le32(swd, 4), 2u) << "the sheet's two sprites";
    ASSERT_EQ(batch_build("fx.was"), 1) << boxes();
    EXPECT_FALSE(std::ifstream(path("fx.TGA")).good());
    ASSERT_EQ(batch_build("game.was"), 1) << boxes();
    EXPECT_TRUE(read_bytes(path("game.SWD")) == swd) << "sprites cut from something else than the sheet";
}

TEST_F(WadOutputsTest, APreviewIsNeverWrittenOverASheetTheScriptNamesInAnotherCase) {
    write_sprite_sheet(path("FX.tga"));
    write_text(path("fx.was"), "ROBOT:robot.prk\r\nFIRE:SPRITE0   Fx.TgA\r\n");
    ASSERT_EQ(batch_build("fx.was"), 1) << boxes();
    EXPECT_NE(log_text().find("Preview fx.TGA not written: the script names that file\n"), std::string::npos)
        << log_text();
    EXPECT_FALSE(std::ifstream(path("fx.TGA")).good());
}

// Image readers step over the mark: the preview reads as the unmarked one.
// (ImageMagick leaves the bottom-up rows as they lie in the file until it is
// told to turn the image as its header says.)
TEST_F(WadOutputsTest, OtherReadersSeeTheSamePixelsWithTheMark) {
    ASSERT_EQ(batch_build("game.was"), 1) << boxes();
    const std::vector<uint8> marked = read_bytes(path("game.TGA"));
    write_bytes(path("plain.tga"), unmarked(marked));
    write_bytes(path("marked.tga"), marked);
    const std::string pillow = "/usr/bin/python3 " + std::string(KINETOR_TESTS_DIR) + "/textures/pillow_tool.py decode ";
    for (const char* name : {"plain", "marked"}) {
        ASSERT_EQ(std::system((pillow + path(std::string(name) + ".tga") + " " + path(std::string(name) + ".pil") +
                               " TGA").c_str()), 0);
        ASSERT_EQ(std::system(("/usr/bin/convert '" + path(std::string(name) + ".tga") + "' -auto-orient -depth 8 rgb:" +
                               path(std::string(name) + ".rgb")).c_str()), 0);
    }
    const std::vector<uint8> pil = read_bytes(path("marked.pil")), rgb = read_bytes(path("marked.rgb"));
    ASSERT_EQ(std::string(pil.begin(), pil.begin() + 15), "OK RGB 256 256\n");
    EXPECT_TRUE(pil == read_bytes(path("plain.pil")));
    ASSERT_EQ(rgb.size(), size_t(PAGE_BYTES));
    EXPECT_TRUE(rgb == read_bytes(path("plain.rgb")));
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), pil.begin() + 15)) << "the two readers disagree";
}

// --- The editor after Make Wad ---------------------------------------------------------------

// Each setting starts where the build moves it from (env mapping off, WIRE
// and WIRE ONLY on, project mode off, redraws on), so a setting left as the
// build had it shows.
TEST_F(WadOutputsTest, MakeWadPutsBackEverySettingItsCompilesChange) {
    env_mode = 0;
    wire_flag = 1;
    wire_only_flag = 1;
    project_mode = 0;
    redraw_switch = 1;
    print_statistics_panel();
    const std::vector<uint8> env_off = screen_pixels(255, 551, 82, 10);
    env_mode = 1;
    print_statistics_panel();
    ASSERT_FALSE(screen_pixels(255, 551, 82, 10) == env_off) << "the switch's text did not change";
    env_mode = 0;
    const BUILD_SETTINGS settings = build_settings;
    const sint32 modes[2] = {project_mode, redraw_switch};

    ASSERT_EQ(make_wad_in_editor("game.was"), 1) << boxes();
    EXPECT_EQ(build_settings.env_mode, settings.env_mode);
    EXPECT_EQ(build_settings.wire_flag, settings.wire_flag);
    EXPECT_EQ(build_settings.wire_only_flag, settings.wire_only_flag);
    EXPECT_EQ(build_settings.wad_mode, settings.wad_mode);
    EXPECT_EQ(project_mode, modes[0]);
    EXPECT_EQ(redraw_switch, modes[1]);
    print_statistics_panel();
    EXPECT_TRUE(screen_pixels(255, 551, 82, 10) == env_off) << "the switch does not read \"Env mapping OFF\"";
}

// The export turns WAD mode off after every compile, so only a build begun
// with it on shows whether it is put back. (Every compile in WAD mode turns
// env mapping on and the wire frames off, the editor's showing of the
// project after the build too: those are the test above.)
TEST_F(WadOutputsTest, MakeWadPutsBackWadModeAsItFoundIt) {
    wad_mode = 1;
    ASSERT_EQ(make_wad_in_editor("game.was"), 1) << boxes();
    EXPECT_EQ(wad_mode, 1);
    wad_mode = 0;
}

}  // namespace
