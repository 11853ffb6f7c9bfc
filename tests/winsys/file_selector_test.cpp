#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/winsys_support.h"

namespace {

// The selector's box: 560 by 256, centred.
const int SX = (1024 - 560) / 2, SY = (768 - 256) / 2;

void click(int x, int y) {
    headless_script_click(x, y);
    headless_script_idle(2);
}
int row_y(int k) { return SY + 28 + 9 * k + 4; }
void click_row(int k) { click(SX + 100, row_y(k)); }
// Two clicks on a row, as quick as a hand makes them.
void double_click_row(int k) {
    headless_script_click(SX + 100, row_y(k));
    headless_script_click(SX + 100, row_y(k));
    headless_script_idle(2);
}
// Longer than the double-click time: a click after it is a first click.
void pause_past_double_click() { headless_script_idle(2 * (SELECTOR_DOUBLE_CLICK_MS / 16 + 1)); }
void click_okay() { click(SX + 30, SY + 244); }
void click_cancel() { click(SX + 520, SY + 244); }
void press(uint8 scan) {
    headless_script_key(scan);
    headless_script_idle(1);
}

// What a choice left of the script (the polls after it) is dropped; false
// when more than that was left, a sign that the selector ended early.
bool script_used_up() {
    const bool used = headless_script_remaining() <= 2;
    while (headless_script_remaining() > 0) read_mouse();
    return used;
}

std::string working_directory() {
    char buf[PATH_CAPACITY];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// A folder with a sub-folder (holding one more), matching files in two
// cases, another extension and a hidden file.
class SelectorTest : public ScreenFileTest {
protected:
    void SetUp() override {
        ScreenFileTest::SetUp();
        ::mkdir(path("sub").c_str(), 0700);
        ::mkdir(path("sub/deep").c_str(), 0700);
        write_text(path("a.pdm"), "a");
        write_text(path("B.PDM"), "b");
        write_text(path("c.txt"), "c");
        write_text(path(".hidden.pdm"), "h");
        write_text(path("sub/inner.Pdm"), "i");
        remember(dir);
        std::memset(buffer, 'Z', sizeof buffer);
        std::strcpy(buffer, "*.PDM");
        start_dir = working_directory();
    }
    void remember(const std::string& folder) {
        std::snprintf(shell.remembered_folder, PATH_CAPACITY, "%s", folder.c_str());
        shell.remembered_folder_set = true;
    }
    int run() { return file_selector("LOAD 3DS *.PDM FILE", buffer); }
    // As save_request asks.
    int run_save(const char* const* extensions = nullptr, int count = 0) {
        files_state.request_saves = true;
        files_state.request_extensions = extensions;
        files_state.request_extension_count = count;
        const int result = file_selector("SAVE PROJECT", buffer);
        files_state.request_saves = false;
        files_state.request_extensions = nullptr;
        files_state.request_extension_count = 0;
        return result;
    }
    char buffer[PATH_CAPACITY];
    std::string start_dir;
};

std::vector<std::string> names_of(const std::vector<SELECTOR_ENTRY>& entries) {
    std::vector<std::string> out;
    for (const SELECTOR_ENTRY& e : entries) out.push_back(e.folder ? e.name + "/" : e.name);
    return out;
}

}  // namespace

TEST(SelectorPaths, Normalise) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"/a/b/../c", "/a/c"}, {"/..", "/"}, {"/a/./b//", "/a/b"}, {"/", "/"}, {"/a/b/../../..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(selector_normalise(c.in), c.out) << c.in;
}

TEST(SelectorPaths, NamesMatchPatternsIgnoringCase) {
    struct Case { const char* name; const char* pattern; bool match; } cases[] = {
        {"x.PDM", "*.PDM", true}, {"x.pdm", "*.PDM", true}, {"x.PdM", "*.pdm", true}, {"x.pdmx", "*.PDM", false},
        {"pdm", "*.PDM", false}, {"x_pdm", "*.PDM", false}, {"x.txt", "*", true}, {"walk.pda", "*.p?a", true},
        {"walk.pa", "*.p?a", false}, {"robot01.ppm", "ROBOT*", true}, {"arobot.ppm", "ROBOT*", false},
    };
    for (const Case& c : cases) EXPECT_EQ(selector_name_matches(c.name, c.pattern), c.match) << c.name;
}

TEST_F(SelectorTest, ListsParentFoldersAndMatchingFiles) {
    // Neither a FIFO nor a save's temporary is a file to pick.
    ASSERT_EQ(mkfifo(path("pipe.pdm").c_str(), 0600), 0);
    write_text(path(save_temporary_stem("a.pdm") + "Ab12Cd"), "t");
    std::vector<SELECTOR_ENTRY> entries;
    ASSERT_TRUE(selector_read_folder(dir, "*.PDM", entries));
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"../", "sub/", "a.pdm", "B.PDM"}));
    ASSERT_TRUE(selector_read_folder(dir, "*", entries));
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"../", "sub/", "a.pdm", "B.PDM", "c.txt"}));
    ASSERT_TRUE(selector_read_folder("/", "*", entries));
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries[0].name, "..");  // nothing above the root
    EXPECT_FALSE(selector_read_folder(path("nowhere"), "*", entries));
}

TEST_F(SelectorTest, NavigatesIntoASubFolderAndPicksAFile) {
    double_click_row(1);   // sub/
    double_click_row(2);   // inner.Pdm
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/sub/inner.Pdm").c_str());
    EXPECT_STREQ(shell.remembered_folder, (dir + "/sub").c_str());
    EXPECT_EQ(working_directory(), start_dir);
    EXPECT_EQ(current_screen->requesters, nullptr);
}

TEST_F(SelectorTest, OpensInTheRememberedFolder) {
    remember(dir + "/sub");
    click_row(2);
    click_okay();
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/sub/inner.Pdm").c_str());
}

TEST_F(SelectorTest, TypedNewNameIsReturned) {
    script_text("new.pdm");
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/new.pdm").c_str());
    EXPECT_EQ(working_directory(), start_dir);
}

TEST_F(SelectorTest, TypedFolderNamesNavigate) {
    remember(dir + "/sub");
    script_text("..");
    press(0x1C);   // up to dir; the name field empties
    script_text("sub");
    press(0x1C);   // back down
    script_text("../a.pdm");
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/a.pdm").c_str());
}

// M and Shift are held from the shortcut that opened the selector. M's
// repeat and the copy A's key messages queue are dropped, Shift still makes
// capitals, and once M is let go it types again.
TEST_F(SelectorTest, AKeyHeldWhenItOpensTypesOnlyAfterItIsLetGo) {
    const uint8 K_A = 0x1E, K_M = 0x32;
    headless_key_down(SC_LSHIFT);
    headless_key_down(K_M);
    flush_key_queue();             // the editor took the shortcut
    headless_script_key_down(K_M); // a repeat
    headless_script_idle(1);
    press(K_A);
    headless_script_key_up(K_M);
    headless_script_idle(1);
    press(K_M);
    headless_script_key_up(SC_LSHIFT);
    press(0x02);                   // 1
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/AM1").c_str());
}

TEST_F(SelectorTest, KeyboardWalksTheList) {
    press(0xD0);   // ..
    press(0xD0);   // sub/
    press(0x1C);   // enter it
    press(0xD0);   // ..
    press(0xD0);   // deep/
    press(0xD0);   // inner.Pdm into the name field
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/sub/inner.Pdm").c_str());
}

TEST_F(SelectorTest, CancelAndEscapeLeaveThePathByteForByte) {
    char before[PATH_CAPACITY];
    std::memcpy(before, buffer, sizeof before);
    std::string remembered = shell.remembered_folder;
    click_row(1);  // walk somewhere first
    click_cancel();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(std::memcmp(before, buffer, sizeof before), 0);
    script_text("typed.pdm");
    press(0x01);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(std::memcmp(before, buffer, sizeof before), 0);
    EXPECT_EQ(shell.remembered_folder, remembered);
    EXPECT_EQ(current_screen->requesters, nullptr);
}

TEST_F(SelectorTest, ChoiceLongerThanAPathIsRefused) {
    std::string deep = dir;
    for (char c : {'a', 'b', 'c', 'd'}) {
        deep += "/" + std::string(200, c);
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    remember(deep);
    box_script_answer(1);
    std::string name(1023 - deep.size(), 'x');  // one more than fits with the separator
    script_text(name.c_str());
    press(0x1C);
    press(0x01);
    char before[PATH_CAPACITY];
    std::memcpy(before, buffer, sizeof before);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(std::memcmp(before, buffer, sizeof before), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0].compare(0, 16, "  Name too long\n"), 0);
}

// The name field holds 255 characters: typing past its end is refused at
// once (the line under the list says so) and Return then picks nothing, for
// a load as for a save; a name made shorter again is taken.
TEST_F(SelectorTest, TypingPastTheNameFieldIsSaidAtOnceAndNothingIsPicked) {
    const std::string typed = std::string(300, 'n') + ".TXT";
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "load");
        clear_box_log();
        box_script_answer(1);  // the refusal's box
        script_text(typed.c_str());
        press(0x1C);
        press(0x01);
        std::strcpy(buffer, "*.TXT");
        EXPECT_EQ(save ? run_save() : run(), 0);
        EXPECT_STREQ(buffer, "*.TXT");
        EXPECT_TRUE(file_selector_state.name_too_long);
        EXPECT_EQ(std::string(file_selector_state.type_text).compare(0, 13, "Name too long"), 0);
        EXPECT_EQ(file_selector_state.type_line.border_pen, 4) << "in the warning pen";
        ASSERT_EQ(box_log().size(), 1u);
        EXPECT_EQ(box_log()[0].compare(0, 16, "  Name too long\n"), 0);
        EXPECT_NE(box_log()[0].find(dir + "/" + std::string(255, 'n') + "..."), std::string::npos);
    }
    // Backspace makes the name shorter: it is the name in the field now.
    clear_box_log();
    std::strcpy(buffer, "*.PDM");
    script_text(typed.c_str());
    for (int i = 0; i < 5; i++) press(0x0E);
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(std::string(buffer), dir + "/" + std::string(250, 'n'));
    EXPECT_FALSE(file_selector_state.name_too_long);
    EXPECT_EQ(std::string(file_selector_state.type_text), "Files: *.PDM");
    EXPECT_TRUE(box_log().empty());
}

// A command that writes the chosen name with its own extension is asked
// about exactly the file it writes, in its letter case; a name that would
// not fit a path with that extension is refused.
TEST_F(SelectorTest, AQuestionForOneWrittenExtensionNamesTheFileWritten) {
    const char* const pcx[] = {"PCX"};
    struct Case {
        const char* present;
        const char* typed;
        const char* question;  // null: none, and the choice is taken
    } cases[] = {
        {"shot.PCX", "shot.pcx", "shot.PCX already exists.\nReplace it?"},
        {"shot.PCX", "shot", "shot.PCX already exists.\nReplace it?"},
        {"shot.PCX", "shot.tga", "shot.PCX already exists.\nReplace it?"},
        {"shot.pcx", "shot.pcx", nullptr},  // shot.PCX is written, shot.pcx stays
        {"Shot.PCX", "shot.pcx", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.present) + " / " + c.typed);
        write_text(path(c.present), "old");
        clear_box_log();
        if (c.question) box_script_answer(0);
        script_text(c.typed);
        press(0x1C);
        if (c.question) press(0x01);
        files_state.request_exact_names = true;
        EXPECT_EQ(run_save(pcx, 1), c.question ? 0 : 1);
        files_state.request_exact_names = false;
        if (c.question) {
            ASSERT_EQ(box_log().size(), 1u);
            EXPECT_EQ(box_log()[0], c.question);
        } else {
            EXPECT_TRUE(box_log().empty());
        }
        EXPECT_EQ(read_bytes(path(c.present)), std::vector<uint8_t>({'o', 'l', 'd'}));
        ::unlink(path(c.present).c_str());
    }
    // A name that fits a path alone but not with ".PCX" put in place of its end.
    std::string deep = dir;
    for (char c : {'a', 'b', 'c', 'd'}) {
        deep += "/" + std::string(200, c);
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    remember(deep);
    clear_box_log();
    box_script_answer(1);
    const std::string name(1023 - deep.size() - 1, 'x');
    script_text(name.c_str());
    press(0x1C);
    press(0x01);
    EXPECT_EQ(run_save(pcx, 1), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0].compare(0, 16, "  Name too long\n"), 0);
}

TEST_F(SelectorTest, LongestPathThatFitsIsTaken) {
    std::string deep = dir;
    for (char c : {'a', 'b', 'c', 'd'}) {
        deep += "/" + std::string(200, c);
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    remember(deep);
    std::string name(1023 - deep.size() - 1, 'x');
    script_text(name.c_str());
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    EXPECT_EQ(std::string(buffer), deep + "/" + name);
}

TEST_F(SelectorTest, RegisteredAsTheShellsFileDialog) {
    register_file_selector();
    script_text("x.pdm");
    press(0x1C);
    char chosen[PATH_CAPACITY] = "*.PDM";
    EXPECT_EQ(file_request("SAVE PROJECT *.PDM FILE", chosen), 1);
    EXPECT_STREQ(chosen, (dir + "/x.pdm").c_str());
    EXPECT_EQ(working_directory(), start_dir);
    press(0x01);
    char kept[PATH_CAPACITY] = "*.PDM";
    EXPECT_EQ(file_request("LOAD 3DS *.PDM FILE", kept), 0);
    EXPECT_STREQ(kept, "*.PDM");
    set_file_dialog_provider(nullptr);
}

// A double-click opens the folder that was under the pointer, once: "../"
// from sub/deep ends in sub (not dir), "sub/" ends in sub (not sub/deep, its
// second row); on a file it takes the file.
TEST_F(SelectorTest, DoubleClickOpensTheRowUnderThePointerOnce) {
    struct Case { const char* start; int row; const char* folder; const char* chosen; } cases[] = {
        {"/sub/deep", 0, "/sub", nullptr},
        {"", 1, "/sub", nullptr},
        {"/sub", 1, "/sub/deep", nullptr},
        {"/sub", 0, "", nullptr},
        {"", 2, "", "/a.pdm"},
        {"/sub", 2, "/sub", "/sub/inner.Pdm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " row " + std::to_string(c.row));
        remember(dir + c.start);
        std::strcpy(buffer, "*.PDM");
        double_click_row(c.row);
        if (!c.chosen) press(0x01);
        EXPECT_EQ(run(), c.chosen ? 1 : 0);
        EXPECT_EQ(file_selector_state.folder, dir + c.folder);
        if (c.chosen) {
            EXPECT_STREQ(buffer, (dir + c.chosen).c_str());
        }
        EXPECT_TRUE(script_used_up());
    }
}

// One click only selects: a file's name goes into the name field, a folder
// is highlighted. Two clicks too far apart, or on two rows, are two single
// clicks. Return or Okay then opens the folder selected or takes the file.
TEST_F(SelectorTest, SingleClicksSelectAndReturnOrOkayOpens) {
    enum { ESCAPE, RETURN, OKAY };
    struct Case {
        const char* name;
        std::vector<int> rows;  // clicks, each after the double-click time unless negative (at once)
        int then;
        int result;
        const char* folder;
        int selected;
        const char* name_left;
    } cases[] = {
        {"a file", {2}, ESCAPE, 0, "", 2, "a.pdm"},
        {"a folder", {1}, ESCAPE, 0, "", 1, ""},
        {"a folder twice, slowly", {1, 1}, ESCAPE, 0, "", 1, ""},
        {"a file twice, slowly", {2, 2}, ESCAPE, 0, "", 2, "a.pdm"},
        {"two rows at once", {2, -3}, ESCAPE, 0, "", 3, "B.PDM"},
        {"a folder, then Return", {1}, RETURN, 0, "/sub", -1, ""},
        {"a folder, then Okay", {1}, OKAY, 0, "/sub", -1, ""},
        {"a file, then Return", {3}, RETURN, 1, "", 3, "B.PDM"},
        {"a file, then Okay", {2}, OKAY, 1, "", 2, "a.pdm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(buffer, "*.PDM");
        for (int r : c.rows) {
            if (r >= 0) pause_past_double_click();
            click_row(r < 0 ? -r : r);
        }
        if (c.then == RETURN) press(0x1C);
        if (c.then == OKAY) click_okay();
        if (c.result == 0) press(0x01);
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(file_selector_state.folder, dir + c.folder);
        EXPECT_EQ(file_selector_state.selected, c.selected);
        EXPECT_STREQ(file_selector_state.name_text, c.name_left);
        if (c.result) {
            EXPECT_STREQ(buffer, path(c.name_left).c_str());
        }
        EXPECT_TRUE(script_used_up());
    }
}

// A name typed after a folder was clicked is what Return takes.
TEST_F(SelectorTest, TypingAfterAFolderClickTakesTheName) {
    click_row(1);
    script_text("new.pdm");
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, path("new.pdm").c_str());
}

// A name holding '*' or '?' becomes the filter (after its folder, if it
// names one) and the name field empties; nothing is chosen.
TEST_F(SelectorTest, TypedPatternSetsTheFilter) {
    write_text(path("walk.pda"), "w");
    struct Case { const char* typed; const char* folder; const char* pattern; std::vector<std::string> rows; } cases[] = {
        {"*.pda", "", "*.pda", {"../", "sub/", "walk.pda"}},
        {"*.PD?", "", "*.PD?", {"../", "sub/", "a.pdm", "B.PDM", "walk.pda"}},
        {"?.*", "", "?.*", {"../", "sub/", "a.pdm", "B.PDM", "c.txt"}},
        {"*", "", "*", {"../", "sub/", "a.pdm", "B.PDM", "c.txt", "walk.pda"}},
        {"sub/*.pdm", "/sub", "*.pdm", {"../", "deep/", "inner.Pdm"}},
        {"*.none", "", "*.none", {"../", "sub/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::strcpy(buffer, "*.PDM");
        script_text(c.typed);
        press(0x1C);
        press(0x01);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(box_log().size(), 0u);
        EXPECT_EQ(file_selector_state.folder, dir + c.folder);
        EXPECT_EQ(file_selector_state.pattern, c.pattern);
        EXPECT_EQ(names_of(file_selector_state.entries), c.rows);
        EXPECT_EQ(std::string(file_selector_state.type_text), std::string("Files: ") + c.pattern);
        EXPECT_STREQ(file_selector_state.name_text, "");
    }
    // The filter stays for the rest of that opening: the file it lists is taken.
    std::strcpy(buffer, "*.PDM");
    script_text("*.pda");
    click_okay();
    double_click_row(2);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, path("walk.pda").c_str());
    // A pattern in a folder that is not there is refused, the filter kept.
    std::strcpy(buffer, "*.PDM");
    box_script_answer(1);
    script_text("nowhere/*.pdm");
    press(0x1C);
    press(0x01);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "  No such file or directory\n" + path("nowhere"));
    EXPECT_EQ(file_selector_state.pattern, "*.PDM");
    EXPECT_EQ(file_selector_state.folder, dir);
}

// A save asks before it takes a name that exists, naming it; No goes back
// to the selector (here: Escape, or another name typed), Yes takes it. A
// load never asks.
TEST_F(SelectorTest, SaveOntoAnExistingFileAsksFirst) {
    enum { TYPED, DOUBLE_CLICKED };
    struct Case {
        bool save;
        int how;
        const char* name;
        int answer;        // -1: no question expected
        int result;
        const char* chosen;
    } cases[] = {
        {true, TYPED, "a.pdm", 1, 1, "a.pdm"},
        {true, TYPED, "a.pdm", 0, 0, nullptr},
        {true, DOUBLE_CLICKED, "a.pdm", 1, 1, "a.pdm"},
        {true, DOUBLE_CLICKED, "a.pdm", 0, 0, nullptr},
        {true, TYPED, "new.pdm", -1, 1, "new.pdm"},
        {true, TYPED, "A.PDM", -1, 1, "A.PDM"},  // a.pdm is another file
        {false, TYPED, "a.pdm", -1, 1, "a.pdm"},
        {false, DOUBLE_CLICKED, "a.pdm", -1, 1, "a.pdm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "load ") + c.name + (c.how == TYPED ? " typed" : " clicked"));
        clear_box_log();
        std::strcpy(buffer, "*.PDM");
        if (c.answer >= 0) box_script_answer(c.answer);
        if (c.how == TYPED) {
            script_text(c.name);
            press(0x1C);
        } else {
            double_click_row(2);
        }
        if (c.result == 0) press(0x01);
        EXPECT_EQ(c.save ? run_save() : run(), c.result);
        if (c.answer >= 0) {
            ASSERT_EQ(box_log().size(), 1u);
            EXPECT_EQ(box_log()[0], std::string(c.name) + " already exists.\nReplace it?");
        } else {
            EXPECT_EQ(box_log().size(), 0u);
        }
        if (c.chosen) {
            EXPECT_STREQ(buffer, path(c.chosen).c_str());
        }
        EXPECT_TRUE(script_used_up());
    }
    // After a No the selector is still there: another name is taken.
    clear_box_log();
    box_script_answer(0);
    script_text("a.pdm");
    press(0x1C);
    for (int i = 0; i < 5; i++) press(0x0E);  // backspace
    script_text("other.pdm");
    press(0x1C);
    ASSERT_EQ(run_save(), 1);
    EXPECT_STREQ(buffer, path("other.pdm").c_str());
    EXPECT_EQ(box_log().size(), 1u);
}

// The question is a real box over the selector: its keys reach it, not the
// name field beneath (Escape is No, Return is Yes).
TEST_F(SelectorTest, OverwriteQuestionAnsweredByKeys) {
    script_text("a.pdm");
    press(0x1C);
    press(0x01);   // No
    press(0x01);   // the selector
    EXPECT_EQ(run_save(), 0);
    EXPECT_STREQ(file_selector_state.name_text, "a.pdm");
    script_text("a.pdm");
    press(0x1C);
    press(0x1C);   // Yes
    ASSERT_EQ(run_save(), 1);
    EXPECT_STREQ(buffer, path("a.pdm").c_str());
    EXPECT_EQ(current_screen->requesters, nullptr);
    EXPECT_EQ(headless_script_remaining(), 0u);
}

// A project set is written as six sections beside the chosen name: the save
// asks when any one of them is there, in any letter case, and names what it
// found.
TEST_F(SelectorTest, ProjectSetSaveAsksWhenAnySectionExists) {
    const char* const sections[] = {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"};
    struct Case { std::vector<std::string> present; const char* typed; const char* question; } cases[] = {
        {{"robot.INF"}, "robot.prk", "robot.INF already exists.\nReplace it?"},
        {{"robot.tga"}, "robot.prk", "robot.tga already exists.\nReplace it?"},
        {{"Robot.Pam"}, "robot.prk", "Robot.Pam already exists.\nReplace it?"},
        {{"robot.prk"}, "robot", "robot.prk already exists.\nReplace it?"},
        {{"ROBOT.RNG"}, "robot.PRK", "ROBOT.RNG already exists.\nReplace it?"},
        {{"robot.SPC"}, "robot.x", "robot.SPC already exists.\nReplace it?"},
        {{"robot.INF", "robot.PRK"}, "robot.prk", "robot.INF\nrobot.PRK\nalready exist.\nReplace them?"},
        {{"robot.txt", "robots.PRK"}, "robot.prk", nullptr},
        {{}, "robot.prk", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present.empty() ? "none" : c.present[0]);
        for (const std::string& name : c.present) write_text(path(name), "old");
        clear_box_log();
        if (c.question) box_script_answer(0);
        script_text(c.typed);
        press(0x1C);
        if (c.question) press(0x01);
        EXPECT_EQ(run_save(sections, 6), c.question ? 0 : 1);
        if (c.question) {
            ASSERT_EQ(box_log().size(), 1u);
            EXPECT_EQ(box_log()[0], c.question);
        } else {
            EXPECT_EQ(box_log().size(), 0u);
        }
        for (const std::string& name : c.present) {
            EXPECT_EQ(read_bytes(path(name)), std::vector<uint8_t>({'o', 'l', 'd'}));
            ::unlink(path(name).c_str());
        }
    }
}

// Opening another folder drops a name that came from a file row of the one
// left, and keeps a typed one, so a save can be named, then placed.
TEST_F(SelectorTest, OpeningAFolderKeepsATypedNameOnly) {
    click_row(2);          // a.pdm
    pause_past_double_click();
    double_click_row(1);   // sub/
    press(0x01);
    EXPECT_EQ(run(), 0);
    EXPECT_STREQ(file_selector_state.name_text, "");
    EXPECT_TRUE(script_used_up());

    std::strcpy(buffer, "*.PDM");
    script_text("new.pdm");
    double_click_row(1);   // sub/
    press(0x1C);
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, path("sub/new.pdm").c_str());
}
