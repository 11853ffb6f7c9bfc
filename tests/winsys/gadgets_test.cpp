/*
 * Checks gadget handling: hit testing, character widths, edge-relative placement, button drawing
 * and clicks, text-field editing, image buttons and sliders. The helpers below build GADGET values
 * that all share count_handler, so a test can recognise its own event by handler. Some tests set
 * the shared globals (mouse_x and mouse_y, event, active_text_field, clipboard) and call one
 * routine such as hit_gadgets, hit_slider or text_field_key directly. Others script headless input
 * and poll get_event, which runs the whole press and release cycle. Text-field tests set
 * active_text_field themselves, so they need the field's GADGET to outlive that global's use.
 */
#include <cstring>
#include <string>

#include "support/winsys_support.h"

namespace {

// Returns 0 and does nothing else; it is only a handler address that events are compared against.
int count_handler(void*) { return 0; }

// The extra flags are ORed onto GADGET_BUTTON. Border pen 1 and fill pen 0 are the values that the
// press and toggle tests expect to see swapped.
GADGET make_button_gadget(int x, int y, int w, int h, uint16 extra = 0) {
    GADGET g = {};
    g.flags = uint16(GADGET_BUTTON | extra);
    g.left = sint16(x); g.top = sint16(y); g.width = sint16(w); g.height = sint16(h);
    g.border_pen = 1;
    g.fill_pen = 0;
    g.handler = count_handler;
    return g;
}

// The height member carries max, the size of the text buffer including its terminator, not a pixel
// height. For example, "abcde" with max 6 is a full field, and draw_text_field limits this value
// to FIELD_MAX_LENGTH.
GADGET make_field(char* buffer, int max, int x = 100, int y = 100, int w = 120) {
    GADGET g = {};
    g.flags = GADGET_TEXTFIELD | GADGET_BORDER;
    g.left = sint16(x); g.top = sint16(y); g.width = sint16(w); g.height = sint16(max);
    g.text = buffer;
    g.text_pen = 1;
    g.fill_pen = 2;
    g.handler = count_handler;
    return g;
}

// total and visible set the knob size and how far it can travel. knob_pen 3 is the only pen not
// shared with the buttons.
GADGET make_slider(int x, int y, int w, int h, int total, int visible, uint16 extra = 0) {
    GADGET g = {};
    g.flags = uint16(GADGET_SLIDER | extra);
    g.left = sint16(x); g.top = sint16(y); g.width = sint16(w); g.height = sint16(h);
    g.total = total;
    g.visible = visible;
    g.border_pen = 1;
    g.knob_pen = 3;
    g.handler = count_handler;
    return g;
}

// Polls get_event n times and returns the classes seen, in order.
std::vector<uint32> poll_classes(int n) {
    std::vector<uint32> seen;
    // Each poll of get_event can return a quiet class 0; collecting them checks that a press and
    // release produced no command.
    for (int i = 0; i < n; i++) seen.push_back(get_event()->event_class);
    return seen;
}

// Polls until an event with a class other than "nothing" or a held button.
EVENT* poll_for_command(int max_polls = 40) {
    for (int i = 0; i < max_polls; i++) {
        EVENT* e = get_event();
        // Masking off EVENT_BUTTONS skips both empty polls and events that only report held
        // buttons. It returns nullptr if nothing else arrives within max_polls.
        if (e->event_class & ~uint32(EVENT_BUTTONS)) return e;
    }
    return nullptr;
}

// Adds nothing to ScreenTest; the alias gives these tests their own suite name.
class GadgetTest : public ScreenTest {};

}  // namespace

TEST_F(GadgetTest, InBoxIsStrictOnEverySide) {
    // The box at left 10, width 20 hits only x 11..29; x 10 and x 30 miss. Vertically it hits y
    // 11..19, so neither edge row counts.
    struct Case { int x, y; int hit; } cases[] = {
        {10, 15, 0}, {11, 15, 1}, {29, 15, 1}, {30, 15, 0},
        {15, 10, 0}, {15, 11, 1}, {15, 19, 1}, {15, 20, 0},
        {-5, 15, 0},  // left of the window counts as far right
    };
    for (const Case& c : cases) {
        mouse_x = sint16(c.x);
        mouse_y = sint16(c.y);
        EXPECT_EQ(in_box(10, 10, 20, 10), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(GadgetTest, CharWidthTable) {
    // Each value is the glyph width plus one spacing column, for example 'A' 5 + 1 = 6 and '{' 8 +
    // 1 = 9. Blank, tab and newline count 6, while 0 and bytes from 128 count nothing.
    struct Case { uint8 c; int w; } cases[] = {
        {0, 0}, {' ', 6}, {'\t', 6}, {'\n', 6}, {'A', 6}, {'i', 4}, {'l', 2}, {'!', 3},
        {'{', 9}, {127, 7}, {128, 0}, {255, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(char_width(c.c), c.w) << int(c.c);
}

TEST_F(GadgetTest, FromRightAndBottomCountFromTheScreenEdges) {
    // With both flags, left and top are distances in from the 1024 x 768 screen's right and bottom
    // edges, added to the gadget origin. Here x = 5 + 1024 - 40 = 989 and y = 7 + 768 - 30 = 745.
    GADGET g = make_button_gadget(40, 30, 10, 10, GADGET_FROM_RIGHT | GADGET_FROM_BOTTOM);
    set_gadget_origin(5, 7, 0);
    EXPECT_EQ(gadget_x(&g), 5 + 1024 - 40);
    EXPECT_EQ(gadget_y(&g), 7 + 768 - 30);
}

TEST_F(GadgetTest, ButtonDrawsFillBevelAndLabelInBorderPen) {
    bevel_pen = 2;
    // The label sits 3 right and 2 down from the button, at (203, 102). Its colour 9 is expected
    // to be overwritten with the border pen.
    GADGET_TEXT label = {nullptr, 3, 2, "OK", 9};
    GADGET b = make_button_gadget(200, 100, 30, 12, GADGET_BORDER | GADGET_FILL);
    b.border_pen = 5;
    b.fill_pen = 4;
    b.labels = &label;
    headless_clear_presented();
    // The top and left edges take bevel_pen, while the right and bottom edges take border_pen. The
    // interior takes fill_pen, and the presented rectangle starts at the button's left with its
    // full width.
    draw_button(&b);
    EXPECT_EQ(label.colour, 5);
    EXPECT_EQ(screen_pixel(205, 100), 2);   // top in bevel pen
    EXPECT_EQ(screen_pixel(200, 105), 2);   // left
    EXPECT_EQ(screen_pixel(229, 105), 5);   // right in border pen
    EXPECT_EQ(screen_pixel(215, 111), 5);   // bottom
    EXPECT_EQ(screen_pixel(228, 110), 4);   // fill
    bool label_drawn = false;
    for (uint8 p : screen_pixels(203, 102, 12, 8)) label_drawn |= p == 5;
    EXPECT_TRUE(label_drawn);
    ASSERT_FALSE(headless_presented().empty());
    EXPECT_EQ(headless_presented().back().x, 200);
    EXPECT_EQ(headless_presented().back().width, 30);
}

TEST_F(GadgetTest, ButtonClickShowsPressedUntilReleaseThenFires) {
    GADGET b = make_button_gadget(100, 100, 40, 12, GADGET_BORDER | GADGET_FILL);
    b.border_pen = 1;
    b.fill_pen = 3;
    set_screen_gadgets(&b);
    // While the button is held, the border and fill pens are swapped; the checks after the command
    // confirm that the release restored them and redrew the fill at (120, 106).
    headless_script_click(110, 105);
    EVENT* e = poll_for_command();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(e->gadget, &b);
    EXPECT_EQ(e->handler, count_handler);
    // Pens are back after the release.
    EXPECT_EQ(b.border_pen, 1);
    EXPECT_EQ(b.fill_pen, 3);
    EXPECT_EQ(screen_pixel(120, 106), 3);
}

TEST_F(GadgetTest, ToggleButtonStaysSwappedAndFlatButtonFiresOnPress) {
    GADGET t = make_button_gadget(100, 100, 40, 12, GADGET_FILL | GADGET_TOGGLE);
    t.fill_pen = 3;
    GADGET f = make_button_gadget(200, 100, 40, 12, GADGET_FILL | GADGET_FLAT);
    f.fill_pen = 3;
    t.next = &f;
    set_screen_gadgets(&t);
    headless_script_click(110, 105);
    ASSERT_NE(poll_for_command(), nullptr);
    // A toggle button keeps the swapped pens after release: fill takes the old border pen 1 and
    // border takes the old fill 3.
    EXPECT_EQ(t.fill_pen, 1);
    EXPECT_EQ(t.border_pen, 3);
    // The flat button fires at the first poll with the button down.
    headless_script_pointer(210, 105);
    headless_script_hold(1, 3);
    // The first poll after the hold is scripted returns class 0. The flat button's command comes
    // on the next poll, while the button is still down, and its pens are never swapped.
    EXPECT_EQ(get_event()->event_class, 0u);
    EVENT* e = get_event();
    EXPECT_EQ(e->event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(e->gadget, &f);
    EXPECT_EQ(f.fill_pen, 3);
}

TEST_F(GadgetTest, GadgetWithoutKindIsSkipped) {
    GADGET none = make_button_gadget(100, 100, 40, 12);
    none.flags = GADGET_BORDER;
    GADGET b = make_button_gadget(100, 100, 40, 12, GADGET_FLAT);
    none.next = &b;
    mouse_x = 110;
    mouse_y = 105;
    // The first gadget has neither a button nor a field kind, so hit_gadgets passes over it to the
    // button at the same spot. It returns 1 and names that button in the global event.
    EXPECT_EQ(hit_gadgets(&none), 1);
    EXPECT_EQ(event.gadget, &b);
}

// --- Text fields ------------------------------------------------------------------

TEST_F(GadgetTest, TextFieldClickTypeAndReturn) {
    char text[16] = "ab";
    GADGET f = make_field(text, 16);
    set_screen_gadgets(&f);
    headless_script_click(110, 105);
    // The press and the release both poll as class 0, because activating a field is not a command
    // for the caller.
    EXPECT_EQ(poll_classes(2), (std::vector<uint32>{0, 0}));
    EXPECT_EQ(active_text_field, &f);
    EXPECT_TRUE(f.flags & GADGET_ACTIVE);
    EXPECT_EQ(f.cursor, 0);  // a click does not move the cursor to the pointer
    headless_press_key(scan_of('x'));
    EXPECT_EQ(get_event()->event_class, 0u);
    EXPECT_STREQ(text, "xab");  // insert is on at start
    // Scan 0x1C ends entry. It reports EVENT_TEXT_END with the field and its handler, and clears
    // both active_text_field and GADGET_ACTIVE.
    headless_press_key(0x1C);
    EVENT* e = get_event();
    EXPECT_EQ(e->event_class, uint32(EVENT_TEXT_END));
    EXPECT_EQ(e->gadget, &f);
    EXPECT_EQ(e->handler, count_handler);
    EXPECT_EQ(active_text_field, nullptr);
    EXPECT_FALSE(f.flags & GADGET_ACTIVE);
}

// One key applied to a field: max is the buffer capacity given to make_field, and qualifiers uses
// the bits defined as INS, SHIFT and ALT below. want and want_cursor are the text and cursor
// expected afterwards.
struct KeyCase {
    const char* name;
    const char* text;
    int max;
    int cursor;
    int qualifiers;
    uint8 scan;
    uint8 character;
    const char* want;
    int want_cursor;
};

class TextFieldKeys : public GadgetTest, public ::testing::WithParamInterface<KeyCase> {};

// A character the field has no room for is refused whole and flagged, so a
// caller can say so; any other key clears the flag.
TEST_F(GadgetTest, ACharacterWithNoRoomIsFlaggedAndAnythingElseClearsIt) {
    struct Case {
        const char* what;
        const char* text;
        int cursor, qualifiers;
        uint8 scan, character;
        bool full;
    };
    const Case cases[] = {
        {"typed at the end of a full field", "abcde", 5, 0, 0x2D, 'X', true},
        {"inserted into a full field", "abcde", 2, 0x80, 0x2D, 'X', true},
        {"overtyped inside a full field", "abcde", 2, 0, 0x2D, 'X', false},
        {"typed with room", "abcd", 4, 0, 0x2D, 'X', false},
        {"backspace in a full field", "abcde", 5, 0, 0x0E, 0, false},
        {"an unprintable key", "abcde", 5, 0, 0x3B, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 6-byte buffer and max 6 make "abcde" exactly full, leaving room only for the
        // terminator.
        char text[6] = {};
        std::strncpy(text, c.text, 5);
        GADGET f = make_field(text, 6);
        f.flags |= GADGET_ACTIVE;
        f.cursor = sint16(c.cursor);
        active_text_field = &f;
        // Starting the flag at the opposite of the expected value proves that text_field_key set
        // it, rather than leaving it as it was.
        text_field_full = !c.full;  // whatever it was, the key decides
        event.event_class = EVENT_KEY;
        event.qualifiers = sint16(c.qualifiers);
        text_field_key(c.scan, c.character);
        EXPECT_EQ(text_field_full, c.full);
        if (c.full) {
            EXPECT_STREQ(text, c.text) << "a refused character changes nothing";
        }
        active_text_field = nullptr;
    }
}

TEST_P(TextFieldKeys, EditsTheField) {
    const KeyCase& k = GetParam();
    char text[32] = {};
    std::strncpy(text, k.text, sizeof text - 1);
    GADGET f = make_field(text, k.max);
    f.flags |= GADGET_ACTIVE;
    f.cursor = sint16(k.cursor);
    active_text_field = &f;
    event.event_class = EVENT_KEY;
    event.qualifiers = sint16(k.qualifiers);
    text_field_key(k.scan, k.character);
    // A handled key is consumed: both the event class and the scan code are cleared, so the key
    // does not reach the caller as well.
    EXPECT_EQ(event.event_class, 0u);
    EXPECT_EQ(event.scan_code, 0);
    EXPECT_STREQ(text, k.want);
    EXPECT_EQ(f.cursor, k.want_cursor);
    // The buffer is 32 zeroed bytes, so any write at or past max shows up as a nonzero byte in the
    // tail.
    for (int i = k.max; i < 32; i++) EXPECT_EQ(text[i], 0) << "byte past the field written at " << i;
}

// Qualifier bits as text_field_key reads them from event.qualifiers. Without INS a typed character
// overwrites the one at the cursor.
const int INS = 0x80, SHIFT = 0x02, ALT = 0x08;

INSTANTIATE_TEST_SUITE_P(
    Keys, TextFieldKeys,
    ::testing::Values(
        KeyCase{"insert_middle", "abc", 8, 1, INS, 0x2D, 'X', "aXbc", 2},
        KeyCase{"overtype_middle", "abc", 8, 1, 0, 0x2D, 'X', "aXc", 2},
        KeyCase{"typing_full_field_changes_nothing", "abcde", 6, 5, INS, 0x2D, 'X', "abcde", 5},
        KeyCase{"insert_into_a_full_field_keeps_its_last_char", "abcde", 6, 0, INS, 0x2D, 'X', "abcde", 0},
        KeyCase{"insert_with_room_keeps_the_terminator", "abcd", 6, 0, INS, 0x2D, 'X', "Xabcd", 1},
        KeyCase{"unprintable_ignored", "abc", 8, 1, INS, 0x3B, 0, "abc", 1},
        KeyCase{"backspace", "abcd", 8, 2, 0, 0x0E, 0, "acd", 1},
        KeyCase{"backspace_at_start", "abcd", 8, 0, 0, 0x0E, 0, "abcd", 0},
        KeyCase{"delete", "abcd", 8, 1, 0, 0xD3, 0, "acd", 1},
        KeyCase{"left", "abcd", 8, 2, 0, 0xCB, 0, "abcd", 1},
        KeyCase{"left_at_start", "abcd", 8, 0, 0, 0xCB, 0, "abcd", 0},
        KeyCase{"right", "abcd", 8, 2, 0, 0xCD, 0, "abcd", 3},
        KeyCase{"right_at_end", "abcd", 8, 4, 0, 0xCD, 0, "abcd", 4},
        KeyCase{"shift_left_from_end_to_blank", "ab cd", 8, 5, SHIFT, 0xCB, 0, "ab cd", 2},
        KeyCase{"shift_left_from_blank_to_start", "ab cd", 8, 2, SHIFT, 0xCB, 0, "ab cd", 0},
        KeyCase{"shift_right_from_start_to_blank", "ab cd", 8, 0, SHIFT, 0xCD, 0, "ab cd", 2},
        KeyCase{"cut_clears_field", "abcd", 8, 2, ALT, 0x2D, 'x', "", 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(GadgetTest, CutThenPasteRestoresAndShortPasteKeepsTheRest) {
    char text[8] = "abcdef";
    GADGET f = make_field(text, 8);
    f.flags |= GADGET_ACTIVE;
    active_text_field = &f;
    event.qualifiers = ALT;
    // ALT with scan 0x2D cuts: the text goes to the clipboard and the field becomes empty. ALT
    // with 0x10 pastes it back.
    text_field_key(0x2D, 'x');
    EXPECT_STREQ(text, "");
    event.qualifiers = ALT;
    text_field_key(0x10, 'q');
    EXPECT_STREQ(text, "abcdef");

    std::memset(clipboard, 0, CLIPBOARD_SIZE);
    std::memcpy(clipboard, "XY", 2);
    // The paste writes from the field's first byte, not at the cursor: "XY" replaces "ab", the
    // rest stays, and the cursor is left at 3.
    f.cursor = 3;
    event.qualifiers = ALT;
    text_field_key(0x10, 'q');
    EXPECT_STREQ(text, "XYcdef");
    EXPECT_EQ(f.cursor, 3);
}

TEST_F(GadgetTest, PasteStopsBeforeTheFieldsLastByte) {
    // With no terminator in the clipboard, the paste is limited by the field's max of 8. It copies
    // 7 bytes and keeps text[7] as the terminator.
    std::memset(clipboard, 'z', CLIPBOARD_SIZE);  // no terminator at all
    char text[9] = {};
    GADGET f = make_field(text, 8);
    f.flags |= GADGET_ACTIVE;
    active_text_field = &f;
    event.qualifiers = ALT;
    text_field_key(0x10, 'q');
    EXPECT_STREQ(text, "zzzzzzz");
    EXPECT_EQ(text[7], 0);
}

TEST_F(GadgetTest, OversizedFieldIsHeldToTheClipboardSize) {
    char text[FIELD_MAX_LENGTH];
    std::memset(text, 'q', sizeof text);
    text[FIELD_MAX_LENGTH - 1] = 0;
    GADGET f = make_field(text, 1000);
    // Drawing clamps a height of 1000 down to FIELD_MAX_LENGTH. A cut and paste afterwards then
    // move FIELD_MAX_LENGTH - 1 characters through the clipboard.
    draw_text_field(&f);
    EXPECT_EQ(f.height, FIELD_MAX_LENGTH);
    f.flags |= GADGET_ACTIVE;
    active_text_field = &f;
    event.qualifiers = ALT;
    text_field_key(0x2D, 'x');  // cut copies within both buffers
    EXPECT_EQ(clipboard[FIELD_MAX_LENGTH - 2], 'q');
    event.qualifiers = ALT;
    text_field_key(0x10, 'q');
    EXPECT_EQ(strnlen(text, sizeof text), size_t(FIELD_MAX_LENGTH - 1));
}

TEST_F(GadgetTest, ActiveFieldInvertsExactlyTheCursorBlock) {
    char text[16] = "ab";
    GADGET f = make_field(text, 16, 100, 100, 80);
    f.cursor = 1;
    draw_text_field(&f);
    std::vector<uint8> plain = screen_pixels(100, 100, 80, 12);
    f.flags |= GADGET_ACTIVE;
    draw_text_field(&f);
    std::vector<uint8> active = screen_pixels(100, 100, 80, 12);
    // Block at c = width of 'a' (5), b = width of 'b' - 1 (4).
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 80; x++) {
            // Text starts 2 pixels inside the box, so with the cursor on 'b' the block covers x
            // 7..10 and rows 2..9. Each pixel inside it becomes 255 minus its plain value, and
            // every other pixel is unchanged.
            bool in_block = x >= 2 + 5 && x < 2 + 5 + 4 && y >= 2 && y < 10;
            uint8 p = plain[size_t(y) * 80 + x], a = active[size_t(y) * 80 + x];
            EXPECT_EQ(a, in_block ? uint8(255 - p) : p) << x << "," << y;
        }
}

TEST_F(GadgetTest, LongTextScrollsSoTheCursorStaysInTheField) {
    char text[64];
    std::memset(text, 0, sizeof text);
    std::memset(text, 'm', 40);  // 6 pixels each, 240 wide
    GADGET f = make_field(text, 64, 100, 100, 60);
    f.flags |= GADGET_ACTIVE;
    f.cursor = 40;
    draw_text_field(&f);
    // With 240 pixels of text in a 60-wide field and the cursor at the end, the text must scroll
    // left for the cursor to be visible.
    EXPECT_GT(f.scroll, 0);
    // Nothing drawn beyond the field's box.
    for (uint8 p : screen_pixels(160, 100, 20, 12)) EXPECT_EQ(p, 1);
    // The block at the end of the text is inside the field and inverted.
    std::vector<uint8> row = screen_pixels(100, 103, 60, 1);
    int inverted = 0;
    // The field fill is pen 2, so an inverted block pixel reads 253.
    for (uint8 p : row) inverted += p == 255 - 2;
    EXPECT_GE(inverted, 1);
}

// --- Image buttons -------------------------------------------------------------------

TEST_F(GadgetTest, ImageButtonFlipsBackUnlessToggleSwapsImages) {
    uint8 a_px[4] = {7, 7, 7, 7}, b_px[4] = {9, 9, 9, 9};
    // Each IMAGE is drawn 1 pixel right and 1 down from the gadget's corner with a 2 x 2 size,
    // which is why (101, 101) shows its first pixel.
    IMAGE a = {1, 1, 2, 2, a_px}, b = {1, 1, 2, 2, b_px};
    GADGET plain = {};
    plain.flags = GADGET_IMAGE;
    plain.left = 100; plain.top = 100; plain.width = 10; plain.height = 10;
    plain.image = &a;
    plain.handler = count_handler;
    GADGET toggle = plain;
    toggle.flags = GADGET_IMAGE | GADGET_TOGGLE;
    toggle.left = 200;
    toggle.alt_image = &b;
    plain.next = &toggle;
    set_screen_gadgets(&plain);
    EXPECT_EQ(screen_pixel(101, 101), 7);

    headless_script_click(105, 105);
    EVENT* e = poll_for_command();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->gadget, &plain);
    EXPECT_FALSE(plain.flags & GADGET_SELECTED);
    // A plain image button is inverted while held and restored on release, and it does not keep
    // GADGET_SELECTED.
    EXPECT_EQ(screen_pixel(101, 101), 7);  // inverted and back

    headless_script_click(205, 105);
    e = poll_for_command();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->gadget, &toggle);
    // A toggle image button stays selected and swaps image for alt_image, so its corner now shows
    // 9.
    EXPECT_TRUE(toggle.flags & GADGET_SELECTED);
    EXPECT_EQ(toggle.image, &b);
    EXPECT_EQ(screen_pixel(201, 101), 9);
}

TEST_F(GadgetTest, RepeatImageButtonRepeatsWhileHeld) {
    GADGET g = {};
    g.flags = GADGET_IMAGE | GADGET_REPEAT;
    g.left = 100; g.top = 100; g.width = 10; g.height = 10;
    g.handler = count_handler;
    set_screen_gadgets(&g);
    // Without this setting, polling past the end of the script would throw; here the twelve polls
    // go beyond the scripted hold.
    headless_script_throw_when_empty(false);
    headless_script_pointer(105, 105);
    // The press steps at once; the first repeat waits REPEAT_DELAY_FRAMES
    // (two polls a frame), each later one 6 frames (twelve polls and the
    // poll's own): press, repeat, repeat, and the release ends it.
    headless_script_hold(1, 1 + 1 + 2 * REPEAT_DELAY_FRAMES + 13 - 1);
    int fired = 0;
    for (int i = 0; i < 12; i++)
        if (get_event()->event_class == EVENT_GADGET) fired++;
    EXPECT_EQ(fired, 3);
}

TEST_F(GadgetTest, ImageIsCutAtTheScreenEdge) {
    std::vector<uint8> px(20 * 4, 6);
    IMAGE im = {0, 0, 20, 4, px.data()};
    GADGET g = {};
    g.flags = GADGET_IMAGE;
    // The image runs 10 columns past x 1023 and 2 rows past y 767; drawing cuts it at the screen
    // edge, and both corners still get pixels.
    g.left = 1014; g.top = 766; g.width = 20; g.height = 4;
    g.image = &im;
    draw_image_button(&g);
    EXPECT_EQ(screen_pixel(1023, 767), 6);
    EXPECT_EQ(screen_pixel(1014, 766), 6);
}

// --- Sliders -----------------------------------------------------------------------

TEST_F(GadgetTest, SliderKnobArithmetic) {
    // The track is the slider's length less 2, so it is 198 here. For total 15 and visible 5, the
    // knob is 198 * 5 / 15 = 66 long and a top of 10 places it at 198 * 10 / 15 = 132. A top of 99
    // is clamped to total - visible = 10, and a knob that would round to 0 is made 1.
    struct Case { uint16 flags; int total, visible, top; int knob_len, knob_off, want_top; } cases[] = {
        {GADGET_HORIZ, 15, 5, 10, 66, 132, 10},
        {GADGET_HORIZ, 15, 5, 0, 66, 0, 0},
        {0, 15, 5, 10, 66, 132, 10},
        {GADGET_HORIZ, 3, 5, 2, 198, 0, 0},      // total below visible: reset
        {GADGET_HORIZ, 15, 5, 99, 66, 132, 10},  // top clamped
        {GADGET_HORIZ, 100000, 1, 0, 1, 0, 0},   // knob at least 1
    };
    for (const Case& c : cases) {
        int w = (c.flags & GADGET_HORIZ) ? 200 : 16, h = (c.flags & GADGET_HORIZ) ? 16 : 200;
        GADGET s = make_slider(100, 100, w, h, c.total, c.visible, c.flags);
        s.slider_top = c.top;
        draw_slider(&s);
        bool horiz = c.flags & GADGET_HORIZ;
        EXPECT_EQ(horiz ? s.knob_width : s.knob_height, c.knob_len) << c.total << " " << c.top;
        EXPECT_EQ(horiz ? s.knob_x : s.knob_y, c.knob_off);
        EXPECT_EQ(s.slider_top, c.want_top);
        // Across the track the knob is 2 narrower than the slider, so 16 - 2 = 14.
        EXPECT_EQ(horiz ? s.knob_height : s.knob_width, 14);
    }
}

TEST_F(GadgetTest, SliderWithNothingToShowIsNotDrawn) {
    std::vector<uint8> before = screen_pixels(100, 100, 50, 20);
    // A slider with a zero total, a zero width or a negative height draws nothing at all.
    for (GADGET s : {make_slider(100, 100, 50, 20, 0, 0), make_slider(100, 100, 0, 20, 10, 5),
                     make_slider(100, 100, 50, -3, 10, 5)})
        draw_slider(&s);
    EXPECT_EQ(screen_pixels(100, 100, 50, 20), before);
}

TEST_F(GadgetTest, SliderTrackClickPagesAndReportsOnlyChanges) {
    GADGET s = make_slider(100, 100, 200, 16, 15, 5, GADGET_HORIZ);
    set_screen_gadgets(&s);  // knob 0..66
    // Before the knob at top 0: no change, class 0.
    mouse_x = 101; mouse_y = 108;
    // A click on the track before the knob pages back by visible. At top 0 nothing changes, so
    // hit_slider still returns 1 but leaves the event class at 0.
    EXPECT_EQ(hit_slider(&s), 1);
    EXPECT_EQ(event.event_class, 0u);
    // After the knob: one page on.
    mouse_x = 250; mouse_y = 108;
    EXPECT_EQ(hit_slider(&s), 1);
    EXPECT_EQ(event.event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(event.gadget, &s);
    // A click after the knob pages forward by visible 5, which moves the knob to 66..132; x 110 is
    // then before it and pages back to 0.
    EXPECT_EQ(s.slider_top, 5);
    // Before the knob again: back.
    mouse_x = 110; mouse_y = 108;
    hit_slider(&s);
    EXPECT_EQ(s.slider_top, 0);
}

TEST_F(GadgetTest, SliderKnobDragFollowsThePointer) {
    GADGET s = make_slider(100, 100, 200, 16, 15, 5, GADGET_HORIZ);
    set_screen_gadgets(&s);
    headless_pointer(120, 108);  // on the knob
    headless_buttons(1);
    headless_script_idle(1);
    headless_script_pointer(190, 108);
    headless_script_pointer(200, 108);
    headless_script_idle(2);
    headless_script_hold(0, 1);
    headless_script_idle(4);
    EVENT* e = poll_for_command();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->event_class, uint32(EVENT_GADGET));
    // trunc(15 / 198 * (200 - 33 - 100)) = 5
    EXPECT_EQ(s.slider_top, 5);
    // The release ends the drag and reports one gadget event carrying the top reached at the last
    // pointer position.
    EXPECT_EQ(s.drag, 0);
    headless_script_throw_when_empty(false);
}

TEST_F(GadgetTest, ImmediateSliderDragContinuesAcrossPolls) {
    GADGET s = make_slider(100, 100, 16, 200, 15, 5, GADGET_IMMEDIATE);
    set_screen_gadgets(&s);
    headless_script_pointer(108, 110);
    headless_script_hold(1, 6);
    get_event();
    get_event();  // press on the knob
    // IMMEDIATE makes the press on the knob start a drag at once and record this slider in
    // dragged_slider.
    EXPECT_EQ(s.drag, 1);
    EXPECT_EQ(dragged_slider, &s);
    // Outside the box the drag goes on while the button is held.
    headless_pointer(400, 300);
    get_event();
    // Off the bottom of the track the top clamps to total - visible = 10.
    EXPECT_EQ(s.slider_top, 10);
    headless_script_throw_when_empty(false);
}

TEST_F(GadgetTest, DragOnATinyTrackDoesNotDivideByZero) {
    for (int len : {1, 2, 3}) {
        // Track lengths of 1 to 3 leave a track of 0 or less after the 2-pixel inset. The drag
        // must still keep slider_top inside 0..total - visible = 999.
        GADGET s = make_slider(100, 100, len, 16, 1000, 1, GADGET_HORIZ | GADGET_IMMEDIATE);
        s.slider_top = 7;
        draw_slider(&s);
        mouse_x = 101;
        mouse_y = 108;
        s.drag = 1;
        EXPECT_EQ(hit_slider(&s), 1);
        EXPECT_GE(s.slider_top, 0);
        EXPECT_LE(s.slider_top, 999);
        // Clears the global drag; s.drag is reset by hand so the next length starts with no drag.
        release_drag();
        s.drag = 0;
    }
}
