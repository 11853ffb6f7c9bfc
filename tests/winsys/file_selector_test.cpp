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
void click_row(int k) { click(SX + 100, SY + 28 + 9 * k + 4); }
void click_okay() { click(SX + 30, SY + 244); }
void click_cancel() { click(SX + 520, SY + 244); }
void press(uint8 scan) {
    headless_script_key(scan);
    headless_script_idle(1);
}

std::string working_directory() {
    char buf[PATH_CAPACITY];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// A folder with a sub-folder, matching files in two cases, another
// extension and a hidden file.
class SelectorTest : public ScreenFileTest {
protected:
    void SetUp() override {
        ScreenFileTest::SetUp();
        ::mkdir(path("sub").c_str(), 0700);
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

TEST(SelectorPaths, ExtensionMatchesIgnoringCase) {
    struct Case { const char* name; const char* ext; bool match; } cases[] = {
        {"x.PDM", "PDM", true}, {"x.pdm", "PDM", true}, {"x.PdM", "pdm", true}, {"x.pdmx", "PDM", false},
        {"pdm", "PDM", false}, {"x_pdm", "PDM", false}, {".pdm", "PDM", false}, {"x.txt", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(selector_extension_matches(c.name, c.ext), c.match) << c.name;
}

TEST_F(SelectorTest, ListsParentFoldersAndMatchingFiles) {
    // Neither a FIFO nor a save's temporary is a file to pick.
    ASSERT_EQ(mkfifo(path("pipe.pdm").c_str(), 0600), 0);
    write_text(path(save_temporary_stem("a.pdm") + "Ab12Cd"), "t");
    std::vector<SELECTOR_ENTRY> entries;
    ASSERT_TRUE(selector_read_folder(dir, "PDM", entries));
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"../", "sub/", "a.pdm", "B.PDM"}));
    ASSERT_TRUE(selector_read_folder(dir, "", entries));
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"../", "sub/", "a.pdm", "B.PDM", "c.txt"}));
    ASSERT_TRUE(selector_read_folder("/", "", entries));
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries[0].name, "..");  // nothing above the root
    EXPECT_FALSE(selector_read_folder(path("nowhere"), "", entries));
}

TEST_F(SelectorTest, NavigatesIntoASubFolderAndPicksAFile) {
    click_row(1);   // sub/
    click_row(1);   // inner.Pdm: selected
    click_row(1);   // a second click takes it
    ASSERT_EQ(run(), 1);
    EXPECT_STREQ(buffer, (dir + "/sub/inner.Pdm").c_str());
    EXPECT_STREQ(shell.remembered_folder, (dir + "/sub").c_str());
    EXPECT_EQ(working_directory(), start_dir);
    EXPECT_EQ(current_screen->requesters, nullptr);
}

TEST_F(SelectorTest, OpensInTheRememberedFolder) {
    remember(dir + "/sub");
    click_row(1);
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
