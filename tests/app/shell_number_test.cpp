/*
 * Drives the number requester through scripted clicks and keys on a started headless editor.
 * ask_number opens the requester at the screen centre and waits for Okay, Cancel, the close box or
 * Escape. It returns 1 for Okay with the parsed field in entered_number, and 0 otherwise, leaving
 * entered_number untouched. Each case checks that the box's background is restored and no
 * requester stays open. parse_number_field is tested on its own at the end.
 */
#include <climits>
#include <cstring>

#include "app/shell_fixture.h"

namespace {

// The requester is centred: 180 by 60 at (422, 354).
const int RX = (1024 - 180) / 2, RY = (768 - 60) / 2;
// Each click point is the requester origin plus a gadget offset plus a few pixels, landing inside
// that gadget. With RX 422 and RY 354, the field click is at (492, 380).
const int FIELD_X = RX + 30 + 40, FIELD_Y = RY + 20 + 6;
const int OKAY_X = RX + 6 + 17, OKAY_Y = RY + 40 + 6;
const int CANCEL_X = RX + 140 + 17, CANCEL_Y = RY + 40 + 6;
const int CLOSE_X = RX + 3 + 2, CLOSE_Y = RY + 3 + 2;

using NumberRequester = StartedEditorTest;

// A null typed skips the field click, so the answer acts on the empty buffer.
struct NumberCase {
    const char* name;
    const char* typed;   // null: the field is not clicked
    bool press_return;   // Return in the field before the button
    enum { OKAY, CANCEL, CLOSE, ESCAPE } answer;
    int result;
    sint32 number;
};

TEST_F(NumberRequester, AnswersAsATable) {
    const NumberCase cases[] = {
        {"42 and Okay", "42", false, NumberCase::OKAY, 1, 42},
        {"empty and Okay", nullptr, false, NumberCase::OKAY, 1, 0},
        {"blank, sign, digits, junk", " -17x", false, NumberCase::OKAY, 1, -17},
        {"overflow saturates", "99999999999", false, NumberCase::OKAY, 1, INT32_MAX},
        {"negative overflow saturates", "-99999999999", false, NumberCase::OKAY, 1, INT32_MIN},
        {"no digits", "x5", false, NumberCase::OKAY, 1, 0},
        {"Return keeps it open", "5", true, NumberCase::OKAY, 1, 5},
        {"Cancel", "42", false, NumberCase::CANCEL, 0, -1},
        {"close box", "42", false, NumberCase::CLOSE, 0, -1},
        {"Escape", "42", true, NumberCase::ESCAPE, 0, -1},
        {"Escape without typing", nullptr, false, NumberCase::ESCAPE, 0, -1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Presetting -1 shows whether ask_number wrote a number: the Cancel, close and Escape
        // cases must leave it at -1.
        entered_number = -1;
        if (c.typed) {
            headless_script_click(FIELD_X, FIELD_Y);
            script_text(c.typed);
            if (c.press_return) headless_script_key(SC_RETURN);
            headless_script_idle(2);
        }
        switch (c.answer) {
        case NumberCase::OKAY: headless_script_click(OKAY_X, OKAY_Y); break;
        case NumberCase::CANCEL: headless_script_click(CANCEL_X, CANCEL_Y); break;
        case NumberCase::CLOSE: headless_script_click(CLOSE_X, CLOSE_Y); break;
        case NumberCase::ESCAPE: headless_script_key(SC_ESCAPE); break;
        }
        headless_script_idle(4);
        // The pixels are taken before ask_number opens the box, so the later comparison checks
        // that the saved background was put back.
        auto before = screen_pixels(RX, RY, 180, 60);
        EXPECT_EQ(ask_number(), c.result);
        EXPECT_EQ(entered_number, c.number);
        // Closed again: what lay under the box is back.
        EXPECT_EQ(screen_pixels(RX, RY, 180, 60), before);
        EXPECT_EQ(current_screen->requesters, nullptr);
        // Script entries the case left unused are drained with wait_frame. Throwing is off while
        // draining so running out raises nothing, and back on so the next case fails loudly if it
        // waits past its script.
        headless_script_throw_when_empty(false);
        while (headless_script_remaining() > 0) wait_frame();
        headless_script_throw_when_empty(true);
    }
}

// Escape after typing reaches the active field instead of the requester, so the box stays open
// until Okay and 7 is taken.
TEST_F(NumberRequester, EscapeWhileTypingOnlyEditsTheField) {
    headless_script_click(FIELD_X, FIELD_Y);
    script_text("7");
    headless_script_key(SC_ESCAPE);  // goes to the active field, which ignores it
    headless_script_idle(2);
    headless_script_click(OKAY_X, OKAY_Y);
    headless_script_idle(4);
    EXPECT_EQ(ask_number(), 1);
    EXPECT_EQ(entered_number, 7);
}

TEST_F(NumberRequester, TheBufferStartsEmptyEachTime) {
    // The leftover "123" is cleared when the requester opens, so Okay without typing gives 0.
    std::strcpy(editor_shell.number_text, "123");
    headless_script_click(OKAY_X, OKAY_Y);
    headless_script_idle(4);
    EXPECT_EQ(ask_number(), 1);
    EXPECT_EQ(entered_number, 0);
}

TEST_F(NumberRequester, DrawsItsBoxAndTitle) {
    REQUESTER* req = open_requester(&number_requester);
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->x, RX);
    EXPECT_EQ(req->y, RY);
    EXPECT_EQ(px(RX, RY), 1);            // border pen
    EXPECT_EQ(px(RX + 2, RY + 30), 2);   // fill pen
    int title_pixels = 0;
    for (int y = RY + 2; y < RY + 10; y++)
        for (int x = RX + 56; x < RX + 56 + 70; x++) title_pixels += px(x, y) == 1;
    EXPECT_GT(title_pixels, 20);  // "Enter Value" in colour 1
    // A second open of the same requester while it is open returns null.
    EXPECT_EQ(open_requester(&number_requester), nullptr);
    close_requester(req);
}

// Return in the field answers nothing, so ask_number keeps waiting until the exhausted script
// throws. saved_pixels still being set shows the box is open, so the test closes it itself.
TEST_F(NumberRequester, ReturnInTheFieldDoesNotCloseIt) {
    headless_script_click(FIELD_X, FIELD_Y);
    script_text("5");
    headless_script_key(SC_RETURN);
    headless_script_idle(3);
    // Nothing answers after Return: the requester is still waiting when the
    // script runs out.
    EXPECT_THROW(ask_number(), ScriptExhausted);
    EXPECT_NE(number_requester.saved_pixels, nullptr);
    EXPECT_STREQ(editor_shell.number_text, "5");
    close_requester(&number_requester);
}

TEST_F(NumberRequester, WithoutAScreenNothingOpens) {
    close_scrn(current_screen);
    entered_number = 9;
    // Without a screen, ask_number returns 0 at once and entered_number keeps its 9.
    EXPECT_EQ(ask_number(), 0);
    EXPECT_EQ(entered_number, 9);
}

// Reading skips blanks, takes an optional sign, then digits, and stops at anything else or after
// size characters. The value saturates to the int32 range. Traced: "123456" with size 3 reads 123,
// and "  7" with size 2 reads only blanks and gives 0.
TEST(NumberField, ParsesWithinItsBound) {
    struct { const char* text; int size; sint32 value; } cases[] = {
        {"42", 32, 42},
        {"", 32, 0},
        {"   +8", 32, 8},
        {"\t-3", 32, -3},
        {"-", 32, 0},
        {"abc", 32, 0},
        {"12 34", 32, 12},
        {"2147483647", 32, INT32_MAX},
        {"2147483648", 32, INT32_MAX},
        {"-2147483648", 32, INT32_MIN},
        {"-2147483649", 32, INT32_MIN},
        {"123456", 3, 123},  // reading stops at the field's end
        {"  7", 2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_number_field(c.text, c.size), c.value) << c.text;
    // A full field without a terminator.
    char full[NUMBER_BUFFER_SIZE];
    // The buffer is all '9' with no terminator, so only the size bound stops the read, and the
    // eleven-plus digits saturate to INT32_MAX.
    std::memset(full, '9', sizeof full);
    EXPECT_EQ(parse_number_field(full, NUMBER_BUFFER_SIZE), INT32_MAX);
}

}  // namespace
