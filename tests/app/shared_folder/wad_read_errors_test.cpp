// A read that fails is said as a failed read: each input of the example's
// build, an I/O error injected (by strace) into each of its reads in turn;
// the build names the file and the error, never a file cut short.
#include "app/wad_script_build_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

const char STRACE[] = "/usr/bin/strace";

const char* const example_inputs[] = {"game.was", "objects.h", "sounds.txt", "effects.txt", "sparks.tga",
                                      "walker.INF", "walker.PAM", "walker.PRK", "walker.RNG", "walker.SPC",
                                      "walker.TGA"};

struct READ_CASE {
    const char* what;
    const char* file;
    bool may_go_on;  // a build may still exit 0 (a list only the editor uses, a read tried again)
};

const READ_CASE read_cases[] = {
    {"the script", "game.was", false},
    {"objects.h", "objects.h", false},
    {"the sound names", "sounds.txt", true},
    {"the effect names", "effects.txt", true},
    {"a sprite sheet", "sparks.tga", false},
    {"the interpolation file", "game.VSK", false},
    {"the INF section", "walker.INF", false},
    {"the PAM section", "walker.PAM", true},
    {"the PRK section", "walker.PRK", false},
    {"the RNG section", "walker.RNG", false},
    {"the SPC section", "walker.SPC", false},
    {"the project's page", "walker.TGA", false},
};

class ReadErrorTest : public TempDirTest, public ::testing::WithParamInterface<READ_CASE> {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (access(STRACE, X_OK) != 0) GTEST_SKIP() << STRACE << " is missing (Debian package strace)";
    }
};

TEST_P(ReadErrorTest, EachFailedReadIsSaidAsOne) {
    const READ_CASE& c = GetParam();
    int tried = 0;
    for (int when = 1; when < 40; when++) {
        SCOPED_TRACE("read " + std::to_string(when) + " of " + c.file);
        const std::string folder = path("run" + std::to_string(when));
        ASSERT_TRUE(fs::create_directory(folder));
        for (const char* name : example_inputs)
            fs::copy_file(std::string(KINETOR_SOURCE_DIR) + "/examples/" + name, folder + "/" + name);
        // The script's interpolation file: a step for each animation.
        write_bytes(folder + "/game.VSK", std::vector<uint8>(1024, 2));
        const std::string trace = folder + ".trace";
        // -P: only the calls on this file's descriptors are counted and injected into.
        const std::string calls = "read,readv,pread64,preadv";
        RUN_OPTIONS traced;
        traced.program = STRACE;
        const PROGRAM_RUN r = run_program({"-f", "-qq", "-o", trace, "-P", c.file, "-e", "trace=" + calls, "-e",
                                           "inject=" + calls + ":error=EIO:when=" + std::to_string(when),
                                           KINETOR_PROGRAM, "game.was"},
                                          folder, folder, 60000, 0, {}, {}, traced);
        ASSERT_TRUE(r.finished) << r.output;
        const std::vector<uint8> t = read_bytes(trace);
        if (std::string(t.begin(), t.end()).find("(INJECTED)") == std::string::npos) break;  // no such read
        tried++;
        if (r.status == 0 && c.may_go_on) continue;
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("I/O error"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string(c.file).substr(0, std::string(c.file).find('.'))), std::string::npos)
            << r.output;
        for (const char* wrong : {"cut short", "run past the end", "too short", "Unknown"})
            EXPECT_EQ(r.output.find(wrong), std::string::npos) << r.output;
    }
    EXPECT_GT(tried, 0) << "no read of " << c.file;
}

class NameListReadTest : public TempDirTest {};

// A name list read at start-up whose read fails says so, and the build goes on.
TEST_F(NameListReadTest, AFailedReadIsSaid) {
    if (access(STRACE, X_OK) != 0) GTEST_SKIP() << STRACE << " is missing (Debian package strace)";
    for (const char* name : example_inputs)
        fs::copy_file(std::string(KINETOR_SOURCE_DIR) + "/examples/" + name, path(name));
    RUN_OPTIONS o;
    o.program = STRACE;
    const PROGRAM_RUN r = run_program({"-f", "-qq", "-o", path("trace"), "-P", "sounds.txt", "-e", "trace=read", "-e",
                                       "inject=read:error=EIO:when=1", KINETOR_PROGRAM, "game.was"},
                                      dir, dir, 60000, 0, {}, {}, o);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  I/O error\nsounds.txt\n"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadErrorTest, ::testing::ValuesIn(read_cases), NameFromWhat());

}  // namespace
