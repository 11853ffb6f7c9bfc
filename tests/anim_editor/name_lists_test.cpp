/*
 * Checks how ReadSoundH and ReadEffectH fill SOUND_NAMES and EFFECT_NAMES from text files in a
 * temporary folder. Each line yields its text up to the first colon that follows any leading
 * colons; a line with no colon keeps its line end. Each test first resets the lists and the status
 * line, then writes a file, calls a reader and compares the list. Special files are read in a
 * child process with a time limit, so a reader that blocks ends the child and not the whole run.
 */
#include <string>

#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace {

class NameLists : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Clears both lists and the status line so counts and messages from an earlier test cannot
        // carry into this one.
        reset_name_lists();
        reset_status_line();
    }
    // Copies the first count entries into strings so a whole list can be compared in one
    // EXPECT_EQ.
    std::vector<std::string> names(const NAME_LIST& list) {
        return std::vector<std::string>(list.names, list.names + list.count);
    }
};

TEST_F(NameLists, EachLineGivesItsFirstToken) {
    write_text(path("sounds.txt"),
               "FOOTSTEP:12\n"           // name, colon, number: the name
               "::LEADING:colons\n"      // leading colons are skipped
               "NOCOLON\n"               // no colon: the line end stays
               "\n"                      // an empty line gives its line end
               "CRLF:1\r\n"              // CR LF is one line end
               "CRLFNAME\r\n"
               "LAST:::");               // last line without a line end
    ReadSoundH();
    EXPECT_EQ(names(SOUND_NAMES), (std::vector<std::string>{"FOOTSTEP", "LEADING", "NOCOLON\n", "\n",
                                                            "CRLF", "CRLFNAME\n", "LAST"}));
}

TEST_F(NameLists, LastLineOfColonsGivesNoName) {
    write_text(path("effects.txt"), "SMOKE\n:::");
    ReadEffectH();
    EXPECT_EQ(names(EFFECT_NAMES), (std::vector<std::string>{"SMOKE\n"}));
    // With a line end after the colons, the empty last line still counts and yields just its line
    // end.
    write_text(path("effects.txt"), "SMOKE\n:::\n");
    ReadEffectH();
    EXPECT_EQ(names(EFFECT_NAMES), (std::vector<std::string>{"SMOKE\n", "\n"}));
}

TEST_F(NameLists, CapacityAndNameLength) {
    std::string text;
    for (int i = 0; i < 600; i++) text += "S" + std::to_string(i) + ":x\n";
    write_text(path("sounds.txt"), text);
    ReadSoundH();
    // Of 600 lines only 512 are kept; the 512th, S511 at index 511, is the last.
    EXPECT_EQ(SOUND_NAMES.count, 512);
    EXPECT_STREQ(SOUND_NAMES.names[511], "S511");

    // A 300-character name is cut to 255. A 500-character line without a colon gives one
    // 255-character name, and its rest does not become a second entry.
    write_text(path("sounds.txt"), std::string(300, 'n') + ":1\n" + std::string(500, 'm') + "\nNEXT:2\n");
    ReadSoundH();
    ASSERT_EQ(SOUND_NAMES.count, 3);
    EXPECT_EQ(std::string(SOUND_NAMES.names[0]), std::string(255, 'n'));
    EXPECT_EQ(std::string(SOUND_NAMES.names[1]), std::string(255, 'm'));  // one long line, one name
    EXPECT_STREQ(SOUND_NAMES.names[2], "NEXT");
}

TEST_F(NameLists, MissingFilesLeaveEmptyListsAndSaySo) {
    // A stale count shows that the list is emptied even when the file is absent.
    SOUND_NAMES.count = 5;
    ReadSoundH();
    EXPECT_EQ(SOUND_NAMES.count, 0);
    EXPECT_STREQ(status_line.text, "Cant find 'Sounds.txt' file");
    ReadEffectH();
    EXPECT_STREQ(status_line.text, "Cant find 'Effects.txt' file");
}

// None of these may hold start-up: each gets a box naming it at once.
TEST_F(NameLists, ListsThatAreNoRegularFilesGetABoxAtOnce) {
    struct Case { const char* what; const char* error; } cases[] = {
        {"fifo", "Not a regular file"},
        {"device", "Not a regular file"},
        {"folder", "Is a directory"},
        {"link loop", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        make_unreadable_file(path("sounds.txt"), c.what);
        // Runs in a child with a limit of 1000, so a fifo or device that blocks the open or read
        // ends the child. The child sends back the count, the last box text and the status line as
        // three strings.
        CHILD_RUN run = run_in_child([&](std::vector<std::string>& out) {
            SOUND_NAMES.count = 3;
            ReadSoundH();
            out = {std::to_string(SOUND_NAMES.count), box_log().empty() ? "" : box_log().back(),
                   status_line.text};
        }, 1000);
        ASSERT_TRUE(run.finished) << c.what << " held the reader";
        ASSERT_EQ(run.fields.size(), 3u);
        EXPECT_EQ(run.fields[0], "0") << c.what;
        // The box text is two spaces, the system's error text, a line break, then the file name.
        EXPECT_EQ(run.fields[1], "  " + std::string(c.error) + "\nsounds.txt") << c.what;
        EXPECT_EQ(run.fields[2], "") << c.what;  // no "Cant find" besides the box
        remove_unreadable_file(path("sounds.txt"));
    }
}

// Written as Sounds.TXT, the file is still found by ReadSoundH, which shows the file name is
// matched without regard to case.
TEST_F(NameLists, FileNameCaseDoesNotMatter) {
    write_text(path("Sounds.TXT"), "BANG:1\n");
    ReadSoundH();
    ASSERT_EQ(SOUND_NAMES.count, 1);
    EXPECT_STREQ(SOUND_NAMES.names[0], "BANG");
}

}  // namespace
