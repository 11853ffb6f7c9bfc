// The event record and get_event's fixed order of input work: keys, the
// menu bar, menu picks, the command panel, gadgets, and the end of text entry.
#include "winsys/events.h"

#include "winsys/gadgets.h"
#include "winsys/menus.h"
#include "winsys/requesters.h"

EVENT_STATE event_state;

// clang-format off
const uint8 key_chars[KEY_TABLE_SIZE] = {
    0,    0,    '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  '-',  '=',  0,    '{',   // 0x00
    'q',  'w',  'e',  'r',  't',  'y',  'u',  'i',  'o',  'p',  '[',  ']',  0,    0,    'a',  's',   // 0x10
    'd',  'f',  'g',  'h',  'j',  'k',  'l',  ';',  '\'', '#',  0,    '\\', 'z',  'x',  'c',  'v',   // 0x20
    'b',  'n',  'm',  ',',  '.',  '/',  0,    0,    0,    ' ',  0,    0,    0,    0,    0,    0,     // 0x30
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    '-',  0,    '5',  0,    '+',  0      // 0x40
};
const uint8 shifted_key_chars[KEY_TABLE_SIZE] = {
    0,    0,    '!',  '"',  0x9C, '$',  '%',  '^',  '&',  '*',  '(',  ')',  '_',  '+',  0,    0,     // 0x00
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  '{',  '}',  0,    0,    'A',  'S',   // 0x10
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  ':',  '@',  '~',  0,    '|',  'Z',  'X',  'C',  'V',   // 0x20
    'B',  'N',  'M',  '<',  '>',  '?',  0,    0,    0,    ' ',  0,    0,    0,    0,    0,    0,     // 0x30
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    '-',  0,    '5',  0,    '+',  0      // 0x40
};
// clang-format on

namespace {

bool requester_open() { return current_screen->requesters != nullptr; }

REQUESTER* active_requester() {
    REQUESTER* r = current_screen->requesters;
    while (r && r->next) r = r->next;
    return r;
}

// Index of a hovered record in its array, or -1 when it is not one of them.
template <typename T>
int index_in(const T* item, const T* array, int count) {
    if (!item || !array) return -1;
    for (int i = 0; i < count; i++) {
        if (&array[i] == item) return i;
    }
    return -1;
}

void redraw_panel() {
    SCREEN* s = current_screen;
    fill_rect(s->panel_x, s->panel_y, s->panel_width, s->panel_height, s->background);
    draw_command_panel(s->panel_titles, s->panel_title_count);
}

void present_panel() {
    SCREEN* s = current_screen;
    refresh_rect(s->panel_x, s->panel_y, s->panel_width, s->panel_height);
    show_pointer();
}

// A click on a panel title (step 7 of get_event).
void pick_panel_title() {
    SCREEN* s = current_screen;
    int row = index_in(hovered_title, s->panel_titles, s->panel_title_count);
    if (row < 0) {
        hovered_title = nullptr;
        return;
    }
    if (row == s->panel_selected) return;
    end_text_entry();
    s->panel_selected = sint16(row);
    redraw_panel();
    hovered_title = nullptr;
    track_panel_titles(mouse_x, mouse_y);
    hovered_entry = nullptr;
    present_panel();
    event.event_class = EVENT_NONE;
}

// A click on an entry of the page on show (step 8 of get_event).
void pick_panel_entry() {
    SCREEN* s = current_screen;
    PANEL_TITLE* title = title_at(s->panel_selected);
    PANEL_ENTRY* entry = hovered_entry;
    int row = title ? index_in(entry, title->entries, title->entry_count) : -1;
    event.event_class = EVENT_NONE;
    if (row < 0) {
        hovered_entry = nullptr;
        return;
    }
    title->selected_entry = sint16(row + 1);
    redraw_panel();
    hovered_entry = nullptr;
    track_panel_entries(mouse_x, mouse_y);
    present_panel();
    event.event_class = EVENT_GADGET;
    if (entry->flags & PANEL_ENTRY_UNMARKED) title->selected_entry = 0;
    event.handler = entry->handler;
    wait_release();
}

}  // namespace

void reset_event_state() {
    event_state = EVENT_STATE{};
    end_held_repeat();
}

EVENT* get_event() {
    SCREEN* s = current_screen;
    if (!s) return nullptr;
    event.handler = nullptr;
    event.gadget = nullptr;

    // Text entry takes presses only: the copies of held keys that other keys'
    // messages queued would type a letter twice. The Shift, Ctrl and Alt bits
    // are the ones held when the key was queued, so a chord let go before
    // this poll still reads as the chord.
    uint8 flags = 0;
    uint8 scan = active_text_field ? pop_key_press(&flags) : pop_key_entry(&flags);
    if (scan && !open_menu) {
        event.event_class = EVENT_KEY;
        event.x = mouse_x;
        event.y = mouse_y;
        event.scan_code = scan;
        event.qualifiers = sint16((read_qualifiers() & ~KEY_QUALIFIER_BITS) | (flags & KEY_QUALIFIER_BITS));
        event.character = 0;
        if (scan < KEY_TABLE_LOOKUPS)
            event.character = (event.qualifiers & QUAL_SHIFT) ? shifted_key_chars[scan] : key_chars[scan];
        if (active_text_field) text_field_key(event.scan_code, event.character);
        else match_shortcut(&event);
        return &event;
    }

    // Mouse poll.
    sint16 old_x = mouse_x, old_y = mouse_y;
    read_mouse();
    if (mouse_x != old_x || mouse_y != old_y) {
        sint16 new_x = mouse_x, new_y = mouse_y;
        mouse_x = old_x;
        mouse_y = old_y;
        hide_pointer();
        mouse_x = new_x;
        mouse_y = new_y;
        show_pointer();
    }
    event.x = mouse_x;
    event.y = mouse_y;
    event.event_class = uint32(mouse_buttons) & EVENT_BUTTONS;
    event.scan_code = 0;
    event.character = 0;

    menu_bar_press();

    if (event.event_class == EVENT_NONE) {
        release_drag();
        end_held_repeat();
        return &event;
    }

    if (highlighted_item && !requester_open()) {
        event.event_class = EVENT_MENU;
        event.handler = highlighted_item->handler;
        highlighted_item = nullptr;
    } else if (hovered_title && !requester_open()) {
        pick_panel_title();
    } else if (hovered_entry && !requester_open()) {
        pick_panel_entry();
    } else if (requester_open()) {
        REQUESTER* r = active_requester();
        set_gadget_origin(r->x, r->y, r->fill_pen);
        hit_gadgets(r->gadgets);
    } else if (s->gadgets) {
        set_gadget_origin(0, 0, s->background);
        hit_gadgets(s->gadgets);
    }

    if (open_menu) close_menu(open_menu);
    if (event.event_class & EVENT_BUTTONS) end_text_entry();
    return &event;
}

// Longest block of an idle modal loop (it has no deadline of its own).
enum { MODAL_IDLE_MS = 1000 };

EVENT* wait_event() {
    for (;;) {
        EVENT* e = get_event();
        if (!e || e->event_class != EVENT_NONE) return e;
        // Nothing came: block until input does, as the main loop does, then
        // keep the pace of one poll a frame.
        idle_pause(elapsed_ms() + MODAL_IDLE_MS);
        wait_frame();
    }
}

void wait_release() {
    while (mouse_buttons != 0) {
        wait_frame();
        hide_pointer();
        read_mouse();
        show_pointer();
    }
}

void wait_right_release() {
    while (mouse_buttons & EVENT_RIGHT) {
        wait_frame();
        hide_pointer();
        read_mouse();
        show_pointer();
    }
}

// The held-repeat owner of the press being held, and whether its first
// delay has passed.
static const void* repeat_owner = nullptr;
static bool repeat_delay_over = false;

void end_held_repeat() {
    repeat_owner = nullptr;
    repeat_delay_over = false;
}

// One frame of a wait; fresh gathers the buttons that went down since before.
static void wait_one_frame(int before, int& fresh) {
    wait_frame();
    hide_pointer();
    read_mouse();
    show_pointer();
    fresh |= mouse_buttons & ~before;
}

void wait_frames(int n) {
    const int before = mouse_buttons;
    int fresh = 0;
    for (int i = 0; i < n; i++) wait_one_frame(before, fresh);
    if (fresh) keep_button_press(fresh);
}

// Waits up to the first delay for the buttons held now to be let go: true
// when they are still held.
static bool wait_repeat_delay() {
    const int pressed = mouse_buttons;
    int fresh = 0;
    for (int i = 0; i < REPEAT_DELAY_FRAMES && (mouse_buttons & pressed); i++) wait_one_frame(pressed, fresh);
    if (fresh) keep_button_press(fresh);
    return (mouse_buttons & pressed) != 0;
}

void wait_held_repeat(const void* owner, int frames) {
    if (owner && repeat_owner == owner) {
        wait_frames(frames);
        return;
    }
    repeat_owner = wait_repeat_delay() ? owner : nullptr;
    repeat_delay_over = repeat_owner != nullptr;
}

bool held_repeat_step(const void* owner, int frames) {
    if (!owner || repeat_owner != owner) {
        repeat_owner = owner;
        repeat_delay_over = false;
        return true;  // the press itself
    }
    if (!repeat_delay_over) {
        if (!wait_repeat_delay()) {
            end_held_repeat();
            return false;  // let go within the delay: that was a click
        }
        repeat_delay_over = true;
        return true;
    }
    wait_frames(frames);
    return true;
}

void match_shortcut(EVENT* e) {
    if (!e || !current_screen) return;
    const uint8 held = uint8(e->qualifiers & 0xFF);
    for (MENU* m = current_screen->menus; m; m = m->next) {
        for (MENU_ITEM* item = m->items; item; item = item->next) {
            if ((held & item->qualifier_mask) && e->scan_code == item->scan_code) {
                e->event_class = EVENT_MENU;
                e->handler = item->handler;
                e->scan_code = 0;
                e->character = 0;
                highlighted_item = nullptr;
                return;
            }
        }
    }
}

void menu_bar_press() {
    SCREEN* s = current_screen;
    if (!s || s->requesters || !(event.event_class & EVENT_BUTTONS)) return;
    if (uint16(event.y) >= 8) return;
    MENU* menu = menu_at(event.x, event.y);
    if (menu == open_menu) return;
    if (menu) {
        end_text_entry();
        close_menu(open_menu);
        // A menu whose pixels cannot be saved could not be closed again.
        if (save_under_menu(menu)) {
            draw_menu(menu);
            open_menu = menu;
        }
    } else {
        // Outside every title: only the open menu closes.
        close_menu(open_menu);
    }
    event.event_class = EVENT_NONE;
    wait_release();
}

void release_drag() {
    if (dragged_slider) dragged_slider->drag = 0;
    dragged_slider = nullptr;
}

void end_text_entry() {
    GADGET* field = active_text_field;
    if (!field) return;
    field->flags = uint16(field->flags & ~GADGET_ACTIVE);
    redraw_text_field(field);
    event.event_class = EVENT_TEXT_END;
    event.gadget = field;
    event.handler = field->handler;
    active_text_field = nullptr;
}
