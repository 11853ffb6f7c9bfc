/*
 * These tests drive the event layer through the headless keyboard and mouse script: key events and
 * their characters, menu shortcut matching, mouse polls and waits, and the end of text entry and
 * slider drags. headless_* calls queue keys or script pointer and button steps, and get_event,
 * wait_event and the wait helpers consume them. headless_script_remaining shows how far a call
 * read into the script, and tests that leave steps behind end with drain(). ScreenFixture supplies
 * the open screen.
 */
#include <cstring>

#include "winsys/screen_fixture.h"

namespace {

// These are the scan codes used by name; other keys appear as raw codes in the tables.
enum : uint8 { SC_3 = 0x04, SC_TAB = 0x0F, SC_Q = 0x10, SC_A = 0x1E, SC_M = 0x32, SC_F1 = 0x3B };

// The two return values let a test tell which menu item a shortcut chose, by the handler left in
// the event.
int handler_one(void*) { return 1; }
int handler_two(void*) { return 2; }

// Without a screen, get_event and wait_event return nullptr and the pressed key stays queued. The
// resets at both ends keep this state from reaching other tests.
TEST(EventsWithoutScreen, NothingIsConsumed) {
    reset_window_system();
    headless_press_key(SC_A);
    EXPECT_EQ(get_event(), nullptr);
    EXPECT_EQ(wait_event(), nullptr);
    EXPECT_EQ(key_count, 1);
    reset_window_system();
}

using Events = ScreenFixture;

TEST_F(Events, KeyCharactersFollowShift) {
    // Each row presses one key while the listed Shift key, or none, is held. An expected character
    // of 0 means the key event carries no character.
    struct { uint8 scan; uint8 shift; uint8 expected; } cases[] = {
        {SC_3, 0, '3'},
        {SC_3, SC_LSHIFT, 0x9C},
        {SC_3, SC_RSHIFT, 0x9C},
        {SC_TAB, 0, '{'},
        {SC_TAB, SC_LSHIFT, 0},
        {SC_Q, 0, 'q'},
        {SC_Q, SC_RSHIFT, 'Q'},
        {0x1A, SC_LSHIFT, '{'},
        {0x28, SC_LSHIFT, '@'},
        {0x29, 0, '#'},
        {0x2B, SC_LSHIFT, '|'},
        {0x35, SC_LSHIFT, '?'},
        {0x39, SC_LSHIFT, ' '},
        {0x4A, 0, '-'},
        {0x4E, SC_LSHIFT, '+'},
        {SC_F1, 0, 0},
        {SC_ESCAPE, 0, 0},
        {SC_RETURN, 0, 0},
        {0x4F, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.shift) headless_key_down(c.shift);
        headless_press_key(c.scan);
        // Right Shift is queued itself, before and after the key.
        EVENT* e = get_event();
        // Up to four more polls skip other queued events, such as Right Shift's own, until the key
        // under test appears. e becomes nullptr if the queue empties first.
        for (int i = 0; i < 4 && e && e->scan_code != c.scan; i++) e = get_event();
        if (c.shift) headless_key_up(c.shift);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->event_class, uint32(EVENT_KEY)) << int(c.scan);
        EXPECT_EQ(e->scan_code, c.scan);
        EXPECT_EQ(e->character, c.expected) << "scan " << int(c.scan) << " shift " << int(c.shift);
        // The leftover events are dropped so that the next row starts with an empty queue.
        flush_key_queue();
    }
}

TEST_F(Events, CapsLockDoesNotChangeCharacters) {
    headless_key_down(SC_CAPSLOCK);
    headless_key_up(SC_CAPSLOCK);
    get_event();  // the caps key itself; its toggle flips while held only
    // lock_toggles is set directly after the Caps Lock event has been consumed. The character
    // stays lower-case while the qualifiers carry those bits.
    lock_toggles = 0xC0;
    headless_press_key(SC_A);
    EVENT* e = get_event();
    EXPECT_EQ(e->character, 'a');
    EXPECT_EQ(e->qualifiers & 0xC0, 0xC0);
}

TEST_F(Events, RightCtrlIsAKeyWithoutCharacter) {
    headless_press_key(SC_RCTRL);
    EVENT* e = get_event();
    EXPECT_EQ(e->event_class, uint32(EVENT_KEY));
    EXPECT_EQ(e->scan_code, SC_RCTRL);
    EXPECT_EQ(e->character, 0);
}

TEST_F(Events, KeyEventTakesTheLastPointerWithoutReadingTheMouse) {
    mouse_x = 123;
    mouse_y = 45;
    headless_script_pointer(600, 600);
    headless_press_key(SC_A);
    EVENT* e = get_event();
    EXPECT_EQ(e->x, 123);
    EXPECT_EQ(e->y, 45);
    // The event takes mouse_x and mouse_y as set, not the scripted 600, 600, and the unread
    // pointer step shows that the mouse was not polled.
    EXPECT_EQ(headless_script_remaining(), 1u);
    drain();
}

struct SHORTCUT_MENU {
    MENU_ITEM items[4];
    MENU menu;
};

// The struct is reset whole, then each item is linked to the next inside it, so m must keep one
// address; the tests make it static.
void build_shortcut_menu(SHORTCUT_MENU& m) {
    m = SHORTCUT_MENU{};
    m.items[0] = {&m.items[1], "NO KEY", handler_two, 0, SC_M};       // zero mask: never matches
    m.items[1] = {&m.items[2], "ALT M", handler_one, QUAL_ALT, SC_M};
    m.items[2] = {&m.items[3], "ALSO ALT M", handler_two, QUAL_ALT, SC_M};  // the first match wins
    m.items[3] = {nullptr, "CTRL Q", handler_two, QUAL_CTRL, SC_Q};
    m.menu = MENU{nullptr, 2, 0, 3, "KEYS", 0, 0, 80, 60, &m.items[0]};
}

TEST_F(Events, ShortcutMatchingUsesOnlyTheMaskBits) {
    static SHORTCUT_MENU m;
    build_shortcut_menu(m);
    set_menus(&m.menu);
    // Bits outside an item's mask, such as Shift, the lock bits or 0x0100, do not stop a match,
    // but a missing mask bit does.
    struct { int qualifiers; uint8 scan; HANDLER expected; } cases[] = {
        {QUAL_ALT, SC_M, handler_one},
        {QUAL_ALT | 0x80 | 0x40 | 0x20 | 0x10, SC_M, handler_one},  // lock toggles do not disturb
        {QUAL_ALT | QUAL_LSHIFT, SC_M, handler_one},
        {0, SC_M, nullptr},
        {0xF0, SC_M, nullptr},
        {QUAL_LSHIFT, SC_M, nullptr},
        {QUAL_CTRL, SC_Q, handler_two},
        {QUAL_ALT, SC_Q, nullptr},
        {0x0100 | QUAL_CTRL, SC_Q, handler_two},
    };
    for (const auto& c : cases) {
        EVENT e{};
        e.event_class = EVENT_KEY;
        e.qualifiers = sint16(c.qualifiers);
        e.scan_code = c.scan;
        e.character = 'm';
        // The highlight is set before each call. A match turns the event into EVENT_MENU with the
        // item's handler, clears its scan code and character, and clears the highlight; a miss
        // leaves all of these as they were.
        highlighted_item = &m.items[3];
        match_shortcut(&e);
        if (c.expected) {
            EXPECT_EQ(e.event_class, uint32(EVENT_MENU)) << c.qualifiers;
            EXPECT_EQ(e.handler, c.expected) << c.qualifiers;
            EXPECT_EQ(e.scan_code, 0);
            EXPECT_EQ(e.character, 0);
            EXPECT_EQ(highlighted_item, nullptr);
        } else {
            EXPECT_EQ(e.event_class, uint32(EVENT_KEY)) << c.qualifiers;
            EXPECT_EQ(e.scan_code, c.scan);
            EXPECT_EQ(highlighted_item, &m.items[3]);
        }
    }
    // The global is cleared so that later tests do not see this menu's item.
    highlighted_item = nullptr;
}

TEST_F(Events, AltMThroughTheKeyboardPicksTheItem) {
    static SHORTCUT_MENU m;
    build_shortcut_menu(m);
    set_menus(&m.menu);
    headless_key_down(SC_LALT);
    headless_press_key(SC_M);
    EVENT* e = get_event();  // the qualifiers are read with the event
    headless_key_up(SC_LALT);
    EXPECT_EQ(e->event_class, uint32(EVENT_MENU));
    EXPECT_EQ(e->handler, handler_one);
    EXPECT_EQ(key_count, 0);  // left Alt is never queued
    // With Alt released, the same key is an ordinary key event carrying 'm'.
    headless_press_key(SC_M);
    e = get_event();
    EXPECT_EQ(e->event_class, uint32(EVENT_KEY));
    EXPECT_EQ(e->character, 'm');
}

TEST_F(Events, HeldButtonGivesItsClassUntilRelease) {
    headless_script_pointer(500, 500);
    headless_script_hold(EVENT_LEFT, 3);
    // The pointer step's poll gives EVENT_NONE. Then each held poll reports EVENT_LEFT at the
    // scripted position, the release gives EVENT_NONE, and a two-button hold reports both bits at
    // once.
    EXPECT_EQ(get_event()->event_class, uint32(EVENT_NONE));
    for (int i = 0; i < 3; i++) {
        EVENT* e = get_event();
        EXPECT_EQ(e->event_class, uint32(EVENT_LEFT));
        EXPECT_EQ(e->x, 500);
        EXPECT_EQ(e->y, 500);
    }
    EXPECT_EQ(get_event()->event_class, uint32(EVENT_NONE));
    headless_script_hold(EVENT_LEFT | EVENT_RIGHT, 1);
    EXPECT_EQ(get_event()->event_class, uint32(EVENT_LEFT | EVENT_RIGHT));
    drain();
}

TEST_F(Events, WaitEventPollsThenWaitsAFrame) {
    headless_script_idle(2);
    headless_script_hold(EVENT_RIGHT, 1);
    EVENT* e = wait_event();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->event_class, uint32(EVENT_RIGHT));
    // wait_event polls through the idle steps and returns the first event with a class, here the
    // held right button.
    EXPECT_EQ(headless_script_remaining(), 1u);  // the release is still to come
    drain();
}

TEST_F(Events, WaitReleaseFollowsTheScript) {
    headless_script_idle(1);
    EXPECT_EQ(mouse_buttons, 0);
    wait_release();  // nothing held: returns without polling
    wait_right_release();
    // With nothing held, both waits return at once and leave the idle step unread.
    EXPECT_EQ(headless_script_remaining(), 1u);
    drain();

    headless_script_hold(EVENT_LEFT, 3);
    headless_script_idle(3);
    // This read takes the first held step, so mouse_buttons shows the left button before the wait.
    read_mouse();
    ASSERT_EQ(mouse_buttons, EVENT_LEFT);
    wait_release();
    EXPECT_EQ(mouse_buttons, 0);
    // Two held polls and the release, each a frame and a mouse read.
    EXPECT_EQ(headless_script_remaining(), 2u);
    drain();

    headless_script_hold(EVENT_LEFT, 1);
    read_mouse();
    wait_right_release();  // only the right button is waited for
    EXPECT_EQ(mouse_buttons, EVENT_LEFT);
    drain();
}

TEST_F(Events, WaitFramesPollsTheMouseEachFrame) {
    headless_script_idle(6);
    headless_script_pointer(40, 50);
    wait_frames(3);
    EXPECT_EQ(headless_script_remaining(), 1u);
    // wait_frames(0) reads nothing, as the unchanged count shows. The next single frame reads the
    // pointer step, which sets mouse_x and mouse_y.
    wait_frames(0);
    EXPECT_EQ(headless_script_remaining(), 1u);
    headless_script_idle(1);
    wait_frames(1);
    EXPECT_EQ(mouse_x, 40);
    EXPECT_EQ(mouse_y, 50);
}

TEST_F(Events, KeysAreLeftQueuedByTheWaits) {
    headless_press_key(SC_A);
    headless_script_hold(EVENT_LEFT, 1);
    headless_script_idle(1);
    read_mouse();
    wait_release();
    // Waiting on the mouse leaves the queued key unread.
    EXPECT_EQ(key_count, 1);
}

// --- Text entry and drags -------------------------------------------------------

struct FIELD_FIXTURE {
    char text[16];
    GADGET field;
};

int field_handler(void*) { return 0; }

// This builds an 80 by 10 bordered text field at 100, 100 holding "ab". The field's text points
// into the fixture, so the fixture is static in the tests.
void build_field(FIELD_FIXTURE& f) {
    f = FIELD_FIXTURE{};
    std::strcpy(f.text, "ab");
    f.field.flags = GADGET_TEXTFIELD | GADGET_BORDER;
    f.field.left = 100;
    f.field.top = 100;
    f.field.width = 80;
    f.field.height = 10;
    f.field.text = f.text;
    f.field.text_pen = 2;
    f.field.fill_pen = 0;
    f.field.handler = field_handler;
}

TEST_F(Events, ClickOnBackgroundEndsTextEntry) {
    static FIELD_FIXTURE f;
    build_field(f);
    screen->gadgets = &f.field;
    f.field.flags |= GADGET_ACTIVE;
    active_text_field = &f.field;
    // The click at 500, 500 falls outside the field. It ends the entry: the event names the field
    // and its handler, and both the active flag and active_text_field are cleared.
    EVENT e = click(500, 500);
    EXPECT_EQ(e.event_class, uint32(EVENT_TEXT_END));
    EXPECT_EQ(e.gadget, &f.field);
    EXPECT_EQ(e.handler, field_handler);
    EXPECT_EQ(active_text_field, nullptr);
    EXPECT_EQ(f.field.flags & GADGET_ACTIVE, 0);
}

TEST_F(Events, KeysGoToTheActiveField) {
    static FIELD_FIXTURE f;
    build_field(f);
    static SHORTCUT_MENU m;
    build_shortcut_menu(m);
    set_menus(&m.menu);
    screen->gadgets = &f.field;
    f.field.flags |= GADGET_ACTIVE;
    active_text_field = &f.field;
    headless_key_down(SC_LALT);
    headless_press_key(SC_M);  // a shortcut is not looked up while typing
    // The Alt M press yields no menu event while a field is active, and Return then ends the
    // entry.
    EXPECT_EQ(get_event()->event_class, uint32(EVENT_NONE));
    headless_key_up(SC_LALT);
    headless_press_key(SC_RETURN);
    EVENT* e = get_event();
    EXPECT_EQ(e->event_class, uint32(EVENT_TEXT_END));
    EXPECT_EQ(e->gadget, &f.field);
    EXPECT_EQ(active_text_field, nullptr);
}

TEST_F(Events, EndTextEntryWithoutAFieldLeavesTheEvent) {
    event.event_class = EVENT_LEFT;
    // With no active field, the global event is left as it was.
    end_text_entry();
    EXPECT_EQ(event.event_class, uint32(EVENT_LEFT));
}

TEST_F(Events, FirstPollWithoutButtonEndsADrag) {
    static GADGET slider{};
    slider = GADGET{};
    slider.flags = GADGET_SLIDER;
    slider.drag = 1;
    dragged_slider = &slider;
    headless_script_hold(EVENT_LEFT, 1);
    get_event();
    // The next poll, with the button no longer held, sets drag to 0 and clears dragged_slider.
    EXPECT_EQ(slider.drag, 1);  // a held poll outside every gadget keeps it
    get_event();
    EXPECT_EQ(slider.drag, 0);
    EXPECT_EQ(dragged_slider, nullptr);
}

}  // namespace
