// Typing into text fields with rollover and Shift let go first, the first
// delay of a repeating image button, and presses that come during a wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_support.h"
#include "winsys/winsys.h"

namespace {

// Handler for the test gadgets; it does nothing and returns 0.
int no_handler(void*) { return 0; }

// Scan codes pressed by the cases; K_SHIFT and K_RSHIFT are the two shift keys.
enum : uint8 {
    K_SHIFT = 0x2A, K_RSHIFT = 0x36, K_MINUS = 0x0C, K_W = 0x11, K_T = 0x14, K_A = 0x1E,
    K_D = 0x20, K_K = 0x25, K_L = 0x26, K_C = 0x2E, K_B = 0x30
};

// One key message: a scan code, and whether the key goes down (DN) or up (UP).
struct KEY_MOVE { uint8 scan; bool down; };
const bool DN = true, UP = false;

// name becomes the instantiated test's suffix, and typed is the exact text the field must hold
// once the moves are done.
struct TypingCase {
    const char* name;
    std::vector<KEY_MOVE> moves;
    const char* typed;
};

class TypingTest : public ScreenTest, public ::testing::WithParamInterface<TypingCase> {
protected:
    // Zero-initialised, so the field starts empty and can be compared as a C string.
    char text[40] = {};
    GADGET field = {};
    // The field is an active, bordered 200×32 text field at (100,100) that writes into text. It is
    // also set as active_text_field, which is where the cases expect the typed characters to
    // arrive.
    void SetUp() override {
        ScreenTest::SetUp();
        field.flags = GADGET_TEXTFIELD | GADGET_BORDER | GADGET_ACTIVE;
        field.left = 100, field.top = 100, field.width = 200, field.height = 32;
        field.text = text;
        field.text_pen = 1;
        field.fill_pen = 2;
        field.handler = no_handler;
        set_screen_gadgets(&field);
        active_text_field = &field;
    }
    // Each get_event is one poll; polls after the moves run out are expected to add nothing.
    void poll(int n) {
        for (int i = 0; i < n; i++) get_event();
    }
};

TEST_P(TypingTest, AtOnePollTheFieldGetsExactlyTheTypedText) {
    // Every move is queued as a key message before the first poll, so order and shift state must
    // be recovered from the queue alone.
    for (const KEY_MOVE& m : GetParam().moves) key_message(m.scan, m.down);
    poll(40);
    EXPECT_STREQ(text, GetParam().typed);
}

TEST_P(TypingTest, AcrossPollsTheFieldGetsExactlyTheTypedText) {
    // Here the moves are scripted for the headless backend and fed across polls, with
    // throw_when_empty off. The check that nothing remains shows that the 80 polls used up every
    // move.
    headless_script_throw_when_empty(false);
    for (const KEY_MOVE& m : GetParam().moves) {
        if (m.down) headless_script_key_down(m.scan);
        else headless_script_key_up(m.scan);
    }
    poll(80);
    EXPECT_EQ(headless_script_remaining(), 0u);
    EXPECT_STREQ(text, GetParam().typed);
}

// Rollover cases release the keys in either order and still expect each letter once, in press
// order. The shift cases expect a capital whether shift or the letter is let go first. Three downs
// of the same key with no up between them type the letter three times.
INSTANTIATE_TEST_SUITE_P(
    Moves, TypingTest,
    ::testing::Values(
        TypingCase{"rollover", {{K_C, DN}, {K_D, DN}, {K_C, UP}, {K_D, UP}}, "cd"},
        TypingCase{"rollover_released_in_press_order", {{K_D, DN}, {K_C, DN}, {K_D, UP}, {K_C, UP}}, "dc"},
        TypingCase{"shift_let_go_first", {{K_SHIFT, DN}, {K_B, DN}, {K_SHIFT, UP}, {K_B, UP}}, "B"},
        TypingCase{"letter_let_go_first", {{K_SHIFT, DN}, {K_B, DN}, {K_B, UP}, {K_SHIFT, UP}}, "B"},
        TypingCase{"right_shift_let_go_first", {{K_RSHIFT, DN}, {K_B, DN}, {K_RSHIFT, UP}, {K_B, UP}}, "B"},
        TypingCase{"capitals_with_rollover",
                   {{K_SHIFT, DN}, {K_W, DN}, {K_A, DN}, {K_W, UP}, {K_L, DN}, {K_A, UP}, {K_K, DN},
                    {K_L, UP}, {K_SHIFT, UP}, {K_K, UP}},
                   "WALK"},
        TypingCase{"underscore_then_letter_before_minus_up",
                   {{K_SHIFT, DN}, {K_MINUS, DN}, {K_SHIFT, UP}, {K_T, DN}, {K_MINUS, UP}, {K_T, UP}}, "_t"},
        TypingCase{"platform_repeat_types_again", {{K_A, DN}, {K_A, DN}, {K_A, DN}, {K_A, UP}}, "aaa"}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

class InputMends : public ScreenTest {};

TEST_F(InputMends, CommandQueueStillQueuesHeldKeysAtOtherKeysMessages) {
    // InputMends sets no text field, so keys come out as key events. The four messages are
    // expected to give four events in the order c, d, c, d, and the loop stops at the first event
    // of any other class.
    key_message(K_C, true);
    key_message(K_D, true);
    key_message(K_C, false);
    key_message(K_D, false);
    std::string codes;
    for (;;) {
        EVENT* e = get_event();
        if (e->event_class != EVENT_KEY) break;
        codes += char(e->scan_code == K_C ? 'c' : 'd');
    }
    EXPECT_EQ(codes, "cdcd");
}

TEST_F(InputMends, ChordLetGoBeforeThePollKeepsItsQualifierInEitherReleaseOrder) {
    // Each modifier is held around a C press and let go either before or after the C, all before
    // the poll. The single event must carry the modifier's qualifier, as picked below, in its low
    // four bits, and the next poll must find nothing.
    for (bool qualifier_first : {false, true})
        for (uint8 modifier : {uint8(0x38), uint8(0x1D), uint8(K_SHIFT)}) {
            SCOPED_TRACE(std::to_string(modifier) + (qualifier_first ? " let go first" : " let go last"));
            key_message(modifier, true);
            key_message(K_C, true);
            if (qualifier_first) key_message(modifier, false);
            key_message(K_C, false);
            if (!qualifier_first) key_message(modifier, false);
            EVENT* e = get_event();
            ASSERT_EQ(e->event_class, uint32(EVENT_KEY));
            EXPECT_EQ(e->scan_code, K_C);
            const int want = modifier == 0x38 ? QUAL_ALT : modifier == 0x1D ? QUAL_CTRL : QUAL_LSHIFT;
            EXPECT_EQ(e->qualifiers & 0x0F, want);
            EXPECT_EQ(get_event()->event_class, 0u);  // no plain C left behind
        }
}

// A repeating image button: one step for a click of up to 0.3 s, repeats
// after the first delay while held.
struct HoldCase { int frames; int steps_at_least; int steps_at_most; };

class RepeatButtonTest : public ScreenTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(RepeatButtonTest, StepsOncePerClickAndRepeatsOnlyWhenHeld) {
    GADGET g = {};
    g.flags = GADGET_IMAGE | GADGET_REPEAT;
    g.left = 100, g.top = 100, g.width = 10, g.height = 10;
    g.handler = no_handler;
    set_screen_gadgets(&g);
    headless_script_throw_when_empty(false);
    headless_script_pointer(105, 105);
    // A frame of the button's wait reads the mouse once and waits once: two polls.
    headless_script_hold(1, 2 * GetParam().frames);
    // Four idle polls after the hold let the release be seen.
    headless_script_idle(4);
    int steps = 0;
    // The loop stops after 400 polls or once the script is used up, and counts each gadget event
    // as one step.
    for (int i = 0; i < 400 && headless_script_remaining() > 0; i++)
        if (get_event()->event_class == EVENT_GADGET) steps++;
    EXPECT_GE(steps, GetParam().steps_at_least);
    EXPECT_LE(steps, GetParam().steps_at_most);
}

// Holds of up to 18 frames are expected to count as a single click with one step. A 60-frame hold
// passes the first delay and is expected to give between 4 and 8 steps.
INSTANTIATE_TEST_SUITE_P(Holds, RepeatButtonTest,
                         ::testing::Values(HoldCase{1, 1, 1}, HoldCase{2, 1, 1}, HoldCase{9, 1, 1},
                                           HoldCase{18, 1, 1}, HoldCase{60, 4, 8}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                             return std::to_string(info.param.frames) + "_frames";
                         });

TEST_F(InputMends, SecondClickOfARepeatButtonWaitsTheDelayAgain) {
    GADGET g = {};
    g.flags = GADGET_IMAGE | GADGET_REPEAT;
    g.left = 100, g.top = 100, g.width = 10, g.height = 10;
    g.handler = no_handler;
    set_screen_gadgets(&g);
    headless_script_throw_when_empty(false);
    headless_script_pointer(105, 105);
    headless_script_hold(1, 80);  // held past the delay: repeats
    headless_script_idle(30);
    headless_script_hold(1, 10);  // a new click: one step
    headless_script_idle(2);
    // held_steps counts steps until the first empty poll that follows a step, which marks the
    // release; every step after that is credited to the second click.
    int held_steps = 0, click_steps = 0;
    bool released = false;
    for (int i = 0; i < 400 && headless_script_remaining() > 0; i++) {
        EVENT* e = get_event();
        if (e->event_class == EVENT_GADGET) (released ? click_steps : held_steps)++;
        if (e->event_class == EVENT_NONE && held_steps > 0) released = true;
    }
    EXPECT_GT(held_steps, 1);
    EXPECT_EQ(click_steps, 1);
}

TEST_F(InputMends, PressDuringAWaitIsLeftForTheNextPoll) {
    headless_script_throw_when_empty(false);
    headless_script_idle(2);
    headless_script_tap(300, 300, EVENT_LEFT);  // pressed and let go inside the wait
    headless_script_idle(8);
    // The tap scripted during the wait must survive it, come out as the next event, and be
    // followed by nothing.
    wait_frames(6);
    EXPECT_EQ(get_event()->event_class, uint32(EVENT_LEFT));
    EXPECT_EQ(get_event()->event_class, 0u);
}

}  // namespace
