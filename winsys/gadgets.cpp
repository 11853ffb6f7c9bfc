/*
 * Draws and hit-tests a linked list of gadgets (buttons, text fields, image buttons and sliders)
 * on the current screen, each placed from the gadget origin and, by flag, from the screen's right
 * or bottom edge. draw_gadgets and hit_gadgets walk the list and pick each gadget's handling by
 * its kind bits. A hit either fills the shared event with EVENT_GADGET, the gadget and its
 * handler, or leaves EVENT_NONE. A clicked text field becomes active_text_field, and
 * text_field_key then edits its buffer; every other hit first calls end_text_entry. draw_slider
 * stores the knob's place on the gadget, and hit_slider reads it from there, so a slider must be
 * drawn before it is hit-tested.
 */
#include "winsys/gadgets.h"

#include <cstring>

#include "winsys/events.h"
#include "winsys/screen.h"

GADGET_STATE gadget_state;

// Assigning a value-initialised GADGET_STATE returns every field to its default.
void reset_gadget_state() {
    gadget_state = GADGET_STATE();
}

// The origin is added to every gadget's position, and the pen becomes the background a slider's
// track is cleared to.
void set_gadget_origin(int x, int y, uint8 pen) {
    gadget_origin_x = sint16(x);
    gadget_origin_y = sint16(y);
    gadget_background = pen;
}

// --- Geometry ----------------------------------------------------------------

int gadget_x(const GADGET* g) {
    // Without a screen the width counts as 0. With it, a right-anchored gadget of left 40 on a
    // 320-wide screen lands at origin + 280.
    int w = current_screen ? current_screen->width : 0;
    return gadget_origin_x + ((g->flags & GADGET_FROM_RIGHT) ? w - g->left : g->left);
}

int gadget_y(const GADGET* g) {
    int h = current_screen ? current_screen->height : 0;
    return gadget_origin_y + ((g->flags & GADGET_FROM_BOTTOM) ? h - g->top : g->top);
}

// A text field's height holds its buffer size in bytes, terminator included, not a pixel height.
// It is clamped to 0 .. FIELD_MAX_LENGTH.
int field_max_length(const GADGET* g) {
    if (g->height < 0) return 0;
    return g->height > int(FIELD_MAX_LENGTH) ? int(FIELD_MAX_LENGTH) : int(g->height);
}

// Drawing needs a screen with a pixel buffer; geometry alone does not.
static bool screen_ready() { return current_screen && current_screen->pixels; }

// The tests are strict, so the box's edge pixels miss: for x 10 and width 20 only mouse x 11 to 29
// hits. Casting to uint16 makes a negative mouse coordinate large, so it misses.
int in_box(int x, int y, int width, int height) {
    int mx = uint16(mouse_x), my = uint16(mouse_y);
    return x < mx && mx < x + width && y < my && my < y + height;
}

// A NUL is 0 wide, controls and space are BLANK_WIDTH wide and bytes from 128 up are 0 wide. Every
// other character is its glyph plus a one-pixel gap.
int char_width(uint8 c) {
    if (c == 0) return 0;
    if (c < 33) return BLANK_WIDTH;
    if (c >= 128) return 0;
    return glyph_width(c) + 1;
}

// --- Drawing -------------------------------------------------------------------

static void draw_box_border(GADGET* g, int x, int y, int w, int h) {
    if (!(g->flags & GADGET_BORDER)) return;
    if (g->flags & GADGET_FLAT)
        draw_frame(x, y, w, h, g->border_pen);
    else
        draw_bevel(x, y, w, h, bevel_pen, g->border_pen);
}

void draw_button(GADGET* g) {
    if (!screen_ready() || !g) return;
    int x = gadget_x(g), y = gadget_y(g);
    if (g->flags & GADGET_FILL) fill_rect(x, y, g->width, g->height, g->fill_pen);
    draw_box_border(g, x, y, g->width, g->height);
    // The first label takes the border pen, so after press_button swaps the pens it follows the
    // pressed look. The list ends at a null link or at a label with no text.
    if (g->labels) g->labels->colour = g->border_pen;
    for (GADGET_TEXT* t = g->labels; t && t->text; t = t->next) {
        text_pen = t->colour;
        print_string(t->text, x + t->x, y + t->y);
    }
    refresh_rect(x, y, g->width, g->height);
}

void draw_text_field(GADGET* g) {
    if (!screen_ready() || !g) return;
    // The capacity is cut to FIELD_MAX_LENGTH here for good, so the visible text always fits the
    // shown buffer below.
    if (g->height > FIELD_MAX_LENGTH) g->height = FIELD_MAX_LENGTH;
    int x = gadget_x(g), y = gadget_y(g), width = g->width;
    // On screen the field is always FIELD_HEIGHT tall, whatever its capacity.
    fill_rect(x, y, width, FIELD_HEIGHT, g->fill_pen);
    if (g->flags & GADGET_BORDER) draw_bevel(x, y, width, FIELD_HEIGHT, g->text_pen, bevel_pen);
    if (g->text) {
        int max = field_max_length(g);
        const uint8* text = reinterpret_cast<const uint8*>(g->text);
        // Bounding by the capacity keeps an unterminated buffer from being read past it.
        int len = int(strnlen(g->text, size_t(max)));
        if (g->cursor < 0) g->cursor = 0;
        if (g->cursor > len) { g->cursor = sint16(len); g->scroll = 0; }
        if (g->scroll < 0) g->scroll = 0;
        // c is the cursor's pixel offset in the visible part and b the width of the cursor block.
        // b stays 5 when the field is empty or inactive.
        int c = 0, b = 5;
        if (g->flags & GADGET_ACTIVE) {
            if (len == 0) {
                g->scroll = 0;
            } else {
                // Each character before the cursor is either one still scrolled off (s counts them
                // down) or adds its width to c. When c plus that width reaches width - 4, the view
                // scrolls one more. With width 40, 8-pixel characters, scroll 0 and cursor 5, the
                // result is scroll 2 and c 24: characters 2 to 4 show, and the cursor sits in the
                // fourth cell.
                int s = g->scroll;
                for (int i = 0; i < g->cursor; i++) {
                    int w = char_width(text[i]);
                    if (s == 0) c += w; else s -= 1;
                    // At the end of the text the block is as wide as the last character.
                    b = w - 1;
                    if (c + w >= width - 4) { c -= w; g->scroll++; }
                }
                if (g->cursor < len) b = char_width(text[g->cursor]) - 1;
                // A scroll past the cursor leaves s over, and it is taken back: with scroll 4 and
                // cursor 2, s ends at 2 and the view starts at the cursor.
                if (s > 0) g->scroll = sint16(g->scroll - s);
                if (g->scroll < 0) g->scroll = 0;
            }
        }
        // Visible part; control bytes print as blanks so nothing leaves the line.
        char shown[FIELD_MAX_LENGTH + 1];
        int n = 0, sum = 0;
        // The same width - 4 limit as the cursor loop decides where the visible text stops.
        for (int i = g->scroll < len ? g->scroll : len; i < len; i++) {
            int w = char_width(text[i]);
            if (sum + w >= width - 4) break;
            sum += w;
            shown[n++] = text[i] < 32 ? ' ' : char(text[i]);
        }
        shown[n] = 0;
        text_pen = g->text_pen;
        print_string(shown, x + 2, y + 2);
        // The cursor is an 8-pixel-high inverted block at c, inside the 2-pixel margin.
        if (g->flags & GADGET_ACTIVE) invert_rect(x + c + 2, y + 2, b, 8);
    }
    refresh_rect(x, y, width, FIELD_HEIGHT);
}

void draw_image_button(GADGET* g) {
    if (!screen_ready() || !g) return;
    int x = gadget_x(g), y = gadget_y(g);
    if (g->flags & GADGET_FILL) fill_rect(x, y, g->width, g->height, g->fill_pen);
    draw_box_border(g, x, y, g->width, g->height);
    const IMAGE* im = g->image;
    // The image is copied pixel by pixel at its offset within the gadget. Rows and columns above
    // or left of the screen are skipped, and the copy stops at the bottom and right edges.
    if (im && im->pixels && im->width > 0 && im->height > 0) {
        SCREEN* s = current_screen;
        int ox = x + im->x, oy = y + im->y;
        for (int r = 0; r < im->height; r++) {
            int py = oy + r;
            if (py < 0) continue;
            if (py >= s->height) break;
            for (int col = 0; col < im->width; col++) {
                int px = ox + col;
                if (px < 0) continue;
                if (px >= s->width) break;
                s->pixels[size_t(py) * s->width + px] = im->pixels[size_t(r) * im->width + col];
            }
        }
    }
    refresh_rect(x, y, g->width, g->height);
}

void draw_slider(GADGET* g) {
    if (!g) return;
    // A total below the visible count becomes that count and the top returns to 0, so the whole
    // range fits.
    if (g->total < g->visible) { g->total = g->visible; g->slider_top = 0; }
    if (g->total <= 0 || g->visible <= 0 || g->width <= 0 || g->height <= 0) return;
    if (g->slider_top > g->total - g->visible) g->slider_top = g->total - g->visible;
    if (g->slider_top < 0) g->slider_top = 0;
    // The knob's length is the inner track (length - 2) divided by total/visible, and its place is
    // top/total of the track, computed in 64 bits. With height 102, total 400 and visible 100, the
    // knob is 25 high; a top of 200 puts it at 50.
    double ratio = double(g->total) / double(g->visible);
    sint64 top = g->slider_top;
    int kx, ky, kw, kh;
    if (g->flags & GADGET_HORIZ) {
        kw = clamp_to_int32((g->width - 2) / ratio);
        kx = top == 0 ? 0 : int(top * (g->width - 2) / g->total);
        ky = 0;
        kh = g->height - 2;
    } else {
        kh = clamp_to_int32((g->height - 2) / ratio);
        ky = top == 0 ? 0 : int((g->height - 2) * top / g->total);
        kx = 0;
        kw = g->width - 2;
    }
    if (kw < 1) kw = 1;
    if (kh < 1) kh = 1;
    // The knob geometry is stored before the screen check, so hit_slider has it even when nothing
    // is drawn.
    g->knob_x = sint16(kx);
    g->knob_y = sint16(ky);
    g->knob_width = sint16(kw);
    g->knob_height = sint16(kh);
    if (!screen_ready()) return;
    int x = gadget_x(g), y = gadget_y(g);
    fill_rect(x, y, g->width, g->height, gadget_background);
    draw_bevel(x, y, g->width, g->height, g->border_pen, bevel_pen);
    // The knob sits one pixel inside the track's bevel.
    fill_rect(x + kx + 1, y + ky + 1, kw, kh, g->knob_pen);
    draw_bevel(x + kx + 1, y + ky + 1, kw, kh, bevel_pen, g->border_pen);
    refresh_rect(x, y, g->width, g->height);
}

// The redraw forms show the pointer again after drawing.
void redraw_button(GADGET* g) { draw_button(g); show_pointer(); }
void redraw_text_field(GADGET* g) { draw_text_field(g); show_pointer(); }
void redraw_image_button(GADGET* g) { draw_image_button(g); show_pointer(); }

// The first kind bit present decides the kind.
static uint16 gadget_kind(const GADGET* g) {
    static const uint16 kinds[] = {GADGET_BUTTON, GADGET_TEXTFIELD, GADGET_IMAGE, GADGET_SLIDER};
    for (uint16 k : kinds)
        if (g->flags & k) return k;
    // A gadget with no kind bit is skipped by both drawing and hit-testing.
    return 0;
}

void draw_gadgets(GADGET* list) {
    for (GADGET* g = list; g; g = g->next) {
        switch (gadget_kind(g)) {
        case GADGET_BUTTON: draw_button(g); break;
        case GADGET_TEXTFIELD: draw_text_field(g); break;
        case GADGET_IMAGE: draw_image_button(g); break;
        case GADGET_SLIDER: draw_slider(g); break;
        default: break;
        }
    }
}

// Attaching a list resets the origin to 0,0 and the slider background to the screen's background,
// then draws the list. Without a screen nothing happens.
void set_screen_gadgets(GADGET* list) {
    if (!current_screen) return;
    current_screen->gadgets = list;
    set_gadget_origin(0, 0, current_screen->background);
    draw_gadgets(list);
}

// --- Hit-testing -------------------------------------------------------------

static void gadget_event(GADGET* g) {
    // The caller dispatches on this shared event, so these three fields are all that a hit passes
    // on.
    event.event_class = EVENT_GADGET;
    event.gadget = g;
    event.handler = g->handler;
}

// Swapping the pens gives the pressed look, and a second call undoes it.
void press_button(GADGET* g) {
    uint8 pen = g->border_pen;
    g->border_pen = g->fill_pen;
    g->fill_pen = pen;
    redraw_button(g);
}

void toggle_image_button(GADGET* g) {
    // Swapping the two images, or inverting the area twice, restores the first look, so two calls
    // always cancel out.
    g->flags ^= GADGET_SELECTED;
    if (g->alt_image) {
        const IMAGE* im = g->image;
        g->image = g->alt_image;
        g->alt_image = im;
        redraw_image_button(g);
    } else if (screen_ready()) {
        int x = gadget_x(g), y = gadget_y(g);
        invert_rect(x, y, g->width, g->height);
        refresh_rect(x, y, g->width, g->height);
    }
    show_pointer();
}

int hit_button(GADGET* g) {
    if (!in_box(gadget_x(g), gadget_y(g), g->width, g->height)) return 0;
    // Any active text field is closed before the button's handler runs.
    end_text_entry();
    // A flat button shows no press and does not wait for release. A toggle button keeps its
    // swapped pens until the next click.
    if (!(g->flags & GADGET_FLAT)) {
        press_button(g);
        wait_release();
        if (!(g->flags & GADGET_TOGGLE)) press_button(g);
    }
    gadget_event(g);
    return 1;
}

int hit_text_field(GADGET* g) {
    if (!in_box(gadget_x(g), gadget_y(g), g->width, FIELD_HEIGHT)) return 0;
    // Clicking a field raises no handler event, and clicking the field already active leaves it
    // active.
    event.event_class = EVENT_NONE;
    if (active_text_field && active_text_field != g) end_text_entry();
    g->flags |= GADGET_ACTIVE;
    redraw_text_field(g);
    active_text_field = g;
    wait_release();
    return 1;
}

int hit_image_button(GADGET* g) {
    if (!in_box(gadget_x(g), gadget_y(g), g->width, g->height)) return 0;
    end_text_entry();
    toggle_image_button(g);
    bool step = true;
    // An immediate button fires on press. A repeating one steps at the screen's repeat rate, 6
    // frames without a screen.
    if (!(g->flags & GADGET_IMMEDIATE)) {
        if (g->flags & GADGET_REPEAT)
            step = held_repeat_step(g, current_screen ? current_screen->repeat_frames : 6);
        else
            wait_release();
    }
    if (!(g->flags & GADGET_TOGGLE)) toggle_image_button(g);
    if (step) gadget_event(g);
    else event.event_class = EVENT_NONE;  // a click let go within the delay stepped once already
    return 1;
}

// First unit for a pointer on a track; a track of 2 pixels or less has no
// room to drag, so the top stays.
static sint32 slider_drag_top(const GADGET* g, int p, int s, int length, int knob_length) {
    // A pointer is turned into units per pixel, total/span, after taking away half the knob and
    // the track's start. With total 400, span 100, knob 25, start 50 and pointer 112, the result
    // is 4 * (112 - 12 - 50) = 200.
    int span = length - 2;
    if (span <= 0) return g->slider_top;
    double t = double(g->total) / span * double(p - knob_length / 2 - s);
    return clamp_to_int32(t);
}

int hit_slider(GADGET* g) {
    int x = gadget_x(g), y = gadget_y(g);
    // While a drag is under way (g->drag), a press outside still counts, so dragging goes on after
    // the pointer leaves the slider.
    if (!in_box(x, y, g->width, g->height) && !g->drag) {
        release_drag();
        return 0;
    }
    sint32 old_top = g->slider_top;
    end_text_entry();
    bool horiz = (g->flags & GADGET_HORIZ) != 0;
    int s = horiz ? x : y;
    int p = horiz ? mouse_x : mouse_y;
    int offset = horiz ? g->knob_x : g->knob_y;
    int knob = horiz ? g->knob_width : g->knob_height;
    int length = horiz ? g->width : g->height;
    int repeat = current_screen ? current_screen->repeat_frames : 6;
    // A click on the track outside the knob pages by one visible count toward the click.
    // draw_slider clamps the result, and waiting repeat frames sets the paging rate while the
    // button stays held.
    if (!g->drag && (p < s + offset || p > s + offset + knob)) {
        sint64 step = p < s + offset ? -sint64(g->visible) : sint64(g->visible);
        g->slider_top = sat32(sint64(g->slider_top) + step);
        draw_slider(g);
        show_pointer();
        release_drag();
        g->drag = 0;
        wait_frames(repeat);
    } else {
        // The knob follows the pointer until the button is let go. A repeating or immediate slider
        // takes one step per hit.
        for (;;) {
            g->slider_top = slider_drag_top(g, p, s, length, knob);
            wait_frame();
            draw_slider(g);
            hide_pointer();
            read_mouse();
            show_pointer();
            p = horiz ? mouse_x : mouse_y;
            if (!(mouse_buttons & 1) || (g->flags & (GADGET_REPEAT | GADGET_IMMEDIATE))) break;
        }
        release_drag();
        // The drag stays marked while the button is held, so the next hit goes on with it.
        g->drag = (mouse_buttons & 1) ? 1 : 0;
        dragged_slider = g;
    }
    // An event is posted only when the top actually moved.
    if (g->slider_top != old_top)
        gadget_event(g);
    else
        event.event_class = EVENT_NONE;
    return 1;
}

int hit_gadgets(GADGET* list) {
    // The first gadget in the list that claims the click wins, so list order sets priority.
    for (GADGET* g = list; g; g = g->next) {
        int hit = 0;
        switch (gadget_kind(g)) {
        case GADGET_BUTTON: hit = hit_button(g); break;
        case GADGET_TEXTFIELD: hit = hit_text_field(g); break;
        case GADGET_IMAGE: hit = hit_image_button(g); break;
        case GADGET_SLIDER: hit = hit_slider(g); break;
        default: break;
        }
        if (hit) return 1;
    }
    return 0;
}

// --- Text-field keys ----------------------------------------------------------

enum {
    SCAN_Q = 0x10, SCAN_X = 0x2D, SCAN_BACKSPACE = 0x0E, SCAN_ENTER = 0x1C,
    SCAN_LEFT = 0xCB, SCAN_RIGHT = 0xCD, SCAN_DELETE = 0xD3
};

// Spaces and tabs split words for the Shift-arrow moves.
static bool is_gap(char c) { return c == ' ' || c == '\t'; }

void text_field_key(uint8 scan, uint8 character) {
    GADGET* g = active_text_field;
    int q = event.qualifiers;
    // The event is cleared before anything else, so a key the field takes is not handled
    // elsewhere. text_field_full is raised only when a character is refused.
    event.event_class = EVENT_NONE;
    event.scan_code = 0;
    event.character = 0;
    text_field_full = false;
    if (!g) return;
    int max = field_max_length(g);
    char* text = g->text;
    if (scan == SCAN_ENTER) {
        end_text_entry();
        return;
    }
    if (!text || max <= 0) return;
    int len = int(strnlen(text, size_t(max)));
    // The cursor is clamped to 0 .. len before any edit.
    int cur = g->cursor < 0 ? 0 : (g->cursor > len ? len : g->cursor);
    if ((q & QUAL_ALT) && scan == SCAN_X) {
        // Alt+X moves the whole buffer to the clipboard and empties the field.
        std::memset(clipboard, 0, sizeof clipboard);
        std::memcpy(clipboard, text, size_t(max));
        std::memset(text, 0, size_t(max));
    } else if ((q & QUAL_ALT) && scan == SCAN_Q) {
        // The last byte stays so the field keeps its terminator.
        size_t n = strnlen(reinterpret_cast<const char*>(clipboard), sizeof clipboard);
        if (n > size_t(max - 1)) n = size_t(max - 1);
        // The clipboard text overwrites the field from its start, and the cursor does not move.
        std::memcpy(text, clipboard, n);
    } else if (scan == SCAN_BACKSPACE) {
        if (cur > 0) {
            // Shifting max - cur bytes left also pulls the terminator down.
            std::memmove(text + cur - 1, text + cur, size_t(max - cur));
            cur--;
        }
    } else if (scan == SCAN_LEFT) {
        if ((q & QUAL_SHIFT) && cur > 0) {
            while (cur > 0 && !is_gap(text[cur - 1])) cur--;
            if (cur > 0 && is_gap(text[cur - 1])) cur--;
        } else if (cur > 0) {
            cur--;
        }
    } else if (scan == SCAN_RIGHT) {
        // At the end of the text Right does nothing, not even a redraw.
        if (cur >= len) return;
        if (q & QUAL_SHIFT) {
            while (cur < max - 2 && cur + 1 < len && !is_gap(text[cur + 1])) cur++;
            if (cur + 1 < max && is_gap(text[cur + 1])) cur++;
        } else if (cur < max - 1) {
            cur++;
        }
    } else if (scan == SCAN_DELETE) {
        // Delete pulls the following bytes over the cursor and leaves the last byte in place.
        if (cur < max - 1) std::memmove(text + cur, text + cur + 1, size_t(max - cur - 1));
    } else {
        // Only printable ASCII is entered.
        if (character < 32 || character > 126) return;
        // A character with no room is refused whole, and says so: typing at
        // the end of a full field, or inserting into one, which would push
        // its last character out.
        const bool insert = (q & 0x80) != 0;
        // With max 10 (nine characters and a terminator), a cursor at 9 is refused, and so is an
        // insert when len is 9.
        if (cur >= max - 1 || (insert && len >= max - 1)) {
            text_field_full = true;
        } else {
            // Moving max - 2 - cur bytes up shifts the text only as far as index max - 2, so the
            // last byte stays a terminator. At max - 2 there is nothing to shift.
            if (insert && cur <= max - 3) std::memmove(text + cur + 1, text + cur, size_t(max - 2 - cur));
            text[cur] = char(character);
            cur++;
        }
    }
    g->cursor = sint16(cur);
    // The redraw also adjusts the scroll to the new cursor.
    redraw_text_field(g);
}

void make_button(GADGET* g, uint16 flags, int x, int y, int w, int h, GADGET_TEXT* label, HANDLER handler) {
    *g = GADGET();
    g->flags = flags;
    g->left = sint16(x); g->top = sint16(y); g->width = sint16(w); g->height = sint16(h);
    g->labels = label;
    g->handler = handler;
    g->border_pen = 1;
    g->fill_pen = 0;
}

// pixels must hold 60 bytes. Row r fills columns 4-r to 5+r, so the tip is 2 wide and the last two
// rows are full, with the tip at the top when up is set.
void make_arrow(uint8* pixels, bool up) {
    // 10 by 6: a solid triangle in pen 1 on pen 0.
    for (int r = 0; r < 6; r++) {
        int row = up ? r : 5 - r;
        for (int c = 0; c < 10; c++) pixels[row * 10 + c] = (c >= 4 - r && c <= 5 + r) ? 1 : 0;
    }
}
