// The screen record, its palette and presentation, the drawing primitives,
// the pointer protocol and the text printer.
#include "winsys/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "winsys/files.h"
#include "winsys/gadgets.h"
#include "winsys/menus.h"
#include "winsys/requesters.h"

// Shared screen-layer state; reset_screen_state frees what it owns and value-initialises it again.
SCREEN_STATE screen_state;

// Each row is looked up by index in open_screen, which rejects any row whose bytes_per_pixel is
// not 1, since the surface holds one byte per pixel.
const SCREEN_MODE screen_modes[SCREEN_MODE_COUNT] = {
    {0x13, 320, 200, 1},   {0x100, 640, 400, 1},  {0x101, 640, 480, 1},  {0x103, 800, 600, 1},
    {0x105, 1024, 768, 1}, {0x107, 1280, 1024, 1}, {0x10D, 320, 200, 2},  {0x110, 640, 480, 2},
    {0x113, 800, 600, 2},  {0x116, 1024, 768, 2}, {0x119, 1280, 1024, 2}, {0x10E, 320, 200, 2},
    {0x111, 640, 480, 2},  {0x114, 800, 600, 2},  {0x117, 1024, 768, 2}, {0x11A, 1280, 1024, 2},
    {0x10F, 320, 200, 3},  {0x112, 640, 480, 3},  {0x115, 800, 600, 3},  {0x118, 1024, 768, 3},
    {0x11B, 1280, 1024, 3}};

namespace {

// 0 clear, 1 outline, 2 fill.
const uint8 arrow_pointer[19][11] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0}, {1, 2, 2, 2, 2, 1, 0, 0, 0, 0, 0},
    {1, 2, 2, 2, 2, 2, 1, 0, 0, 0, 0}, {1, 2, 2, 2, 2, 2, 2, 1, 0, 0, 0},
    {1, 2, 2, 2, 2, 2, 2, 2, 1, 0, 0}, {1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 0},
    {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}, {1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1},
    {1, 2, 2, 2, 1, 2, 2, 1, 0, 0, 0}, {1, 2, 2, 1, 0, 1, 2, 2, 1, 0, 0},
    {1, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0}, {1, 1, 0, 0, 0, 0, 1, 2, 2, 1, 0},
    {1, 0, 0, 0, 0, 0, 1, 2, 2, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}};

// Copied into every new screen's palette by open_screen, so pens 0 to 3 start with these
// three-component colours.
const uint8 default_colours[4][3] = {{40, 40, 40}, {0, 0, 0}, {63, 63, 63}, {0, 32, 63}};

// Clip [start, start + length) to [0, limit): false when nothing is left.
bool clip_span(long long& start, long long& length, long long limit) {
    // Part of the span before 0 is cut off. With start -3, length 10 and limit 5, this gives start
    // 0 and length 7, and the next line cuts it to 5.
    if (start < 0) {
        length += start;
        start = 0;
    }
    // The sums are long long so that large int coordinates cannot overflow here.
    if (start + length > limit) length = limit - start;
    return length > 0;
}

// The drawable surface, or null when there is none.
uint8* surface(int& width, int& height) {
    // width and height are left untouched when this returns null.
    SCREEN* s = current_screen;
    if (!s || !s->pixels) return nullptr;
    width = s->width;
    height = s->height;
    return s->pixels;
}

// Apply fn(row pointer, count) to each row of a rectangle clipped to the surface.
template <typename Fn>
void for_rect_rows(int x, int y, int width, int height, Fn fn) {
    int sw, sh;
    uint8* pixels = surface(sw, sh);
    if (!pixels) return;
    long long cx = x, cw = width, cy = y, ch = height;
    // Both spans are clipped before any row is touched, so every pointer given to fn lies inside
    // the surface.
    if (!clip_span(cx, cw, sw) || !clip_span(cy, ch, sh)) return;
    for (long long r = cy; r < cy + ch; r++) fn(pixels + r * sw + cx, size_t(cw));
}

// Requires current_screen to be non-null. A negative coordinate wraps to a large uint16 and fails
// the test, and a coordinate equal to the width or height still passes.
bool pointer_in_surface() {
    SCREEN* s = current_screen;
    return uint16(mouse_x) <= uint16(s->width) && uint16(mouse_y) <= uint16(s->height);
}

bool requester_open() { return current_screen && current_screen->requesters; }

// Width of the text from p to its end, as the centring rule measures it.
long long measure_text(const uint8* p) {
    long long total = 0;
    for (; *p; p++) {
        // Control bytes count as a blank, glyphs count as their width plus one spacing column, and
        // bytes past the font add nothing. Measuring runs across any later line breaks too.
        if (*p < FONT_FIRST_CHAR) total += BLANK_WIDTH;
        else if (*p < FONT_FIRST_CHAR + FONT_GLYPH_COUNT) total += glyph_width(*p) + 1;
    }
    return total;
}

void draw_glyph(const uint8* glyph, int x, int y, uint8* pixels, int sw, int sh, uint8 pen) {
    // glyph[0] is the width and glyph[1 + r] holds row r, with bit 0x80 as the leftmost column.
    // c0/c1 and r0/r1 keep every written pixel on the surface.
    int width = glyph[0];
    int c0 = std::max(0, -x), c1 = std::min(width, sw - x);
    int r0 = std::max(0, -y), r1 = std::min(int(FONT_LINE_HEIGHT), sh - y);
    for (int r = r0; r < r1; r++) {
        uint8 bits = glyph[1 + r];
        uint8* row = pixels + size_t(y + r) * sw + x;
        for (int c = c0; c < c1; c++) {
            if (bits & (0x80 >> c)) row[c] = pen;
        }
    }
}

}  // namespace

void reset_screen_state() {
    // The current screen is freed only when it still carries SCREEN_MAGIC.
    if (screen_state.current_screen && screen_state.current_screen->magic == SCREEN_MAGIC)
        std::free(screen_state.current_screen);
    std::free(screen_state.pointer_background);
    screen_state = SCREEN_STATE{};
}

// --- Screen ----------------------------------------------------------------

SCREEN* open_screen(int mode_index, const char* title) {
    // Returns null for a bad index, a multi-byte mode, a failed allocation or a failed surface. On
    // the last of these the record is freed again.
    if (mode_index < 0 || mode_index >= SCREEN_MODE_COUNT) return nullptr;
    const SCREEN_MODE& row = screen_modes[mode_index];
    // The surface holds one byte per pixel.
    if (row.bytes_per_pixel != 1) return nullptr;
    SCREEN* s = static_cast<SCREEN*>(Alloc(sizeof(SCREEN)));
    if (!s) return nullptr;
    s->magic = SCREEN_MAGIC;
    s->pen = 1;
    s->background = 0;
    s->title = title;
    s->repeat_frames = 6;
    std::memcpy(s->palette, default_colours, sizeof default_colours);
    s->width = row.width;
    s->height = row.height;
    s->bytes_per_pixel = row.bytes_per_pixel;
    s->mode = row.mode;
    s->pixels = create_screen_dib(s->width, s->height);
    if (!s->pixels) {
        std::free(s);
        return nullptr;
    }
    gadget_origin_x = 0;
    gadget_origin_y = 0;
    // The text printer uses this stride as the screen width when centring, and the line stride for
    // a full text row.
    screen_state.text_pixels = s->pixels;
    screen_state.text_stride = s->width * s->bytes_per_pixel;
    screen_state.text_line_stride = FONT_LINE_HEIGHT * screen_state.text_stride;
    clear_screen_pixels(s);
    screen_state.pointer_enabled = true;
    def_pointer();
    {
        // current_screen is published under presentation_lock only once the surface exists;
        // close_scrn clears it under the same lock.
        std::lock_guard<std::mutex> hold(presentation_lock());
        current_screen = s;
    }
    // Title, palette, pointer and the first blit come after publishing, because these calls read
    // current_screen.
    draw_title_box(s);
    apply_screen_palette();
    show_pointer();
    refresh_screen(s);
    return s;
}

int close_scrn(SCREEN* screen) {
    // -1 for null or for a record without SCREEN_MAGIC.
    if (!screen || screen->magic != SCREEN_MAGIC) return -1;
    // The active (last) requester first, then each older one.
    std::vector<REQUESTER*> chain;
    // Collection stops at 4096 entries, so a chain that loops back on itself cannot hang the
    // close.
    for (REQUESTER* r = screen->requesters; r && chain.size() < 4096; r = r->next) chain.push_back(r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) close_requester(*it);
    keep_panel_page(screen);
    {
        std::lock_guard<std::mutex> hold(presentation_lock());
        screen->requesters = nullptr;
        screen->magic = 0;
        if (current_screen == screen) current_screen = nullptr;
        std::free(screen);
    }
    // The pointer's background buffer goes with the screen; the next open_screen allocates a new
    // one through def_pointer.
    std::free(screen_state.pointer_background);
    screen_state.pointer_background = nullptr;
    screen_state.pointer_shown = false;
    return 0;
}

void refresh_screen(SCREEN* screen) {
    if (!screen || !screen->pixels) return;
    blit_screen(screen->palette);
}

void refresh_rect(int x, int y, int width, int height) {
    SCREEN* s = current_screen;
    if (!s || !s->pixels) return;
    // An origin outside the surface draws nothing. Otherwise the size is clamped: with x 600,
    // width 100 on a 640-wide screen, 40 columns are blitted. A negative size becomes 0.
    if (x < 0 || y < 0 || x > s->width || y > s->height) return;
    long long w = std::min<long long>(std::max(width, 0), s->width - x);
    long long h = std::min<long long>(std::max(height, 0), s->height - y);
    blit_rect(x, y, int(w), int(h), s->palette);
}

void set_screen_palette(const uint8* palette) {
    if (!current_screen || !palette) return;
    std::memcpy(current_screen->palette, palette, sizeof current_screen->palette);
    apply_screen_palette();
}

void apply_screen_palette() {
    if (!current_screen) return;
    upload_palette(current_screen->palette);
}

void draw_title_box(SCREEN* screen) {
    if (!screen) return;
    // Sets the global text_pen as a side effect, then paints a 96 by 10 strip at the top left in
    // the background pen before printing the title.
    text_pen = screen->pen;
    fill_rect(0, 0, 96, 10, screen->background);
    print_string(screen->title, 0, 0);
}

void clear_screen_pixels(SCREEN* screen) {
    if (!screen || !screen->pixels) return;
    // Every byte is set to pen 1, not to the screen's background.
    std::memset(screen->pixels, 1, size_t(screen->width) * screen->height * screen->bytes_per_pixel);
}

// --- Primitives ------------------------------------------------------------

void draw_hline(int x, int y, int length, uint8 pen) { fill_rect(x, y, length, 1, pen); }

void draw_vline(int x, int y, int length, uint8 pen) { fill_rect(x, y, 1, length, pen); }

void fill_rect(int x, int y, int width, int height, uint8 pen) {
    for_rect_rows(x, y, width, height, [pen](uint8* row, size_t n) { std::memset(row, pen, n); });
}

void invert_rect(int x, int y, int width, int height) {
    for_rect_rows(x, y, width, height, [](uint8* row, size_t n) {
        // Maps pen v to 255 - v, so inverting twice restores the area.
        for (size_t i = 0; i < n; i++) row[i] = uint8(255 - row[i]);
    });
}

// On failure x and y keep their values, but width and height become 0, so a caller sizing a buffer
// from them allocates nothing.
bool clip_surface_rect(int& x, int& y, int& width, int& height) {
    int sw, sh;
    long long cx = x, cw = width, cy = y, ch = height;
    if (!surface(sw, sh) || !clip_span(cx, cw, sw) || !clip_span(cy, ch, sh)) {
        width = height = 0;
        return false;
    }
    x = int(cx); y = int(cy); width = int(cw); height = int(ch);
    return true;
}

// No clipping is done here: the rectangle must already lie on the surface, for example as returned
// by clip_surface_rect. The buffer holds width * height bytes, with rows packed.
void save_surface_rect(int x, int y, int width, int height, uint8* buffer) {
    const SCREEN* s = current_screen;
    for (int row = 0; row < height; row++)
        std::memcpy(buffer + size_t(row) * width, s->pixels + size_t(y + row) * s->width + x, size_t(width));
}

void restore_surface_rect(int x, int y, int width, int height, const uint8* buffer) {
    const SCREEN* s = current_screen;
    for (int row = 0; row < height; row++)
        std::memcpy(s->pixels + size_t(y + row) * s->width + x, buffer + size_t(row) * width, size_t(width));
}

// Corners are drawn twice. A width or height of 1 gives a single line.
void draw_frame(int x, int y, int width, int height, uint8 pen) {
    draw_hline(x, y, width, pen);
    draw_hline(x, y + height - 1, width, pen);
    draw_vline(x, y, height, pen);
    draw_vline(x + width - 1, y, height, pen);
}

// The dark edges are drawn last, so the top-right and bottom-left corners take the dark pen.
void draw_bevel(int x, int y, int width, int height, uint8 light, uint8 dark) {
    draw_hline(x, y, width, light);
    draw_vline(x, y, height, light);
    draw_hline(x, y + height - 1, width, dark);
    draw_vline(x + width - 1, y, height, dark);
}

// --- Pointer ---------------------------------------------------------------

void set_pointer_shape(int width, int height, int hot_x, int hot_y, const uint8* pixels) {
    // Hiding first erases the old pointer using its old size and hot spot.
    hide_pointer();
    std::free(screen_state.pointer_background);
    screen_state.pointer_background = nullptr;
    screen_state.pointer_width = sint16(width);
    screen_state.pointer_height = sint16(height);
    screen_state.pointer_hot_x = sint16(hot_x);
    screen_state.pointer_hot_y = sint16(hot_y);
    // Only the pointer is stored, not the pixels, so the shape data must outlive its use;
    // def_pointer passes a static table.
    screen_state.pointer_pixels = pixels;
    // A zero-sized shape leaves pointer_background null, and hide_pointer then does nothing.
    if (width > 0 && height > 0)
        screen_state.pointer_background = static_cast<uint8*>(Alloc(size_t(width) * height));
}

void def_pointer() { set_pointer_shape(11, 19, 1, 1, &arrow_pointer[0][0]); }

void show_pointer() {
    if (!screen_state.pointer_enabled || !current_screen || !pointer_in_surface()) return;
    // Panel and menu tracking follows the pointer only while no requester is open.
    if (!requester_open()) {
        track_panel_titles(mouse_x, mouse_y);
        track_panel_entries(mouse_x, mouse_y);
        track_menu_items(mouse_x, mouse_y);
    }
    // Only the flag is set here; hide_pointer checks it before refreshing the area.
    pointer_shown = true;
}

void hide_pointer() {
    if (!current_screen || !screen_state.pointer_background || !screen_state.pointer_pixels) return;
    if (!pointer_in_surface()) return;
    // The pointer box is placed by its hot spot and clamped to the surface. Refreshing it from the
    // surface puts the screen's own pixels back where the pointer was.
    int x = std::max(0, mouse_x - screen_state.pointer_hot_x);
    int y = std::max(0, mouse_y - screen_state.pointer_hot_y);
    int w = std::min<int>(screen_state.pointer_width, current_screen->width - x);
    int h = std::min<int>(screen_state.pointer_height, current_screen->height - y);
    if (pointer_shown) {
        pointer_shown = false;
        refresh_rect(x, y, w, h);
    }
}

// --- Text ------------------------------------------------------------------

void print_string(const char* text, int x_in, int y_in) {
    if (!text) return;
    int sw, sh;
    uint8* pixels = surface(sw, sh);
    if (!pixels) return;
    const uint8* p = reinterpret_cast<const uint8*>(text);
    const uint8 pen = text_pen;
    long long x = x_in, y = y_in, line_x = x_in;
    // A negative x asks for centring. With x -1 the middle is half the text stride; any other
    // negative x gives its magnitude as the middle column, so -100 centres on column 100.
    bool centre = x < 0;
    while (*p) {
        if (centre) {
            long long middle = line_x == -1 ? screen_state.text_stride / 2 : -line_x;
            // With x -1 on a 320-wide screen and a text 60 wide, line_x becomes 160 - 30 = 130.
            line_x = middle - measure_text(p) / 2;
            x = line_x;
            centre = false;
        }
        uint8 c = *p++;
        if (c == ' ') {
            x += BLANK_WIDTH;
        } else if (c < FONT_FIRST_CHAR) {
            // Every byte below FONT_FIRST_CHAR other than a blank starts a new line at line_x.
            // That line is centred again only if line_x is still negative.
            y += FONT_LINE_HEIGHT;
            x = line_x;
            centre = line_x < 0;
        } else if (c < FONT_FIRST_CHAR + FONT_GLYPH_COUNT) {
            const uint8* glyph = font_glyphs[c - FONT_FIRST_CHAR];
            // Glyphs wholly off the surface are skipped, but they still advance x by their width
            // plus one.
            if (x < sw && y < sh && x + glyph[0] > 0 && y + FONT_LINE_HEIGHT > 0)
                draw_glyph(glyph, int(x), int(y), pixels, sw, sh, pen);
            x += glyph[0] + 1;
        }
        // Bytes from 128 up are skipped.
    }
}

void print_fmt(int x, int y, const char* format, ...) {
    if (!format) return;
    char buffer[PRINT_FMT_CAPACITY];
    va_list args;
    va_start(args, format);
    // Output longer than PRINT_FMT_CAPACITY - 1 bytes is truncated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    print_string(buffer, x, y);
}

void print_cut(const char* text, int x, int y, int width) {
    if (!text) return;
    char cut[PRINT_FMT_CAPACITY];
    size_t n = 0;
    long long used = 0;
    for (const uint8* p = reinterpret_cast<const uint8*>(text); *p && n + 1 < sizeof cut; p++) {
        // Blanks are kept, but any other control byte ends the text at the first line.
        if (*p < FONT_FIRST_CHAR && *p != ' ') break;  // one line only
        long long ink = 0, advance = 0;
        if (*p < FONT_FIRST_CHAR) {
            advance = BLANK_WIDTH;
        } else if (*p < FONT_FIRST_CHAR + FONT_GLYPH_COUNT) {
            ink = glyph_width(*p);
            advance = ink + 1;
        }
        // Only a glyph's ink is checked against width, not its spacing column. With width 10 and
        // glyphs 4 wide, two fit (ink up to 9, used 10) and the third is cut.
        if (used + ink > width) break;
        used += advance;
        cut[n++] = char(*p);
    }
    // The copy is capped at PRINT_FMT_CAPACITY - 1 bytes. Bytes past the font use no width, so
    // they are copied and later skipped by print_string.
    cut[n] = 0;
    print_string(cut, x, y);
}
