// The batch build as a build server meets it: the real program started with
// one argument and no display, its exit status, its messages on stderr and
// nothing left behind.
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include "wad/program_run.h"
#include "support/private_xvfb.h"

namespace {

class BatchBuildTest : public WadScriptTest {
protected:
    void SetUp() override {
        WadScriptTest::SetUp();
        tmp = path("tmp");
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        write_text("objects.h", objects_h_text({"CRATE", "ROBOT", "LAST"}, {"TREE"}));
    }
    PROGRAM_RUN run(const std::string& argument) { return run_program({argument}, dir, tmp); }
    // Folders left in the private folder (build folders not removed).
    std::vector<std::string> left_folders() const {
        std::vector<std::string> found;
        char uid[32];
        std::snprintf(uid, sizeof uid, "%u", unsigned(geteuid()));
        const std::string priv = tmp + "/kinetor-" + uid;
        DIR* d = opendir(priv.c_str());
        if (!d) return found;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            struct stat st;
            if (name != "." && name != ".." && stat((priv + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                found.push_back(name);
        }
        closedir(d);
        return found;
    }
    std::string tmp;
};

struct FAIL_CASE {
    const char* what;
    const char* argument;
    std::string script;  // written as game.was when not empty
    const char* message;
};

const FAIL_CASE fail_cases[] = {
    {"empty argument", "", "", "ERROR: No WAD script named: give the script's path as the one argument"},
    {"missing script", "none.was", "", "none.was not found: Create new wad 'none.was'?"},
    {"bad line", "game.was", "CRATE:crate.prk\r\nROBOT:c:\\art\\robot.prk\r\n",
     "ERROR: game.was line 2: No such folder here: c:\\art\\robot.prk"},
    {"a project that fails to load", "game.was", "CRATE:missing.prk\r\n", "Error Creating WAD!!!"},
    {"other drive as the argument", "d:\\wads\\game.was", "", "ERROR: WAD script No such folder here: d:\\wads\\game.was"},
};

class BatchFailTest : public BatchBuildTest, public ::testing::WithParamInterface<FAIL_CASE> {};

TEST_P(BatchFailTest, ExitsOneWithTheMessageAndLeavesNothing) {
    const FAIL_CASE& c = GetParam();
    if (!c.script.empty()) write_text("game.was", c.script);
    write_text("game.WAD", "old wad");
    PROGRAM_RUN r = run(c.argument);
    ASSERT_TRUE(r.finished) << c.what << "\n" << r.output;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.output.find(std::string(c.message) + "\n"), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_TRUE(left_folders().empty()) << c.what;
    EXPECT_EQ(text_of("game.WAD"), "old wad") << c.what;
    if (!c.script.empty()) {
        EXPECT_EQ(text_of("game.was"), c.script) << c.what;
    }
    EXPECT_FALSE(std::ifstream(path("none.WAS")).good()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchFailTest, ::testing::ValuesIn(fail_cases), NameFromWhat());

// A log or a list the build writes that is no regular file is refused with
// a message; the build never waits on it.
struct NOT_A_FILE_CASE {
    const char* what;
    const char* name;
    const char* kind;   // as make_unreadable_file takes it
    int status;
    const char* message;
};

const NOT_A_FILE_CASE not_a_file_cases[] = {
    {"a FIFO as the log", "stower.log", "fifo", 1, "ERROR: Cannot create log file\nstower.log: Not a regular file\n"},
    {"a folder as the log", "stower.log", "folder", 1, "ERROR: Cannot create log file\nstower.log: Is a directory\n"},
    {"a FIFO as objects.txt", "objects.txt", "fifo", 0, "  Not a regular file\nobjects.txt\n"},
};

class BatchNotAFileTest : public BatchBuildTest, public ::testing::WithParamInterface<NOT_A_FILE_CASE> {};

TEST_P(BatchNotAFileTest, IsRefusedAndNothingWaits) {
    const NOT_A_FILE_CASE& c = GetParam();
    write_text("game.was", "CRATE:SPRITE0   fire.tga\r\n");
    write_sprite_sheet(path("fire.tga"));
    make_unreadable_file(path(c.name), c.kind);
    PROGRAM_RUN r = run_program({"game.was"}, dir, tmp, 20000);
    remove_unreadable_file(path(c.name));
    ASSERT_TRUE(r.finished) << c.what << ": the build hung";
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(std::ifstream(path("game.WAD")).good(), c.status == 0) << c.what;
    EXPECT_TRUE(left_folders().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchNotAFileTest, ::testing::ValuesIn(not_a_file_cases), NameFromWhat());

// The private folder is the build's temporary folder in its messages (the
// autosave's word is the autosave's).
TEST_F(BatchBuildTest, APrivateFolderThatIsNoFolderIsNamedTheTemporaryFolder) {
    write_text("game.was", "CRATE:SPRITE0   fire.tga\r\n");
    write_sprite_sheet(path("fire.tga"));
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", unsigned(geteuid()));
    const std::string priv = tmp + "/kinetor-" + uid;
    write_text(priv, "a file");
    PROGRAM_RUN r = run("game.was");
    ASSERT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("ERROR: No folder for the WAD parts\nThe temporary folder " + priv + " is not a folder\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("autosave"), std::string::npos) << r.output;
}

// A build server has no display and no login session either, or names a
// display that nobody serves: the build starts no window, no SDL video, no
// colour tick: one thread, and nothing on stderr but the build's own
// messages.

// What was seen of the running program: how often, and its threads' names.
struct THREADS_SEEN {
    int looks = 0;        // samples taken once the program itself ran
    size_t most = 0;      // the most threads at one look
    std::string names;    // every name seen, in brackets
};

void look_at_threads(pid_t pid, THREADS_SEEN& seen) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(task.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(task + "/" + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(d);
    // Before the exec the child is a copy of this test.
    if (std::find(names.begin(), names.end(), "kinetor") == names.end()) return;
    seen.looks++;
    seen.most = std::max(seen.most, names.size());
    for (const std::string& n : names)
        if (seen.names.find("[" + n + "]") == std::string::npos) seen.names += "[" + n + "]";
}


struct DISPLAY_CASE {
    const char* what;
    std::vector<std::string> environment;  // '@' stands for the dead display's number, '~' for the test's folder
};

const DISPLAY_CASE display_cases[] = {
    {"no display", {}},
    {"a dead X display", {"DISPLAY=:@"}},
    {"a dead X display over TCP", {"DISPLAY=127.0.0.1:@.0"}},
    {"a dead X display asked for by driver", {"SDL_VIDEODRIVER=x11", "DISPLAY=:@"}},
    {"a dead Wayland display", {"WAYLAND_DISPLAY=wayland-@", "XDG_RUNTIME_DIR=~"}},
    {"dead X and Wayland displays", {"DISPLAY=:@", "WAYLAND_DISPLAY=/nowhere/wayland-@"}},
};

struct QUIET_CASE {
    const char* what;
    std::string script;  // written as game.was when not empty
    int status;
    const char* output;  // all the program writes
};

const QUIET_CASE quiet_cases[] = {
    {"a build of a sprite slot", "CRATE:SPRITE0 TO SPRITE1 fire.tga\r\n", 0, ""},
    {"a missing script", "", 1, "game.was not found: Create new wad 'game.was'?\n"},
};

// The case's environment with the dead display's number and the folder filled in.
std::vector<std::string> environment(const DISPLAY_CASE& d, const std::string& folder) {
    const std::string number = std::to_string(dead_display_number());
    std::vector<std::string> out;
    for (std::string e : d.environment) {
        for (size_t at; (at = e.find('@')) != std::string::npos;) e.replace(at, 1, number);
        for (size_t at; (at = e.find('~')) != std::string::npos;) e.replace(at, 1, folder);
        out.push_back(e);
    }
    return out;
}

class BatchNoDisplayCase : public BatchBuildTest,
                           public ::testing::WithParamInterface<std::tuple<DISPLAY_CASE, QUIET_CASE>> {};

TEST_P(BatchNoDisplayCase, OneThreadAndOnlyTheBuildsOwnWords) {
    const DISPLAY_CASE& d = std::get<0>(GetParam());
    const QUIET_CASE& c = std::get<1>(GetParam());
    SCOPED_TRACE(d.what);
    if (!c.script.empty()) write_text("game.was", c.script);
    write_sprite_sheet(path("fire.tga"));
    const std::vector<std::string> env = environment(d, dir);
    THREADS_SEEN seen;
    // A build is over in milliseconds: run again until the program was seen running.
    for (int attempt = 0; attempt < 5 && seen.looks == 0; attempt++) {
        PROGRAM_RUN r =
            run_program({"game.was"}, dir, tmp, 60000, 0, [&](pid_t pid) { look_at_threads(pid, seen); }, env);
        ASSERT_TRUE(r.finished) << c.what << "\n" << r.output;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output, c.output) << c.what;
    }
    ASSERT_GT(seen.looks, 0) << c.what << ": the program was never seen running";
    EXPECT_EQ(seen.most, 1u) << c.what << ": " << seen.names;
    if (c.status == 0) {
        EXPECT_TRUE(std::ifstream(path("game.WAD")).good()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BatchNoDisplayCase,
                         ::testing::Combine(::testing::ValuesIn(display_cases), ::testing::ValuesIn(quiet_cases)),
                         [](const ::testing::TestParamInfo<std::tuple<DISPLAY_CASE, QUIET_CASE>>& info) {
                             return case_name(std::get<0>(info.param).what) + "_" +
                                    case_name(std::get<1>(info.param).what);
                         });

// Without a batch argument someone has to look: with no display that
// answers, the start says so and ends with 1, whatever SDL said before, and
// the editor never started: the last run's log is left alone.
class InteractiveNoDisplayCase : public BatchBuildTest, public ::testing::WithParamInterface<DISPLAY_CASE> {};

TEST_P(InteractiveNoDisplayCase, SaysItCannotMakeTheWindow) {
    const DISPLAY_CASE& d = GetParam();
    write_text("kinetor.log", "the last run\n");
    PROGRAM_RUN r = run_program({}, dir, tmp, 20000, 0, {}, environment(d, dir));
    ASSERT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Unable To Create Window\n"), std::string::npos) << r.output;
    EXPECT_EQ(text_of("kinetor.log"), "the last run\n");
}

INSTANTIATE_TEST_SUITE_P(Table, InteractiveNoDisplayCase, ::testing::ValuesIn(display_cases), NameFromWhat());

// A display that answers still gets the window: the build runs on the
// editor thread beside the window thread.
TEST_F(BatchBuildTest, ADisplayThatAnswersOpensTheWindow) {
    PRIVATE_XVFB server;
    std::string why_not;
    if (!start_private_xvfb(server, why_not)) GTEST_SKIP() << why_not;
    write_text("game.was", "CRATE:SPRITE0 TO SPRITE1 fire.tga\r\n");
    write_sprite_sheet(path("fire.tga"));
    THREADS_SEEN seen;
    PROGRAM_RUN r = run_program({"game.was"}, dir, tmp, 60000, 0, [&](pid_t pid) { look_at_threads(pid, seen); },
                                {"DISPLAY=" + server.display});
    stop_private_xvfb(server);
    ASSERT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(seen.names.find("[editor]"), std::string::npos) << seen.names;
    EXPECT_GE(seen.most, 2u) << seen.names;
    EXPECT_TRUE(std::ifstream(path("game.WAD")).good());
}

// --- Scripts that define nothing ----------------------------------------------------

std::string file_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing script that gives no slot anything would have replaced a good
// WAD with an empty one: the build is refused, and the WAD, the SWD, the
// preview and the last build's log stay byte for byte.
struct EMPTY_CASE {
    const char* what;
    const char* argument;
    const char* script;  // written to the argument; null: the file is there already
    const char* hint;    // the message's second line, "" for none
};

const EMPTY_CASE empty_cases[] = {
    {"an empty script", "game.was", "", ""},
    {"only other text", "game.was", "; the game's objects\r\nnone yet\r\n\r\n", ""},
    {"lower-case names", "game.was", "; sprites\r\ncrate:SPRITE0 fire.tga\r\nrobot:SPRITE1 fire.tga\r\n",
     "\nline 2 names no slot: crate:SPRITE0 fire.tga"},
    {"objects.h passed as the script", "objects.h", nullptr, ""},
    {"undefined slots only", "game.was", "CRATE:<Undefined>\r\nROBOT:<Undefined>\r\n", ""},
};

class BatchEmptyScriptTest : public BatchBuildTest, public ::testing::WithParamInterface<EMPTY_CASE> {};

TEST_P(BatchEmptyScriptTest, FailsNamingTheScriptAndKeepsWhatWasBuilt) {
    const EMPTY_CASE& c = GetParam();
    write_sprite_sheet(path("fire.tga"));
    // A good build first, of a script of the argument's name.
    std::string base = c.argument;
    base.resize(base.find('.'));
    write_text(base + ".was", "CRATE:SPRITE0 TO SPRITE1 fire.tga\r\nTREE:SPRITE0 fire.tga\r\n");
    PROGRAM_RUN good = run(base + ".was");
    ASSERT_EQ(good.status, 0) << c.what << "\n" << good.output;
    const char* const built[] = {".WAD", ".SWD", ".TGA"};
    std::string before[3];
    for (int k = 0; k < 3; k++) {
        before[k] = file_text(path(base + built[k]));
        ASSERT_FALSE(before[k].empty()) << c.what << built[k];
    }
    const std::string log = file_text(path("stower.log"));

    if (c.script) write_text(c.argument, c.script);
    const std::string script = file_text(path(c.argument));
    PROGRAM_RUN r = run(c.argument);
    ASSERT_TRUE(r.finished) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.output, "ERROR: WAD script " + std::string(c.argument) + " defines no slot of objects.h" + c.hint + "\n")
        << c.what;
    for (int k = 0; k < 3; k++) EXPECT_EQ(file_text(path(base + built[k])), before[k]) << c.what << built[k];
    EXPECT_EQ(file_text(path("stower.log")), log) << c.what;
    EXPECT_EQ(file_text(path(c.argument)), script) << c.what;
    EXPECT_TRUE(left_folders().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BatchEmptyScriptTest, ::testing::ValuesIn(empty_cases), NameFromWhat());

// A script that does not exist yet still builds the empty WAD once the
// question is answered Okay (as the editor does): only an existing script
// is refused. Batch answers Cancel, so it builds nothing.
TEST_F(BatchBuildTest, MissingScriptSaysNotFoundAndBuildsNothing) {
    PROGRAM_RUN r = run("new.was");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "new.was not found: Create new wad 'new.was'?\n");
    EXPECT_FALSE(std::ifstream(path("new.WAD")).good());
}

// Lines that look like a slot's but name none are ignored and listed in the
// build's log with their line numbers.
TEST_F(BatchBuildTest, UnmatchedNameLinesAreListedInTheLog) {
    write_sprite_sheet(path("fire.tga"));
    write_text("game.was", "crate:SPRITE0 fire.tga\r\nCRATE:SPRITE0 TO SPRITE1 fire.tga\r\n; notes: none\r\n"
                           "GONE_SLOT:gone.prk\r\n");
    PROGRAM_RUN r = run("game.was");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = file_text(path("stower.log"));
    EXPECT_EQ(log.find("game.was line 1 matches no slot of objects.h, ignored: crate:SPRITE0 fire.tga\n"), 0u) << log;
    EXPECT_NE(log.find("game.was line 4 matches no slot of objects.h, ignored: GONE_SLOT:gone.prk\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("line 3"), std::string::npos) << log;
}

// --- What the messages print ---------------------------------------------------------

// Nothing the program writes holds a control character but its line ends.
bool only_printable_lines(const std::string& text) {
    for (char ch : text)
        if ((uint8_t(ch) < 32 && ch != '\n') || ch == 127) return false;
    return true;
}

struct PRINT_CASE {
    const char* what;
    std::string argument;
    std::string script;  // written to game.was when not empty
    int status;
    std::string output;
};

const PRINT_CASE print_cases[] = {
    {"a script with CR line ends builds", "game.was", "CRATE:SPRITE0 TO SPRITE1 fire.tga\rTREE:SPRITE0 fire.tga\r", 0,
     ""},
    {"a sheet named in a script with CR line ends", "game.was", "CRATE:SPRITE0 fire.tga\rTREE:SPRITE0 gone.tga\r", 1,
     "Cant Load Sprite Project gone.tga !\ngone.TGA: no such file\nERROR: Whilst Making Sprite WAD\n"},
    {"control characters in the script's name", "ga\x1bme\r.was", "", 1,
     "ga\\x1Bme\\x0D.was not found: Create new wad 'ga\\x1Bme\\x0D.was'?\n"},
    {"control characters in another drive's name", "q:\\ga\tme.was", "", 1,
     "ERROR: WAD script No such folder here: q:\\ga\\x09me.was\n"},
};

class BatchPrintTest : public BatchBuildTest, public ::testing::WithParamInterface<PRINT_CASE> {};

TEST_P(BatchPrintTest, MessagesShowNoControlCharacters) {
    const PRINT_CASE& c = GetParam();
    write_sprite_sheet(path("fire.tga"));
    if (!c.script.empty()) write_text("game.was", c.script);
    PROGRAM_RUN r = run(c.argument);
    ASSERT_TRUE(r.finished) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_TRUE(only_printable_lines(r.output)) << c.what;
    if (c.status == 0) {
        // Both lines were slots: the SWD holds two sequences.
        const std::string swd = file_text(path("game.SWD"));
        ASSERT_GE(swd.size(), 4u) << c.what;
        uint32_t sequences = 0;
        std::memcpy(&sequences, swd.data() + swd.size() - 2 * 8 - 4, 4);
        EXPECT_EQ(sequences, 2u) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BatchPrintTest, ::testing::ValuesIn(print_cases), NameFromWhat());

}  // namespace
