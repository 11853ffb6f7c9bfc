// MERGE DEFAULT WAD: the log, the BAK copy, the merged script, the messages.
#include "wad/wad_script_fixture.h"

#include <cstdio>
#include <fstream>

namespace {

class MergeWadTest : public WadScriptTest {
protected:
    void SetUp() override {
        WadScriptTest::SetUp();
        write_text("objects.h", objects_h_text({"CRATE", "CRATE_LID", "ROBOT", "LAST"}, {"TREE"}));
        std::remove("kinetor.log");
        box_script_answer(1);  // every message box answered at once
        box_script_answer(1);
        box_script_answer(1);
    }
    // Returns the whole log as lines, so a test can compare the exact order of every entry the
    // merge wrote.
    std::vector<std::string> log() { return file_lines(path("kinetor.log")); }
    std::vector<std::string> boxes() { return box_log(); }
};

// The default holds no slot line, so the merge reports no changes and leaves game.was byte for
// byte, LF endings included. It still writes game.BAK as an exact copy.
TEST_F(MergeWadTest, EmptyDefaultChangesNothingButMakesTheBackup) {
    write_text("default.was", "just notes\n");
    const std::string script = "ROBOT:robot.prk\nnotes\n";
    write_text("game.was", script);
    // The two requesters are answered in order: first the defaults script, then the script merged
    // into.
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"No Changes Needed!"});
    EXPECT_EQ(text_of("game.was"), script);
    EXPECT_EQ(text_of("game.BAK"), script);
    // The program builds upper-case .WAS names (see the prefilled-name test below). This check
    // fails if a second script was written under that case on a case-sensitive file system.
    EXPECT_FALSE(std::ifstream("game.WAS").good());
}

// Three outcomes in one merge. CRATE is in both scripts and the default wins. ROBOT is only in
// game.was and is kept. TREE is only in the default and is added. The result follows the slot
// order of objects.h, with CR LF endings.
TEST_F(MergeWadTest, DefaultsReplaceTheirSlotsOthersKeptAndTheLogInOrder) {
    write_text("default.was", "CRATE:def_crate.prk\r\nTREE:SPRITE2   tree.tga\r\n");
    write_text("game.was", "CRATE:my_crate.prk\r\nROBOT:robot.prk\r\n");
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"WAD Script Defaults Updated"});
    EXPECT_EQ(text_of("game.was"), "CRATE:def_crate.prk\r\nROBOT:robot.prk\r\nTREE:SPRITE2   tree.tga\r\n");
    EXPECT_EQ(text_of("game.BAK"), "CRATE:my_crate.prk\r\nROBOT:robot.prk\r\n");
    // After the two reads, the log gives each slot in objects.h order twice: the default's line
    // first, then the game script's line. A slot a script lacks shows as <Undefined>.
    const std::vector<std::string> want = {
        "MERGE WAD SCRIPTS",
        "...New & default Names...",
        "Getting defaults...",
        "Getting new...",
        "...New & default Names...",
        "CRATE:def_crate.prk", "CRATE:my_crate.prk",
        "CRATE_LID:<Undefined>", "CRATE_LID:<Undefined>",
        "ROBOT:<Undefined>", "ROBOT:robot.prk",
        "TREE:SPRITE2   tree.tga", "TREE:<Undefined>",
        "Merging now...",
    };
    EXPECT_EQ(log(), want);
    // The merge also rewrites objects.txt. Its header carries the version that objects_h_text
    // writes when no version is passed.
    EXPECT_EQ(text_of("objects.txt").substr(0, 13), "OBJECTS v.7\r\n");
}

// Scripts saved with a UTF-8 byte order mark: the first lines count, and
// the backup keeps the script's bytes as they were.
TEST_F(MergeWadTest, ByteOrderMarksBeforeEitherScriptKeepTheirFirstLines) {
    write_text("default.was", "\xEF\xBB\xBFTREE:tree.prk\r\n");
    const std::string script = "\xEF\xBB\xBFROBOT:robot.prk\r\n";
    write_text("game.was", script);
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"WAD Script Defaults Updated"});
    // The merged script drops the byte order mark, while game.BAK keeps it.
    EXPECT_EQ(text_of("game.was"), "ROBOT:robot.prk\r\nTREE:tree.prk\r\n");
    EXPECT_EQ(text_of("game.BAK"), script);
}

// The merge counts the default's slot as a change even though it matches the script. The script is
// still rewritten, with its LF turned into CR LF.
TEST_F(MergeWadTest, EqualDefaultStillCountsAsAChange) {
    write_text("default.was", "CRATE:c.prk\n");
    write_text("game.was", "CRATE:c.prk\n");
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"WAD Script Defaults Updated"});
    EXPECT_EQ(text_of("game.was"), "CRATE:c.prk\r\n");
}

// Two runs in one test: a cancelled first requester, then a first answer naming no file. Neither
// shows any box.
TEST_F(MergeWadTest, FirstRequesterCancelledOrMissingEndsSilently) {
    headless_dialog_cancel();
    merge_default_wad();
    headless_dialog_answer("nothing.was");
    merge_default_wad();
    EXPECT_TRUE(boxes().empty());
}

// Two runs: cancel at the second requester, then a second answer naming no file. Each run shows
// its own abort box.
TEST_F(MergeWadTest, SecondRequesterCancelledOrMissingAborts) {
    write_text("default.was", "CRATE:c.prk\n");
    headless_dialog_answer("default.was");
    headless_dialog_cancel();
    merge_default_wad();
    headless_dialog_answer("default.was");
    headless_dialog_answer("nothing.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"WAD Merge Aborted", "WAD Merge Aborted"}));
}

// The second requester starts from the first answer with its extension swapped: "default.txt"
// becomes "default.WAS".
TEST_F(MergeWadTest, SecondRequesterIsPrefilledWithTheWasName) {
    write_text("default.txt", "CRATE:c.prk\n");
    headless_dialog_answer("default.txt");
    headless_dialog_cancel();
    merge_default_wad();
    EXPECT_STREQ(wad_script.script_path, "default.WAS");
}

// Only one requester answer is queued, so the bad default line is refused before the second
// requester opens.
TEST_F(MergeWadTest, BadLineInEitherScriptWritesNothing) {
    write_text("default.was", "CRATE:e:\\c.prk\n");
    write_text("game.was", "ROBOT:robot.prk\n");
    headless_dialog_answer("default.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"ERROR: default.was line 1: No such folder here: e:\\c.prk"});
    clear_box_log();
    write_text("default.was", "CRATE:c.prk\n");
    // The second line of game.was is over 400 characters, which breaks the 255-character limit.
    // The refusal comes before any backup, so game.BAK never appears and game.was keeps its text.
    const std::string script = "ROBOT:robot.prk\nCRATE:" + std::string(400, 'x') + "\n";
    write_text("game.was", script);
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"ERROR: game.was line 2: line too long (at most 255 characters)"});
    EXPECT_FALSE(std::ifstream("game.BAK").good());
    EXPECT_EQ(text_of("game.was"), script);
}

// Comment lines starting with ';' are skipped even past 255 characters. They are left out of the
// merged script but stay in the BAK.
TEST_F(MergeWadTest, LongCommentLinesInEitherScriptAreSkipped) {
    write_text("default.was", "; " + std::string(400, '=') + "\nCRATE:c.prk\n");
    const std::string script = "ROBOT:robot.prk\n; " + std::string(300, '-') + " note: kept only in the BAK\n";
    write_text("game.was", script);
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"WAD Script Defaults Updated"});
    EXPECT_EQ(text_of("game.was"), "CRATE:c.prk\r\nROBOT:robot.prk\r\n");
    EXPECT_EQ(text_of("game.BAK"), script);
}

TEST_F(MergeWadTest, FailedBackupLeavesTheScriptUntouched) {
    write_text("default.was", "CRATE:c.prk\n");
    // The script is over 200 bytes while the file size limit is 100, so writing game.BAK must
    // fail.
    const std::string script = "ROBOT:" + std::string(200, 'r') + "\n";
    write_text("game.was", script);
    headless_dialog_answer("default.was");
    headless_dialog_answer("game.was");
    {
        // The limit only lasts for this block, so the checks below run without it.
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        merge_default_wad();
    }
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back(), "ERROR: Could not save the backup of the script: WAD Merge Aborted");
    EXPECT_EQ(text_of("game.was"), script);
}

// Only the log header is written, so the header comes before objects.h is read.
TEST_F(MergeWadTest, MissingObjectsHEndsAtOnce) {
    std::remove("objects.h");
    merge_default_wad();
    EXPECT_EQ(boxes(), std::vector<std::string>{"ERROR: Could not find 'objects.h' file"});
    EXPECT_EQ(log(), std::vector<std::string>{"MERGE WAD SCRIPTS"});
}

}  // namespace
