// Pull-down menus (drawing, hover, the pixels saved under a dropped box) and
// the command panel (titles, the page on show, hover).
#include "winsys/menus.h"

#include <cstdlib>
#include <cstring>

#include "winsys/events.h"
#include "winsys/files.h"

// The one instance holds the saved pixels under a dropped menu, the entry count of the panel page
// on show, and the kept panel pages; reset_menu_state frees and zeroes it.
MENU_STATE menu_state;

namespace {

// Pixel offsets inside a menu box: text is inset 2 from the left, the title sits 2 down, the rule
// under it at 10 and the first item row at 12.
enum { MENU_TEXT_X = 2, MENU_TITLE_Y = 2, MENU_RULE_Y = 10, MENU_ITEMS_Y = 12 };

// Drawing, saving and restoring need both a screen and its pixel buffer.
bool screen_has_pixels() { return current_screen && current_screen->pixels; }

// Index of an item in its menu, or -1.
int item_index(const MENU_ITEM* item, const MENU* menu) {
    // A null menu walks an empty list, so the result is -1.
    int i = 0;
    for (const MENU_ITEM* it = menu ? menu->items : nullptr; it; it = it->next, i++) {
        if (it == item) return i;
    }
    return -1;
}

// A title is found by its address in the screen's array, not by its text, so a copy of a title
// gives -1.
int title_index(const PANEL_TITLE* title) {
    SCREEN* s = current_screen;
    if (!s || !s->panel_titles || !title) return -1;
    for (int i = 0; i < s->panel_title_count; i++) {
        if (&s->panel_titles[i] == title) return i;
    }
    return -1;
}

// As title_index, an entry is matched by address within its own title's array only.
int entry_index(const PANEL_TITLE* title, const PANEL_ENTRY* entry) {
    if (!title || !title->entries || !entry) return -1;
    for (int i = 0; i < title->entry_count; i++) {
        if (&title->entries[i] == entry) return i;
    }
    return -1;
}

// Copies the part of the box inside the surface to (save) or from (restore) the buffer.
void copy_box(const MENU* m, uint8* buffer, bool save) {
    // clip_surface_rect gets copies of the box, so the menu's fields stay as they are; when it
    // reports nothing on the surface, the buffer is neither read nor written.
    int x = m->x, y = m->y, w = m->width, h = m->height;
    if (!clip_surface_rect(x, y, w, h)) return;
    if (save) save_surface_rect(x, y, w, h, buffer);
    else restore_surface_rect(x, y, w, h, buffer);
}

}  // namespace

// The buffer is freed before the record is zeroed, which would otherwise lose its pointer; zeroing
// also forgets every kept panel page.
void reset_menu_state() {
    std::free(menu_state.saved_pixels);
    menu_state = MENU_STATE{};
}

// --- Menus -------------------------------------------------------------------

void set_menus(MENU* first) {
    // A null list is ignored, so these calls cannot remove menus that are already set.
    if (!current_screen || !first) return;
    current_screen->menus = first;
}

// Only the bar, y up to 8, can hit a title. Both ends are inclusive: a menu at x 40 and width 50
// spans 40 to 90, and where two spans share an edge pixel the one earlier in the list wins.
MENU* menu_at(int x, int y) {
    if (!current_screen || y > 8) return nullptr;
    for (MENU* m = current_screen->menus; m; m = m->next) {
        if (m->x <= x && x <= m->x + m->width) return m;
    }
    return nullptr;
}

int save_under_menu(MENU* menu) {
    // Any earlier buffer is dropped first, so at most one is held, and on any failure saved_pixels
    // stays null, which makes close_menu do nothing.
    std::free(menu_state.saved_pixels);
    menu_state.saved_pixels = nullptr;
    if (!menu || !screen_has_pixels() || menu->width <= 0 || menu->height <= 0) return 0;
    // The product is taken in size_t so a large box does not overflow int.
    uint8* buffer = static_cast<uint8*>(Alloc(size_t(menu->width) * size_t(menu->height)));
    if (!buffer) return 0;
    copy_box(menu, buffer, true);
    menu_state.saved_pixels = buffer;
    show_pointer();
    return 1;
}

void draw_menu(MENU* m) {
    if (!m || !screen_has_pixels()) return;
    // The box is filled, framed and titled, then the rule runs 4 pixels short of the width (2 each
    // side), and items follow 8 pixels apart from the item offset; one refresh covers the whole
    // box.
    fill_rect(m->x, m->y, m->width, m->height, m->background);
    draw_frame(m->x, m->y, m->width, m->height, m->pen);
    text_pen = m->pen;
    print_string(m->title, m->x + MENU_TEXT_X, m->y + MENU_TITLE_Y);
    draw_hline(m->x + MENU_TEXT_X, m->y + MENU_RULE_Y, m->width - 4, m->pen);
    int row_y = m->y + MENU_ITEMS_Y;
    for (MENU_ITEM* item = m->items; item; item = item->next, row_y += MENU_ROW_HEIGHT) {
        print_string(item->text, m->x + MENU_TEXT_X, row_y);
        draw_shortcut_mark(item, m, m->x + MENU_TEXT_X, row_y);
    }
    refresh_rect(m->x, m->y, m->width, m->height);
    show_pointer();
}

void close_menu(MENU* menu) {
    // Without saved pixels the menu is left as it is, open_menu and the highlight included.
    if (!menu || !menu_state.saved_pixels || !screen_has_pixels()) return;
    copy_box(menu, menu_state.saved_pixels, false);
    refresh_rect(menu->x, menu->y, menu->width, menu->height);
    open_menu = nullptr;
    // The highlight belongs to the menu on show.
    highlighted_item = nullptr;
    show_pointer();
    // The buffer is only freed after the pixels have been put back.
    std::free(menu_state.saved_pixels);
    menu_state.saved_pixels = nullptr;
}

// Leaving the box sideways removes the highlight; leaving it up or down keeps it; an unchanged row
// draws nothing.
void track_menu_items(int x, int y) {
    MENU* m = open_menu;
    if (!m) return;
    if (x < m->x || x > m->x + m->width) {
        if (highlighted_item) draw_menu_item(highlighted_item, m, m->background);
        highlighted_item = nullptr;
        return;
    }
    if (!(y > MENU_RULE_Y && y < m->height)) return;  // the highlight stays
    // Rows are counted from the rule: y 27 gives (27 - 10) / 8 = 2, the third item, and a row past
    // the list's end gives null.
    MENU_ITEM* item = item_at(m, (y - MENU_RULE_Y) / MENU_ROW_HEIGHT);
    if (item == highlighted_item) return;
    if (highlighted_item) draw_menu_item(highlighted_item, m, m->background);
    if (item) draw_menu_item(item, m, m->highlight);
    highlighted_item = item;
}

// Negative n or an index past the last item gives null.
MENU_ITEM* item_at(MENU* menu, int n) {
    if (!menu || n < 0) return nullptr;
    MENU_ITEM* item = menu->items;
    for (; item && n > 0; n--) item = item->next;
    return item;
}

// Only the one row, 4 pixels narrower than the box, is filled, reprinted and refreshed.
void draw_menu_item(MENU_ITEM* item, MENU* menu, uint8 fill) {
    int i = item_index(item, menu);
    if (i < 0) return;
    int x = menu->x + MENU_TEXT_X, y = MENU_ITEMS_Y + MENU_ROW_HEIGHT * i;
    text_pen = menu->pen;
    fill_rect(x, y, menu->width - 4, MENU_ROW_HEIGHT, fill);
    print_string(item->text, x, y);
    draw_shortcut_mark(item, menu, x, y);
    refresh_rect(x, y, menu->width - 4, MENU_ROW_HEIGHT);
}

void draw_shortcut_mark(MENU_ITEM* item, MENU* menu, int x, int y) {
    // Items with neither a qualifier nor a scan code get no mark. Otherwise only one sign is
    // shown, Alt taking precedence over Ctrl and Ctrl over Shift, 17 pixels in from the box's
    // right edge.
    if (!item || !menu || (item->qualifier_mask == 0 && item->scan_code == 0)) return;
    const char* mark = " ";
    if (item->qualifier_mask & QUAL_ALT) mark = "*";
    else if (item->qualifier_mask & QUAL_CTRL) mark = "^";
    else if (item->qualifier_mask & QUAL_SHIFT) mark = "'";
    print_string(mark, x + menu->width - 17, y);
    // A scan code outside the key table gives character 0, so an empty key string is printed;
    // lower-case letters are shown as capitals, 11 pixels in from the right.
    uint8 c = item->scan_code < KEY_TABLE_LOOKUPS ? key_chars[item->scan_code] : 0;
    if (c >= 'a' && c <= 'z') c = uint8(c - 'a' + 'A');
    char key[2] = {char(c), 0};
    print_string(key, x + menu->width - 11, y);
}

// --- Command panel -------------------------------------------------------------

namespace {
// Kept pages are matched by the titles array's address.
KEPT_PANEL_PAGE* kept_page_of(const PANEL_TITLE* titles) {
    for (int i = 0; i < menu_state.kept_count; i++)
        if (menu_state.kept_pages[i].titles == titles) return &menu_state.kept_pages[i];
    return nullptr;
}
}  // namespace

// A null titles array is ignored. A kept page comes back only when its index is below title_count;
// otherwise panel_selected keeps whatever value the screen had.
void set_command_panel(PANEL_TITLE* titles, int x, int y, int width, int height, uint8 pen,
                       uint8 hover_pen, int title_count, uint8 selected_pen) {
    SCREEN* s = current_screen;
    if (!s || !titles) return;
    s->panel_titles = titles;
    s->panel_x = sint16(x);
    s->panel_y = sint16(y);
    s->panel_width = sint16(width);
    s->panel_height = sint16(height);
    s->panel_pen = pen;
    s->panel_hover_pen = hover_pen;
    s->panel_selected_pen = selected_pen;
    s->panel_title_count = sint16(title_count);
    if (const KEPT_PANEL_PAGE* kept = kept_page_of(titles))
        if (kept->selected < title_count) s->panel_selected = kept->selected;
    draw_command_panel(titles, title_count);
}

// When the titles are new and all KEPT_PANELS rows are taken, the count stays put and the last row
// is overwritten, so with 4 rows a fifth set of titles replaces the fourth.
void keep_panel_page(const SCREEN* screen) {
    if (!screen || !screen->panel_titles) return;
    KEPT_PANEL_PAGE* kept = kept_page_of(screen->panel_titles);
    if (!kept) {
        // A full table gives up its last row.
        if (menu_state.kept_count < KEPT_PANELS) menu_state.kept_count++;
        kept = &menu_state.kept_pages[menu_state.kept_count - 1];
        kept->titles = screen->panel_titles;
    }
    kept->selected = screen->panel_selected;
}

namespace {
// A selected title or marked entry is a bar of the selected pen with its text
// in the normal pen, so it stands out as clearly as the rest (text in the
// selected pen all but vanished on the background).
void print_panel_row(const char* text, int x, int y, int width, bool selected) {
    SCREEN* s = current_screen;
    // The bar is drawn before the text so the text stays on top of it.
    if (selected) fill_rect(x, y, width, PANEL_ROW_HEIGHT, s->panel_selected_pen);
    text_pen = s->panel_pen;
    print_string(text, x, y);
}

// The fill of a row being redrawn: a selected row keeps its bar unless it is
// hovered.
uint8 row_fill(bool selected, uint8 fill) {
    SCREEN* s = current_screen;
    // Only a background fill turns into the selected bar: un-hovering a selected row restores its
    // bar, while the hover pen passes through unchanged.
    return selected && fill == s->background ? s->panel_selected_pen : fill;
}
}  // namespace

void draw_command_panel(PANEL_TITLE* titles, int count) {
    SCREEN* s = current_screen;
    if (!s || !titles) return;
    // Titles stack down from panel_y, 8 pixels each; the selected page's entries follow straight
    // after the last title, indented 4 pixels.
    int y = s->panel_y;
    for (int i = 0; i < count; i++, y += PANEL_ROW_HEIGHT) {
        print_panel_row(titles[i].text, s->panel_x, y, s->panel_width, i == s->panel_selected);
    }
    PANEL_TITLE* selected = s->panel_selected >= 0 && s->panel_selected < count ? &titles[s->panel_selected] : nullptr;
    if (selected) draw_panel_entries(selected, s->panel_x + 4, y);
    else menu_state.page_entry_count = 0;
    refresh_rect(s->panel_x, s->panel_y, s->panel_width, s->panel_height);
}

void draw_panel_entries(PANEL_TITLE* title, int x, int y) {
    SCREEN* s = current_screen;
    if (!s || !title) return;
    // A null entries array counts as empty, and a negative count draws nothing and stores 0.
    int count = title->entries ? title->entry_count : 0;
    menu_state.page_entry_count = sint16(count > 0 ? count : 0);
    // selected_entry is 1-based, hence the i + 1; each row reaches the panel's right edge.
    for (int i = 0; i < count; i++) {
        print_panel_row(title->entries[i].text, x, y + PANEL_ROW_HEIGHT * i, s->panel_x + s->panel_width - x,
                        title->selected_entry == i + 1);
    }
}

void track_panel_titles(int x, int y) {
    SCREEN* s = current_screen;
    if (!s || !s->panel_titles) return;
    PANEL_TITLE* title = nullptr;
    // Horizontal bounds are exclusive and vertical ones inclusive; the row is y divided by the row
    // height.
    if (s->panel_x < x && x < s->panel_x + s->panel_width && s->panel_y <= y &&
        y <= s->panel_y + s->panel_height)
        title = title_at(y / PANEL_ROW_HEIGHT);
    if (title == hovered_title) return;
    // The previous row is drawn back with the background, and row_fill turns that into the bar if
    // the row is selected.
    if (hovered_title) draw_title_row(hovered_title, s->background);
    if (title) draw_title_row(title, s->panel_hover_pen);
    hovered_title = title;
}

void track_panel_entries(int x, int y) {
    SCREEN* s = current_screen;
    if (!s || menu_state.page_entry_count <= 0) return;
    PANEL_TITLE* page = title_at(s->panel_selected);
    // Entry rows begin after the title rows: with 3 titles, y 40 gives row 40 / 8 - 3 = 2, the
    // third entry.
    int first = PANEL_ROW_HEIGHT * s->panel_title_count;
    PANEL_ENTRY* entry = nullptr;
    if (s->panel_x < x && x < s->panel_x + s->panel_width && first <= y &&
        y < PANEL_ROW_HEIGHT * (s->panel_title_count + menu_state.page_entry_count))
        entry = entry_at(page, y / PANEL_ROW_HEIGHT - s->panel_title_count);
    if (entry == hovered_entry) return;
    if (hovered_entry) draw_entry_row(page, hovered_entry, s->background);
    if (entry) draw_entry_row(page, entry, s->panel_hover_pen);
    hovered_entry = entry;
}

PANEL_TITLE* title_at(int row) {
    SCREEN* s = current_screen;
    // Rows outside 0 to panel_title_count - 1 give null.
    if (!s || !s->panel_titles || row < 0 || row >= s->panel_title_count) return nullptr;
    return &s->panel_titles[row];
}

PANEL_ENTRY* entry_at(PANEL_TITLE* title, int n) {
    // n is 0-based, unlike selected_entry.
    if (!title || !title->entries || n < 0 || n >= title->entry_count) return nullptr;
    return &title->entries[n];
}

void draw_title_row(PANEL_TITLE* title, uint8 fill) {
    SCREEN* s = current_screen;
    int r = title_index(title);
    if (r < 0) return;
    // The row's y is 8 times its index; text always uses panel_pen whatever the fill.
    int y = PANEL_ROW_HEIGHT * r;
    text_pen = s->panel_pen;
    fill_rect(s->panel_x, y, s->panel_width, PANEL_ROW_HEIGHT, row_fill(r == s->panel_selected, fill));
    print_string(title->text, s->panel_x, y);
    refresh_rect(s->panel_x, y, s->panel_width, PANEL_ROW_HEIGHT);
}

void draw_entry_row(PANEL_TITLE* title, PANEL_ENTRY* entry, uint8 fill) {
    SCREEN* s = current_screen;
    int i = entry_index(title, entry);
    if (!s || i < 0) return;
    // Entry rows are placed after the title rows and indented 4 pixels, as draw_panel_entries drew
    // them.
    int y = PANEL_ROW_HEIGHT * (s->panel_title_count + i);
    text_pen = s->panel_pen;
    fill_rect(s->panel_x + 4, y, s->panel_width - 4, PANEL_ROW_HEIGHT, row_fill(title->selected_entry == i + 1, fill));
    print_string(entry->text, s->panel_x + 4, y);
    refresh_rect(s->panel_x + 4, y, s->panel_width - 4, PANEL_ROW_HEIGHT);
}
