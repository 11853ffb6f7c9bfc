// Requesters: modal boxes over the screen, the system requester and the
// list requester.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "winsys/gadgets.h"

enum { REQ_CENTRE_X = 1, REQ_CENTRE_Y = 2 };

struct REQUESTER {
    REQUESTER* next;        // next in the screen's chain
    sint32 flags;           // REQ_CENTRE_X / REQ_CENTRE_Y, applied at each opening
    sint32 x, y;
    sint32 width, height;
    GADGET_TEXT* texts;     // relative to the corner
    uint8 border_pen;
    uint8 fill_pen;         // also the background of the requester's sliders
    GADGET* gadgets;        // relative to the corner
    uint8* saved_pixels;    // non-null exactly while open
    // Clipped box whose pixels were saved (the box may reach past the screen).
    sint32 saved_x, saved_y, saved_width, saved_height;
};

// A requester centred on the screen at each opening, pen 1 bordered.
REQUESTER centred_requester(sint32 width, sint32 height, GADGET_TEXT* texts, GADGET* gadgets,
                            uint8 fill_pen);

// Result codes of the generic modal step.
enum { REQUEST_RUNNING = 0, REQUEST_OKAY = 1, REQUEST_CANCEL = 2, REQUEST_CLOSED = 3 };

enum { LIST_CAPACITY = 1024, LIST_MAX_ITEMS = 1023, LIST_ROWS = 16, LIST_ROW_TEXT = 256,
       LIST_NAME_SIZE = 251 };

// Names are copied in, so callers may pass temporaries.
struct PICK_ITEM {
    char name[LIST_NAME_SIZE];
    bool has_name;
    sint32 value;
};

struct REQUESTER_STATE {
    uint8 request_code;
    // list requester
    PICK_ITEM insertion[LIST_CAPACITY];
    PICK_ITEM sorted[LIST_CAPACITY];
    sint32 count;
    sint32 mode;            // 0 insertion order, 1 sorted; kept between uses
    sint32 shown_count;     // rows past it are blank and cannot be picked
    char row_text[LIST_ROWS][LIST_ROW_TEXT];
    sint32 row_value[LIST_ROWS];
    bool row_used[LIST_ROWS];
    sint32 picked_value;    // -1 = none
    sint32 picked_row;      // row whose text the picked line shows, -1 = none
    char picked_text[LIST_ROW_TEXT];
    char title[LIST_ROW_TEXT];
    // scripted answers for tests: while queued, boxes answer without a loop
    std::deque<int> box_answers;
    std::vector<std::string> box_texts;
};
extern REQUESTER_STATE requester_state;
void reset_requester_state();

inline uint8& request_code = requester_state.request_code;

REQUESTER* open_requester(REQUESTER* req);
void close_requester(REQUESTER* req);
void requester_step(REQUESTER* req);
int okay_request(void* arg);
int cancel_request(void* arg);
int close_request(void* arg);

// Text for a message or a log: control characters (a CR from a script, an
// escape from a command line or a file) and DEL as \xHH, so a box, stderr
// or a log shows what the name holds; those in kept ("\n") stay as they are.
std::string printable_text(const char* text, const char* kept = "");

// Message or question box: 1 Okay, 0 Cancel, -1 when it cannot open.
// Unattended, the text goes to stderr as printable_text gives it.
int system_request(const char* text, int x, int y, int flags);
// Box size for a text (clamped to the screen when one is open).
void system_request_size(const char* text, int* width, int* height);
// The text of a box with every line that is wider than the screen allows
// carried over onto the next (after a '/' or a blank where one is near the
// end), and lines past the screen's height left out ("..." ends the last).
std::string fit_request_text(const std::string& text, int screen_width, int screen_height);

void clear_list();
void add_list_item(const char* name, sint32 value);
// The picked value, -1 for Cancel, -2 for the close box, Escape or failure.
int list_request(const char* title, int count);
// Labels of the list requester's Okay and Cancel buttons (null for the usual
// "Okay" and "Cancel"), kept until set again; the texts must outlive their use.
void set_list_button_labels(const char* okay, const char* cancel);
const char* list_okay_label();
const char* list_cancel_label();

// Test hooks: queue an answer for the next box; every box's text is logged.
void box_script_answer(int answer);
const std::vector<std::string>& box_log();
void clear_box_log();
