/*
 * Tests the editor's idle work and screen drawing on a started headless editor. They cover
 * do_idle's autosave and clock timers, which are driven by headless_advance_ms, the frame and fill
 * around the 3D view rectangle, and the help, about, status and text-box drawing. Results are read
 * back as screen pixels or as the rectangles the headless shell records as presented. Text regions
 * are compared against the same strings drawn by print_fmt or print_string. Every test uses
 * StartedEditorTest, whose set-up clears the presented list, so counts start from zero.
 */
#include "app/shell_fixture.h"

namespace {

using Idle = StartedEditorTest;

// Counts presented rectangles that match the clock box exactly: (360, 0), 200 by 10. Because
// set-up clears the list, the count is the number of clock redraws.
int clock_boxes() {
    int n = 0;
    for (const PRESENTED_RECT& r : headless_presented())
        n += r.x == 360 && r.y == 0 && r.width == 200 && r.height == 10;
    return n;
}

// The stamp holds the clock time of the last autosave. At 299999 ms nothing is saved; one more
// millisecond reaches 300000 and sets the stamp. The next save comes exactly 300000 ms after that
// stamp, at 600000, and not after a count of passes.
TEST_F(Idle, AutosaveRunsEveryThreeHundredSeconds) {
    ASSERT_EQ(autosave_stamp, 0u);
    headless_advance_ms(299999);
    do_idle();
    EXPECT_EQ(autosave_stamp, 0u) << "no autosave at 299.999 s";
    headless_advance_ms(1);
    do_idle();
    EXPECT_EQ(autosave_stamp, 300000u);
    headless_advance_ms(299999);
    do_idle();
    EXPECT_EQ(autosave_stamp, 300000u);
    headless_advance_ms(1);
    do_idle();
    EXPECT_EQ(autosave_stamp, 600000u);
}

// An autosave on the timer must leave path_buffer and project_mode exactly as they were before it
// ran.
TEST_F(Idle, AutosaveKeepsThePathBuffer) {
    std::strcpy(path_buffer, "robot.prk");
    headless_advance_ms(300000);
    do_idle();
    EXPECT_STREQ(path_buffer, "robot.prk");
    EXPECT_EQ(project_mode, 0);
}

// Traced: at 999 ms there is no box. At 1000 ms the first pass draws one, and a second pass at the
// same time adds nothing. At 1500 ms there is still one box, and at 2000 ms the second appears. A
// redraw needs a full second since the last one.
TEST_F(Idle, ClockBoxIsPresentedAtMostOnceASecond) {
    headless_advance_ms(999);
    do_idle();
    EXPECT_EQ(clock_boxes(), 0);
    headless_advance_ms(1);
    do_idle();
    do_idle();
    EXPECT_EQ(clock_boxes(), 1);
    headless_advance_ms(500);
    do_idle();
    EXPECT_EQ(clock_boxes(), 1);
    headless_advance_ms(500);
    do_idle();
    EXPECT_EQ(clock_boxes(), 2);
    // Many passes within one second draw nothing more.
    for (int i = 0; i < 1000; i++) do_idle();
    EXPECT_EQ(clock_boxes(), 2);
}

TEST_F(Idle, ClockBoxShowsTheLocalTime) {
    // Fixing the wall clock at time 0 makes the expected text known: format_asctime of 0. The box
    // is prefilled with 9 to show that the clock repaints its background.
    editor_shell.wall_clock = [] { return std::time_t(0); };
    char expected[ASCTIME_SIZE];
    format_asctime(expected, 0);
    fill_rect(360, 0, 200, 10, 9);
    headless_advance_ms(1000);
    do_idle();
    int ink = 0, other = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 360; x < 560; x++) {
            uint8 p = px(x, y);
            ink += p == 1;
            other += p != 0 && p != 1;
        }
    EXPECT_GT(ink, 50);
    // After drawing, only 0 and 1 remain in the box, so the 9 fill was fully replaced by
    // background 0 and ink in pen 1.
    EXPECT_EQ(other, 0);
    // The same text printed by hand gives the same pixels.
    auto drawn = screen_pixels(360, 0, 200, 10);
    // Printing the expected text by hand at (360, 1) on a 0 background must give identical pixels.
    // This checks the wording itself, not just that some ink is present.
    fill_rect(360, 0, 200, 10, 0);
    text_pen = 1;
    print_fmt(360, 1, "%s", expected);
    EXPECT_EQ(screen_pixels(360, 0, 200, 10), drawn);
}

// In lo-res mode no box is presented, yet clock_stamp still moves to the current 2500 ms.
TEST_F(Idle, LoResModeSkipsTheClockButKeepsItsStamp) {
    display_mode = DISPLAY_LORES;
    headless_advance_ms(2500);
    do_idle();
    EXPECT_EQ(clock_boxes(), 0);
    EXPECT_EQ(clock_stamp, 2500u);
}

// An idle script entry makes main_loop_pass run the idle work, so the clock box appears once after
// 1000 ms.
TEST_F(Idle, MainLoopPassRunsTheIdleWork) {
    headless_advance_ms(1000);
    headless_script_idle(1);
    main_loop_pass();
    EXPECT_EQ(clock_boxes(), 1);
}

using ViewFrame = StartedEditorTest;

// The frame is one pixel outside the hi-res view. Top row 9 is view_y - 1, bottom row 506 is
// view_y + 496, and right column 472 is view_x + 472. The left column would be -1, off the
// surface, so the presented rectangle starts at x 0 with width 473 and height 496 + 2 = 498.
TEST_F(ViewFrame, FrameLiesAroundTheViewAndSkipsWhatIsOffTheSurface) {
    fill_rect(0, 0, 1024, 768, 7);
    headless_clear_presented();
    draw_view_frame();
    // Hi-res view (0, 10), 472 by 496: top row 9, bottom row 506, right column 472.
    EXPECT_EQ(px(0, 9), 1);
    EXPECT_EQ(px(472, 9), 1);
    EXPECT_EQ(px(472, 300), 1);
    EXPECT_EQ(px(200, 506), 1);
    EXPECT_EQ(px(0, 200), 7);  // inside the view, untouched
    EXPECT_EQ(px(473, 300), 7);
    ASSERT_EQ(headless_presented().size(), 1u);
    const PRESENTED_RECT& r = headless_presented()[0];
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 9);
    EXPECT_EQ(r.width, 473);
    EXPECT_EQ(r.height, 498);
}

// When the view covers the whole surface, or lies past it on any side, every frame line falls off
// the surface and no pixel changes.
TEST_F(ViewFrame, WholeScreenViewDrawsNoFrame) {
    view_x = 0, view_y = 0, view_width = 1024, view_height = 768;
    fill_rect(0, 0, 1024, 768, 7);
    auto before = screen_pixels(0, 0, 1024, 768);
    draw_view_frame();
    EXPECT_EQ(screen_pixels(0, 0, 1024, 768), before);
    // Views larger than the surface or off it change nothing either.
    view_x = -50, view_y = -50, view_width = 5000, view_height = 5000;
    draw_view_frame();
    view_x = 2000, view_y = 2000, view_width = 10, view_height = 10;
    draw_view_frame();
    EXPECT_EQ(screen_pixels(0, 0, 1024, 768), before);
}

// clear_view fills x 0..471 and y 10..505 with view_colour. The pixel just past each edge keeps
// the 7 fill.
TEST_F(ViewFrame, ClearViewFillsOnlyTheView) {
    fill_rect(0, 0, 1024, 768, 7);
    view_colour = 5;
    clear_view();
    EXPECT_EQ(px(0, 10), 5);
    EXPECT_EQ(px(471, 505), 5);
    EXPECT_EQ(px(472, 505), 7);
    EXPECT_EQ(px(0, 9), 7);
    EXPECT_EQ(px(0, 506), 7);
}

using Help = StartedEditorTest;

// show_help paints the view in 3, as px(5, 15) shows, yet view_colour still holds 9 afterwards.
TEST_F(Help, HelpScreenKeepsTheViewColourAndPrintsItsLines) {
    view_colour = 9;
    fill_rect(0, 0, 1024, 768, 7);
    show_help();
    EXPECT_EQ(view_colour, 9);
    EXPECT_EQ(px(5, 15), 3);
    // Each line is in colour 1 at x = view_x + 10, its own y.
    for (int y : {40, 60, 70, 80, 90, 100, 110, 130, 140, 150, 160, 170, 180, 190, 200, 210}) {
        int ink = 0;
        for (int row = 0; row < 8; row++)
            for (int x = 10; x < 200; x++) ink += px(x, view_y + y + row) == 1;
        EXPECT_GT(ink, 10) << "line at " << y;
    }
    // Nothing between the lines (120 is left empty).
    for (int x = 10; x < 400; x++) EXPECT_EQ(px(x, view_y + 120 + 3), 3);
}

// Clearing one help line to 3 and printing the expected string there in pen 1 must reproduce the
// pixels, which proves the exact wording.
TEST_F(Help, AltCLineIsPrintedWordForWord) {
    fill_rect(0, 0, 1024, 768, 7);
    show_help();
    auto drawn = screen_pixels(10, view_y + 130, 300, 8);
    fill_rect(10, view_y + 130, 300, 8, 3);
    text_pen = 1;
    print_fmt(10, view_y + 130, "Alt.C = Flip Editor Colors ON/OFF");
    EXPECT_EQ(screen_pixels(10, view_y + 130, 300, 8), drawn);
}

// Every line reads as its text: printed alone on a cleared row it gives
// exactly the pixels the help screen has there.
TEST_F(Help, EveryLineIsItsText) {
    // The version line's date and time are the help's own build's: only its
    // start is compared, over the width of that start.
    const char* version = "    Version: ";
    int version_width = 0;
    // Summing char_width over the prefix gives its pixel width, so only that span of the version
    // line is compared.
    for (const char* p = version; *p; p++) version_width += char_width(uint8(*p));
    const struct { int y; const char* text; } lines[] = {
        {40, version},
        {60, "Q = Move towards Object"},
        {70, "Z = Move away from Object"},
        {80, "X = Roll Camera Left"},
        {90, "C = Roll Camera Right"},
        {100, "Arrow Keys = Rotate Object"},
        {110, "Delete,Home,End,PgDn = Move Object"},
        {130, "Alt.C = Flip Editor Colors ON/OFF"},
        {140, "Alt.V = View Object In Lo-Res"},
        {150, "< = Decrease Anim Frame"},
        {160, "> = Increase Anim Frame"},
        {170, "L = Play Animation"},
        {180, "P = Pick Color "},
        {190, "O = Pick 3D Window Color with RMB"},
        {200, "F12 = Output Object Screen as PCX"},
        {210, "SPACE = Reprints Object"},
    };
    fill_rect(0, 0, 1024, 768, 7);
    show_help();
    std::vector<std::vector<uint8>> shown;
    for (const auto& line : lines) {
        // Other lines are compared over 440 pixels, blank tail included, so any extra characters
        // after the expected text would also fail.
        int width = line.text == version ? version_width : 440;
        shown.push_back(screen_pixels(view_x + 10, view_y + line.y, width, 8));
    }
    for (size_t i = 0; i < shown.size(); i++) {
        const auto& line = lines[i];
        int width = line.text == version ? version_width : 440;
        // The full 440-pixel row is cleared even for the version line, although only version_width
        // of it is compared.
        fill_rect(view_x + 10, view_y + line.y, 440, 8, 3);
        text_pen = 1;
        print_string(line.text, view_x + 10, view_y + line.y);
        EXPECT_EQ(screen_pixels(view_x + 10, view_y + line.y, width, 8), shown[i]) << line.text;
    }
}

TEST_F(Help, NothingInTheLoResView) {
    display_mode = DISPLAY_LORES;
    fill_rect(0, 0, 1024, 768, 7);
    show_help();
    show_status("hidden");
    show_text_box(10, 10, 80, 8, "hidden");
    EXPECT_EQ(px(5, 15), 7);
    EXPECT_EQ(px(5, 760), 7);
    EXPECT_EQ(px(10, 10), 7);
    EXPECT_STREQ(status_line.text, "hidden");
}

TEST_F(Help, AboutBoxFollowsTheHelp) {
    // The scripted answer closes the about box. Its text must begin with the title and a blank
    // line, and fit in 204 bytes with its terminator.
    box_script_answer(1);
    show_about();
    ASSERT_FALSE(box_log().empty());
    const std::string& text = box_log().back();
    EXPECT_EQ(text.rfind("3D Object and Animation Editor\n\n", 0), 0u);
    EXPECT_LE(text.size() + 1, 204u);
}

// The status bar fills (0, 756) to (1022, 765) in 2, leaving column 1023 and row 755 untouched.
// Its text is in pen 4, yet text_pen is back at 1 afterwards. The last presented rectangle is the
// bar at y 756, 1023 wide.
TEST_F(Help, StatusLineAndTextBoxes) {
    fill_rect(0, 0, 1024, 768, 7);
    headless_clear_presented();
    show_status("Ready..............");
    EXPECT_EQ(px(0, 756), 2);
    EXPECT_EQ(px(1022, 765), 2);
    EXPECT_EQ(px(1023, 760), 7);
    EXPECT_EQ(px(0, 755), 7);
    int ink = 0;
    for (int x = 2; x < 200; x++)
        for (int y = 757; y < 765; y++) ink += px(x, y) == 4;
    EXPECT_GT(ink, 20);
    EXPECT_EQ(text_pen, 1);
    ASSERT_FALSE(headless_presented().empty());
    EXPECT_EQ(headless_presented().back().y, 756);
    EXPECT_EQ(headless_presented().back().width, 1023);

    // The text box at (256, 540), 80 by 8, gets a border one pixel outside it: from (255, 539) to
    // (336, 548), with (337, 549) left alone.
    show_text_box(256, 540, 80, 8, "Transparency OFF");
    EXPECT_EQ(px(255, 539), 2);
    EXPECT_EQ(px(336, 548), 2);
    EXPECT_EQ(px(337, 549), 7);
}

}  // namespace
