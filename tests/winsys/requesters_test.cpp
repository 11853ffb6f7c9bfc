/*
 * Tests the requester layer on a headless 1024 by 768 screen. It covers plain requesters opened
 * and closed over a patterned screen, the system requester's sizing, layout, scripted answers and
 * text fitting, and the list requester's items, modes, paging and picks. Each test first queues
 * clicks, keys and idle polls with the headless_script calls, then calls the blocking request,
 * whose modal loop uses up that input in order. Snapshots taken before a requester opens are
 * compared after it closes to prove every saved byte went back.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "support/winsys_support.h"

namespace {

// A screen full of a pattern, so a restore that misses a byte shows.
void paint_pattern() {
    SCREEN* s = current_screen;
    // The i / 1024 term shifts each 1024-pixel row, so the same column differs from row to row; %
    // 251 keeps each value in a byte, e.g. i = 1024 gives (7168 + 13) % 251 = 153.
    for (int i = 0; i < s->width * s->height; i++) s->pixels[i] = uint8((i * 7 + i / 1024 * 13) % 251);
}

// Every expected coordinate in these tests assumes this 1024 by 768 screen.
std::vector<uint8> whole_screen() { return screen_pixels(0, 0, 1024, 768); }

class RequesterTest : public ScreenTest {};

// A click and two quiet polls, so a wait for the release finds input.
void click(int x, int y) {
    headless_script_click(x, y);
    headless_script_idle(2);
}

}  // namespace

// The frame's opposite corners are (300, 200) and (300 + 120 - 1, 200 + 60 - 1) = (419, 259). The
// gadget sits at the requester's corner plus (10, 20), covering 310..339 by 220..231, so (325,
// 226) lies inside its fill and away from its border.
TEST_F(RequesterTest, OpenDrawsAndCloseRestoresEveryPixel) {
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    GADGET_TEXT text = {nullptr, 4, 4, "Hello", 2};
    GADGET b = {};
    b.flags = GADGET_BUTTON | GADGET_BORDER | GADGET_FILL;
    b.left = 10; b.top = 20; b.width = 30; b.height = 12;
    b.border_pen = 1; b.fill_pen = 3;
    REQUESTER r = {};
    r.x = 300; r.y = 200; r.width = 120; r.height = 60;
    r.border_pen = 1; r.fill_pen = 0;
    r.texts = &text;
    r.gadgets = &b;
    // On opening, the gadget origin becomes the requester's corner and the gadget background
    // becomes its fill pen.
    ASSERT_EQ(open_requester(&r), &r);
    EXPECT_EQ(screen->requesters, &r);
    EXPECT_EQ(screen_pixel(300, 200), 1);     // frame
    EXPECT_EQ(screen_pixel(419, 259), 1);
    EXPECT_EQ(screen_pixel(301, 250), 0);     // fill
    EXPECT_EQ(screen_pixel(325, 226), 3);     // gadget at the corner's offset
    EXPECT_EQ(gadget_origin_x, 300);
    EXPECT_EQ(gadget_origin_y, 200);
    EXPECT_EQ(gadget_background, 0);
    EXPECT_EQ(open_requester(&r), nullptr);  // already open: nothing changes
    EXPECT_EQ(screen->requesters, &r);
    EXPECT_EQ(r.next, nullptr);
    // Closing the last requester puts back the saved pixels, frees the save, and resets the gadget
    // origin to 0.
    close_requester(&r);
    EXPECT_EQ(whole_screen(), before);
    EXPECT_EQ(screen->requesters, nullptr);
    EXPECT_EQ(r.saved_pixels, nullptr);
    EXPECT_EQ(gadget_origin_x, 0);
    close_requester(&r);  // not open: nothing happens
    EXPECT_EQ(whole_screen(), before);
}

TEST_F(RequesterTest, CentredFlagsAndNoScreen) {
    REQUESTER r = {};
    r.flags = REQ_CENTRE_X | REQ_CENTRE_Y;
    r.width = 101; r.height = 51;
    ASSERT_EQ(open_requester(&r), &r);
    // Integer division drops the odd pixel: (1024 - 101) / 2 = 461 and (768 - 51) / 2 = 358.
    EXPECT_EQ(r.x, (1024 - 101) / 2);
    EXPECT_EQ(r.y, (768 - 51) / 2);
    close_requester(&r);
    // With no screen, opening fails, system_request answers 0 and list_request answers -2, the
    // same as Escape.
    close_scrn(current_screen);
    EXPECT_EQ(open_requester(&r), nullptr);
    EXPECT_EQ(system_request("x", 0, 0, 7), 0);
    EXPECT_EQ(list_request("x", 0), -2);
}

TEST_F(RequesterTest, ClosingTheTopRequesterGivesTheOriginBack) {
    REQUESTER a = {}, b = {};
    a.x = 100; a.y = 100; a.width = 300; a.height = 200; a.fill_pen = 3;
    b.x = 150; b.y = 150; b.width = 50; b.height = 50; b.fill_pen = 2;
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    // Requesters stack: a second one is linked after the first, and the gadget state follows
    // whichever is on top.
    ASSERT_TRUE(open_requester(&a));
    std::vector<uint8> with_a = whole_screen();
    ASSERT_TRUE(open_requester(&b));
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(gadget_background, 2);
    // Closing b restores only b's area, so a's drawing stays, and the origin and background fall
    // back to a's values.
    close_requester(&b);
    EXPECT_EQ(whole_screen(), with_a);
    EXPECT_EQ(screen->requesters, &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(gadget_origin_x, 100);
    EXPECT_EQ(gadget_origin_y, 100);
    EXPECT_EQ(gadget_background, 3);
    close_requester(&a);
    EXPECT_EQ(whole_screen(), before);
    // Once no requester is open, the background returns to the screen's own.
    EXPECT_EQ(gadget_background, screen->background);
}

TEST_F(RequesterTest, BoxReachingPastTheScreenIsClipped) {
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    REQUESTER r = {};
    // Only the on-screen part is saved: columns 1000..1023 give 24, and rows -20..879 clipped to
    // 0..767 give 768.
    r.x = 1000; r.y = -20; r.width = 200; r.height = 900;
    r.fill_pen = 3;
    ASSERT_TRUE(open_requester(&r));
    EXPECT_EQ(screen_pixel(1023, 500), 3);
    EXPECT_EQ(r.saved_width, 24);
    EXPECT_EQ(r.saved_height, 768);
    close_requester(&r);
    EXPECT_EQ(whole_screen(), before);
}

TEST_F(RequesterTest, ModalStepRunsHandlersAndEscapeCloses) {
    REQUESTER r = {};
    r.x = 100; r.y = 100; r.width = 200; r.height = 100;
    GADGET ok = {};
    ok.flags = GADGET_BUTTON | GADGET_FILL;
    ok.left = 10; ok.top = 10; ok.width = 40; ok.height = 12;
    ok.handler = okay_request;
    r.gadgets = &ok;
    ASSERT_TRUE(open_requester(&r));
    // (120, 115) lies inside the Okay gadget, which covers 110..149 by 110..121 on screen.
    click(120, 115);
    // One step handles the pending click, and okay_request sets the result code.
    requester_step(&r);
    EXPECT_EQ(request_code, REQUEST_OKAY);
    // Escape, then idle polls for the step to read.
    headless_script_key(0x01);
    headless_script_idle(3);
    requester_step(&r);
    EXPECT_EQ(request_code, REQUEST_CLOSED);
    close_requester(&r);
}

// --- System requester ------------------------------------------------------------

TEST_F(RequesterTest, SystemRequestSizes) {
    // One line gives a box 44 high and each further line adds 8. Width is at least 96 and follows
    // the text. Both sizes are capped at the screen's 1024 and 768.
    struct Case { std::string text; int w, h; } cases[] = {
        {"Do You Really Want To Quit?", 162, 44},
        {"Hi", 96, 44},
        {"short\nthe longer second line", 6 * (22 + 1), 52},
        {"one\ntwo\nthree", 96, 60},
        {std::string(400, 'a'), 1024, 44},     // wider than the screen
        {std::string(200, '\n'), 96, 768},     // taller than the screen
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        system_request_size(c.text.c_str(), &w, &h);
        EXPECT_EQ(w, c.w) << c.text.substr(0, 30);
        EXPECT_EQ(h, c.h) << c.text.substr(0, 30);
    }
    // Wide glyphs widen the box so no pixel lands outside it.
    int w = 0, h = 0;
    system_request_size("{{{{{{{{{{{{{{{{{{{{", &w, &h);
    // Twenty glyphs of 9 pixels plus 16 of margin give 196.
    EXPECT_EQ(w, 20 * 9 + 16);
}

TEST_F(RequesterTest, QuitQuestionAnsweredByClicksAndKeys) {
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    const char* q = "Do You Really Want To Quit?";
    // Centred: (1024 - 162) / 2 = 431 and (768 - 44) / 2 = 362, the same corner used in the layout
    // test below.
    const int x = (1024 - 162) / 2, y = (768 - 44) / 2;
    // Okay at (2, 30), Cancel at (126, 30).
    click(x + 2 + 10, y + 30 + 5);
    // Flags 15 show both buttons; Okay answers 1 and Cancel answers 0, and the screen comes back
    // unchanged.
    EXPECT_EQ(system_request(q, 0, 0, 15), 1);
    EXPECT_EQ(whole_screen(), before);
    click(x + 126 + 10, y + 30 + 5);
    EXPECT_EQ(system_request(q, 0, 0, 15), 0);
    // Clicks on the title and the message do nothing; then Return.
    click(x + 40, y + 6);
    click(x + 40, y + 20);
    headless_script_key(0x1C);
    headless_script_idle(2);
    EXPECT_EQ(system_request(q, 0, 0, 15), 1);
    headless_script_key(0x01);
    headless_script_idle(2);
    EXPECT_EQ(system_request(q, 0, 0, 15), 0);
    EXPECT_EQ(whole_screen(), before);
    // Every call is logged with its text, four calls here.
    EXPECT_EQ(box_log().size(), 4u);
    EXPECT_EQ(box_log().back(), q);
}

TEST_F(RequesterTest, SystemRequestButtonSetsByFlags) {
    // Flags 3: Cancel only, where Okay would be is plain box; Return still answers 1.
    const int w = 96, h = 44, x = (1024 - w) / 2, y = (768 - h) / 2;
    // h - 14 is the button row, 30 for a box 44 high; Cancel's column w - 36 is 60 here and 126 in
    // the 162-wide box.
    click(x + 2 + 10, y + h - 14 + 5);  // where Okay would be
    headless_script_key(0x1C);
    headless_script_idle(2);
    // Flags 3 leave out Okay, so the click there is ignored and Return still answers 1.
    EXPECT_EQ(system_request("Notice", 0, 0, 3), 1);
    // Flags 7: Okay only; where Cancel would be is plain box.
    click(x + w - 36 + 10, y + h - 14 + 5);
    headless_script_key(0x01);
    headless_script_idle(2);
    // Flags 7 leave out Cancel; Escape answers 0.
    EXPECT_EQ(system_request("Message", 0, 0, 7), 0);
}

TEST_F(RequesterTest, SystemRequestPresentsItsLayout) {
    // Cleared so only this box's rectangles are searched.
    headless_clear_presented();
    headless_script_key(0x1C);
    headless_script_idle(2);
    EXPECT_EQ(system_request("Do You Really Want To Quit?", 0, 0, 15), 1);
    auto presented = [](int x, int y, int w, int h) {
        for (const PRESENTED_RECT& r : headless_presented())
            if (r.x == x && r.y == y && r.width == w && r.height == h) return true;
        return false;
    };
    const int x = 431, y = 362;
    EXPECT_TRUE(presented(x, y, 162, 44));            // the box
    // The title bar is inset 2 pixels (162 - 4 = 158); the message is inset 8 (162 - 16 = 146).
    EXPECT_TRUE(presented(x + 2, y + 2, 158, 10));    // title bar
    EXPECT_TRUE(presented(x + 8, y + 16, 146, 8));    // message
    EXPECT_TRUE(presented(x + 2, y + 30, 34, 12));    // Okay
    EXPECT_TRUE(presented(x + 126, y + 30, 34, 12));  // Cancel
}

TEST_F(RequesterTest, ScriptedAndUnattendedAnswers) {
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    headless_clear_presented();
    // Queued answers are used up in order, without drawing a box or running a modal loop, yet the
    // texts are still logged.
    box_script_answer(0);
    box_script_answer(1);
    EXPECT_EQ(system_request("first", 0, 0, 15), 0);
    EXPECT_EQ(system_request("second", 0, 0, 7), 1);
    EXPECT_EQ(whole_screen(), before);  // no box, no modal loop
    EXPECT_TRUE(headless_presented().empty());
    ASSERT_EQ(box_log().size(), 2u);
    EXPECT_EQ(box_log()[0], "first");
    // When unattended, flags 7 answer 1, while flags 15 and 3 answer 0; the log grows to 2 + 3 =
    // 5.
    headless_set_unattended(true);
    EXPECT_EQ(system_request("message", 0, 0, 7), 1);
    EXPECT_EQ(system_request("question", 0, 0, 15), 0);
    EXPECT_EQ(system_request("notice", 0, 0, 3), 0);
    headless_set_unattended(false);
    EXPECT_EQ(box_log().size(), 5u);
}

TEST_F(RequesterTest, HugeTextBoxIsClampedAndRestoresTheScreen) {
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    // The second line is far wider than the screen, so the box must be clamped, and the restore
    // must still match.
    std::string text = "  No such file or directory\n/" + std::string(1000, 'x');
    headless_script_key(0x1C);
    headless_script_idle(2);
    EXPECT_EQ(system_request(text.c_str(), 0, 0, 7), 1);
    EXPECT_EQ(whole_screen(), before);
}

// A path longer than the screen is wide goes on over more lines, every
// character kept, and the box stays inside the screen.
TEST_F(RequesterTest, LongLinesAreCarriedOverInsideTheScreen) {
    // The folder is 13 + 120 + 1 + 90 + 1 = 225 characters, so the path is 225 + 300 + 4 = 529,
    // far past one line.
    const std::string folder = "/home/artist/" + std::string(120, 'f') + "/" + std::string(90, 'g') + "/";
    const std::string path = folder + std::string(300, 'n') + ".TXT";
    struct Case {
        const char* what;
        std::string text;
        size_t lines;  // at least
    };
    const Case cases[] = {
        {"a short message stays as it is", "Do You Really Want To Quit?", 1},
        {"a 300-character path", "  Name too long\n" + path, 4},
        {"a long line of words", std::string(60, ' ') + std::string(400, 'w'), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fitted = fit_request_text(c.text, 1024, 768);
        std::string joined;
        size_t lines = 1;
        size_t start = 0;
        std::vector<std::string> pieces;
        // The i == size case closes the last piece, so text after the final newline is kept, and a
        // trailing newline yields an empty piece.
        for (size_t i = 0; i <= fitted.size(); i++)
            if (i == fitted.size() || fitted[i] == '\n') {
                pieces.push_back(fitted.substr(start, i - start));
                start = i + 1;
            }
        lines = pieces.size();
        EXPECT_GE(lines, c.lines);
        int w = 0, h = 0;
        system_request_size(fitted.c_str(), &w, &h);
        // 1024 - 16 = 1008.
        EXPECT_LE(w, 1024 - 16) << "the box keeps 8 pixels of screen on each side";
        // Only line breaks were added: the original lines are the pieces joined.
        for (const std::string& piece : pieces) joined += piece;
        std::string original = c.text;
        // The original's own breaks are removed too, so the comparison proves no character,
        // including a space, was dropped or changed.
        original.erase(std::remove(original.begin(), original.end(), '\n'), original.end());
        EXPECT_EQ(joined, original);
        if (c.text == "Do You Really Want To Quit?") {
            EXPECT_EQ(fitted, c.text);
        }
    }
    // A path breaks after one of its slashes.
    const std::string fitted = fit_request_text(path, 1024, 768);
    // The character just before the first inserted break must be a slash.
    EXPECT_EQ(fitted[fitted.find('\n') - 1], '/');

    // On screen: the box of the long path lies inside it.
    headless_clear_presented();
    headless_script_key(0x1C);
    headless_script_idle(2);
    EXPECT_EQ(system_request(("  Name too long\n" + path).c_str(), 0, 0, 7), 1);
    ASSERT_FALSE(headless_presented().empty());
    // The first presented rectangle is taken as the box.
    const PRESENTED_RECT box = headless_presented().front();
    EXPECT_GE(box.x, 8);
    EXPECT_LE(box.x + box.width, 1024 - 8);
    // Fitting happens only for display; the log keeps the caller's text.
    EXPECT_EQ(box_log().back(), "  Name too long\n" + path) << "the log keeps the text as given";
}

TEST_F(RequesterTest, MoreLinesThanTheScreenHoldsEndWithDots) {
    std::string text;
    // Two hundred lines of 8 pixels each cannot fit in 768.
    for (int i = 0; i < 200; i++) text += "line " + std::to_string(i) + "\n";
    const std::string fitted = fit_request_text(text, 1024, 768);
    int w = 0, h = 0;
    system_request_size(fitted.c_str(), &w, &h);
    // At most 752, keeping 8 pixels of screen above and below.
    EXPECT_LE(h, 768 - 16);
    EXPECT_EQ(fitted.compare(0, 7, "line 0\n"), 0);
    // The kept lines end with "..." in place of the dropped rest.
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
}

// --- List requester -------------------------------------------------------------------

namespace {

// The list requester's box: 500 by 196, centred.
const int LX = (1024 - 500) / 2, LY = (768 - 196) / 2;
// Rows are 9 pixels tall, starting 10 below the box top; + 4 aims at a row's middle. With the box
// centred, LX = 262 and LY = 286.
void click_row(int k) { click(LX + 100, LY + 10 + 9 * k + 4); }
// Okay, the mode switch and Cancel share the bottom row at LY + 185.
void click_okay() { click(LX + 50, LY + 185); }
void click_cancel() { click(LX + 400, LY + 185); }
void click_mode() { click(LX + 240, LY + 185); }
// Auto-repeat buttons and the slider's track wait 6 frames (12 polls).
void click_repeating(int x, int y) {
    click(x, y);
    // The extra polls cover the repeat wait so the press acts before release.
    headless_script_idle(12);
}
void click_down_arrow() { click_repeating(LX + 490, LY + 146); }

class ListTest : public RequesterTest {
protected:
    void SetUp() override {
        RequesterTest::SetUp();
        // Each list test starts with no items.
        clear_list();
    }
};

}  // namespace

TEST_F(ListTest, InsertionAndSortedOrderWithTheirValues) {
    add_list_item("b", 20);
    add_list_item("a", 10);
    add_list_item("c", 30);
    // Sorting keeps equal names in insertion order, so "a" 10 precedes "a" 11.
    add_list_item("a", 11);  // equal names go after
    EXPECT_EQ(requester_state.count, 4);
    const char* ins[] = {"b", "a", "c", "a"};
    const int ins_v[] = {20, 10, 30, 11};
    const char* srt[] = {"a", "a", "b", "c"};
    const int srt_v[] = {10, 11, 20, 30};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(requester_state.insertion[i].name, ins[i]);
        EXPECT_EQ(requester_state.insertion[i].value, ins_v[i]);
        EXPECT_STREQ(requester_state.sorted[i].name, srt[i]);
        EXPECT_EQ(requester_state.sorted[i].value, srt_v[i]);
    }
}

TEST_F(ListTest, PickInBothModes) {
    add_list_item("b", 20);
    add_list_item("a", 10);
    add_list_item("c", 30);
    // Mode 0 lists in insertion order, so row 0 is "b"; a row reads as the value right-aligned in
    // 3 columns, then ": " and the name.
    requester_state.mode = 0;
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 3), 20);
    EXPECT_STREQ(requester_state.row_text[0], " 20: b");
    // Switching modes shows the sorted order, so row 0 becomes "a".
    click_mode();
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 3), 10);
    EXPECT_EQ(requester_state.mode, 1);  // kept between uses
    EXPECT_STREQ(requester_state.row_text[0], " 10: a");
}

TEST_F(ListTest, OkayBeforeAPickAndRowsPastTheCountDoNothing) {
    add_list_item("one", 1);
    add_list_item("two", 2);
    click_okay();
    click_row(5);      // blank row
    click_okay();      // still nothing picked
    click_cancel();
    // An Okay with nothing picked and a click on a blank row are both ignored; Cancel then answers
    // -1. Rows past the count stay empty up to row 15.
    EXPECT_EQ(list_request("PICK", 2), -1);
    EXPECT_STREQ(requester_state.row_text[2], "");
    EXPECT_STREQ(requester_state.row_text[15], "");
}

TEST_F(ListTest, EscapeAndCloseBoxGiveMinusTwo) {
    add_list_item("one", 1);
    headless_script_key(0x01);
    headless_script_idle(2);
    // Escape and a click on the close box at the corner both answer -2.
    EXPECT_EQ(list_request("PICK", 1), -2);
    click(LX + 5, LY + 5);
    EXPECT_EQ(list_request("PICK", 1), -2);
}

TEST_F(ListTest, CountIsClampedToTheItems) {
    add_list_item("one", 1);
    add_list_item("two", 2);
    click_row(2);  // would be a third item
    click_row(1);
    click_okay();
    // A count of 50 is cut to the 2 items, so row 2 is blank and ignored, and row 1 gives 2.
    EXPECT_EQ(list_request("PICK", 50), 2);
    EXPECT_STREQ(requester_state.row_text[2], "");
    // A caller showing fewer than it added: the rest are blank and unpickable.
    add_list_item("three", 3);
    // The third item lies past the count of 2, so its row is blank, the click and the Okay do
    // nothing, and row 0 then gives 1.
    click_row(2);
    click_okay();
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 2), 1);
    EXPECT_STREQ(requester_state.row_text[2], "");
}

TEST_F(ListTest, ArrowsPageAndTheTopIsKeptAndClamped) {
    char name[16];
    for (int i = 0; i < 40; i++) {
        std::snprintf(name, sizeof name, "n%02d", i);
        add_list_item(name, i);
    }
    // The down arrow moves the top by one, so row 0 is item 1.
    click_down_arrow();
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 40), 1);
    // The slider's track below the knob pages by 16.
    click_repeating(LX + 490, LY + 130);
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 40), 17);
    // A shorter list clamps the kept top.
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 20), 4);
}

TEST_F(ListTest, NamesAreCopiedAndLongNamesStayInTheRow) {
    std::string temp = "temporary";
    add_list_item(temp.c_str(), 1);
    // The requester keeps its own copy, so overwriting the caller's string leaves "temporary".
    temp.assign("overwritten");
    std::string longname(400, 'W');
    add_list_item(longname.c_str(), 2);
    paint_pattern();
    std::vector<uint8> before = whole_screen();
    click_row(0);
    click_okay();
    EXPECT_EQ(list_request("PICK", 2), 1);
    EXPECT_STREQ(requester_state.row_text[0], "  1: temporary");
    // A 400-character name is cut to fit the row buffer, and the screen still restores.
    EXPECT_LT(std::strlen(requester_state.row_text[1]), size_t(LIST_ROW_TEXT));
    EXPECT_EQ(whole_screen(), before);
}

TEST_F(ListTest, CountStopsAt1023) {
    // Adds past LIST_MAX_ITEMS are dropped; the last one kept, index 1022, holds value 1022.
    for (int i = 0; i < 1030; i++) add_list_item("x", i);
    EXPECT_EQ(requester_state.count, LIST_MAX_ITEMS);
    EXPECT_EQ(requester_state.insertion[1022].value, 1022);
}
