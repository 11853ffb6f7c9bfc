// A batch build on a build server: no display, no login session. It starts
// no window, no SDL video, no colour tick: one thread, and nothing on stderr
// but the build's own messages.
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <dirent.h>
#include <algorithm>
#include <sys/stat.h>

#include "wad/program_run.h"

namespace {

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

class BatchNoDisplay : public WadScriptTest {
protected:
    void SetUp() override {
        WadScriptTest::SetUp();
        tmp = path("tmp");
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        write_text("objects.h", objects_h_text({"CRATE", "ROBOT", "LAST"}, {"TREE"}));
    }
    std::string tmp;
};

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

class BatchNoDisplayCase : public BatchNoDisplay, public ::testing::WithParamInterface<QUIET_CASE> {};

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
