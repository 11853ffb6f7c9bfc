// WAS scripts: which line a slot takes, the line ends, the refused lines,
// the write, and the interpolation file beside a script.
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <cstring>
#include <fstream>

namespace {

// Slots from "objects.h" in the given order, read into the table.
int load_slots(const std::vector<std::string>& names) {
    // LAST is appended because objects_h_text treats the last object name as no slot, so
    // read_objects_h returns exactly names.size() slots, which ScriptReadTest asserts.
    std::vector<std::string> objects = names;
    objects.push_back("LAST");
    write_text("objects.h", objects_h_text(objects, {}));
    // read_objects_h fills wad_script.slots, the table that each later read_wad_script call in
    // these tests reads into, and its return is the slot count passed to them.
    return read_objects_h(wad_script.slots);
}

// One row of the read table: the slot names to load, the script text, and the entries expected
// afterwards in slot order, with "what" naming the case and, through NameFromWhat, the test
// instance.
struct READ_CASE {
    const char* what;
    std::vector<std::string> slots;
    std::string script;
    std::vector<std::string> want;  // every slot's entry afterwards
};

// An entry becomes "NAME:value" only when the text before ':' equals a slot name, and a later line
// overwrites an earlier one. Unmatched slots read "NAME:<Undefined>", and LF, CR LF, CR and a
// missing final end all close a line. A slot line of 255 characters is still taken: "A:" plus 253
// characters is 255.
const READ_CASE read_cases[] = {
    {"CRATE before CRATE_LID", {"CRATE", "CRATE_LID"}, "CRATE_LID:lid.prk\r\nCRATE:crate.prk\r\n",
     {"CRATE:crate.prk", "CRATE_LID:lid.prk"}},
    {"CRATE_LID before CRATE", {"CRATE_LID", "CRATE"}, "CRATE:crate.prk\r\nCRATE_LID:lid.prk\r\n",
     {"CRATE_LID:lid.prk", "CRATE:crate.prk"}},
    {"a line without ':' matches no slot", {"CRATE", "CRATE_LID"}, "CRATE\r\nCRATE_LID\r\n",
     {"CRATE:<Undefined>", "CRATE_LID:<Undefined>"}},
    {"the later line wins", {"CRATE"}, "CRATE:first.prk\nCRATE:second.prk\n", {"CRATE:second.prk"}},
    {"other text is ignored", {"A", "B"}, "; a comment\n\nNOT_A_SLOT:x.prk\nB:b.prk\n:\n",
     {"A:<Undefined>", "B:b.prk"}},
    {"LF line ends", {"A", "B"}, "A:a.prk\nB:b.prk\n", {"A:a.prk", "B:b.prk"}},
    {"no final line end", {"A", "B"}, "A:a.prk\r\nB:b.prk", {"A:a.prk", "B:b.prk"}},
    {"sprite entries are taken as written", {"A"}, "A:SPRITE3 TO SPRITE5   z:\\vornk\\sheet.tga\n",
     {"A:SPRITE3 TO SPRITE5   z:\\vornk\\sheet.tga"}},
    {"Windows folders of the game", {"A", "B"}, "A:z:\\vornk\\graphics\\robot.prk\nB:Z:\\VORNK\\robot.prk\n",
     {"A:z:\\vornk\\graphics\\robot.prk", "B:Z:\\VORNK\\robot.prk"}},
    {"a line of 255 characters fits", {"A"}, "A:" + std::string(253, 'p') + "\n", {"A:" + std::string(253, 'p')}},
    {"a CR LF line of 255 characters fits", {"A"}, "A:" + std::string(253, 'p') + "\r\n",
     {"A:" + std::string(253, 'p')}},
    // Other text of any length is skipped, also where it crosses the reader's blocks.
    {"a comment of 300 characters", {"A", "B"}, "A:a.prk\n" + std::string(300, 'B') + "\nB:b.prk\n",
     {"A:a.prk", "B:b.prk"}},
    {"a long line whose name is no slot's", {"A"}, "; note: " + std::string(200000, '-') + "\r\nA:a.prk\r\n",
     {"A:a.prk"}},
    {"a long line without ':' that starts like a slot", {"A"}, "A" + std::string(70000, 'x') + "\nA:a.prk",
     {"A:a.prk"}},
    {"a long line whose ':' lies past a slot line's length", {"A"}, std::string(300, 'A') + ":x.prk\n",
     {"A:<Undefined>"}},
    {"an empty script", {"A"}, "", {"A:<Undefined>"}},
    {"CR line ends", {"A", "B"}, "A:a.prk\rB:b.prk\r", {"A:a.prk", "B:b.prk"}},
    {"CR CR LF ends a line and an empty one", {"A", "B"}, "A:a.prk\r\r\nB:b.prk", {"A:a.prk", "B:b.prk"}},
    {"a CR LF split between the reader's blocks", {"A", "B"},
     std::string(65535, ';') + "\r\nA:a.prk\r\nB:b.prk\r\n", {"A:a.prk", "B:b.prk"}},
    {"a byte order mark inside a line is text", {"A"}, "A:\xEF\xBB\xBF" "a.prk\n", {"A:\xEF\xBB\xBF" "a.prk"}},
};

// Each instance gets a fresh temporary directory and fresh wad state from WadScriptTest's SetUp.
class ScriptReadTest : public WadScriptTest, public ::testing::WithParamInterface<READ_CASE> {};

TEST_P(ScriptReadTest, Lines) {
    const READ_CASE& c = GetParam();
    int count = load_slots(c.slots);
    // The count is asserted before the read so that the loop below cannot pair slots with the
    // wrong rows of c.want.
    ASSERT_EQ(count, int(c.slots.size()));
    write_text("x.was", c.script);
    std::string problem;
    // problem is streamed after the case name, so a failed read shows the reader's own message.
    ASSERT_EQ(read_wad_script("x.was", wad_script.slots, count, problem), SCRIPT_READ) << c.what << problem;
    // Slots are compared by index, so want follows the order of c.slots, not the script's lines.
    // For example, the first row's script sets CRATE_LID first, yet want starts with CRATE.
    for (int k = 0; k < count; k++) EXPECT_EQ(slot(k), c.want[size_t(k)]) << c.what;
}

// NameFromWhat turns each row's "what" into the instance name.
INSTANTIATE_TEST_SUITE_P(Table, ScriptReadTest, ::testing::ValuesIn(read_cases), NameFromWhat());

// A UTF-8 byte order mark, as some editors save it, before the script or
// objects.h: the first line is read as if it were not there.
struct BOM_CASE {
    const char* what;
    // These choose which of the two files gets the mark; eol is the line end used in both files.
    bool objects_bom, script_bom;
    const char* eol;
};

const BOM_CASE bom_cases[] = {
    {"a mark before the script", false, true, "\n"},
    {"a mark before objects.h", true, false, "\n"},
    {"a mark before both", true, true, "\n"},
    {"a mark before both with CR LF lines", true, true, "\r\n"},
};

const char BOM[] = "\xEF\xBB\xBF";

class BomTest : public WadScriptTest, public ::testing::WithParamInterface<BOM_CASE> {};

TEST_P(BomTest, FirstLinesSlotIsTaken) {
    const BOM_CASE& c = GetParam();
    const std::string eol = c.eol;
    // Version 5 and the case's line end are passed to objects_h_text, and the ternary prepends the
    // mark or nothing.
    write_text("objects.h", std::string(c.objects_bom ? BOM : "") +
                                objects_h_text({"CRATE", "ROBOT", "LAST"}, {"TREE"}, 5, c.eol));
    // There are three slots: CRATE and ROBOT from object_types and TREE from static_types. LAST is
    // no slot, so normal_slot_count below is 2.
    ASSERT_EQ(read_objects_h(wad_script.slots), 3) << c.what;
    // The version must still be read when the mark stands before the first line.
    EXPECT_EQ(wad_state.object_version, 5) << c.what;
    EXPECT_EQ(wad_state.normal_slot_count, 2) << c.what;
    // TREE, a static name, takes its slot (index 2) just as an object name does.
    write_text("x.was", std::string(c.script_bom ? BOM : "") + "CRATE:crate.prk" + eol + "TREE:tree.prk" + eol);
    std::string problem;
    SCRIPT_NOTES notes;
    // notes is passed so that a mark glued to "CRATE" would show up as an unmatched line instead
    // of passing silently.
    ASSERT_EQ(read_wad_script("x.was", wad_script.slots, 3, problem, &notes), SCRIPT_READ) << c.what << problem;
    EXPECT_EQ(slot(0), "CRATE:crate.prk") << c.what;
    EXPECT_EQ(slot(1), "ROBOT:<Undefined>") << c.what;
    EXPECT_EQ(slot(2), "TREE:tree.prk") << c.what;
    // Zero notes shows that the marked first line matched CRATE.
    EXPECT_EQ(notes.unmatched_count, 0) << c.what;
    // The slot names are written back without the mark.
    EXPECT_EQ(text_of("objects.txt").rfind("OBJECTS v.5\r\n    CRATE:<Undefined>\r\n", 0), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BomTest, ::testing::ValuesIn(bom_cases), NameFromWhat());

// The lines that look like a slot's but name none stay ignored and are
// noted with their line numbers, for the build's log.
TEST_F(WadScriptTest, UnmatchedNameLinesAreNotedWithTheirLineNumbers) {
    // CRATE is slot 0 and ROBOT is slot 1.
    int count = load_slots({"CRATE", "ROBOT"});
    write_text("x.was", "; the game's objects: all of them\r\n"  // no name before its ':'
                        "crate:crate.prk\r\n"
                        "CRATE:c.prk\r\n"
                        "NOT_A_SLOT:x.prk\r"                        // a CR alone ends a line
                        "\r\n"
                        "ROBOT\r\n"                                // no ':'
                        ":alone\r\n"
                        "z:\\vornk\\robot.prk\r\n"
                        + std::string(65535 - 100, '-') + "\r\nRobot:r.prk\n");
    std::string problem;
    SCRIPT_NOTES notes;
    // The preset 99 must be replaced, not added to, by the read.
    notes.unmatched_count = 99;
    ASSERT_EQ(read_wad_script("x.was", wad_script.slots, count, problem, &notes), SCRIPT_READ) << problem;
    EXPECT_EQ(slot(0), "CRATE:c.prk");
    EXPECT_EQ(slot(1), "ROBOT:<Undefined>");
    ASSERT_EQ(notes.unmatched_count, 4);
    const std::pair<int, std::string> want[] = {
        {2, "crate:crate.prk"}, {4, "NOT_A_SLOT:x.prk"}, {8, "z:\\vornk\\robot.prk"}, {10, "Robot:r.prk"}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(notes.line[k], want[k].first) << k;
        EXPECT_EQ(notes.text[k], want[k].second) << k;
    }
}

TEST_F(WadScriptTest, UnmatchedLinesPastTheNotesAreCounted) {
    int count = load_slots({"A"});
    std::string script;
    // Each line is named b0, b1 and so on; none is a slot, so every line is unmatched.
    for (int k = 0; k < SCRIPT_NOTE_CAPACITY + 10; k++) script += "b" + std::to_string(k) + ":x.prk\n";
    write_text("x.was", script);
    std::string problem;
    SCRIPT_NOTES notes;
    ASSERT_EQ(read_wad_script("x.was", wad_script.slots, count, problem, &notes), SCRIPT_READ) << problem;
    // The count keeps rising past SCRIPT_NOTE_CAPACITY while only that many notes are stored. The
    // last stored note, index capacity - 1, is line capacity, because line numbers start at 1.
    EXPECT_EQ(notes.unmatched_count, SCRIPT_NOTE_CAPACITY + 10);
    EXPECT_EQ(notes.line[SCRIPT_NOTE_CAPACITY - 1], SCRIPT_NOTE_CAPACITY);
    EXPECT_STREQ(notes.text[SCRIPT_NOTE_CAPACITY - 1], ("b" + std::to_string(SCRIPT_NOTE_CAPACITY - 1) + ":x.prk").c_str());
}

TEST_F(WadScriptTest, RefusedScriptLeavesNoNotes) {
    int count = load_slots({"A"});
    write_text("x.was", "b:x.prk\nA:c:\\art\\a.prk\n");
    std::string problem;
    SCRIPT_NOTES notes;
    notes.unmatched_count = 5;
    ASSERT_EQ(read_wad_script("x.was", wad_script.slots, count, problem, &notes), SCRIPT_FAILED);
    EXPECT_EQ(notes.unmatched_count, 0);
}

TEST_F(WadScriptTest, WindowsGameFoldersMapToTheCurrentDirectory) {
    // Both spellings of the game's folder, with or without the graphics subfolder, map to the bare
    // file name.
    for (const char* value : {"z:\\vornk\\graphics\\robot.prk", "Z:\\VORNK\\robot.prk"}) {
        char mapped[PATH_CAPACITY];
        std::string problem;
        ASSERT_TRUE(map_fixed_path(value, mapped, sizeof mapped, problem));
        EXPECT_STREQ(mapped, "robot.prk");
    }
}

struct BAD_SCRIPT {
    const char* what;
    std::string script;
    std::string problem;
};

// A char array keeps the embedded NUL. The string built from it uses sizeof - 1, which keeps that
// NUL but drops the array's terminator.
const char nul_script[] = "A:a.prk\nB:b\0.prk\n";

// Each row is refused with a message naming the file and the line. "B:" plus 254 characters is
// 256, one over the limit. The "would have split" row is "A:" plus 253 characters plus "B:b.prk"
// with no line end between them, 262 characters in all, and it is refused whole. A NUL is refused
// even inside a line that would otherwise be skipped.
const BAD_SCRIPT bad_scripts[] = {
    {"another drive", "A:a.prk\r\nB:c:\\art\\robot.prk\r\n", "x.was line 2: No such folder here: c:\\art\\robot.prk"},
    {"a slot line of 256 characters", "A:a.prk\nB:" + std::string(254, 'b') + "\n",
     "x.was line 2: line too long (at most 255 characters)"},
    {"a slot line running over several blocks", "\n\nA:" + std::string(150000, 'a') + "\r\n",
     "x.was line 3: line too long (at most 255 characters)"},
    {"a long line that would have split into a slot line",
     "A:" + std::string(253, 'p') + "B:b.prk\n", "x.was line 1: line too long (at most 255 characters)"},
    {"a sprite sheet on another drive", "A:SPRITE3 TO SPRITE5   c:\\art\\sheet.tga\n",
     "x.was line 1: No such folder here: c:\\art\\sheet.tga"},
    {"a NUL byte", std::string(nul_script, sizeof nul_script - 1), "x.was line 2: NUL byte in the text"},
    {"a NUL byte far into a skipped line", "A:a.prk\n" + std::string(1000, ';') + std::string(1, '\0') + "\n",
     "x.was line 2: NUL byte in the text"},
};

class BadScriptTest : public WadScriptTest, public ::testing::WithParamInterface<BAD_SCRIPT> {};

TEST_P(BadScriptTest, RefusedNamingFileAndLineTableUnchanged) {
    const BAD_SCRIPT& c = GetParam();
    int count = load_slots({"A", "B"});
    write_text("x.was", c.script);
    std::string problem;
    EXPECT_EQ(read_wad_script("x.was", wad_script.slots, count, problem), SCRIPT_FAILED) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
    EXPECT_EQ(slot(0), "A:<Undefined>") << c.what;
    EXPECT_EQ(slot(1), "B:<Undefined>") << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BadScriptTest, ::testing::ValuesIn(bad_scripts), NameFromWhat());

TEST_F(WadScriptTest, MissingScript) {
    int count = load_slots({"A"});
    std::string problem;
    // An absent script gives SCRIPT_MISSING, which is kept apart from SCRIPT_FAILED.
    EXPECT_EQ(read_wad_script("none.was", wad_script.slots, count, problem), SCRIPT_MISSING);
}

TEST_F(WadScriptTest, WriteIsDefinedEntriesInSlotOrderWithCrLf) {
    int count = load_slots({"A", "B", "C"});
    // The entries are set out of order and B stays <Undefined>. The write skips B and keeps slot
    // order, A then C, with CR LF ends.
    std::strcpy(wad_script.slots[2], "C:c.prk");
    std::strcpy(wad_script.slots[0], "A:SPRITE1   s.tga");
    // write_wad_script replaces the extension inside this buffer, which is why target is a
    // writable array of PATH_CAPACITY.
    char target[PATH_CAPACITY] = "out.txt";
    ASSERT_EQ(write_wad_script(target, wad_script.slots, count), 1);
    EXPECT_STREQ(target, "out.WAS");
    EXPECT_EQ(text_of("out.WAS"), "A:SPRITE1   s.tga\r\nC:c.prk\r\n");
}

TEST_F(WadScriptTest, ReadWriteReadIsAFixedPoint) {
    int count = load_slots({"CRATE", "CRATE_LID", "ROBOT", "TREE"});
    // "junk" and "TREE" are ignored, the second CRATE_LID line wins, and ROBOT's drive path is
    // kept as written. The first write therefore holds only two entries.
    write_text("x.WAS", "junk\nROBOT:z:\\vornk\\robot.prk\nCRATE_LID:lid.prk\nCRATE_LID:lid2.prk\nTREE\n");
    std::string problem;
    ASSERT_EQ(read_wad_script("x.WAS", wad_script.slots, count, problem), SCRIPT_READ);
    char target[PATH_CAPACITY] = "x.WAS";
    ASSERT_EQ(write_wad_script(target, wad_script.slots, count), 1);
    const std::string first = text_of("x.WAS");
    EXPECT_EQ(first, "CRATE_LID:lid2.prk\r\nROBOT:z:\\vornk\\robot.prk\r\n");
    std::vector<std::string> before;
    for (int k = 0; k < count; k++) before.push_back(slot(k));
    // The table is loaded from objects.h again before the second read, so the comparison below
    // rests on what that read puts into it.
    ASSERT_EQ(load_slots({"CRATE", "CRATE_LID", "ROBOT", "TREE"}), count);
    ASSERT_EQ(read_wad_script("x.WAS", wad_script.slots, count, problem), SCRIPT_READ);
    for (int k = 0; k < count; k++) EXPECT_EQ(slot(k), before[size_t(k)]) << k;
    ASSERT_EQ(write_wad_script(target, wad_script.slots, count), 1);
    // Identical bytes from the second write make read-then-write a fixed point.
    EXPECT_EQ(text_of("x.WAS"), first);
}

TEST_F(WadScriptTest, LowerCaseScriptIsWrittenBackInPlace) {
    int count = load_slots({"A"});
    write_text("x.was", "A:a.prk\n");
    std::string problem;
    ASSERT_EQ(read_wad_script("x.was", wad_script.slots, count, problem), SCRIPT_READ);
    std::strcpy(wad_script.slots[0], "A:b.prk");
    char target[PATH_CAPACITY] = "x.was";
    ASSERT_EQ(write_wad_script(target, wad_script.slots, count), 1);
    // A lower-case .was target is kept and overwritten in place, and no x.WAS is created beside
    // it.
    EXPECT_STREQ(target, "x.was");
    EXPECT_EQ(text_of("x.was"), "A:b.prk\r\n");
    EXPECT_FALSE(std::ifstream("x.WAS").good());
}

TEST_F(WadScriptTest, UnwritableScriptKeepsTheOldFileAndSaysSo) {
    int count = load_slots({"A"});
    write_text("x.WAS", "A:old.prk\r\n");
    // This entry of 202 characters plus CR LF cannot fit within the 16-byte limit set below.
    std::strcpy(wad_script.slots[0], ("A:" + std::string(200, 'n')).c_str());
    char target[PATH_CAPACITY] = "x.WAS";
    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        // Under the limit the write returns 0, and the old file must still hold its text
        // afterwards, so a failed write may not cut or replace it.
        EXPECT_EQ(write_wad_script(target, wad_script.slots, count), 0);
    }
    EXPECT_EQ(text_of("x.WAS"), "A:old.prk\r\n");
    ASSERT_FALSE(box_log().empty());
    // The failure is reported through box_log, whose newest line is the error text.
    EXPECT_EQ(box_log().back(), "ERROR: Could not save script file");
}

// --- The interpolation file ----------------------------------------------------------

TEST_F(WadScriptTest, InterpolationFileIsBesideTheScriptWithVsk) {
    char out[PATH_CAPACITY];
    // Only an extension of the file name itself is replaced by VSK. The dot in "dir.v1" belongs to
    // a folder, so "script" gets ".VSK" appended, and "a.b.was" keeps "a.b".
    ASSERT_TRUE(interpolation_path("./wads/x.was", out, sizeof out));
    EXPECT_STREQ(out, "./wads/x.VSK");
    ASSERT_TRUE(interpolation_path("dir.v1/script", out, sizeof out));
    EXPECT_STREQ(out, "dir.v1/script.VSK");
    ASSERT_TRUE(interpolation_path("a.b.was", out, sizeof out));
    EXPECT_STREQ(out, "a.b.VSK");
}

TEST_F(WadScriptTest, InterpolationFileReadsAtMost1024Bytes) {
    std::vector<uint8_t> big(2000);
    // The k * 7 + 1 pattern makes neighbouring bytes differ, so a copy taken from the wrong offset
    // would fail the memcmp.
    for (size_t k = 0; k < big.size(); k++) big[k] = uint8_t(k * 7 + 1);
    write_bytes(path("big.VSK"), big);
    write_bytes(path("small.VSK"), std::vector<uint8_t>(10, 9));
    uint8_t buffer[WAD_INTERP_SIZE];
    // The 0xEE fill shows which bytes the reader writes. The larger file fills WAD_INTERP_SIZE
    // bytes from its start, and the 10-byte file is copied with the rest of the buffer zeroed.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(read_interpolation_file("big.VSK", buffer), 1);
    EXPECT_EQ(std::memcmp(buffer, big.data(), WAD_INTERP_SIZE), 0);
    ASSERT_EQ(read_interpolation_file("small.VSK", buffer), 1);
    for (int k = 0; k < 10; k++) EXPECT_EQ(buffer[k], 9);
    for (int k = 10; k < WAD_INTERP_SIZE; k++) ASSERT_EQ(buffer[k], 0) << k;
}

}  // namespace
