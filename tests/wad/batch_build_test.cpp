// The batch build as a build server meets it: the real program started with
// one argument and no display, its exit status, its messages on stderr and
// nothing left behind.
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "wad/program_run.h"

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
    {"missing script", "none.was", "", "Create new wad 'none.was'?"},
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
    write_text("game.was", "\r\n");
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

// A build server has no display and no login session either: the build
// starts no window, no SDL video, no colour tick: one thread, and nothing on
// stderr but the build's own messages.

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

struct QUIET_CASE {
    const char* what;
    std::string script;  // written as game.was when not empty
    int status;
    const char* output;  // all the program writes
};

const QUIET_CASE quiet_cases[] = {
    {"a build of undefined slots", "\r\n", 0, ""},
    {"a missing script", "", 1, "Create new wad 'game.was'?\n"},
};

class BatchNoDisplayCase : public BatchBuildTest, public ::testing::WithParamInterface<QUIET_CASE> {};

TEST_P(BatchNoDisplayCase, OneThreadAndOnlyTheBuildsOwnWords) {
    const QUIET_CASE& c = GetParam();
    if (!c.script.empty()) write_text("game.was", c.script);
    THREADS_SEEN seen;
    // A build is over in milliseconds: run again until the program was seen running.
    for (int attempt = 0; attempt < 5 && seen.looks == 0; attempt++) {
        PROGRAM_RUN r = run_program({"game.was"}, dir, tmp, 60000, 0, [&](pid_t pid) { look_at_threads(pid, seen); });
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

INSTANTIATE_TEST_SUITE_P(Table, BatchNoDisplayCase, ::testing::ValuesIn(quiet_cases), NameFromWhat());

}  // namespace
