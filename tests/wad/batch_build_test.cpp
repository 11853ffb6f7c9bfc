// The batch build as a build server meets it: the real program started with
// one argument and no display, its exit status, its messages on stderr and
// nothing left behind.
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <dirent.h>
#include <sys/stat.h>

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

}  // namespace
