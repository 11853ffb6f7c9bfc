/*
 * Opens boxes over the current screen by saving the pixels beneath them, chaining them on the
 * screen's requester list, and giving the gadget origin to the newest box until it closes.
 * requester_step runs one modal event at a time, and gadget handlers finish a box by setting
 * request_code. system_request builds an Okay/Cancel box on its own stack from text fitted to the
 * screen, unless a scripted answer or an unattended run answers it first; every text goes into a
 * capped log. list_request shows items from requester_state in insertion or sorted order, in rows
 * scrolled by a slider, using one static set of gadget records.
 */
#include "winsys/requesters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winsys/events.h"
#include "winsys/files.h"
#include "winsys/menus.h"
#include "winsys/screen.h"

// Shared by the system box's script and log, the list's two orderings, the rows on show and the
// last pick.
REQUESTER_STATE requester_state;

// Declared ahead because reset_requester_state rebuilds the list records before their definition.
static void reset_list_records();

// A picked value and row of -1 mean nothing is picked. Scripted answers and the box log are
// emptied too, and the list gadgets are rebuilt.
void reset_requester_state() {
    requester_state.request_code = 0;
    std::memset(requester_state.insertion, 0, sizeof requester_state.insertion);
    std::memset(requester_state.sorted, 0, sizeof requester_state.sorted);
    requester_state.count = 0;
    requester_state.mode = 0;
    requester_state.shown_count = 0;
    std::memset(requester_state.row_text, 0, sizeof requester_state.row_text);
    std::memset(requester_state.row_value, 0, sizeof requester_state.row_value);
    std::memset(requester_state.row_used, 0, sizeof requester_state.row_used);
    requester_state.picked_value = -1;
    requester_state.picked_row = -1;
    requester_state.picked_text[0] = 0;
    requester_state.title[0] = 0;
    requester_state.box_answers.clear();
    requester_state.box_texts.clear();
    reset_list_records();
}

// --- Opening and closing ------------------------------------------------------

REQUESTER* open_requester(REQUESTER* r) {
    SCREEN* s = current_screen;
    if (!s || !r) return nullptr;
    // Centring happens before any check, so a refused box still has its position updated: a
    // 200-wide box on a 320-wide screen gets x 60.
    if (r->flags & REQ_CENTRE_X) r->x = (s->width - r->width) / 2;
    if (r->flags & REQ_CENTRE_Y) r->y = (s->height - r->height) / 2;
    // A box that already holds saved pixels is taken as open and refused, so a record is never
    // chained twice.
    if (!s->pixels || r->saved_pixels) return nullptr;
    int x0 = r->x, y0 = r->y, w = r->width, h = r->height;
    // The clipped rectangle is what gets saved and later restored; when nothing is visible a
    // 1-byte buffer is still allocated, so Alloc never gets a size of 0.
    clip_surface_rect(x0, y0, w, h);
    uint8* saved = static_cast<uint8*>(Alloc(size_t(w > 0 && h > 0 ? w * h : 1)));
    if (!saved) return nullptr;
    // Keys must reach the box, not a field left active beneath it.
    if (active_text_field) end_text_entry();
    save_surface_rect(x0, y0, w, h, saved);
    r->saved_pixels = saved;
    r->saved_x = x0;
    r->saved_y = y0;
    r->saved_width = w;
    r->saved_height = h;
    // The fill covers only the clipped area, while the frame and texts use the full box position.
    fill_rect(x0, y0, w, h, r->fill_pen);
    draw_frame(r->x, r->y, r->width, r->height, r->border_pen);
    // The text list ends at a null link or at a record with null text.
    for (GADGET_TEXT* t = r->texts; t && t->text; t = t->next) {
        text_pen = t->colour;
        print_string(t->text, r->x + t->x, r->y + t->y);
    }
    // New boxes go on the list's tail, so the last one is the newest and gets the gadget origin.
    r->next = nullptr;
    if (!s->requesters) {
        s->requesters = r;
    } else {
        REQUESTER* last = s->requesters;
        while (last->next) last = last->next;
        last->next = r;
    }
    refresh_rect(x0, y0, w, h);
    // Gadgets are positioned from the box's corner, and slider tracks use the box's fill.
    set_gadget_origin(r->x, r->y, r->fill_pen);
    draw_gadgets(r->gadgets);
    show_pointer();
    return r;
}

void close_requester(REQUESTER* r) {
    SCREEN* s = current_screen;
    // Only a box that open_requester actually opened can be closed.
    if (!s || !s->pixels || !r || !r->saved_pixels) return;
    close_menu(open_menu);
    end_text_entry();
    int x0 = r->saved_x, y0 = r->saved_y, w = r->saved_width, h = r->saved_height;
    restore_surface_rect(x0, y0, w, h, r->saved_pixels);
    refresh_rect(x0, y0, w, h);
    std::free(r->saved_pixels);
    r->saved_pixels = nullptr;
    // The box is unlinked through a pointer to the link that holds it; a box not on the list is
    // simply skipped.
    REQUESTER** link = &s->requesters;
    while (*link && *link != r) link = &(*link)->next;
    if (*link) *link = r->next;
    r->next = nullptr;
    // With the last box gone, hover is tracked again from where the pointer
    // is now: what was hovered before the box opened is stale.
    show_pointer();
    // The requester that stays open (if any) gets the gadget origin back.
    REQUESTER* active = s->requesters;
    while (active && active->next) active = active->next;
    // The newest remaining box is the list's last record.
    if (active)
        set_gadget_origin(active->x, active->y, active->fill_pen);
    else
        set_gadget_origin(0, 0, s->background);
}

// The printer starts a new line at every byte below 32, but boxes are sized
// by '\n' alone: the others (a tab or CR in a path) print as blanks.
static void blank_control_bytes(char* text) {
    // Bytes are replaced in place, so the length never changes.
    for (; *text; text++)
        if (uint8(*text) < 32 && *text != '\n') *text = ' ';
}

// Bytes from 32 up, except 127, are copied as they are; a control byte in kept is copied too;
// every other byte becomes \x and two upper-case hex digits, so ESC (27) reads \x1B.
std::string printable_text(const char* text, const char* kept) {
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
        const uint8 c = uint8(*p);
        if ((c >= 32 && c != 127) || (c != 0 && kept && std::strchr(kept, c))) {
            out += char(c);
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", unsigned(c));
        out += code;
    }
    return out;
}

// A box without a screen: on stderr, where a raw escape would reach the terminal.
static void print_box(const char* text) {
    // Only the newline is kept, so line breaks survive and every other control byte is escaped.
    std::fprintf(stderr, "%s\n", printable_text(text, "\n").c_str());
}

// --- Modal step -----------------------------------------------------------------

enum { SCAN_ESCAPE = 0x01, SCAN_RETURN = 0x1C };

void requester_step(REQUESTER* r) {
    // Each step starts as running; a handler such as okay_request changes the code to end the
    // loop.
    request_code = REQUEST_RUNNING;
    EVENT* e = wait_event();
    if (!e) {
        request_code = REQUEST_CLOSED;
        return;
    }
    // Handlers get the requester itself as their argument.
    if ((e->event_class == EVENT_GADGET || e->event_class == EVENT_TEXT_END) && e->handler) {
        e->handler(r);
    } else if (e->event_class == EVENT_KEY && e->scan_code == SCAN_ESCAPE) {
        request_code = REQUEST_CLOSED;
        // The scan code is zeroed so the same event does not read as Escape afterwards.
        e->scan_code = 0;
    }
}

// The return value is what system_request turns into its answer: 1 for Okay, 0 for the others.
int okay_request(void*) { request_code = REQUEST_OKAY; return 1; }
int cancel_request(void*) { request_code = REQUEST_CANCEL; return 0; }
int close_request(void*) { request_code = REQUEST_CLOSED; return 0; }

// --- System requester ---------------------------------------------------------

// Pixel width of the widest line as the printer draws it.
static int text_pixel_width(const char* text) {
    // Each newline starts a new width count; the result is the widest line in printer pixels.
    int best = 0, w = 0;
    for (const uint8* p = reinterpret_cast<const uint8*>(text); *p; p++) {
        if (*p == '\n') { if (w > best) best = w; w = 0; continue; }
        w += char_width(*p);
    }
    return w > best ? w : best;
}

std::string fit_request_text(const std::string& text, int screen_width, int screen_height) {
    // A line may take the screen's width less 8 pixels each side, counted as
    // the box's width is (6 a character, the leading newline too) and as the
    // printer draws it; the lines may take its height less the box's parts.
    const int box_width = screen_width - 16;
    // A 320 by 200 screen gives a box width of 304 and (200 - 52) / 8 = 18 lines at most.
    const int most_lines = std::max(1, (screen_height - 16 - 36) / 8);
    std::vector<std::string> lines;
    size_t start = 0;
    // The bound uses <= so a trailing newline adds an empty last line, and an empty text still
    // gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string rest = text.substr(start, end - start);
        do {
            size_t n = 0;
            int pixels = 0;
            // Both limits must hold: with a box width of 304, 6 * (n + 2) allows 48 characters at
            // most, and the printer width plus 16 pixels must also fit.
            while (n < rest.size() && 6 * int(n + 2) <= box_width &&
                   pixels + char_width(uint8(rest[n])) + 16 <= box_width) {
                pixels += char_width(uint8(rest[n]));
                n++;
            }
            if (n < rest.size()) {
                // A cut after a folder's slash or a blank reads better, when
                // one lies in the line's last two thirds.
                const size_t gap = rest.find_last_of("/ ", n - 1);
                // For example, when 48 characters fit, a slash or blank counts as a cut only at
                // index 16 or later.
                if (gap != std::string::npos && gap + 1 > n / 3) n = gap + 1;
            }
            // Taking at least one byte keeps the loop moving when a single glyph is too wide.
            if (n == 0) n = 1;
            lines.push_back(rest.substr(0, n));
            rest.erase(0, n);
        } while (!rest.empty());
        start = end + 1;
    }
    // Extra lines are dropped, and the last kept line loses bytes until it and the "..." fit both
    // width counts.
    if (int(lines.size()) > most_lines) {
        lines.resize(size_t(most_lines));
        std::string& last = lines.back();
        while (!last.empty() && (text_pixel_width((last + "...").c_str()) + 16 > box_width ||
                                 6 * int(last.size() + 4) > box_width))
            last.pop_back();
        last += "...";
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); i++) out += (i ? "\n" : "") + lines[i];
    return out;
}

void system_request_size(const char* text, int* width, int* height) {
    if (!text) text = "";
    // Lengths are counted in characters, and every line after the first also counts its leading
    // newline, matching fit_request_text.
    int lines = 1, longest = 0, len = 0;
    for (const char* p = text; *p; p++) {
        if (*p == '\n') {
            if (len > longest) longest = len;
            lines++;
            len = 1;  // a later line counts its leading newline
        } else {
            len++;
        }
    }
    if (len > longest) longest = len;
    // Width is 6 per character, at least 96, and widened to the drawn width plus 16. "Disk full"
    // gives 54, so 96 wide and 8 + 36 = 44 high.
    sint64 w = 6 * sint64(longest);
    if (w < 96) w = 96;
    // Wide glyphs could reach past the box and stay on screen after closing.
    sint64 drawn = sint64(text_pixel_width(text)) + 16;
    if (drawn > w) w = drawn;
    // 64-bit sums keep very long texts from overflowing before the clamp to the screen.
    sint64 h = 8 * sint64(lines) + 36;
    if (current_screen) {
        if (w > current_screen->width) w = current_screen->width;
        if (h > current_screen->height) h = current_screen->height;
    }
    *width = int(w > 0x7fffffff ? 0x7fffffff : w);
    *height = int(h > 0x7fffffff ? 0x7fffffff : h);
}

// Counts the system boxes being opened at once, so a box that fails while opening cannot set off
// an endless chain of further boxes.
static int system_request_depth = 0;
enum { BOX_LOG_CAPACITY = 256 };

int system_request(const char* text, int x, int y, int flags) {
    if (!text) text = "";
    // Files in folders used through their descriptors by the names the user knows.
    const std::string named = shown_paths(text);
    // text now points into named, which lives until the function returns.
    text = named.c_str();
    // The log keeps the latest boxes only.
    if (requester_state.box_texts.size() >= BOX_LOG_CAPACITY)
        requester_state.box_texts.erase(requester_state.box_texts.begin());
    requester_state.box_texts.push_back(text);
    // Every box is logged before any answer is given, scripted ones included.
    if (!requester_state.box_answers.empty()) {
        int answer = requester_state.box_answers.front();
        requester_state.box_answers.pop_front();
        return answer;
    }
    if (platform_unattended()) {
        print_box(text);
        // Unattended runs say yes only for an Okay box without Cancel, that is flag 4 set and flag
        // 8 clear.
        return (flags & 4) && !(flags & 8) ? 1 : 0;
    }
    SCREEN* s = current_screen;
    if (!s) {
        print_box(text);
        return 0;
    }
    // A box that cannot open (no memory) must not ask for another box forever.
    if (system_request_depth > 1) {
        print_box(text);
        return -1;
    }
    std::string shown(text);
    // Writing through &shown[0] is fine even for an empty string, whose terminator it then points
    // at.
    blank_control_bytes(&shown[0]);
    // Lines longer than the screen is wide (a long path) go on over several.
    shown = fit_request_text(shown, s->width, s->height);
    text = shown.c_str();
    int width, height;
    system_request_size(text, &width, &height);
    // Lines are counted after fitting, so the message gadget is as tall as what is printed.
    int lines = 1;
    for (const char* p = text; *p; p++) lines += *p == '\n';

    GADGET_TEXT title_label = {nullptr, 2, 1, "SYSTEM REQUEST", 1};
    GADGET_TEXT message_label = {nullptr, 0, 0, text, 1};
    GADGET_TEXT cancel_label = {nullptr, 4, 2, "Cancel", 1};
    GADGET_TEXT okay_label = {nullptr, 6, 2, "Okay", 1};
    GADGET title = {};
    title.flags = GADGET_BUTTON | GADGET_FLAT | GADGET_FILL;
    title.left = 2; title.top = 2; title.width = sint16(width - 4); title.height = 10;
    title.labels = &title_label;
    GADGET message = {};
    message.flags = GADGET_BUTTON | GADGET_FLAT;
    message.left = 8; message.top = 16; message.width = sint16(width - 16);
    // The message may take at most the box height less 30, which is left for the title and
    // buttons.
    message.height = sint16(8 * lines > height - 30 ? height - 30 : 8 * lines);
    message.labels = &message_label;
    GADGET cancel = {};
    cancel.flags = GADGET_BUTTON | GADGET_BORDER | GADGET_FILL;
    // Cancel sits 36 pixels in from the right edge and 14 up from the bottom; Okay is a copy of it
    // moved to the left edge.
    cancel.left = sint16(width - 36); cancel.top = sint16(height - 14); cancel.width = 34; cancel.height = 12;
    cancel.labels = &cancel_label;
    cancel.handler = cancel_request;
    GADGET okay = cancel;
    okay.left = 2;
    okay.labels = &okay_label;
    okay.handler = okay_request;
    for (GADGET* g : {&title, &message, &cancel, &okay}) { g->border_pen = 1; g->fill_pen = 0; }
    title.next = &message;
    GADGET** tail = &message.next;
    // Cancel appears with flag 8 or when neither 4 nor 8 is set; Okay only with 4. So 4 gives Okay
    // alone, 12 gives both, and 0 gives Cancel alone.
    if ((flags & 8) || !(flags & 12)) { *tail = &cancel; tail = &cancel.next; }
    if (flags & 4) *tail = &okay;

    REQUESTER req = {};
    // Only the centring bits pass on; other positions are clamped onto the screen, so x 250 for a
    // 200-wide box on a 320-wide screen becomes 120.
    req.flags = flags & (REQ_CENTRE_X | REQ_CENTRE_Y);
    req.x = x; req.y = y; req.width = width; req.height = height;
    req.border_pen = 1; req.fill_pen = 0;
    req.gadgets = &title;
    if (!(req.flags & REQ_CENTRE_X)) req.x = x < 0 ? 0 : (x > s->width - width ? s->width - width : x);
    if (!(req.flags & REQ_CENTRE_Y)) req.y = y < 0 ? 0 : (y > s->height - height ? s->height - height : y);

    // Only the opening itself counts towards the depth, not the wait for an answer.
    system_request_depth++;
    REQUESTER* open = open_requester(&req);
    system_request_depth--;
    if (!open) return -1;
    int result = -1;
    try {
        // The loop ends on a handler (its result as 1 or 0), Return (1), Escape (0) or a null
        // event (0).
        while (result < 0) {
            EVENT* e = wait_event();
            if (!e) { result = 0; break; }
            if ((e->event_class == EVENT_GADGET || e->event_class == EVENT_TEXT_END) && e->handler) {
                result = e->handler(&req) ? 1 : 0;
            } else if (e->event_class == EVENT_KEY && e->scan_code == SCAN_ESCAPE) {
                e->scan_code = 0;
                result = 0;
            } else if (e->event_class == EVENT_KEY && e->scan_code == SCAN_RETURN) {
                e->scan_code = 0;
                result = 1;
            }
        }
    } catch (...) {
        close_requester(&req);  // the records live on this stack frame
        throw;
    }
    close_requester(&req);
    wait_release();
    return result;
}

// --- Scripted answers ------------------------------------------------------------

void box_script_answer(int answer) { requester_state.box_answers.push_back(answer); }
// This is a reference to the live log: later boxes and clear_box_log change what it shows.
const std::vector<std::string>& box_log() { return requester_state.box_texts; }
void clear_box_log() { requester_state.box_texts.clear(); }

// --- List requester ----------------------------------------------------------------

void clear_list() {
    // Only the insertion order is cleared, but with the count at 0 the sorted copy is overwritten
    // from its start.
    for (int i = 0; i < LIST_CAPACITY; i++) {
        requester_state.insertion[i].name[0] = 0;
        requester_state.insertion[i].has_name = false;
        requester_state.insertion[i].value = 0;
    }
    requester_state.count = 0;
    requester_state.picked_text[0] = 0;
}

static void copy_name(PICK_ITEM* item, const char* name, sint32 value) {
    // snprintf cuts a long name to the record's size; has_name tells a null name apart from an
    // empty one.
    std::snprintf(item->name, sizeof item->name, "%s", name ? name : "");
    blank_control_bytes(item->name);
    item->has_name = name != nullptr;
    item->value = value;
}

void add_list_item(const char* name, sint32 value) {
    REQUESTER_STATE& st = requester_state;
    const char* key = name ? name : "";
    int count = st.count;
    int i = 0;
    while (i < count && std::strcmp(st.sorted[i].name, key) <= 0) i++;
    // At capacity the last slot of each list is overwritten or pushed out.
    int last = count < LIST_CAPACITY ? count : LIST_CAPACITY - 1;
    // The last slot is never copied beyond, so at capacity the entry there is dropped.
    for (int k = last; k > i; k--) st.sorted[k] = st.sorted[k - 1];
    copy_name(&st.sorted[i], name, value);
    copy_name(&st.insertion[count], name, value);
    if (count < LIST_MAX_ITEMS) st.count++;
}

// Cuts a text to what the printer fits into max_pixels.
static void fit_text(char* text, int max_pixels) {
    // The text is cut before the first character whose width takes the sum past the limit.
    int sum = 0;
    for (int i = 0; text[i]; i++) {
        sum += char_width(uint8(text[i]));
        if (sum > max_pixels) { text[i] = 0; return; }
    }
}

// Row text gets two pixels less than the row's width.
enum { ROW_WIDTH = 478, ROW_TEXT_PIXELS = ROW_WIDTH - 2 };

// All gadgets and labels of the list box live in one static record; the labels point into
// requester_state's text buffers, so refilling those changes what the buttons draw without
// relinking.
struct LIST_RECORDS {
    REQUESTER req;
    GADGET close_box, title_bar, slider, rows[LIST_ROWS], picked_line, okay, cancel, mode, up, down;
    GADGET_TEXT title_label, row_labels[LIST_ROWS], picked_label, okay_label, cancel_label, mode_label;
    IMAGE up_image, down_image;
    uint8 up_pixels[10 * 6], down_pixels[10 * 6];
};
static LIST_RECORDS list_records;
static bool list_records_ready = false;

static void fill_rows() {
    REQUESTER_STATE& st = requester_state;
    // A mode of 0 shows insertion order and any other value the sorted order.
    const PICK_ITEM* items = st.mode ? st.sorted : st.insertion;
    sint32 top = list_records.slider.slider_top;
    for (int k = 0; k < LIST_ROWS; k++) {
        sint64 i = sint64(top) + k;
        if (i >= 0 && i < st.shown_count) {
            // Each row reads "%3d: name": value 7 and name "Sea" give "  7: Sea". Rows past
            // shown_count are blanked and marked unused.
            std::snprintf(st.row_text[k], LIST_ROW_TEXT, "%3d: %s", int(items[i].value), items[i].name);
            fit_text(st.row_text[k], ROW_TEXT_PIXELS);
            st.row_value[k] = items[i].value;
            st.row_used[k] = true;
        } else {
            st.row_text[k][0] = 0;
            st.row_value[k] = 0;
            st.row_used[k] = false;
        }
    }
    // The picked line follows the picked row's position.
    if (st.picked_row >= 0)
        std::snprintf(st.picked_text, LIST_ROW_TEXT, "%s", st.row_text[st.picked_row]);
}

static void redraw_rows() {
    // The rows and the picked line are redrawn; their labels already point at the refilled text.
    for (GADGET& g : list_records.rows) draw_button(&g);
    draw_button(&list_records.picked_line);
    show_pointer();
}

static int list_slider_moved(void*) {
    fill_rows();
    redraw_rows();
    return 0;
}

// The clicked row is found by comparing the event's gadget with the row records; a blank row does
// nothing.
static int list_row_picked(void*) {
    REQUESTER_STATE& st = requester_state;
    int k = 0;
    while (k < LIST_ROWS && event.gadget != &list_records.rows[k]) k++;
    if (k == LIST_ROWS || !st.row_used[k]) return 0;
    st.picked_value = st.row_value[k];
    st.picked_row = k;
    fill_rows();
    redraw_rows();
    return 0;
}

static int list_mode_switch(void*) {
    // The picked row is a position, so after the switch it shows whichever item now fills that
    // row.
    requester_state.mode = requester_state.mode ? 0 : 1;
    fill_rows();
    redraw_rows();
    return 0;
}

static void list_scrolled() {
    // The slider is drawn before the rows are filled, so the rows match the knob.
    draw_slider(&list_records.slider);
    fill_rows();
    redraw_rows();
}

static int list_up(void*) {
    // Scrolling up stops at the first item.
    if (list_records.slider.slider_top > 0) list_records.slider.slider_top--;
    list_scrolled();
    return 0;
}

static int list_down(void*) {
    // Scrolling down stops once the last item is in the bottom row.
    if (list_records.slider.slider_top < requester_state.shown_count - LIST_ROWS) list_records.slider.slider_top++;
    list_scrolled();
    return 0;
}



// Centring is done later by open_requester, which reads the flags; this only fills the record.
REQUESTER centred_requester(sint32 width, sint32 height, GADGET_TEXT* texts, GADGET* gadgets,
                            uint8 fill_pen) {
    REQUESTER r{};
    r.flags = REQ_CENTRE_X | REQ_CENTRE_Y;
    r.width = width, r.height = height;
    r.texts = texts;
    r.border_pen = 1, r.fill_pen = fill_pen;
    r.gadgets = gadgets;
    return r;
}

static void reset_list_records() {
    LIST_RECORDS& L = list_records;
    REQUESTER_STATE& st = requester_state;
    // The flag is set first, and the record is value-initialised, so every field not set below
    // starts at zero.
    list_records_ready = true;
    L = LIST_RECORDS();
    // Layout: a 500 by 196 box, rows 9 pixels apart from y 10, the slider between the two arrow
    // buttons at x 482, and the three buttons along the bottom.
    L.req = centred_requester(500, 196, nullptr, nullptr, 0);
    L.title_label = {nullptr, 0, 0, st.title, 1};
    L.picked_label = {nullptr, 1, 1, st.picked_text, 1};
    L.okay_label = {nullptr, 6, 2, "Okay", 1};
    L.cancel_label = {nullptr, 4, 2, "Cancel", 1};
    L.mode_label = {nullptr, 4, 2, "List Mode", 1};
    const uint16 bordered = GADGET_BUTTON | GADGET_BORDER | GADGET_FILL;
    make_button(&L.close_box, GADGET_BUTTON | GADGET_BORDER, 3, 3, 5, 5, nullptr, close_request);
    make_button(&L.title_bar, GADGET_BUTTON | GADGET_FLAT, 10, 2, 480, 8, &L.title_label, nullptr);
    L.slider = GADGET();
    L.slider.flags = GADGET_SLIDER | GADGET_IMMEDIATE;
    L.slider.left = 482; L.slider.top = 26; L.slider.width = 16; L.slider.height = 112;
    L.slider.visible = LIST_ROWS;
    L.slider.border_pen = 1;
    L.slider.knob_pen = 0;
    L.slider.handler = list_slider_moved;
    for (int k = 0; k < LIST_ROWS; k++) {
        L.row_labels[k] = {nullptr, 1, 1, st.row_text[k], 1};
        make_button(&L.rows[k], GADGET_BUTTON | GADGET_FILL, 2, 10 + 9 * k, ROW_WIDTH, 9, &L.row_labels[k],
                    list_row_picked);
        L.rows[k].fill_pen = 3;
    }
    make_button(&L.picked_line, GADGET_BUTTON | GADGET_FLAT | GADGET_FILL, 2, 162, ROW_WIDTH, 9, &L.picked_label,
                nullptr);
    make_button(&L.okay, bordered, 2, 180, 159, 12, &L.okay_label, okay_request);
    make_button(&L.cancel, bordered, 332, 180, 159, 12, &L.cancel_label, cancel_request);
    make_button(&L.mode, bordered, 166, 180, 159, 12, &L.mode_label, list_mode_switch);
    make_arrow(L.up_pixels, true);
    make_arrow(L.down_pixels, false);
    L.up_image = {3, 4, 10, 6, L.up_pixels};
    L.down_image = {3, 4, 10, 6, L.down_pixels};
    make_button(&L.up, GADGET_IMAGE | GADGET_REPEAT | GADGET_BORDER | GADGET_FILL, 482, 10, 16, 14, nullptr, list_up);
    L.up.image = &L.up_image;
    make_button(&L.down, GADGET_IMAGE | GADGET_REPEAT | GADGET_BORDER | GADGET_FILL, 482, 140, 16, 14, nullptr,
                list_down);
    L.down.image = &L.down_image;
    // The gadget chain starts at the close box and runs through the rows to the arrow buttons.
    L.req.gadgets = &L.close_box;
    L.close_box.next = &L.title_bar;
    L.title_bar.next = &L.slider;
    GADGET* prev = &L.slider;
    for (GADGET& g : L.rows) { prev->next = &g; prev = &g; }
    prev->next = &L.picked_line;
    L.picked_line.next = &L.okay;
    L.okay.next = &L.cancel;
    L.cancel.next = &L.mode;
    L.mode.next = &L.up;
    L.up.next = &L.down;
}

// Only the pointers are stored, so the given strings must outlive the box; null restores the
// default.
void set_list_button_labels(const char* okay, const char* cancel) {
    if (!list_records_ready) reset_list_records();
    list_records.okay_label.text = okay ? okay : "Okay";
    list_records.cancel_label.text = cancel ? cancel : "Cancel";
}

const char* list_okay_label() { return list_records_ready ? list_records.okay_label.text : "Okay"; }
const char* list_cancel_label() { return list_records_ready ? list_records.cancel_label.text : "Cancel"; }

int list_request(const char* title, int count) {
    REQUESTER_STATE& st = requester_state;
    LIST_RECORDS& L = list_records;
    // -2 stands for no screen, a box that failed to open or a box closed; -1 for Cancel; otherwise
    // the picked value.
    if (!current_screen) return -2;
    if (!list_records_ready) reset_list_records();
    std::snprintf(st.title, sizeof st.title, "%s", title ? title : "");
    blank_control_bytes(st.title);
    fit_text(st.title, 480);
    // The count shown cannot exceed the items added, and is never negative.
    if (count > st.count) count = st.count;
    if (count < 0) count = 0;
    st.shown_count = count;
    L.slider.total = count;
    L.slider.visible = LIST_ROWS;
    st.picked_value = -1;
    st.picked_row = -1;
    st.picked_text[0] = 0;
    // Clamp the kept top as drawing the slider would, then fill the rows
    // so the box opens with them.
    if (L.slider.total < L.slider.visible) { L.slider.total = L.slider.visible; L.slider.slider_top = 0; }
    if (L.slider.slider_top > L.slider.total - L.slider.visible) L.slider.slider_top = L.slider.total - L.slider.visible;
    if (L.slider.slider_top < 0) L.slider.slider_top = 0;
    L.slider.drag = 0;
    fill_rows();
    if (!open_requester(&L.req)) return -2;
    try {
        do {
            requester_step(&L.req);
            // Okay with nothing picked keeps the box open.
            if (request_code == REQUEST_OKAY && st.picked_row < 0) request_code = REQUEST_RUNNING;
        } while (request_code == REQUEST_RUNNING);
    } catch (...) {
        close_requester(&L.req);
        throw;
    }
    // The code is read before closing, and then mapped onto the return values.
    uint8 code = request_code;
    close_requester(&L.req);
    if (code == REQUEST_CANCEL) return -1;
    if (code == REQUEST_CLOSED) return -2;
    return st.picked_value;
}
