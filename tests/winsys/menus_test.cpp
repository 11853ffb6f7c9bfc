/*
 * Checks the drop-down menu bar and the command panel through ScreenFixture's click and move_to
 * helpers. MENU_BAR and PANEL keep items, titles and menus in one static object per fixture, so
 * the pointers handed to set_menus and set_command_panel stay valid; each SetUp rebuilds that
 * object and installs it. The globals open_menu, highlighted_item, hovered_title and hovered_entry
 * carry state between the calls in one test. A snapshot taken after set_menus lets changed_since
 * show that closing a menu restores the pixels exactly.
 */
#include <cstring>

#include "winsys/screen_fixture.h"

namespace {

// The handlers return distinct values only so that events can be told apart by their handler
// address.
int open_command(void*) { return 1; }
int quit_command(void*) { return 2; }
int zoom_command(void*) { return 3; }
int pan_command(void*) { return 4; }
int cut_command(void*) { return 5; }

// Keyboard scan codes for the keys that the shortcuts and the key test use.
enum : uint8 { SC_A = 0x1E, SC_O = 0x18, SC_Q = 0x10, SC_TAB = 0x0F, SC_B = 0x30 };
enum : uint8 { PEN = 2, BACK = 5, LIGHT = 6 };

// Rows of the MAIN menu (items from y 12, 8 each).
constexpr int ROW_OPEN = 12, ROW_SEPARATOR = 20, ROW_QUIT = 28, ROW_TAB = 36, ROW_SHIFT = 44;

// Items and menus live in one object so that the next pointers and item lists that build_bar links
// up point inside it.
struct MENU_BAR {
    MENU_ITEM main_items[5];
    MENU_ITEM load_items[2];
    MENU main, load;
};

void build_bar(MENU_BAR& b) {
    b = MENU_BAR{};
    // Item fields in order: next, label, handler, qualifier, scan. The qualifier picks the mark
    // drawn before the key: '*' for ALT, '^' for CTRL and '\'' for SHIFT.
    b.main_items[0] = {&b.main_items[1], "OPEN", open_command, QUAL_ALT, SC_O};
    b.main_items[1] = {&b.main_items[2], "", nullptr, 0, 0};  // separator
    b.main_items[2] = {&b.main_items[3], "QUIT", quit_command, QUAL_CTRL, SC_Q};
    b.main_items[3] = {&b.main_items[4], "TAB", nullptr, QUAL_ALT, SC_TAB};
    b.main_items[4] = {nullptr, "SHIFT", nullptr, QUAL_SHIFT, SC_B};
    b.load_items[0] = {&b.load_items[1], "MESH", nullptr, 0, 0};
    b.load_items[1] = {nullptr, "ANIM", nullptr, 0, 0};
    // 5 items end at row 51; the box runs to 61, leaving rows past the last item.
    b.main = MENU{&b.load, PEN, BACK, LIGHT, "MAIN", 0, 0, 80, 62, &b.main_items[0]};
    b.load = MENU{nullptr, PEN, BACK, LIGHT, "LOAD", 100, 0, 60, 30, &b.load_items[0]};
}

class Menus : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        build_bar(bar);
        set_menus(&bar.main);
        // Taken after set_menus, so later comparisons see only what dropping and closing menus
        // changed.
        before = snapshot();
    }
    // Samples a right-hand pixel of the row's top line and a left-hand pixel of its bottom line,
    // clear of the label glyphs.
    bool row_is(int row_y, uint8 fill) const { return px(60, row_y) == fill && px(3, row_y + 7) == fill; }
    static MENU_BAR bar;
    std::vector<uint8> before;
};
MENU_BAR Menus::bar;

TEST_F(Menus, BarLookupUsesTheInclusiveSpanAndTheTopRows) {
    // The title span includes x = left + width (80), and only rows 0..8 belong to the bar.
    EXPECT_EQ(menu_at(0, 0), &bar.main);
    EXPECT_EQ(menu_at(80, 8), &bar.main);
    EXPECT_EQ(menu_at(81, 0), nullptr);
    EXPECT_EQ(menu_at(100, 0), &bar.load);
    EXPECT_EQ(menu_at(10, 9), nullptr);
    // A null list is ignored: the screen keeps the menus it had.
    set_menus(nullptr);
    EXPECT_EQ(screen->menus, &bar.main);
}

TEST_F(Menus, PressOnTitleDropsTheMenuWhichStaysOpen) {
    // A press on a title opens the menu and is consumed as EVENT_NONE. The menu stays open after
    // the release and while the pointer stays over its title.
    EVENT e = click(10, 3);
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    ASSERT_EQ(open_menu, &bar.main);
    EXPECT_TRUE(presented(0, 0, 80, 62));
    // Frame, title, rule, items.
    EXPECT_TRUE(all_pen(0, 0, 80, 1, PEN));
    EXPECT_TRUE(all_pen(0, 61, 80, 1, PEN));
    EXPECT_TRUE(all_pen(79, 0, 1, 62, PEN));
    // The rule under the title stops 2 pixels short of each side of the frame.
    EXPECT_TRUE(all_pen(2, 10, 76, 1, PEN));
    EXPECT_EQ(px(1, 10), BACK);
    EXPECT_EQ(px(78, 10), BACK);
    EXPECT_TRUE(glyph_at(2, 2, 'M', PEN));
    EXPECT_TRUE(glyph_at(2, ROW_OPEN, 'O', PEN));
    EXPECT_TRUE(glyph_at(2, ROW_QUIT, 'Q', PEN));
    EXPECT_TRUE(all_pen(1, 52, 78, 9, BACK));
    EXPECT_EQ(changed_since(before).right, 79);
    EXPECT_EQ(move_to(10, 3).event_class, uint32(EVENT_NONE));
    EXPECT_EQ(open_menu, &bar.main);
}

TEST_F(Menus, ShortcutMarksAtTheRightOfTheirRows) {
    click(10, 3);
    // Marks sit 17 pixels and keys 11 pixels in from the menu's right edge, giving 65 and 71 for
    // this 80-wide menu.
    const int mark_x = 2 + 80 - 17, key_x = 2 + 80 - 11;
    EXPECT_TRUE(glyph_at(mark_x, ROW_OPEN, '*', PEN));
    EXPECT_TRUE(glyph_at(key_x, ROW_OPEN, 'O', PEN));
    EXPECT_TRUE(glyph_at(mark_x, ROW_QUIT, '^', PEN));
    EXPECT_TRUE(glyph_at(key_x, ROW_QUIT, 'Q', PEN));
    EXPECT_TRUE(glyph_at(mark_x, ROW_TAB, '*', PEN));
    // The tab key is drawn with the '{' glyph.
    EXPECT_TRUE(glyph_at(key_x, ROW_TAB, '{', PEN));
    EXPECT_TRUE(glyph_at(mark_x, ROW_SHIFT, '\'', PEN));
    EXPECT_TRUE(glyph_at(key_x, ROW_SHIFT, 'B', PEN));
    EXPECT_TRUE(all_pen(2, ROW_SEPARATOR, 76, 8, BACK));  // no key, no mark
}

TEST_F(Menus, HoverHighlightsOneRowAtATime) {
    click(10, 3);
    // The hovered item is (y - 10) / 8, counted from the rule, while rows are drawn from y 12. So
    // y 18 already selects the separator.
    move_to(20, 18);  // (18 - 10) / 8: item 1, although item 0 is drawn on rows 12..19
    EXPECT_EQ(highlighted_item, &bar.main_items[1]);
    EXPECT_TRUE(all_pen(2, ROW_SEPARATOR, 76, 8, LIGHT));
    // Only the highlighted row is filled with the light pen and presented, not the whole menu.
    EXPECT_TRUE(presented(2, ROW_SEPARATOR, 76, 8));
    move_to(20, 31);
    EXPECT_EQ(highlighted_item, &bar.main_items[2]);
    EXPECT_TRUE(all_pen(2, ROW_SEPARATOR, 76, 8, BACK));
    EXPECT_TRUE(row_is(ROW_QUIT, LIGHT));
    EXPECT_TRUE(glyph_at(2, ROW_QUIT, 'Q', PEN));
    move_to(200, 31);  // right of the box: no highlight
    EXPECT_EQ(highlighted_item, nullptr);
    EXPECT_TRUE(row_is(ROW_QUIT, BACK));
}

TEST_F(Menus, HoverPastTheLastItemHighlightsNothing) {
    click(10, 3);
    move_to(20, ROW_SHIFT + 2);
    EXPECT_EQ(highlighted_item, &bar.main_items[4]);
    // Rows 52..60 lie below the last item, so nothing is highlighted there; a press there closes
    // the menu and passes through as EVENT_LEFT.
    move_to(20, 58);  // (58 - 10) / 8 = 6: no such item
    EXPECT_EQ(highlighted_item, nullptr);
    EXPECT_TRUE(row_is(ROW_SHIFT, BACK));
    EXPECT_TRUE(all_pen(1, 52, 78, 9, BACK));
    EVENT e = click(20, 58);
    EXPECT_EQ(e.event_class, uint32(EVENT_LEFT));
    EXPECT_EQ(open_menu, nullptr);
}

TEST_F(Menus, PickGivesTheHandlerAndRestoresThePixels) {
    click(10, 3);
    move_to(20, ROW_OPEN + 3);
    EVENT e = click(20, ROW_OPEN + 3);
    EXPECT_EQ(e.event_class, uint32(EVENT_MENU));
    EXPECT_EQ(e.handler, open_command);
    EXPECT_EQ(open_menu, nullptr);
    EXPECT_EQ(highlighted_item, nullptr);
    // Picking closes the menu and puts the saved pixels back, leaving the screen as it was before
    // the drop.
    EXPECT_EQ(changed_since(before).count, 0);
}

TEST_F(Menus, SeparatorIsPickedWithoutHandler) {
    click(10, 3);
    move_to(20, ROW_SEPARATOR + 3);
    EVENT e = click(20, ROW_SEPARATOR + 3);
    // An item with an empty label and no handler is still picked, giving EVENT_MENU with a null
    // handler.
    EXPECT_EQ(e.event_class, uint32(EVENT_MENU));
    EXPECT_EQ(e.handler, nullptr);
    EXPECT_EQ(open_menu, nullptr);
}

TEST_F(Menus, HighlightStaysAboveAndBelowTheItemsInsideTheSpan) {
    click(10, 3);
    move_to(20, ROW_QUIT + 3);
    // Inside the menu's x span, moving above or below the items keeps the last highlight, so a
    // press there picks that item.
    move_to(20, 4);  // up onto the title row
    EXPECT_EQ(highlighted_item, &bar.main_items[2]);
    EVENT e = click(20, 4);  // a press on the open menu's own title picks it
    EXPECT_EQ(e.event_class, uint32(EVENT_MENU));
    EXPECT_EQ(e.handler, quit_command);
    EXPECT_EQ(changed_since(before).count, 0);

    click(10, 3);
    move_to(20, ROW_OPEN + 3);
    move_to(20, 400);  // below the box, inside its x span
    EXPECT_EQ(highlighted_item, &bar.main_items[0]);
    EXPECT_EQ(click(20, 400).handler, open_command);
}

TEST_F(Menus, PressOutsideClosesAndRestoresExactly) {
    click(10, 3);
    move_to(20, ROW_OPEN + 3);
    EVENT e = click(500, 400);
    // A press away from the menu closes it but is not consumed, so the caller also sees the click
    // as EVENT_LEFT.
    EXPECT_EQ(e.event_class, uint32(EVENT_LEFT));  // not consumed
    EXPECT_EQ(open_menu, nullptr);
    EXPECT_EQ(changed_since(before).count, 0);
    EXPECT_TRUE(presented(0, 0, 80, 62));
}

TEST_F(Menus, PressOnAnotherTitleSwitchesMenus) {
    click(10, 3);
    move_to(20, ROW_OPEN + 3);
    EVENT e = click(110, 3);
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    EXPECT_EQ(open_menu, &bar.load);
    EXPECT_EQ(highlighted_item, nullptr);
    // MAIN is restored and LOAD is drawn, so only LOAD's box, x 100..159 and rows down to 29,
    // differs from the start.
    PIXEL_BOX box = changed_since(before);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 159);
    EXPECT_EQ(box.bottom, 29);
    move_to(110, 14);
    // (14 - 10) / 8 = 0 selects LOAD's first item.
    EXPECT_EQ(highlighted_item, &bar.load_items[0]);
    click(600, 600);
    EXPECT_EQ(changed_since(before).count, 0);
}

TEST_F(Menus, PressInTheBarOutsideEveryTitle) {
    // With no menu open, a press in the bar outside every title passes through; with a menu open,
    // the same press closes it and is consumed.
    EXPECT_EQ(click(900, 3).event_class, uint32(EVENT_LEFT));  // no menu open: nothing happens
    click(10, 3);
    ASSERT_EQ(open_menu, &bar.main);
    move_to(20, ROW_OPEN + 3);
    EVENT e = click(900, 3);
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    EXPECT_EQ(open_menu, nullptr);
    EXPECT_EQ(highlighted_item, nullptr);
    EXPECT_EQ(changed_since(before).count, 0);
}

TEST_F(Menus, MenuWhosePixelsCannotBeSavedDoesNotDrop) {
    // A zero-height menu has no pixels to save, so it is not dropped, and the press is still
    // consumed.
    bar.load.height = 0;
    EVENT e = click(110, 3);
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    EXPECT_EQ(open_menu, nullptr);
    EXPECT_EQ(changed_since(before).count, 0);
    EXPECT_EQ(click(600, 600).event_class, uint32(EVENT_LEFT));
}

TEST_F(Menus, KeysAreDroppedWhileAMenuIsOpen) {
    click(10, 3);
    headless_press_key(SC_A);
    EXPECT_EQ(move_to(30, 300).event_class, uint32(EVENT_NONE));
    // A key pressed while a menu is open is discarded, not queued, so no key event appears once
    // the menu closes.
    EXPECT_EQ(key_count, 0);
    click(500, 300);
    ASSERT_EQ(open_menu, nullptr);
    headless_press_key(SC_A);
    EVENT* e = get_event();
    EXPECT_EQ(e->event_class, uint32(EVENT_KEY));
    EXPECT_EQ(e->character, 'a');
}

TEST_F(Menus, DroppingAMenuEndsTextEntryWithoutAnEvent) {
    static char text[16] = "ab";
    static GADGET field{};
    field = GADGET{};
    field.flags = GADGET_TEXTFIELD | GADGET_ACTIVE;
    field.left = 300, field.top = 300, field.width = 80, field.height = 10, field.text = text;
    active_text_field = &field;
    // Dropping the menu deactivates the text field without giving an EVENT_TEXT_END.
    EVENT e = click(10, 3);
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    EXPECT_EQ(open_menu, &bar.main);
    EXPECT_EQ(active_text_field, nullptr);
    EXPECT_EQ(field.flags & GADGET_ACTIVE, 0);
}

TEST_F(Menus, BarIsIgnoredWhileARequesterIsOpen) {
    static REQUESTER box{};
    box = REQUESTER{};
    box.x = 300, box.y = 300, box.width = 100, box.height = 50, box.border_pen = 1, box.fill_pen = 0;
    ASSERT_NE(open_requester(&box), nullptr);
    // While a requester is open, the bar does not react and the press comes back as EVENT_LEFT.
    EXPECT_EQ(click(10, 3).event_class, uint32(EVENT_LEFT));
    EXPECT_EQ(open_menu, nullptr);
    close_requester(&box);
}

// --- Command panel ------------------------------------------------------------------

enum : uint8 { P_PEN = 2, P_HOVER = 3, P_SELECTED = 4 };
// The panel's box starts at x 900 and is 124 wide and 120 tall. Titles and entries each take an
// 8-row line.
constexpr int PX = 900, PW = 124, PH = 120;

struct PANEL {
    PANEL_ENTRY view_entries[3];
    PANEL_ENTRY edit_entries[2];
    PANEL_TITLE titles[3];
};

void build_panel(PANEL& p) {
    p = PANEL{};
    p.view_entries[0] = {"ZOOM", zoom_command, 0};
    // Entry fields in order: label, handler, flags. PANEL_ENTRY_UNMARKED entries clear the page's
    // mark when picked instead of setting it.
    p.view_entries[1] = {"PAN", pan_command, PANEL_ENTRY_UNMARKED};
    p.view_entries[2] = {"", nullptr, 0};
    p.edit_entries[0] = {"CUT", cut_command, 0};
    p.edit_entries[1] = {"COPY", nullptr, 0};
    // Title fields in order: title, selected_entry (a 1-based mark, or 0 for none), entry count,
    // entries. FILE has no page.
    p.titles[0] = {"VIEW", 0, 3, p.view_entries};
    p.titles[1] = {"EDIT", 0, 2, p.edit_entries};
    p.titles[2] = {"FILE", 0, 0, nullptr};
}

class Panel : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        build_panel(panel);
        // The arguments after the box are pen, hover pen, title count and selected pen.
        set_command_panel(panel.titles, PX, 0, PW, PH, P_PEN, P_HOVER, 3, P_SELECTED);
    }
    static PANEL panel;
};
PANEL Panel::panel;

TEST_F(Panel, DrawsTitlesAndTheSelectedPage) {
    EXPECT_EQ(screen->panel_titles, panel.titles);
    EXPECT_EQ(screen->panel_title_count, 3);
    // The selected title is a bar of the selected pen with its text in the pen.
    EXPECT_TRUE(glyph_at(PX, 0, 'V', P_PEN));
    EXPECT_TRUE(all_pen(PX + 40, 0, PW - 40, 8, P_SELECTED));
    EXPECT_TRUE(glyph_at(PX, 8, 'E', P_PEN));
    EXPECT_TRUE(glyph_at(PX, 16, 'F', P_PEN));
    // Entries begin on the line below the last title, here y 24, and are indented 4 pixels.
    EXPECT_TRUE(glyph_at(PX + 4, 24, 'Z', P_PEN));
    EXPECT_TRUE(glyph_at(PX + 4, 32, 'P', P_PEN));
    EXPECT_TRUE(presented(PX, 0, PW, PH));
}

TEST_F(Panel, TitleHoverTracksInsideTheBoxOnly) {
    move_to(950, 12);
    EXPECT_EQ(hovered_title, &panel.titles[1]);
    EXPECT_TRUE(all_pen(PX + 30, 8, PW - 30, 8, P_HOVER));
    EXPECT_TRUE(glyph_at(PX, 8, 'E', P_PEN));
    move_to(950, 3);  // the selected title is tracked too
    EXPECT_EQ(hovered_title, &panel.titles[0]);
    EXPECT_TRUE(all_pen(PX + 30, 8, PW - 30, 8, screen->background));
    // The box's left column is outside, so the hover clears and the selected title gets its
    // selected bar back.
    move_to(PX, 3);  // the left edge is outside
    EXPECT_EQ(hovered_title, nullptr);
    EXPECT_TRUE(all_pen(PX + 30, 0, PW - 30, 8, P_SELECTED));  // back to its bar
}

TEST_F(Panel, ClickOnAnotherTitleShowsItsPage) {
    move_to(950, 12);
    EVENT e = click(950, 12);
    // A press on another title switches the page, is consumed as EVENT_NONE and redraws the panel,
    // clearing rows that the new page does not use.
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    EXPECT_EQ(screen->panel_selected, 1);
    EXPECT_TRUE(glyph_at(PX, 8, 'E', P_PEN));
    EXPECT_TRUE(glyph_at(PX, 0, 'V', P_PEN));
    EXPECT_TRUE(all_pen(PX + 40, 0, PW - 40, 8, screen->background));
    EXPECT_TRUE(glyph_at(PX + 4, 24, 'C', P_PEN));
    EXPECT_TRUE(all_pen(PX, 40, PW, 8, screen->background));  // the old page's third row is gone
    EXPECT_EQ(hovered_entry, nullptr);
    EXPECT_EQ(hovered_title, &panel.titles[1]);  // tracked again under the pointer
}

TEST_F(Panel, ClickOnTheSelectedTitleKeepsTheButtonClass) {
    move_to(950, 3);
    headless_clear_presented();
    EVENT e = click(950, 3, EVENT_RIGHT);
    // A press on the already selected title does not switch pages or redraw, and the button class
    // comes back unchanged.
    EXPECT_EQ(e.event_class, uint32(EVENT_RIGHT));
    EXPECT_EQ(screen->panel_selected, 0);
    EXPECT_FALSE(presented(PX, 0, PW, PH));
}

TEST_F(Panel, EntryPickMarksItAndGivesItsHandler) {
    move_to(950, 26);
    EXPECT_EQ(hovered_entry, &panel.view_entries[0]);
    // Entry (26 - 24) / 8 = 0 is picked. This gives EVENT_GADGET with no gadget and stores the
    // mark as index + 1 = 1.
    EVENT e = click(950, 26);
    EXPECT_EQ(e.event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(e.handler, zoom_command);
    EXPECT_EQ(e.gadget, nullptr);
    EXPECT_EQ(panel.titles[0].selected_entry, 1);
    EXPECT_TRUE(glyph_at(PX + 4, 24, 'Z', P_PEN));  // on the marked bar
    EXPECT_EQ(hovered_entry, &panel.view_entries[0]);
    EXPECT_TRUE(presented(PX, 0, PW, PH));
    move_to(PX, 26);  // off the panel: the hover goes, the mark's bar stays
    EXPECT_EQ(px(PX + 40, 26), P_SELECTED);
}

TEST_F(Panel, UnmarkedEntryResetsTheSelection) {
    panel.titles[0].selected_entry = 1;
    move_to(950, 34);
    EVENT e = click(950, 34);
    EXPECT_EQ(e.event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(e.handler, pan_command);
    // Picking an unmarked entry resets the page's mark to 0, and the redraw removes the old mark's
    // bar.
    EXPECT_EQ(panel.titles[0].selected_entry, 0);
    EXPECT_TRUE(glyph_at(PX + 4, 24, 'Z', P_PEN));  // the old mark went with the redraw
}

TEST_F(Panel, SeparatorEntryIsPickedAndDoesNothing) {
    move_to(950, 42);
    EVENT e = click(950, 42);
    EXPECT_EQ(e.event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(e.handler, nullptr);
    // The empty third entry is picked with a null handler, and its mark is 2 + 1 = 3.
    EXPECT_EQ(panel.titles[0].selected_entry, 3);
}

TEST_F(Panel, HoverPastTheEntriesHighlightsNothing) {
    move_to(950, 42);
    EXPECT_EQ(hovered_entry, &panel.view_entries[2]);
    move_to(950, 48);
    EXPECT_EQ(hovered_entry, nullptr);
    // y 48 would be entry 3 of a 3-entry page, so it hits nothing and the press passes as
    // EVENT_LEFT.
    EXPECT_EQ(click(950, 48).event_class, uint32(EVENT_LEFT));
}

TEST_F(Panel, EntryRowsStartBelowTheLastTitle) {
    static PANEL_ENTRY entries[1] = {{"ONE", zoom_command, 0}};
    static PANEL_TITLE nine[9];
    for (PANEL_TITLE& t : nine) t = {"T", 0, 1, entries};
    set_command_panel(nine, PX, 0, PW, PH, P_PEN, P_HOVER, 9, P_SELECTED);
    // With nine titles, rows 0..71 are titles and entries start at 72.
    move_to(950, 71);
    EXPECT_EQ(hovered_entry, nullptr);
    EXPECT_EQ(hovered_title, &nine[8]);
    move_to(950, 72);
    EXPECT_EQ(hovered_entry, &entries[0]);
}

TEST_F(Panel, StaleTitleHoverCannotSelectOutOfRange) {
    move_to(950, 20);
    ASSERT_EQ(hovered_title, &panel.titles[2]);
    screen->panel_title_count = 2;  // the panel shrank under the hover
    // A hovered title at index 2 with the count now 2 is dropped: nothing is selected, the hover
    // clears and the press passes through.
    EVENT e = click(950, 20);
    EXPECT_EQ(screen->panel_selected, 0);
    EXPECT_EQ(e.event_class, uint32(EVENT_LEFT));
    EXPECT_EQ(hovered_title, nullptr);
}

TEST_F(Panel, StaleEntryHoverFromAnotherPageIsIgnored) {
    move_to(950, 26);
    ASSERT_EQ(hovered_entry, &panel.view_entries[0]);
    screen->panel_selected = 1;  // another page, without a redraw
    // The hovered entry belongs to page 0 while page 1 is now selected, so the press is consumed
    // but marks no page.
    EVENT e = click(950, 26);
    EXPECT_EQ(e.event_class, uint32(EVENT_NONE));
    EXPECT_EQ(panel.titles[1].selected_entry, 0);
    EXPECT_EQ(panel.titles[0].selected_entry, 0);
}

// A screen with a panel of its own between two showings of this one (the
// animation editor's) leaves each panel's page as it was.
TEST_F(Panel, EachPanelGetsItsPageBackOnANewScreen) {
    static PANEL_TITLE other[2] = {{"ONE", 0, 0, nullptr}, {"TWO", 0, 0, nullptr}};
    screen->panel_selected = 2;
    // Each step closes the screen, opens a fresh one and installs a panel, so panel_selected comes
    // from what was kept for that titles array.
    auto next_screen = [&](PANEL_TITLE* titles, int count) {
        close_scrn(screen);
        screen = open_screen(EDITOR_SCREEN_MODE, " ");
        ASSERT_NE(screen, nullptr);
        set_command_panel(titles, PX, 0, PW, PH, P_PEN, P_HOVER, count, P_SELECTED);
    };
    next_screen(other, 2);
    EXPECT_EQ(screen->panel_selected, 0);  // a panel not shown before: the first page
    screen->panel_selected = 1;
    next_screen(panel.titles, 3);
    EXPECT_EQ(screen->panel_selected, 2);
    EXPECT_TRUE(all_pen(PX + 40, 16, PW - 40, 8, P_SELECTED));
    next_screen(other, 2);
    EXPECT_EQ(screen->panel_selected, 1);
    // Page 2 kept for these titles is not below the new count of 2, so the first page is used.
    next_screen(panel.titles, 2);  // fewer titles than the kept page: the first
    EXPECT_EQ(screen->panel_selected, 0);
}

struct FIELD {
    char text[16];
    GADGET gadget;
};

// The field is active and placed well away from the panel, so panel presses never hit it.
void build_field(FIELD& f) {
    f = FIELD{};
    std::strcpy(f.text, "ab");
    f.gadget.flags = GADGET_TEXTFIELD | GADGET_ACTIVE;
    f.gadget.left = 100;
    f.gadget.top = 300;
    f.gadget.width = 80;
    f.gadget.height = 10;
    f.gadget.text = f.text;
    f.gadget.text_pen = 2;
}

TEST_F(Panel, EntryClickLeavesTextEntryActiveTitleClickEndsItQuietly) {
    static FIELD f;
    build_field(f);
    screen->gadgets = &f.gadget;
    active_text_field = &f.gadget;
    move_to(950, 26);
    // Picking an entry leaves text entry running; pressing a title ends it without an event and
    // clears GADGET_ACTIVE.
    EXPECT_EQ(click(950, 26).event_class, uint32(EVENT_GADGET));
    EXPECT_EQ(active_text_field, &f.gadget);
    move_to(950, 12);
    EXPECT_EQ(click(950, 12).event_class, uint32(EVENT_NONE));
    EXPECT_EQ(active_text_field, nullptr);
    EXPECT_EQ(f.gadget.flags & GADGET_ACTIVE, 0);
}

TEST_F(Panel, IgnoredWhileARequesterIsOpen) {
    static REQUESTER box{};
    box = REQUESTER{};
    box.x = 300, box.y = 300, box.width = 100, box.height = 50, box.border_pen = 1, box.fill_pen = 0;
    ASSERT_NE(open_requester(&box), nullptr);
    move_to(950, 12);
    // While a requester is open, the panel neither tracks hover nor takes presses.
    EXPECT_EQ(hovered_title, nullptr);
    EXPECT_EQ(click(950, 12).event_class, uint32(EVENT_LEFT));
    EXPECT_EQ(screen->panel_selected, 0);
    close_requester(&box);
}

}  // namespace
