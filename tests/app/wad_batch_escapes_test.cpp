// Texts from scripts, objects.h and projects that a batch build prints
// (stderr) or logs (stower.log, objects.txt) show their control characters
// as \xHH: an escape sequence in a name never reaches the terminal.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <limits>

#include "app/project_set_fixture.h"
#include "wad/case_names.h"
#include "wad/program_run.h"
#include "wad/wad_script_fixture.h"

namespace {

// No byte below 32 but the line ends the file uses, and no DEL.
bool only_printable(const std::string& text, bool crlf) {
    for (size_t i = 0; i < text.size(); i++) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '\n' || (crlf && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) continue;
        if (c < 32 || c == 127) return false;
    }
    return true;
}

class BatchEscapesTest;

struct ESCAPE_CASE {
    const char* what;
    std::string normal_slot;   // objects.h's one normal slot
    std::string script;        // game.was
    // Saves the projects the script names, given the fixture.
    std::function<void(BatchEscapesTest&)> projects;
    int status;
    std::vector<std::string> output = {};  // each on stderr
    std::vector<std::string> log = {};     // each in stower.log
    std::string objects_txt = {};          // in objects.txt when not empty
};

class BatchEscapesTest : public ProjectSetTest, public ::testing::WithParamInterface<ESCAPE_CASE> {
public:
    // The project of variant 0 saved as hero.prk, its six files then
    // renamed to base (a name no file selector would take).
    void save_project_as(const std::string& base, const std::function<void()>& change = {}) {
        build_project(0);
        if (change) change();
        ASSERT_EQ(save_as("hero.prk"), 1);
        if (base == "hero") return;
        for (const char* ext : {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"})
            ASSERT_EQ(std::rename(section("hero", ext).c_str(), section(base, ext).c_str()), 0) << ext;
    }
};

// A LINE face: the export names the project in "Bad Poly Type" and goes on.
void add_line_face() { object_table[0].faces[0].type = FT_LINE; }

const ESCAPE_CASE escape_cases[] = {
    {"a normal slot's project path", "HERO", "HERO:he\x1b[1mro\x07.prk\r\n",
     [](BatchEscapesTest& t) { t.save_project_as("he\x1b[1mro\x07", add_line_face); }, 0,
     {"Bad Poly Type( LINE ) in he\\x1B[1mro\\x07.PRK\n"},
     {"Normal Object: HERO:he\\x1B[1mro\\x07.prk \n"}},
    {"a static slot's project path", "HERO", "LAMP:la\x1b]0;x\x07mp.prk\r\n",
     [](BatchEscapesTest& t) { t.save_project_as("la\x1b]0;x\x07mp", add_line_face); }, 0,
     {"Bad Poly Type( LINE ) in la\\x1B]0;x\\x07mp.PRK\n"},
     {"Static Object: 0 \n"}},
    {"a missing project's path", "HERO", "HERO:go\x1b[2Jne.prk\r\n", [](BatchEscapesTest&) {}, 1,
     {"go\\x1B[2Jne.PAM\nLoadFail in load_artist()\n", "Error Creating WAD!!!\n"}},
    {"a sheet name", "HERO", "HERO:SPRITE0   fi\x1b[2Jre.tga\r\n", [](BatchEscapesTest&) {}, 1,
     {"Cant Load Sprite Project fi\\x1B[2Jre.tga !\n", "ERROR: Whilst Making Sprite WAD\n"}},
    {"an object name inside the project", "HERO", "HERO:hero.prk\r\n",
     [](BatchEscapesTest& t) {
         t.save_project_as("hero", [] {
             std::snprintf(object_table[1].name, OBJECT_NAME_SIZE, "PA\x1b[31mRT\x01");
             object_table[1].vertices[0].y = std::numeric_limits<double>::quiet_NaN();
         });
     },
     1, {"object 1 (PA\\x1B[31mRT\\x01): vertex 0 y is not a finite number (nan)\n", "Error Creating WAD!!!\n"}},
    {"an object name in a mesh that does not fit", "HERO", "HERO:hero.prk\r\n",
     [](BatchEscapesTest& t) {
         t.save_project_as("hero", [] {
             std::snprintf(object_table[1].name, OBJECT_NAME_SIZE, "PA\x1b[31mRT");
             object_table[1].vertices[0].x = 60000.0 / scale_factor;
         });
     },
     1, {"ERROR: Node 1 (PA\\x1B[31mRT) does not fit its words\nhero.prk\n"}},
    {"an animation name inside the project", "HERO", "HERO:hero.prk\r\n",
     [](BatchEscapesTest& t) {
         t.save_project_as("hero", [] {
             std::snprintf(anim_table[1].name, ANIM_NAME_SIZE, "WA\x1b[5mLK");
             anim_table[1].frames[0].x = std::numeric_limits<double>::infinity();
         });
     },
     1, {"animation 1 (WA\\x1B[5mLK): frame 0 root position x is not a finite number (inf)\n"}},
    {"a slot name from objects.h", "HE\x1b[7mRO", "HE\x1b[7mRO:hero.prk\r\n",
     [](BatchEscapesTest& t) { t.save_project_as("hero"); }, 0, {},
     {"Normal Object: HE\\x1B[7mRO:hero.prk \n"}, "    HE\\x1B[7mRO:<Undefined>\r\n"},
};

TEST_P(BatchEscapesTest, StderrAndTheLogsHoldNoControlCharacters) {
    const ESCAPE_CASE& c = GetParam();
    const std::string tmp = path("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    c.projects(*this);
    write_text("objects.h", objects_h_text({c.normal_slot, "LAST"}, {"LAMP"}));
    write_text("game.was", c.script);
    PROGRAM_RUN r = run_program({"game.was"}, dir, tmp);
    ASSERT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(only_printable(r.output, false)) << r.output;
    for (const std::string& line : c.output) EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    const std::vector<uint8> log_bytes = read_bytes(path("stower.log"));
    const std::string log(log_bytes.begin(), log_bytes.end());
    EXPECT_TRUE(only_printable(log, false)) << log;
    for (const std::string& line : c.log) EXPECT_NE(log.find(line), std::string::npos) << log;
    const std::vector<uint8> list_bytes = read_bytes(path("objects.txt"));
    const std::string list(list_bytes.begin(), list_bytes.end());
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(only_printable(list, true)) << list;
    if (!c.objects_txt.empty()) {
        EXPECT_NE(list.find(c.objects_txt), std::string::npos) << list;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BatchEscapesTest, ::testing::ValuesIn(escape_cases), NameFromWhat());

}  // namespace
