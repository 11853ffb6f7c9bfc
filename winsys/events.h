// The one input event record and its polling.
#pragma once

#include "platform/platform.h"
#include "winsys/screen.h"

struct MENU;
struct MENU_ITEM;
struct PANEL_TITLE;
struct PANEL_ENTRY;
struct GADGET;

// Event classes (bits).
enum {
    EVENT_NONE = 0x00,
    EVENT_LEFT = 0x01,
    EVENT_RIGHT = 0x02,
    EVENT_BUTTONS = 0x03,
    EVENT_KEY = 0x08,
    EVENT_MENU = 0x10,
    EVENT_GADGET = 0x20,
    EVENT_TEXT_END = 0x40
};

// Qualifier bits of read_qualifiers.
enum { QUAL_RSHIFT = 0x01, QUAL_LSHIFT = 0x02, QUAL_SHIFT = 0x03, QUAL_CTRL = 0x04, QUAL_ALT = 0x08 };

enum { KEY_TABLE_SIZE = 80, KEY_TABLE_LOOKUPS = 79 };

struct EVENT {
    uint32 event_class;
    sint16 x, y;
    HANDLER handler;
    uint8 scan_code;
    uint8 character;
    sint16 qualifiers;
    GADGET* gadget;
};

// Key-to-character tables indexed by scan code (0 = no character).
extern const uint8 key_chars[KEY_TABLE_SIZE];
extern const uint8 shifted_key_chars[KEY_TABLE_SIZE];

// Window-system input state. One instance; the global names are aliases.
struct EVENT_STATE {
    EVENT event;
    MENU* open_menu;
    MENU_ITEM* highlighted_item;
    PANEL_TITLE* hovered_title;
    PANEL_ENTRY* hovered_entry;
    GADGET* active_text_field;
    GADGET* dragged_slider;
};
extern EVENT_STATE event_state;

inline EVENT& event = event_state.event;
inline MENU*& open_menu = event_state.open_menu;
inline MENU_ITEM*& highlighted_item = event_state.highlighted_item;
inline PANEL_TITLE*& hovered_title = event_state.hovered_title;
inline PANEL_ENTRY*& hovered_entry = event_state.hovered_entry;
inline GADGET*& active_text_field = event_state.active_text_field;
inline GADGET*& dragged_slider = event_state.dragged_slider;

// Fresh input state (tests call it).
void reset_event_state();

// Next event; null when no screen is open. Never waits.
EVENT* get_event();
// Polls until an event with a class arrives, blocking between empty polls
// until input comes, then a frame; null without a screen.
EVENT* wait_event();
void wait_release();
void wait_right_release();
// n frames, reading the mouse each; a button pressed meanwhile stays
// latched for the next poll, so a click soon after another is not lost.
void wait_frames(int n);
// Pacing of a command that repeats while its button is held: the first call
// of a press waits up to REPEAT_DELAY_FRAMES for the release, later calls of
// the same press (same owner) wait frames. A poll without a button ends it.
enum { REPEAT_DELAY_FRAMES = 24 };
void wait_held_repeat(const void* owner, int frames);
// The same pacing for a control that steps when its hit returns: true when
// it steps now. The press steps at once; its next hit waits up to the delay
// and steps only if the button is still held; later hits wait frames.
bool held_repeat_step(const void* owner, int frames);
void end_held_repeat();
// Turns a key event into a menu pick when an item's shortcut matches.
void match_shortcut(EVENT* e);
// A press in the menu bar: drops the menu under the pointer.
void menu_bar_press();
// Ends a slider drag.
void release_drag();
// Ends text entry: class 0x40 with the field and its handler.
void end_text_entry();
