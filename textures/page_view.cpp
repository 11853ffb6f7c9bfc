// The page view in the texture window: the page rows under a dot grid fixed
// to the window, the selection rectangle over them, the page slider and its
// two scroll buttons.
#include <algorithm>
#include <cstring>

#include "screen/screen.h"
#include "textures/texture_assign.h"
#include "textures/texture_page.h"
#include "textures/texture_paint.h"
#include "winsys/winsys.h"

namespace {

GADGET& page_slider() { return main_layout().gadgets[G_TEXTURE_SLIDER]; }

const REGION& window() { return screen_regions.texture_window; }

// The page view is drawn only in editor state 6 or 7, in the hi-res display, with a screen open
// and a page loaded; in any other case draw_texture_page does nothing.
bool page_view_shown() {
    return (editor_state == 6 || editor_state == 7) && display_mode == DISPLAY_HIRES && current_screen &&
           !texture_page.texels.empty();
}

void redraw_slider_and_view() {
    draw_slider(&page_slider());
    draw_texture_page();
}

}  // namespace

// The slider's range is the page height in rows and its knob top follows scroll_row, so the values
// can be set before a screen exists and are only drawn once one is open in hi-res.
void set_page_slider() {
    GADGET& g = page_slider();
    g.total = texture_page.height;
    g.visible = PAGE_SLIDER_VISIBLE;
    g.slider_top = texture_page.scroll_row;
    if (current_screen && display_mode == DISPLAY_HIRES) draw_slider(&g);
}

// The view scrolls so that the selection's top tile row comes first: with a tile height of 16 and
// a selection at y0 37, 37 / 16 * 16 gives scroll_row 32. The slider is set before the page is
// drawn so both show the same row.
void texture_mode_on() {
    if (editor_state == 6 || texture_page.texels.empty()) return;
    const sint32 th = used_tile_size(tile_height);
    texture_page.scroll_row = texture_selection().y0 / th * th;
    set_page_slider();
    editor_state = 6;
    if (current_screen) def_pointer();
    draw_texture_page();
}

namespace {
// Page rows are copied straight into the screen's pixels under a hidden pointer. Rows past the
// page's end are cleared to colour 0, and columns beyond the screen's right edge are cut. The grid
// dots use the window row r, not the page row, so they stay in place while the page scrolls under
// them.
void paint_page_view() {
    const REGION& w = window();
    SCREEN* s = current_screen;
    hide_pointer();
    draw_frame(w.x - 1, w.y - 1, w.width + 2, w.height + 2, 0);
    for (sint32 r = 0; r < TEXTURE_WINDOW_ROWS; r++) {
        const sint32 y = w.y + r;
        if (y < 0 || y >= s->height) continue;
        const sint32 row = texture_page.scroll_row + r;
        const sint32 columns = std::min<sint32>(TEXTURE_PAGE_WIDTH, s->width - w.x);
        // The column count is the same for every row, so when none fit no later row can fit
        // either.
        if (columns <= 0) break;
        uint8* to = s->pixels + size_t(y) * s->width + w.x;
        if (row < 0 || row >= texture_page.height) {
            std::memset(to, 0, size_t(columns));
            continue;
        }
        std::memcpy(to, texture_page.texels.data() + size_t(row) * TEXTURE_PAGE_WIDTH, size_t(columns));
        if (r % GRID_DOT_STEP == 0)
            for (sint32 c = 0; c < columns; c += GRID_DOT_STEP) to[c] = GRID_DOT_COLOUR;
    }
    // This is recorded so that idle_texture_selection only animates the rectangle while the page,
    // not the zoom, fills the window.
    texture_page.window_view = WINDOW_SHOWS_PAGE;
    draw_texture_selection();
    refresh_rect(w.x - 1, w.y - 1, w.width + 2, w.height + 2);
    show_pointer();
}
}  // namespace

void draw_texture_page() {
    if (page_view_shown()) paint_page_view();
}

// Unlike draw_texture_page, this paints the requested view whatever the editor state.
void show_texture_window(sint32 view) {
    if (display_mode != DISPLAY_HIRES || !current_screen || texture_page.texels.empty()) return;
    if (view == WINDOW_SHOWS_PAGE) paint_page_view();
    if (view == WINDOW_SHOWS_ZOOM) show_texture_zoom();
}

void draw_texture_selection() {
    if (texture_page.texels.empty() || !current_screen) return;
    const REGION& w = window();
    // A new random colour on each call makes the rectangle flicker when it is redrawn from the
    // idle loop.
    const uint8 colour = uint8(random_number() & 255);
    const TEXTURE_RECT r = texture_selection();
    const sint32 top = r.y0 - texture_page.scroll_row, bottom = r.y1 - texture_page.scroll_row;
    // Top and bottom are relative to the window; a rectangle wholly above or below the shown rows
    // draws nothing. Its edges are drawn only where they fall inside the window, and the sides are
    // clipped to the shown rows, inclusive at both ends.
    if (bottom < 0 || top > TEXTURE_WINDOW_ROWS) return;
    const sint32 length = r.x1 - r.x0;
    if (top >= 0) draw_hline(w.x + r.x0, w.y + top, length, colour);
    if (bottom <= TEXTURE_WINDOW_ROWS) draw_hline(w.x + r.x0, w.y + bottom, length, colour);
    const sint32 from = std::max(top, 0), to = std::min(bottom, sint32(TEXTURE_WINDOW_ROWS));
    draw_vline(w.x + r.x0, w.y + from, to - from + 1, colour);
    draw_vline(w.x + r.x1, w.y + from, to - from + 1, colour);
    refresh_rect(w.x + r.x0, w.y + from, length + 1, to - from + 1);
}

// The rectangle is redrawn at most once per sixtieth of a second: 1000 ms gives frame 1000 * 60 /
// 1000 = 60, and a call within the same frame returns at once.
void idle_texture_selection() {
    if (editor_state == 9 || texture_page.window_view != WINDOW_SHOWS_PAGE || display_mode != DISPLAY_HIRES ||
        texture_page.texels.empty())
        return;
    const sint64 frame = sint64(elapsed_ms() * 60 / 1000);
    if (frame == texture_page.selection_frame) return;
    texture_page.selection_frame = frame;
    draw_texture_selection();
}

int refresh_texture_view(void*) {
    // In paint mode the slider scrolls the zoom, not the page.
    if (editor_state == PAINT_STATE) {
        draw_texture_zoom();
        return 0;
    }
    // The slider's knob position becomes the first page row shown.
    texture_page.scroll_row = page_slider().slider_top;
    draw_texture_page();
    return 0;
}

// The buttons move the scroll row itself: the slider's knob stops where a
// full knob fits, the page view goes on to 8 rows before the end.
int scroll_texture_page_up(void*) {
    if (display_mode != DISPLAY_HIRES) return 0;
    texture_page.scroll_row = std::max<sint32>(texture_page.scroll_row - PAGE_SCROLL_STEP, 0);
    page_slider().slider_top = texture_page.scroll_row;
    redraw_slider_and_view();
    return 0;
}

int scroll_texture_page_down(void*) {
    if (display_mode != DISPLAY_HIRES) return 0;
    GADGET& g = page_slider();
    // The upper bound is the slider total less one step, and the outer max keeps the row at 0 when
    // the page is shorter than a step.
    texture_page.scroll_row =
        std::max<sint32>(std::min<sint32>(texture_page.scroll_row + PAGE_SCROLL_STEP, g.total - PAGE_SCROLL_STEP), 0);
    g.slider_top = texture_page.scroll_row;
    redraw_slider_and_view();
    return 0;
}
