/*
 * Runs letsgo, the program's start, on the headless editor, with keys, idle passes and box answers
 * scripted before the call, and then reads back its results. These are its exit status, the lines
 * of kinetor.log, the texts of the boxes it showed, how many close requests it made and what
 * scripted input it left unused. A run with no file argument is interactive and quits through the
 * "Do You Really Want To Quit?" box. A run with one argument is a batch build that never asks that
 * question. Unreadable sound lists run in a child process, so a start-up that hangs fails the test
 * and leaves the test binary running.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/shell_fixture.h"
#include "support/child_process.h"

namespace {

const char* const start_lines[] = {
    "letsgo", "init_time_features", "init_system", "init_palette", "init_object_info",
    "init_animation_info", "def_pointer", "setup_hiresstuff", "ReadSoundH", "ReadEffectH"};
// The last four lines of every log, written on the way out, both after a quit and after a batch
// build.
const char* const stop_lines[] = {"close_scrn", "Freeing up mem!", "my_exit", "exit(status)"};

// "Www Mmm dd hh:mm:ss yyyy": the asctime form without its line end.
bool asctime_form(const std::string& s) {
    // 24 characters: the 25 of asctime less its newline.
    if (s.size() != 24) return false;
    const std::string days = "SunMonTueWedThuFriSat", months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Compares the three characters at `at` with each three-letter entry of the list, stepping by
    // 3.
    auto listed = [&](const std::string& list, size_t at) {
        for (size_t i = 0; i < list.size(); i += 3)
            if (s.compare(at, 3, list, i, 3) == 0) return true;
        return false;
    };
    auto digit = [&](size_t at) { return std::isdigit(static_cast<unsigned char>(s[at])) != 0; };
    // The letters w and m are left to the name checks at the end. d must be a digit, and D may be
    // a digit or a space, because asctime pads a one-digit day with a space ("Oct  8").
    const char* shape = "www mmm Dd dd:dd:dd dddd";
    for (size_t i = 0; i < s.size(); i++) {
        char want = shape[i];
        if (want == ' ' || want == ':') {
            if (s[i] != want) return false;
        } else if (want == 'd' && !digit(i)) {
            return false;
        } else if (want == 'D' && s[i] != ' ' && !digit(i)) {
            return false;
        }
    }
    // The day and month names are checked only once the shape fits, at positions 0 and 4.
    return listed(days, 0) && listed(months, 4);
}

void expect_whole_log(const std::vector<std::string>& log) {
    // Exactly 16 lines, so any text left in the log from before the run also fails this check.
    ASSERT_EQ(log.size(), 2u + 10u + 4u);
    EXPECT_TRUE(asctime_form(log[0])) << log[0];
    EXPECT_EQ(log[1], "");
    for (int i = 0; i < 10; i++) EXPECT_EQ(log[2 + i], start_lines[i]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(log[12 + i], stop_lines[i]);
}

// argv points into args' own strings, which live until letsgo returns because args is held by
// value. A null entry ends the list, as argv[argc] does in C.
int run_letsgo(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return letsgo(int(args.size()), argv.data());
}

using ShellStart = EditorTest;

// Escape raises the quit question, the idle passes let it show, and Return answers it yes.
TEST_F(ShellStart, EscapeThenReturnQuitsWithTheWholeLog) {
    write_text(path("kinetor.log"), "left over from an earlier run\n");
    headless_script_key(SC_ESCAPE);
    headless_script_idle(2);
    headless_script_key(SC_RETURN);
    headless_script_idle(3);
    EXPECT_EQ(run_letsgo({"kinetor"}), 0);
    expect_whole_log(file_lines(path("kinetor.log")));
    EXPECT_EQ(headless_close_requests(), 1);
    EXPECT_EQ(current_screen, nullptr);
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().back(), "Do You Really Want To Quit?");
}

// The second Escape cancels the first question, so a second Escape and Return are needed, and the
// question is counted twice.
TEST_F(ShellStart, CancelledQuestionKeepsTheEditorRunning) {
    headless_script_key(SC_ESCAPE);
    headless_script_idle(2);
    headless_script_key(SC_ESCAPE);  // answers the question with Cancel
    headless_script_idle(3);
    headless_script_key(SC_ESCAPE);
    headless_script_idle(2);
    headless_script_key(SC_RETURN);
    headless_script_idle(3);
    EXPECT_EQ(run_letsgo({"kinetor"}), 0);
    expect_whole_log(file_lines(path("kinetor.log")));
    EXPECT_EQ(headless_close_requests(), 1);
    int questions = 0;
    for (const std::string& text : box_log()) questions += text == "Do You Really Want To Quit?";
    EXPECT_EQ(questions, 2);
}

// 20 idle passes follow the stray Escape. More than 10 left unread shows that polling stopped at
// the quit.
TEST_F(ShellStart, AfterTheCloseTheEditorThreadDoesNoMoreWork) {
    // Input left over after the quit must not be polled: letsgo returns
    // instead of looping on without a screen.
    headless_script_key(SC_ESCAPE);
    headless_script_idle(2);
    headless_script_key(SC_RETURN);
    headless_script_idle(3);
    headless_script_key(SC_ESCAPE);
    headless_script_idle(20);
    EXPECT_EQ(run_letsgo({"kinetor"}), 0);
    EXPECT_GT(headless_script_remaining(), 10u);
    EXPECT_EQ(headless_close_requests(), 1);
}

// Two file arguments do not make a batch run: the quit question still closes it.
TEST_F(ShellStart, TwoArgumentsStartTheInteractiveEditor) {
    headless_script_key(SC_ESCAPE);
    headless_script_idle(2);
    headless_script_key(SC_RETURN);
    headless_script_idle(3);
    EXPECT_EQ(run_letsgo({"kinetor", "a.was", "b.was"}), 0);
    EXPECT_EQ(batch_mode, 0);
    EXPECT_EQ(box_log().back(), "Do You Really Want To Quit?");
}

// One argument starts a batch build. It fails with 1, keeps the argument in path_buffer and still
// writes the four stop lines.
TEST_F(ShellStart, BatchStartBuildsWithoutTheQuestionAndFails) {
    box_script_answer(1);  // Okay on the build's message
    EXPECT_EQ(run_letsgo({"kinetor", "levels/game.was"}), 1);
    EXPECT_EQ(batch_mode, 1);
    EXPECT_STREQ(path_buffer, "levels/game.was");
    for (const std::string& text : box_log()) EXPECT_NE(text, "Do You Really Want To Quit?");
    std::vector<std::string> log = file_lines(path("kinetor.log"));
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              std::vector<std::string>(stop_lines, stop_lines + 4));
    EXPECT_EQ(headless_close_requests(), 1);
}

// Unattended, every box is answered by itself, so nothing is scripted.
TEST_F(ShellStart, UnattendedBatchAnswersItsBoxesAtOnce) {
    headless_set_unattended(true);
    EXPECT_EQ(run_letsgo({"kinetor", "game.was"}), 1);
    EXPECT_EQ(headless_close_requests(), 1);
}

// PATH_CAPACITY characters leave no room for the terminator and are refused, and path_buffer stays
// empty. One character fewer is copied whole after app_fresh_state clears the first run.
TEST_F(ShellStart, OverlongBatchPathIsRefusedWithExitOne) {
    box_script_answer(1);
    std::string long_path(PATH_CAPACITY, 'w');
    EXPECT_EQ(run_letsgo({"kinetor", long_path}), 1);
    EXPECT_STREQ(path_buffer, "");
    ASSERT_FALSE(box_log().empty());
    EXPECT_NE(box_log().front().find("too long"), std::string::npos);
    // A path of the longest allowed length is taken.
    app_fresh_state();
    box_script_answer(1);
    std::string longest(PATH_CAPACITY - 1, 'w');
    EXPECT_EQ(run_letsgo({"kinetor", longest}), 1);
    EXPECT_EQ(std::string(path_buffer), longest);
}

// A "sounds.txt" that would hold a reader for ever, interactive or batch:
// a box names it at once and the editor runs on.
TEST_F(ShellStart, UnreadableSoundListGetsABoxAndStartUpGoesOn) {
    // Each kind of entry is paired with the system's error text that the box is expected to show.
    struct Case { const char* kind; const char* error; } cases[] = {
        {"fifo", "Not a regular file"},
        {"device", "Not a regular file"},
        {"folder", "Is a directory"},
        {"link loop", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        make_unreadable_file(path("sounds.txt"), c.kind);
        for (bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (batch ? ", batch" : ", interactive"));
            // The child hands back three fields: the exit status, the first box text (or "" if
            // none) and how many "ReadEffectH" lines the log holds.
            CHILD_RUN run = run_in_child([&](std::vector<std::string>& out) {
                int status;
                if (batch) {
                    headless_set_unattended(true);
                    status = run_letsgo({"kinetor", "game.was"});
                } else {
                    box_script_answer(1);  // Okay on the sounds box
                    headless_script_key(SC_ESCAPE);
                    headless_script_idle(2);
                    headless_script_key(SC_RETURN);
                    headless_script_idle(3);
                    status = run_letsgo({"kinetor"});
                }
                std::vector<std::string> log = file_lines(path("kinetor.log"));
                out = {std::to_string(status), box_log().empty() ? "" : box_log().front(),
                       std::to_string(std::count(log.begin(), log.end(), "ReadEffectH"))};
            }, 10000);
            // A reader that waits on one of these waits for ever; the list
            // reader's own test holds it to a second.
            ASSERT_TRUE(run.finished) << "start-up held";
            ASSERT_EQ(run.fields.size(), 3u);
            EXPECT_EQ(run.fields[0], batch ? "1" : "0");  // a batch run fails only its build
            // The box shows the error indented by two spaces, with the file name on the next line.
            EXPECT_EQ(run.fields[1], "  " + std::string(c.error) + "\nsounds.txt");
            EXPECT_EQ(run.fields[2], "1") << "start-up stopped before the effects list";
        }
        // Removed before the next kind is made under the same name.
        remove_unreadable_file(path("sounds.txt"));
    }
}

// Lines written while project_mode is set never reach the file.
TEST_F(ShellStart, ProjectModeSilencesTheLog) {
    write_log("one");
    project_mode = 1;
    write_log("two");
    project_mode = 0;
    write_log("three");
    EXPECT_EQ(file_lines(path("kinetor.log")), (std::vector<std::string>{"one", "three"}));
}

TEST_F(ShellStart, AsctimeFormPadsTheDay) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 8 October 1999. tm_isdst = -1 lets
    // mktime decide on daylight saving, so the time comes back as given.
    t.tm_year = 99, t.tm_mon = 9, t.tm_mday = 8, t.tm_hour = 7, t.tm_min = 6, t.tm_sec = 5;
    t.tm_isdst = -1;
    char text[ASCTIME_SIZE];
    format_asctime(text, std::mktime(&t));
    EXPECT_STREQ(text, "Fri Oct  8 07:06:05 1999\n");
    EXPECT_TRUE(asctime_form(std::string(text, 24)));
    // These fail on length (23 characters), on the day name and on the '-' where ':' belongs.
    EXPECT_FALSE(asctime_form("Fri Oct 8 07:06:05 1999"));
    EXPECT_FALSE(asctime_form("Fry Oct  8 07:06:05 1999"));
    EXPECT_FALSE(asctime_form("Fri Oct  8 07-06:05 1999"));
}

}  // namespace
