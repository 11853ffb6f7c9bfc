// An interactive start of the real program without a display that answers:
// the failure, then one line naming what was missing and what to do, and
// nothing from the video layer before them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "wad/program_run.h"

namespace {


std::string replaced(std::string text, char mark, const std::string& with) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 1, with);
    return text;
}

struct NO_DISPLAY_CASE {
    const char* what;
    std::vector<std::string> environment;  // '@' the dead display's number, '~' the test's folder
    const char* reason;                    // before the advice; '@' as above
};

const NO_DISPLAY_CASE cases[] = {
    {"nothing set", {}, "No display found: DISPLAY and WAYLAND_DISPLAY are not set."},
    {"empty names", {"DISPLAY=", "WAYLAND_DISPLAY="}, "No display found: DISPLAY and WAYLAND_DISPLAY are not set."},
    {"a dead X display", {"DISPLAY=:@"}, "The display DISPLAY=:@ could not be opened."},
    {"a dead X display over TCP", {"DISPLAY=127.0.0.1:@.0"}, "The display DISPLAY=127.0.0.1:@.0 could not be opened."},
    {"a dead X display asked for by driver", {"SDL_VIDEODRIVER=x11", "DISPLAY=:@"},
     "The display DISPLAY=:@ could not be opened."},
    {"x11 asked for with no display", {"SDL_VIDEODRIVER=x11"},
     "No display found: DISPLAY and WAYLAND_DISPLAY are not set."},
    {"a dead Wayland display", {"WAYLAND_DISPLAY=wayland-@", "XDG_RUNTIME_DIR=~"},
     "The display WAYLAND_DISPLAY=wayland-@ could not be opened."},
    {"dead X and Wayland displays", {"DISPLAY=:@", "WAYLAND_DISPLAY=/nowhere/wayland-@"},
     "The displays DISPLAY=:@ and WAYLAND_DISPLAY=/nowhere/wayland-@ could not be opened."},
    {"a control character in the name", {"DISPLAY=:@\x1b[2J"}, "The display DISPLAY=:@\\x1B[2J could not be opened."},
};

class NoDisplayStart : public TempDirTest, public ::testing::WithParamInterface<NO_DISPLAY_CASE> {};

TEST_P(NoDisplayStart, SaysWhyAndWhatToDo) {
    const NO_DISPLAY_CASE& c = GetParam();
    const std::string number = std::to_string(dead_display_number());
    std::vector<std::string> environment;
    for (const std::string& e : c.environment) environment.push_back(replaced(replaced(e, '@', number), '~', dir));
    write_text(path("kinetor.log"), "the last run\n");
    ASSERT_EQ(mkdir(path("tmp").c_str(), 0700), 0);

    const PROGRAM_RUN r = run_program({}, dir, path("tmp"), 20000, 0, {}, environment);
    ASSERT_TRUE(r.finished) << r.output;
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string program = KINETOR_PROGRAM;
    // All it writes: no word of the video layer's (XDG_RUNTIME_DIR and the like) first.
    EXPECT_EQ(r.output, "Unable To Create Window\n" + replaced(c.reason, '@', number) +
                            " Start the editor from a desktop session, or under Xvfb: xvfb-run " + program +
                            ", or Xvfb :1 & DISPLAY=:1 " + program + "\n");
    // The editor never started: the last run's log is left alone.
    const std::vector<uint8_t> log = read_bytes(path("kinetor.log"));
    EXPECT_EQ(std::string(log.begin(), log.end()), "the last run\n");
}

INSTANTIATE_TEST_SUITE_P(Table, NoDisplayStart, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<NO_DISPLAY_CASE>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// SDL's windowless driver asked for by name is a start without a display on
// purpose: it gets no such line and the editor starts (its log begins); it
// is ended from outside once seen running.
class NoDisplayStartOnPurpose : public TempDirTest {};

TEST_F(NoDisplayStartOnPurpose, TheDummyDriverStartsTheEditor) {
    ASSERT_EQ(mkdir(path("tmp").c_str(), 0700), 0);
    const std::string log = path("kinetor.log");
    bool started = false;
    const PROGRAM_RUN r = run_program({}, dir, path("tmp"), 20000, 0,
                                      [&](pid_t pid) {
                                          struct stat st;
                                          if (!started && stat(log.c_str(), &st) == 0 && st.st_size > 0) {
                                              started = true;
                                              kill(pid, SIGKILL);
                                          }
                                          usleep(5000);
                                      },
                                      {"SDL_VIDEODRIVER=dummy"});
    EXPECT_TRUE(started) << r.output;
    EXPECT_EQ(r.output.find("Unable To Create Window"), std::string::npos) << r.output;
}

}  // namespace
