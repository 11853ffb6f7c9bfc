// objects.h and scripts as large as the build takes them, read by the real
// program under a 400 MB address space, as a build server may limit it: a
// build byte for byte equal to the one from the plain files, or a message
// naming the file and the line, never a crash.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "app/project_set_fixture.h"
#include "wad/case_names.h"
#include "wad/program_run.h"
#include "wad/wad_script_fixture.h"
#include "support/test_support.h"
#include "wad/wad.h"


namespace {

// The sanitizer's shadow memory does not fit an address-space limit: built
// with it, the program runs unlimited.
#ifdef UNDER_ASAN
const size_t ADDRESS_LIMIT = 0;
#else
const size_t ADDRESS_LIMIT = size_t(400) << 20;
#endif
const size_t LIMIT = WAD_TEXT_FILE_LIMIT;

const std::string OBJECTS = objects_h_text({"ROBOT", "FIRE", "LAST"}, {"LAMP"});
const std::string SCRIPT = "ROBOT:robot.prk\r\n";

// text with filler lines put at its start until it is size bytes long.
std::string padded(const std::string& text, size_t size, const std::string& filler) {
    std::string out;
    out.reserve(size);
    while (out.size() + filler.size() + text.size() <= size) out += filler;
    out += std::string(size - out.size() - text.size(), '\n');
    return out + text;
}

struct LARGE_CASE {
    const char* what;
    std::function<std::string()> objects_h;
    std::function<std::string()> script;
    int status;
    const char* output;     // in the program's output when it fails
    const char* past_limit; // the file that runs past the limit, named at that line
};

const LARGE_CASE large_cases[] = {
    {"objects.h of blank lines then its lists", [] { return padded(OBJECTS, LIMIT, "\n"); }, [] { return SCRIPT; },
     0, "", nullptr},
    {"script of blank lines then its slot line", [] { return OBJECTS; }, [] { return padded(SCRIPT, LIMIT, "\r\n"); },
     0, "", nullptr},
    {"script of long comment lines", [] { return OBJECTS; },
     [] { return padded(SCRIPT, LIMIT, "; " + std::string(3000, '-') + " note: not a slot\r\n"); }, 0, "", nullptr},
    {"objects.h of one long comment line", [] { return padded(OBJECTS, LIMIT, "//" + std::string(LIMIT - 4096, 'x') + "\n"); },
     [] { return SCRIPT; }, 0, "", nullptr},
    {"objects.h of blank lines only", [] { return std::string(LIMIT, '\n'); }, [] { return SCRIPT; }, 1,
     "objects.h: the file ends before OBJECT_VERSION", nullptr},
    {"objects.h of one list line of names", [] {
         std::string list;
         while (list.size() < LIMIT - 200) list += "N,";
         return "OBJECT_VERSION 1\nobject_types\n" + list + "\n};\nstatic_types\n};\n";
     },
     [] { return SCRIPT; }, 1, "objects.h line 3: more than 1024 slot names", nullptr},
    {"objects.h one line past the limit", [] { return padded(OBJECTS, LIMIT + 1, "\n"); }, [] { return SCRIPT; }, 1,
     "file too large (at most 16777216 bytes)", "objects.h"},
    {"script one line past the limit", [] { return OBJECTS; }, [] { return padded(SCRIPT, LIMIT + 2, "\r\n"); }, 1,
     "file too large (at most 16777216 bytes)", "game.was"},
};

class LargeTextFiles : public ProjectSetTest, public ::testing::WithParamInterface<LARGE_CASE> {
protected:
    void SetUp() override {
        ProjectSetTest::SetUp();
        tmp = path("tmp");
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    }
    std::string tmp;
};

TEST_P(LargeTextFiles, BuildOrClearRefusalWithinTheAddressLimit) {
    const LARGE_CASE& c = GetParam();
    build_project(0);
    ASSERT_EQ(save_as("robot.prk"), 1);
    write_text("objects.h", OBJECTS);
    write_text("game.was", SCRIPT);
    PROGRAM_RUN plain = run_program({"game.was"}, dir, tmp);
    ASSERT_EQ(plain.status, 0) << plain.output;
    const std::vector<uint8> wad = read_bytes(path("game.WAD"));
    ASSERT_FALSE(wad.empty());

    const std::string objects_h = c.objects_h(), script = c.script();
    write_text("objects.h", objects_h);
    write_text("game.was", script);
    std::string want = c.output;
    if (c.past_limit) {
        const std::string& text = std::string(c.past_limit) == "objects.h" ? objects_h : script;
        const long line = 1 + std::count(text.begin(), text.begin() + long(LIMIT), '\n');
        want = std::string(c.past_limit) + " line " + std::to_string(line) + ": " + want;
    }
    PROGRAM_RUN run = run_program({"game.was"}, dir, tmp, 60000, ADDRESS_LIMIT);
    ASSERT_TRUE(run.finished) << c.what << ": ended by a signal or the time limit\n" << run.output;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output.substr(0, 2000);
    EXPECT_EQ(run.output.find("bad_alloc"), std::string::npos) << c.what;
    if (c.status == 0) {
        EXPECT_TRUE(read_bytes(path("game.WAD")) == wad) << c.what << ": differs from the build of the plain files";
    } else {
        EXPECT_NE(run.output.find(want), std::string::npos) << want << "\n" << c.what << "\n" << run.output.substr(0, 2000);
        EXPECT_TRUE(read_bytes(path("game.WAD")) == wad) << c.what << ": the old WAD is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LargeTextFiles, ::testing::ValuesIn(large_cases), NameFromWhat());

}  // namespace
