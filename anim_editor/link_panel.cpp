/*
 * Draws and edits the current animation's link rows, the block anim_ranges[current_anim], in a
 * 20-row window whose first row comes from link_panel.row_slider. The frame columns begin at
 * ruler_first_frame() and are 4 pixels wide. Clicks go through clicked_row to turn the pointer
 * into a row, then change that row and repaint it with draw_link_row or repaint everything with
 * draw_link_panel. The frame cursor is drawn with XOR, so each repaint takes it off first and puts
 * it back after. selected_link_row is shared with the other handlers and is only reset by tidy,
 * clear and fresh selections.
 */
#include "anim_editor/link_panel.h"

#include <algorithm>
#include <cstring>

#include "anim_editor/anim_screen.h"
#include "model/anim_commands.h"
#include "screen/screen.h"
#include "screen/layout_rows.h"
#include "winsys/winsys.h"

namespace {
LINK_PANEL start_link_panel() {
    LINK_PANEL p{};
    // Each move of the slider repaints the whole panel through redraw_link_panel.
    p.row_slider = slider(949, 40, 8, 200, false, ANIM_RANGE_ROWS, LINK_VISIBLE_ROWS, 0, redraw_link_panel);
    return p;
}

// Every drawing and click entry below checks this first, so nothing is drawn or edited without an
// active editor and a screen with pixels.
bool panel_open() { return anim_editor_active && current_screen && current_screen->pixels; }

// Both bounds are tested, so an anim_count above the table size still cannot index past
// anim_table.
bool valid_anim(sint32 anim) { return anim >= 0 && anim < anim_count && anim < MAX_ANIMS; }

// The current animation's rows; null without one.
ANIM_RANGES* current_block() { return valid_anim(current_anim) ? &anim_ranges[current_anim] : nullptr; }

sint32 current_frame_count() { return valid_anim(current_anim) ? anim_table[current_anim].frame_count : 0; }

// Saturates rather than wraps: 40000 becomes 32767 and -40000 becomes -32768.
sint16 to_int16(sint64 v) { return sint16(std::clamp<sint64>(v, INT16_MIN, INT16_MAX)); }

// The visible row under the pointer (0 to 19), or -1 outside the rows.
int row_under_pointer() {
    // The bounds are strict: y = 41 to 49 is row 0 and y = 239 is row 19, while y = 40 and y = 240
    // give -1.
    if (!(mouse_y > LINK_ROWS_TOP && mouse_y < LINK_ROWS_TOP + LINK_ROW_HEIGHT * LINK_VISIBLE_ROWS)) return -1;
    return (mouse_y - LINK_ROWS_TOP) / LINK_ROW_HEIGHT;
}

// The link row under the pointer when x lies in [left, right]; null otherwise.
ANIM_RANGE* clicked_row(int left, int right, int* visible = nullptr) {
    if (!panel_open() || mouse_x < left || mouse_x > right) return nullptr;
    const int i = row_under_pointer();
    ANIM_RANGES* block = current_block();
    if (i < 0 || !block) return nullptr;
    // The visible row is offset by the slider's first row and widened to 64 bits before the block
    // bounds are checked.
    const sint64 row = sint64(first_visible_link_row()) + i;
    if (row < 0 || row >= ANIM_RANGE_ROWS) return nullptr;
    // visible is written only on success, so callers keep their own default otherwise.
    if (visible) *visible = i;
    return &block->rows[row];
}

// Rows that the ruler and target-frame clicks may change.
bool editable(const ANIM_RANGE* row) { return row && !range_empty(*row) && !range_locked(*row); }

// Bits outside RANGE_STATE_MASK do not choose the name. An index past the name table shows a
// fallback text instead of reading outside it.
const char* state_text(uint16 state) {
    const uint16 index = state & RANGE_STATE_MASK;
    return index < STATE_NAME_COUNT ? STATE_NAMES[index] : "Ehh??";
}

// A width of zero or less draws nothing, so callers may pass spans that collapse.
void fill_span(int y, int from, int to, uint8 pen) {
    if (to > from) fill_rect(LINK_PANEL_X + from, y, to - from, LINK_ROW_HEIGHT, pen);
}

void paint_row(int i) {
    const int y = LINK_ROWS_TOP + LINK_ROW_HEIGHT * i;
    const sint64 index = sint64(first_visible_link_row()) + i;
    ANIM_RANGES* block = current_block();
    static ANIM_RANGE empty_row{};
    // A row outside the block, or any row when there is no animation, is painted from a static
    // default row.
    ANIM_RANGE& row = block && index >= 0 && index < ANIM_RANGE_ROWS ? block->rows[index] : empty_row;
    const bool selected = index == selected_link_row;
    const sint32 n = current_frame_count();
    const sint32 first = ruler_first_frame();
    text_pen = 1;
    fill_span(y, 0, LINK_STATE_WIDTH, selected ? 4 : 3);
    fill_span(y, LINK_STATE_WIDTH, LINK_TARGET_LEFT, 0);
    print_fmt(LINK_PANEL_X + 1, y + 1, "%s", state_text(row.state));
    fill_span(y, LINK_TARGET_LEFT, LINK_TARGET_RIGHT, selected ? 4 : 3);
    fill_span(y, LINK_TARGET_RIGHT, LINK_FRAME_LEFT, 0);
    const sint32 target = range_target(row);
    print_fmt(LINK_PANEL_X + LINK_TARGET_LEFT + 1, y + 1, "%s", valid_anim(target) ? anim_table[target].name : "Empty");
    // The right part is cleared first, so a long target name ends at the boxes.
    fill_span(y, LINK_FRAME_LEFT, LINK_RULER_RIGHT, 0);
    if (!range_empty(row)) {
        const uint8 pen = range_locked(row) ? 4 : 3;
        fill_span(y, LINK_FRAME_LEFT, LINK_FRAME_RIGHT, pen);
        fill_span(y, LINK_RULER_LEFT, LINK_RULER_RIGHT, pen);
        print_fmt(LINK_PANEL_X + 107, y + 1, "%d", row.target_frame);
        // Painting writes the normalised range back into the row. Ruler clicks that set start and
        // end in either order are therefore ordered at the next repaint.
        normalise_link_range(row, n);
        // Worked example: with first = 10, start 12 and end 20, s = 2 and e = 10, so the bar runs
        // from x offset 124 + 8 = 132 to 124 + 40 = 164.
        const sint64 e = sint64(row.end) - first, s = sint64(row.start) - first;
        if (e > 0) {
            const sint64 from = LINK_RULER_LEFT + 4 * std::max<sint64>(s, 0);
            const sint64 to = LINK_RULER_LEFT + 4 * std::min<sint64>(e, RULER_VISIBLE_FRAMES);
            if (from < to) fill_span(y, int(from), int(to), 2);
        }
        // Each frame of the animation that falls within the visible columns gets a tick, and every
        // fifth tick uses pen 1.
        const sint64 columns = std::min<sint64>(sint64(n) - first, RULER_VISIBLE_FRAMES);
        for (sint64 c = 0; c < columns; c++)
            draw_vline(LINK_PANEL_X + LINK_RULER_LEFT + 4 * int(c), y, LINK_ROW_HEIGHT, c % 5 == 0 ? 1 : 0);
    }
    // The end-of-animation marker is drawn on every row, empty ones included, but only when column
    // n - first is visible. For example, n = 30 and first = 10 put it at column 20.
    const sint64 end_column = sint64(n) - first;
    if (end_column >= 0 && end_column < RULER_VISIBLE_FRAMES)
        draw_vline(LINK_PANEL_X + LINK_RULER_LEFT + 4 * int(end_column), y, LINK_ROW_HEIGHT, 4);
    refresh_rect(LINK_PANEL_X, y, LINK_ROW_WIDTH, LINK_ROW_HEIGHT);
}

// A list of names to pick from; the picked value, or -1 for none.
int pick(const char* title, int count) {
    // Cancelling, or any value outside 0 to count - 1, becomes -1.
    const int value = list_request(title, count);
    return value >= 0 && value < count ? value : -1;
}
}  // namespace

LINK_PANEL link_panel = start_link_panel();

void reset_link_panel() { link_panel = start_link_panel(); }

// The work is done in 64 bits, so widening end = 32767 by one cannot overflow before the 16-bit
// clamp. For example, start 8, end 3 and 6 frames swap to 3..8 and then clamp end to 6. Start 5,
// end 5 and 3 frames widen to 5..6 and then clamp to 2..3.
void normalise_link_range(ANIM_RANGE& row, sint32 frame_count) {
    sint64 start = row.start, end = row.end;
    if (start == end) end = end + 1;
    if (start > end) std::swap(start, end);
    if (start > sint64(frame_count) - 1) start = sint64(frame_count) - 1;
    if (end > frame_count) end = frame_count;
    row.start = to_int16(start);
    row.end = to_int16(end);
}

void draw_link_panel() {
    if (!panel_open()) return;
    text_pen = 1;
    fill_rect(LINK_PANEL_X, 20, 64, 10, 0);
    if (valid_anim(current_anim)) print_fmt(LINK_PANEL_X, 21, "%s", anim_table[current_anim].name);
    fill_rect(788, 30, 155, 10, 0);
    // The labels sit 20 pixels apart, five 4-pixel frames, and give every fifth frame number from
    // the ruler's first frame.
    for (int k = 0; k <= RULER_VISIBLE_FRAMES / 5; k++)
        print_fmt(805 + 20 * k, 30, "%d", ruler_first_frame() + 5 * k);
    refresh_rect(LINK_PANEL_X, 20, 943 - LINK_PANEL_X, 20);
    // The rows cover the whole ruler: whatever cursor was shown is gone.
    for (int i = 0; i < LINK_VISIBLE_ROWS; i++) paint_row(i);
    // The cursor is forgotten rather than XORed off, because XOR on the freshly painted rows would
    // draw it instead of erasing it.
    forget_frame_cursor();
    xor_frame_cursor();
}

void draw_link_row(int i) {
    if (!panel_open() || i < 0 || i >= LINK_VISIBLE_ROWS) return;
    // The cursor is XORed off before and on after, so the repaint neither leaves a stale copy nor
    // erases a current one.
    xor_frame_cursor();
    paint_row(i);
    xor_frame_cursor();
}

void select_link_row() {
    // Only the state and target columns, x 685 to 787, select a row.
    if (!panel_open() || mouse_x < 685 || mouse_x > 787) return;
    const int i = row_under_pointer();
    if (i < 0) return;
    selected_link_row = first_visible_link_row() + i;
    draw_link_panel();
}

// A right click on the target column (x 725 to 787) picks an animation for the row, and one on the
// state column (x 685 to 723) picks a state. Locked rows refuse both.
void link_panel_rclick() {
    if (!panel_open()) return;
    if (ANIM_RANGE* row = clicked_row(725, 787)) {
        if (range_locked(*row)) {
            show_status("Range is locked!");
            return;
        }
        clear_list();
        add_list_item("Empty", 0);
        const sint32 count = std::min<sint32>(anim_count, MAX_ANIMS);
        for (sint32 a = 0; a < count; a++) add_list_item(anim_table[a].name, a + 1);
        // List values are shifted by one: 0 is "Empty" and a + 1 is animation a, so value - 1
        // gives -1 for Empty.
        const int value = pick("SET LINK ANIMATION", count + 1);
        if (value < 0) return;
        set_range_target(*row, value - 1);
        if (value) {
            // The selected index is the row's position in the block, found by pointer difference.
            selected_link_row = sint32(row - current_block()->rows);
        } else {
            *row = ANIM_RANGE{};
            // Choosing Empty resets the row and blanks its ruler area from x 788.
            fill_rect(788, LINK_ROWS_TOP + LINK_ROW_HEIGHT * row_under_pointer(), 140, LINK_ROW_HEIGHT, 0);
        }
        draw_link_panel();
    } else if (ANIM_RANGE* row = clicked_row(685, 723)) {
        if (range_locked(*row)) {
            show_status("Range is locked!");
            return;
        }
        clear_list();
        for (int s = 0; s < STATE_NAME_COUNT; s++) add_list_item(STATE_NAMES[s], s);
        const int value = pick("SET LINK TYPE", STATE_NAME_COUNT);
        if (value < 0) return;
        row->state = uint16(value);
        selected_link_row = sint32(row - current_block()->rows);
        draw_link_panel();
    }
}

// A ruler click sets one end to the frame under the pointer. For example, first frame 10 and
// mouse_x 830 give 10 + 22 / 4 = 15. Order is not checked here: the repaint normalises it.
static void set_range_end_at(bool start) {
    int i = 0;
    ANIM_RANGE* row = clicked_row(809, 927, &i);
    if (!editable(row)) return;
    const sint16 frame = to_int16(sint64(ruler_first_frame()) + (mouse_x - 808) / 4);
    (start ? row->start : row->end) = frame;
    draw_link_row(i);
}

void set_range_start() { set_range_end_at(true); }
void set_range_end() { set_range_end_at(false); }

static void step_target_frame(int step) {
    int i = 0;
    ANIM_RANGE* row = clicked_row(789, 807, &i);
    // Stepping needs an editable row whose target is a valid animation, because the wrap uses that
    // animation's frame count.
    if (!editable(row) || !valid_anim(range_target(*row))) return;
    const sint64 last = sint64(anim_table[range_target(*row)].frame_count) - 1;
    sint64 frame = sint64(row->target_frame) + step;
    // The step wraps at both ends. Stepping below 0 goes to the last frame and stepping past the
    // last goes to 0. With a zero-frame target, last is -1 and the max keeps the frame at 0.
    if (frame < 0) frame = last;
    if (frame > last) frame = 0;
    row->target_frame = to_int16(std::max<sint64>(frame, 0));
    draw_link_row(i);
    static const char stepping = 0;
    // The static's address is passed to the held-button wait along with 6.
    wait_held_repeat(&stepping, 6);
}

void prev_link_frame() { step_target_frame(-1); }
void next_link_frame() { step_target_frame(+1); }

// Both sliders share this routine. Links move one row per click and the ruler moves five frames.
static void scroll(GADGET& slider, sint32 by) {
    slider.slider_top += by;
    if (panel_open()) draw_slider(&slider);
    // Drawing clamps; without a screen clamp here.
    slider.slider_top = std::clamp(slider.slider_top, 0, std::max(0, slider.total - slider.visible));
    draw_link_panel();
}

void scroll_links_up() { scroll(link_panel.row_slider, -1); }
void scroll_links_down() { scroll(link_panel.row_slider, +1); }
void scroll_ruler_left() { scroll(anim_screen.ruler_slider, -5); }
void scroll_ruler_right() { scroll(anim_screen.ruler_slider, +5); }

// For every animation, stable_partition moves the non-empty rows to the front in their old order,
// and the rest are reset to default rows.
void tidy_links() {
    const sint32 count = std::min<sint32>(anim_count, MAX_ANIMS);
    for (sint32 a = 0; a < count; a++) {
        ANIM_RANGE* rows = anim_ranges[a].rows;
        ANIM_RANGE* kept = std::stable_partition(rows, rows + ANIM_RANGE_ROWS,
                                                 [](const ANIM_RANGE& r) { return !range_empty(r); });
        for (ANIM_RANGE* r = kept; r < rows + ANIM_RANGE_ROWS; r++) *r = ANIM_RANGE{};
    }
    selected_link_row = 0;
    draw_link_panel();
}

void clear_anim_links() {
    // Only an answer of 1 clears the current animation's rows.
    if (system_request("Are You Sure?", 0, 0, 15) != 1) return;
    if (ANIM_RANGES* block = current_block()) *block = ANIM_RANGES{};
    selected_link_row = 0;
    draw_link_panel();
}

void toggle_link_lock() {
    if (!anim_editor_active) return;
    ANIM_RANGES* block = current_block();
    if (block && selected_link_row >= 0 && selected_link_row < ANIM_RANGE_ROWS)
        block->rows[selected_link_row].state ^= RANGE_LOCK;
    draw_link_panel();
}

// These handler-shaped wrappers let gadgets and ANIM STUFF entries call the commands; each returns
// 0.
int scroll_links_up(void*) { scroll_links_up(); return 0; }
int scroll_links_down(void*) { scroll_links_down(); return 0; }
int scroll_ruler_left(void*) { scroll_ruler_left(); return 0; }
int scroll_ruler_right(void*) { scroll_ruler_right(); return 0; }
int tidy_links(void*) { tidy_links(); return 0; }
int clear_anim_links(void*) { clear_anim_links(); return 0; }
int toggle_link_lock(void*) { toggle_link_lock(); return 0; }
int redraw_link_panel(void*) { draw_link_panel(); return 0; }
