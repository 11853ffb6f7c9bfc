// make_wad up to the build: the questions, the editing of the slot list with
// its button labels, the save question, and the batch start's differences.
#include "app/app.h"
#include "wad/wad_script_fixture.h"
#include "wad/case_names.h"

#include <cstring>
#include <fstream>
#include <memory>

namespace {

// Fixture for the editor's make_wad command. Its objects.h is what every slot list below is made
// from: slot 0 is CRATE, and a new script gets 4 slots (as checked at the "Create new wad" test).
// Tests that need it gone remove it themselves after SetUp.
class MakeWadTest : public WadScriptTest {
protected:
    void SetUp() override {
        WadScriptTest::SetUp();
        ASSERT_TRUE(start_editor());
        // Boxes nobody scripted (the build's own) answer at once.
        headless_set_unattended(true);
        // The box log is cleared after the editor starts, so each test's log holds only what
        // make_wad showed.
        clear_box_log();
        write_text("objects.h", objects_h_text({"CRATE", "CRATE_LID", "ROBOT", "LAST"}, {"TREE"}));
    }
    // Matches whole messages only. "Create new wad 'new.was'?" is found when it is the whole box,
    // but not inside the batch form "new.was not found: Create new wad 'new.was'?".
    bool asked(const std::string& text) const {
        for (const std::string& b : box_log())
            if (b == text) return true;
        return false;
    }
    // Runs make_wad, then checks that it put the shared state back: the list buttons are
    // relabelled while a slot is picked ("Edit Name" and "Make Wad") and must read Okay and Cancel
    // again, and project_mode, redraw_switch and the build folder must be back at 0, 1 and empty.
    // The result is make_wad's own: 1 only after "Wad file created", 0 in every other test here.
    int run() {
        int result = make_wad();
        // Every scripted answer was taken (the list's clicks end with idle polls).
        EXPECT_LE(headless_script_remaining(), 2u);
        headless_script_throw_when_empty(false);
        EXPECT_STREQ(list_okay_label(), "Okay");
        EXPECT_STREQ(list_cancel_label(), "Cancel");
        EXPECT_EQ(project_mode, 0);
        EXPECT_EQ(redraw_switch, 1);
        EXPECT_STREQ(wad_state.build_folder, "");
        return result;
    }
};

// What the file selector saw when the slot's project was asked for.
struct SEEN {
    // The file selector's title, its prefilled path, and the two list labels at the moment it was
    // called.
    std::string title, prefill, okay, cancel;
    int calls = 0;
};
// Global so the provider, a plain function, can reach it; a test resets it before use.
SEEN seen;
// Empty makes the provider answer 0, as a cancel; otherwise this text is copied into the caller's
// path and 1 is returned.
std::string provider_answer;
int recording_provider(const char* title, char* path) {
    seen.title = title;
    seen.prefill = path;
    seen.okay = list_okay_label();
    seen.cancel = list_cancel_label();
    seen.calls++;
    if (provider_answer.empty()) return 0;
    std::strcpy(path, provider_answer.c_str());
    return 1;
}

// A script is rewritten at Make Wad even with no edit: the line naming no slot is dropped and the
// endings become CRLF. No save question is asked, and no upper-case x.WAS is made.
TEST_F(MakeWadTest, MakeWadRewritesAnUnchangedScript) {
    write_text("x.was", "notes\nROBOT:robot.prk\n");
    headless_dialog_answer("x.was");
    script_list_cancel();  // "Make Wad"
    EXPECT_EQ(run(), 0);   // the build itself fails: robot.prk is not there
    EXPECT_EQ(text_of("x.was"), "ROBOT:robot.prk\r\n");
    EXPECT_FALSE(std::ifstream("x.WAS").good());
    EXPECT_FALSE(asked("Save Changes To WAS Script?"));
}

// Picking slot 0 calls the selector once, with ".PRK" prefilled and the list buttons relabelled.
// After the save answer, slots are written in list order, so CRATE comes before ROBOT.
TEST_F(MakeWadTest, PickedSlotGetsTheChosenProjectAndTheButtonsAreRelabelled) {
    write_text("x.was", "ROBOT:robot.prk\n");
    set_file_dialog_provider(recording_provider);
    seen = SEEN();
    provider_answer = "crate.prk";
    headless_dialog_answer("x.was");
    script_list_pick(0);   // CRATE
    script_list_close();
    box_script_answer(1);  // save the changes
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.title, "Select Object Project");
    EXPECT_EQ(seen.prefill, ".PRK");
    EXPECT_EQ(seen.okay, "Edit Name");
    EXPECT_EQ(seen.cancel, "Make Wad");
    EXPECT_EQ(slot(0), "CRATE:crate.prk");
    EXPECT_TRUE(asked("Save Changes To WAS Script?"));
    EXPECT_EQ(text_of("x.was"), "CRATE:crate.prk\r\nROBOT:robot.prk\r\n");
    EXPECT_EQ(requester_state.title, std::string("Edit WAD Script?"));
}

// One way of closing the list instead of choosing Make Wad.
struct CLOSE_CASE {
    const char* what;
    bool change;   // a slot is given a project first
    int answer;    // to the save question
    const char* script_after;
};

// -9 stands for no scripted answer: the test queues one only when it is 0 or more.
const CLOSE_CASE close_cases[] = {
    {"no change: nothing asked, nothing written", false, -9, "ROBOT:robot.prk\n"},
    {"change, Okay writes", true, 1, "CRATE:crate.prk\r\nROBOT:robot.prk\r\n"},
    {"change, Cancel does not", true, 0, "ROBOT:robot.prk\n"},
};

class CloseBoxTest : public MakeWadTest, public ::testing::WithParamInterface<CLOSE_CASE> {};

// Closing the list never builds: "Wad file created" must not appear. The save question comes only
// after a slot has been given a project, and an unchanged script keeps its LF text.
TEST_P(CloseBoxTest, AsksOnlyAfterAChange) {
    const CLOSE_CASE& c = GetParam();
    write_text("x.was", "ROBOT:robot.prk\n");
    headless_dialog_answer("x.was");
    if (c.change) {
        script_list_pick(0);
        headless_dialog_answer("crate.prk");
    }
    script_list_close();
    if (c.answer >= 0) box_script_answer(c.answer);
    EXPECT_EQ(run(), 0) << c.what;
    EXPECT_EQ(asked("Save Changes To WAS Script?"), c.change) << c.what;
    EXPECT_EQ(text_of("x.was"), c.script_after) << c.what;
    EXPECT_FALSE(asked("Wad file created")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, CloseBoxTest, ::testing::ValuesIn(close_cases), NameFromWhat());

// A cancelled selector leaves the slot undefined, but that does not count as a change, so closing
// asks nothing and the file is untouched.
TEST_F(MakeWadTest, CancelAtSelectObjectProjectUndefinesWithoutAChange) {
    write_text("x.was", "CRATE:crate.prk\nROBOT:robot.prk\n");
    headless_dialog_answer("x.was");
    script_list_pick(0);
    headless_dialog_cancel();
    script_list_close();  // no change recorded: nothing asked
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(slot(0), "CRATE:<Undefined>");
    EXPECT_FALSE(asked("Save Changes To WAS Script?"));
    EXPECT_EQ(text_of("x.was"), "CRATE:crate.prk\nROBOT:robot.prk\n");
}

// The same undefined slot, followed by Make Wad: the rewrite leaves the undefined CRATE line out.
TEST_F(MakeWadTest, UndefinedSlotLeavesTheScriptAtMakeWad) {
    write_text("x.was", "CRATE:crate.prk\nROBOT:robot.prk\n");
    headless_dialog_answer("x.was");
    script_list_pick(0);
    headless_dialog_cancel();
    script_list_cancel();
    run();
    EXPECT_EQ(text_of("x.was"), "ROBOT:robot.prk\r\n");
}

// Each pick of a sprite slot asks first. Answer 0 keeps the sprite without opening the selector;
// answer 1 lets the selector replace it. So two picks give exactly two questions.
TEST_F(MakeWadTest, SpriteSlotAsksBeforeTakingAMesh) {
    write_text("x.was", "CRATE:SPRITE1 TO SPRITE4   crate.tga\n");
    headless_dialog_answer("x.was");
    script_list_pick(0);
    box_script_answer(0);  // keep the sprite
    script_list_pick(0);
    box_script_answer(1);  // overwrite it
    headless_dialog_answer("crate.prk");
    script_list_close();
    box_script_answer(0);  // do not save
    run();
    int questions = 0;
    for (const std::string& b : box_log()) questions += b == "Overwrite Sprite with Mesh?";
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(slot(0), "CRATE:crate.prk");
}

// The kept slot's text stays as it was, spacing included.
TEST_F(MakeWadTest, SpriteKeptAfterCancel) {
    write_text("x.was", "CRATE:SPRITE1 TO SPRITE4   crate.tga\n");
    headless_dialog_answer("x.was");
    script_list_pick(0);
    box_script_answer(0);
    script_list_close();
    run();
    EXPECT_EQ(slot(0), "CRATE:SPRITE1 TO SPRITE4   crate.tga");
}

// A 254-character path (250 p's plus ".prk") is refused with a box. A refused choice is no change:
// the slot keeps crate.prk, and no save question follows.
TEST_F(MakeWadTest, ChosenPathTooLongForTheSlotIsRefused) {
    write_text("x.was", "CRATE:crate.prk\n");
    headless_dialog_answer("x.was");
    script_list_pick(0);
    headless_dialog_answer((std::string(250, 'p') + ".prk").c_str());
    script_list_close();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(slot(0), "CRATE:crate.prk");
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log()[0].rfind("Name too long: ppp", 0), 0u);
    EXPECT_FALSE(asked("Save Changes To WAS Script?"));
}

// object_count is global, so the loop sets it for each pass and resets it at the end. With objects
// loaded, the save-project question must be the first box; its 0 answer is queued only for that
// pass.
TEST_F(MakeWadTest, SaveProjectQuestionOnlyWithObjectsLoaded) {
    write_text("x.was", "");
    for (int objects : {0, 1}) {
        clear_box_log();
        object_count = objects;
        if (objects) box_script_answer(0);
        headless_dialog_answer("x.was");
        script_list_close();
        run();
        ASSERT_FALSE(box_log().empty() && objects);
        EXPECT_EQ(asked("Save Current Project Before Wadding?"), objects == 1);
        if (objects) {
            EXPECT_EQ(box_log()[0], "Save Current Project Before Wadding?");
        }
    }
    object_count = 0;
}

// Answering 1 creates the script with every slot undefined. Make Wad then writes new.WAS with no
// lines.
TEST_F(MakeWadTest, MissingScriptWithOkayStartsAllUndefined) {
    headless_dialog_answer("new.was");
    box_script_answer(1);
    script_list_cancel();
    run();
    EXPECT_TRUE(asked("Create new wad 'new.was'?"));
    for (int k = 0; k < wad_script.slot_count; k++) EXPECT_FALSE(slot_defined(wad_script.slots[k])) << k;
    EXPECT_EQ(wad_script.slot_count, 4);
    EXPECT_EQ(text_of("new.WAS"), "");
}

TEST_F(MakeWadTest, MissingScriptWithCancelEnds) {
    headless_dialog_answer("new.was");
    box_script_answer(0);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(std::ifstream("new.WAS").good());
}

TEST_F(MakeWadTest, CancelledScriptRequesterEndsSilently) {
    headless_dialog_cancel();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(MakeWadTest, BadScriptLineEndsBeforeTheList) {
    write_text("x.was", "CRATE:crate.prk\nROBOT:d:\\robot.prk\n");
    headless_dialog_answer("x.was");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "ERROR: x.was line 2: No such folder here: d:\\robot.prk");
    EXPECT_EQ(text_of("x.was"), "CRATE:crate.prk\nROBOT:d:\\robot.prk\n");
}

// objects.h is checked before any dialog, which is why no answer is queued here.
TEST_F(MakeWadTest, ObjectsHMissingEndsTheCommand) {
    std::remove("objects.h");
    write_text("x.was", "CRATE:crate.prk\n");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "ERROR: Could not find 'objects.h' file");
}

// The 206-byte script line cannot be written under a 100-byte file size limit. The error is the
// last box, so no build follows, and the old WAD keeps its text. The limit ends with its block,
// before the checks read the files.
TEST_F(MakeWadTest, UnwritableScriptAtMakeWadBuildsNothing) {
    write_text("x.was", "CRATE:" + std::string(200, 'c') + "\n");
    write_text("x.WAD", "old wad");
    headless_dialog_answer("x.was");
    script_list_cancel();
    {
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(run(), 0);
    }
    EXPECT_TRUE(asked("ERROR: Could not save script file"));
    EXPECT_EQ(box_log().back(), "ERROR: Could not save script file");
    EXPECT_EQ(text_of("x.WAD"), "old wad");
}

// --- The batch start's path through make_wad ------------------------------------------

class BatchMakeWadTest : public MakeWadTest {
protected:
    // batch_mode is global; in batch, path_buffer holds the argument in place of the script
    // dialog.
    void SetUp() override {
        MakeWadTest::SetUp();
        batch_mode = 1;
    }
};

// Batch asks no save-project question even with an object loaded. The create question is prefixed
// with the missing name, and unattended it is answered Cancel.
TEST_F(BatchMakeWadTest, AsksNothingButTheCreateQuestion) {
    object_count = 1;
    std::strcpy(path_buffer, "new.was");
    EXPECT_EQ(run(), 0);  // unattended: the question is answered Cancel
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "new.was not found: Create new wad 'new.was'?");
    object_count = 0;
}

TEST_F(BatchMakeWadTest, EmptyArgument) {
    path_buffer[0] = 0;
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "ERROR: No WAD script named: give the script's path as the one argument");
}

// A path under z:\vornk\graphics\wads maps to X.WAS in the working folder and is found, so no
// create question is asked. Any other drive gets one error box.
TEST_F(BatchMakeWadTest, WindowsScriptPathMapsAndOtherDrivesAreRefused) {
    write_text("x.was", "notes\n");
    std::strcpy(path_buffer, "z:\\vornk\\graphics\\wads\\X.WAS");
    run();
    EXPECT_STREQ(wad_script.script_path, "X.WAS");
    EXPECT_FALSE(asked("Create new wad 'X.WAS'?"));
    clear_box_log();
    std::strcpy(path_buffer, "q:\\x.was");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "ERROR: WAD script No such folder here: q:\\x.was");
}

}  // namespace

// --- Failures of the build: nothing half done ----------------------------------------------

struct BUILD_FAIL {
    const char* what;
    std::string script;
    bool remove_objects_h;
    // For the script case, 240 r's cut to 200 give a 207-byte line, past the 120-byte limit.
    uint64_t size_limit;  // writes fail past it (0: no limit)
    const char* message;  // the last box
};

const BUILD_FAIL build_fails[] = {
    {"objects.h missing", "ROBOT:robot.prk\n", true, 0, "ERROR: Could not find 'objects.h' file"},
    {"the sprite WAD failing", "CRATE:SPRITE0   nosuch.tga\n", false, 0, "ERROR: Whilst Making Sprite WAD"},
    {"a project failing", "ROBOT:nosuch.prk\n", false, 0, "Error Creating WAD!!!"},
    {"the script unwritable", "ROBOT:" + std::string(300 - 60, 'r').substr(0, 200) + "\n", false, 120,
     "ERROR: Could not save script file"},
};

class BuildFailTest : public MakeWadTest, public ::testing::WithParamInterface<BUILD_FAIL> {};

// Whatever fails, make_wad returns 0 and restores its modes. The case's message is the last box,
// the old WAD bytes stay, and no interp data is left loaded. Without objects.h no list is shown,
// so no Make Wad answer is queued.
TEST_P(BuildFailTest, ResultZeroModesRestoredNoFolderOldWadKept) {
    const BUILD_FAIL& c = GetParam();
    write_text("x.was", c.script);
    write_text("x.WAD", "old wad bytes");
    if (c.remove_objects_h) std::remove("objects.h");
    headless_dialog_answer("x.was");
    if (!c.remove_objects_h) script_list_cancel();  // Make Wad
    int result;
    {
        // Held in a scope so the limit covers only the run, not the reads that check the result.
        std::unique_ptr<FileSizeLimit> limit;
        if (c.size_limit) limit.reset(new FileSizeLimit(c.size_limit));
        result = run();
    }
    EXPECT_EQ(result, 0) << c.what;
    ASSERT_FALSE(box_log().empty()) << c.what;
    EXPECT_EQ(box_log().back(), c.message) << c.what;
    EXPECT_FALSE(asked("Wad file created")) << c.what;
    EXPECT_EQ(text_of("x.WAD"), "old wad bytes") << c.what;
    EXPECT_FALSE(wad_state.interp_present) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BuildFailTest, ::testing::ValuesIn(build_fails), NameFromWhat());

// A new script (the "Create new wad" answer) builds the empty WAD.
TEST_F(MakeWadTest, NewScriptBuildsTheEmptyWadAndSaysSo) {
    // Only this path returns 1, with both the WAD and the sprite WAD written.
    headless_dialog_answer("x.was");
    box_script_answer(1);  // Create new wad
    script_list_cancel();  // Make Wad
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(box_log().back(), "Wad file created");
    EXPECT_TRUE(std::ifstream("x.WAD").good());
    EXPECT_TRUE(std::ifstream("x.SWD").good());
}

// An existing script that defines no slot builds nothing at Make Wad: the
// old WAD stays, and the script keeps its lines (it is not rewritten).
struct EMPTY_SCRIPT {
    const char* what;
    std::string script;
    const char* message;
};

// Slot names must match objects.h exactly: a lower-case line is reported by its number and text.
const EMPTY_SCRIPT empty_scripts[] = {
    {"empty", "", "ERROR: WAD script x.was defines no slot of objects.h"},
    {"only other text", "notes\n\n", "ERROR: WAD script x.was defines no slot of objects.h"},
    {"lower-case names", "notes\ncrate:crate.prk\n",
     "ERROR: WAD script x.was defines no slot of objects.h\nline 2 names no slot: crate:crate.prk"},
};

class EmptyScriptTest : public MakeWadTest, public ::testing::WithParamInterface<EMPTY_SCRIPT> {};

// No build, so neither the WAD nor the sprite WAD changes, and the script keeps its original text.
TEST_P(EmptyScriptTest, MakeWadBuildsNothingAndKeepsTheScript) {
    const EMPTY_SCRIPT& c = GetParam();
    write_text("x.was", c.script);
    write_text("x.WAD", "old wad");
    headless_dialog_answer("x.was");
    script_list_cancel();  // Make Wad
    EXPECT_EQ(run(), 0) << c.what;
    EXPECT_EQ(box_log().back(), c.message) << c.what;
    EXPECT_FALSE(asked("Wad file created")) << c.what;
    EXPECT_EQ(text_of("x.WAD"), "old wad") << c.what;
    EXPECT_EQ(text_of("x.was"), c.script) << c.what;
    EXPECT_FALSE(std::ifstream("x.SWD").good()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyScriptTest, ::testing::ValuesIn(empty_scripts), NameFromWhat());

// An empty script given a slot in the editor builds as any other.
TEST_F(MakeWadTest, EmptyScriptGivenASlotIsBuilt) {
    // A slot given in the editor makes the build run, failing only because crate.prk is missing.
    // The script is rewritten with that slot.
    write_text("x.was", "");
    headless_dialog_answer("x.was");
    script_list_pick(0);  // CRATE
    headless_dialog_answer("crate.prk");
    script_list_cancel();  // Make Wad
    EXPECT_EQ(run(), 0);   // crate.prk is not there
    EXPECT_FALSE(asked("ERROR: WAD script x.was defines no slot of objects.h"));
    EXPECT_EQ(box_log().back(), "Error Creating WAD!!!");
    EXPECT_EQ(text_of("x.was"), "CRATE:crate.prk\r\n");
}
