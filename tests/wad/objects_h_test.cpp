// objects.h: the slot table, the counts, objects.txt and the refused files.
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <cstring>
#include <fstream>

namespace {

// normal is the expected normal_slot_count, the number of object-list slots. The static slots
// follow them in names.
struct SLOTS_CASE {
    const char* what;
    std::string text;
    std::vector<std::string> names;  // slot names in order
    int normal;
    int version;
};

// LAST is the last object name, so it is dropped, leaving 3 object slots. Names split at commas,
// spaces and tabs. The version is 12 because the "2" after "// v" comes later on the line.
const std::string LF_FILE =
    "#define OBJECT_VERSION 12 // v2\n"
    "enum object_types {\n"
    "P, Q,\tR\n"
    "  LAST\n"
    "};\n"
    "enum static_types {\n"
    "S1 , S2\n"
    "};\n";

// Puts a CR before each LF, so "a\n" becomes "a\r\n".
std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Turns each LF into a CR, so no LF is left.
std::string cr_only(std::string s) {
    for (char& c : s)
        if (c == '\n') c = '\r';
    return s;
}

// Worked examples follow. With "A, B" after a lone "{", the slots are "{" and A, and B is dropped
// as the last name. "C, D };" gives no names, so of A and B only A stays. "v42x7" gives version
// 42, and the only object, A, is dropped, so normal is 0.
const SLOTS_CASE slot_cases[] = {
    {"last object token dropped, statics kept", LF_FILE, {"P", "Q", "R", "S1", "S2"}, 3, 12},
    {"CR LF reads as LF", crlf(LF_FILE), {"P", "Q", "R", "S1", "S2"}, 3, 12},
    {"CR alone reads as LF", cr_only(LF_FILE), {"P", "Q", "R", "S1", "S2"}, 3, 12},
    {"no final line end",
     "OBJECT_VERSION 3\nobject_types\nA\nB\n};\nstatic_types\nC", {"A", "C"}, 1, 3},
    {"a lone brace under the keyword line is a slot",
     "OBJECT_VERSION 1\nenum object_types\n{\nA, B\n};\nenum static_types\n{ S\n};\n", {"{", "A", "{", "S"}, 2, 1},
    {"a line holding }; takes none of its names",
     "OBJECT_VERSION 1\nobject_types {\nA, B,\nC, D };\nstatic_types {\nE };\n", {"A"}, 1, 1},
    {"an empty object list drops nothing",
     "OBJECT_VERSION 1\nobject_types {\n};\nstatic_types {\nS1, S2\n};\n", {"S1", "S2"}, 0, 1},
    {"keyword lines are not split",
     "OBJECT_VERSION 9 X\nenum object_types { NOT_A_SLOT\nA, B\n};\nstatic_types { NOR_THIS\nC\n};\n", {"A", "C"}, 1, 9},
    {"the version is the first digit run of its line",
     "#define OBJECT_VERSION v42x7\nobject_types\nA\n};\nstatic_types\nS\n};\n", {"S"}, 0, 42},
    {"the static list may run to the end",
     "OBJECT_VERSION 1\nobject_types\nA B\n};\nstatic_types\nC\nD", {"A", "C", "D"}, 1, 1},
    {"long comment lines, one over several blocks",
     "// " + std::string(300, '-') + "\nOBJECT_VERSION 4\n/* " + std::string(150000, '*') +
         " */\r\nobject_types\nA, B\n};\nstatic_types\nC\n};\n",
     {"A", "C"}, 1, 4},
    {"a list line over several blocks", "OBJECT_VERSION 1\nobject_types\nA," + std::string(140000, ' ') +
                                            "B\n};\nstatic_types\n};\n",
     {"A"}, 1, 1},
    {"the last object name is no slot, ':' or not", "OBJECT_VERSION 1\nobject_types\nA, NUM:TYPES\n};\nstatic_types\n};\n",
     {"A"}, 1, 1},
};

class ObjectsHTest : public WadScriptTest, public ::testing::WithParamInterface<SLOTS_CASE> {};

// read_objects_h returns the slot count. Each slot starts as "NAME:<Undefined>", and a good file
// shows no box.
TEST_P(ObjectsHTest, Slots) {
    const SLOTS_CASE& c = GetParam();
    write_text("objects.h", c.text);
    ASSERT_EQ(read_objects_h(wad_script.slots), int(c.names.size())) << c.what;
    for (size_t k = 0; k < c.names.size(); k++) EXPECT_EQ(slot(int(k)), c.names[k] + ":<Undefined>") << c.what;
    EXPECT_EQ(wad_state.normal_slot_count, c.normal) << c.what;
    EXPECT_EQ(wad_state.object_version, c.version) << c.what;
    EXPECT_TRUE(box_log().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, ObjectsHTest, ::testing::ValuesIn(slot_cases), NameFromWhat());

// There are 13 names plus LAST, so 13 slots. Slot 0 is written with four spaces and no number.
// Later slots get a %3d index, so slot 12 is " 12 NAME".
TEST_F(WadScriptTest, ObjectsTxtByteForByte) {
    std::vector<std::string> objects;
    for (int k = 0; k < 13; k++) objects.push_back("N" + std::to_string(k));
    objects[12] = "NAME";
    objects.push_back("LAST");
    write_text("objects.h", objects_h_text(objects, {}, 5));
    ASSERT_EQ(read_objects_h(wad_script.slots), 13);
    std::string want = "OBJECTS v.5\r\n    N0:<Undefined>\r\n";
    for (int k = 1; k < 12; k++) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d N%d:<Undefined>\r\n", k, k);
        want += line;
    }
    want += " 12 NAME:<Undefined>\r\n";
    EXPECT_EQ(text_of("objects.txt"), want);
}

// The file is written as OBJECTS.H, yet it is still found.
TEST_F(WadScriptTest, ObjectsHFoundInAnyLetterCase) {
    write_text("OBJECTS.H", objects_h_text({"A", "B"}, {}));
    EXPECT_EQ(read_objects_h(wad_script.slots), 1);
}

struct BAD_CASE {
    const char* what;
    std::string text;
    const char* message;  // the box's whole text
};

std::string many_names(int count) {
    std::string t = "OBJECT_VERSION 1\nobject_types\n";
    for (int k = 0; k < count; k++) t += "O" + std::to_string(k) + "\n";
    t += "LAST\n};\nstatic_types\n};\n";
    return t;
}

// count names on one line, comma separated.
std::string many_on_a_line(int count) {
    std::string t;
    for (int k = 0; k < count; k++) t += "S" + std::to_string(k) + ",";
    return t + "\n};\n";
}

// The array keeps the embedded NUL. The std::string below is built with an explicit length,
// because building it from the pointer alone would stop at the NUL.
const char nul_text[] = "OBJECT_VERSION 1\nobject_types\nA\0B\n};\nstatic_types\n};\n";

// "keyword only on the version line" shows that object_types counts only on a line of its own
// after the version line. The long name is shown cut short with "...".
const BAD_CASE bad_cases[] = {
    {"cut before OBJECT_VERSION", "// nothing\n", "ERROR: objects.h: the file ends before OBJECT_VERSION"},
    {"cut before object_types", "OBJECT_VERSION 1\n", "ERROR: objects.h: the file ends before object_types"},
    {"keyword only on the version line", "OBJECT_VERSION 1 object_types\n",
     "ERROR: objects.h: the file ends before object_types"},
    {"cut before static_types", "OBJECT_VERSION 1\nobject_types\nA\n};\n",
     "ERROR: objects.h: the file ends before static_types"},
    {"object list runs to the end", "OBJECT_VERSION 1\nobject_types\nA\nstatic_types\n",
     "ERROR: objects.h: the file ends before static_types"},
    {"version without digits", "\n#define OBJECT_VERSION VER\nobject_types\n};\nstatic_types\n};\n",
     "ERROR: objects.h line 2: OBJECT_VERSION without a number"},
    {"version too large", "OBJECT_VERSION 99999999999\nobject_types\n};\nstatic_types\n};\n",
     "ERROR: objects.h line 1: OBJECT_VERSION number too large"},
    {"NUL byte", std::string(nul_text, sizeof nul_text - 1),
     "ERROR: objects.h line 3: NUL byte in the text"},
    {"1025 names", many_names(1025), "ERROR: objects.h line 1027: more than 1024 slot names"},
    {"names past the table on one line", "OBJECT_VERSION 1\nobject_types\nX\n};\nstatic_types\n" + many_on_a_line(3000),
     "ERROR: objects.h line 6: more than 1024 slot names"},
    {"a name holding ':'", "OBJECT_VERSION 1\nobject_types\nSPARK, SPA:RKS\nLAST\n};\nstatic_types\n};\n",
     "ERROR: objects.h line 3: name holds a ':': SPA:RKS"},
    {"a static name holding ':'", "OBJECT_VERSION 1\nobject_types\nA\nLAST\n};\nstatic_types\n\n:LAMP\n};\n",
     "ERROR: objects.h line 8: name holds a ':': :LAMP"},
    {"a name too long for its entry",
     "OBJECT_VERSION 1\nobject_types\n" + std::string(244, 'N') + "\nLAST\n};\nstatic_types\n};\n",
     "ERROR: objects.h line 3: name too long: NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN..."},
};

class BadObjectsHTest : public WadScriptTest, public ::testing::WithParamInterface<BAD_CASE> {};

// Slot 0 and the normal count are set beforehand. A refused file must leave both as they were and
// write no objects.txt.
TEST_P(BadObjectsHTest, RefusedNamingTheFault) {
    const BAD_CASE& c = GetParam();
    write_text("objects.h", c.text);
    std::strcpy(wad_script.slots[0], "KEPT:x");
    wad_state.normal_slot_count = 77;
    // One answer is queued for the one error box.
    box_script_answer(1);
    EXPECT_EQ(read_objects_h(wad_script.slots), 0) << c.what;
    ASSERT_EQ(box_log().size(), 1u) << c.what;
    EXPECT_EQ(box_log()[0], c.message) << c.what;
    EXPECT_EQ(slot(0), "KEPT:x") << c.what;
    EXPECT_EQ(wad_state.normal_slot_count, 77) << c.what;
    EXPECT_FALSE(std::ifstream("objects.txt").good()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BadObjectsHTest, ::testing::ValuesIn(bad_cases), NameFromWhat());

// 1024 names is the limit, so the last slot index is 1023. The next name fails, as in the 1025
// case.
TEST_F(WadScriptTest, ExactlyTheCapacityFits) {
    write_text("objects.h", many_names(1024));
    EXPECT_EQ(read_objects_h(wad_script.slots), 1024);
    EXPECT_EQ(slot(1023), "O1023:<Undefined>");
}

// Nothing writes objects.h in this test, so the read fails.
TEST_F(WadScriptTest, MissingObjectsH) {
    box_script_answer(1);
    EXPECT_EQ(read_objects_h(wad_script.slots), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "ERROR: Could not find 'objects.h' file");
}

// The 8-byte limit is smaller than the objects.txt header, so the write fails. The slots are still
// read and returned, the old objects.txt stays, and exactly one box reports the failure.
TEST_F(WadScriptTest, ObjectsTxtThatCannotBeWrittenKeepsTheOldOneAndSaysSo) {
    write_text("objects.txt", "old");
    write_text("objects.h", many_names(50));
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.ok());
        box_script_answer(1);
        EXPECT_EQ(read_objects_h(wad_script.slots), 50);
    }
    EXPECT_EQ(text_of("objects.txt"), "old");
    EXPECT_EQ(box_log().size(), 1u);
}

}  // namespace
