// Editor shell: the key and click row types, the shell's state, boxes, help,
// the number requester and the way out of the editor thread.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/platform.h"
#include "model/log.h"
#include "model/session.h"
#include "screen/status_line.h"

struct SCREEN;
struct REQUESTER;

// --- Key and click rows -------------------------------------------------------
typedef void (*KEY_HANDLER)();

// One row of a key table; a table ends with a row whose handler is null.
struct KEY_BINDING {
    uint8 mask;         // 3 Shift, 4 Ctrl, 8 Alt, or 0
    uint8 scan;         // DirectInput scan code
    KEY_HANDLER handler;
};

// One row of the click table, indexed by the editor state.
struct STATE_HANDLERS {
    KEY_HANDLER left;
    KEY_HANDLER right;
};

// --- Shell state -------------------------------------------------------------
enum { NUMBER_BUFFER_SIZE = 32 };

struct EDITOR_SHELL {
    uint64_t autosave_stamp = 0;    // clock (ms) of the last autosave
    uint64_t clock_stamp = 0;       // clock (ms) of the last clock-box redraw
    sint32 lores_done = 0;          // ends the lo-res view loop
    char number_text[NUMBER_BUFFER_SIZE] = {};
    sint32 number_result = 0;       // 0 open, 1 Okay, 2 Cancel
    sint32 entered_number = 0;
    // Local time for the log's date line and the clock box; tests may fix it.
    std::time_t (*wall_clock)() = nullptr;
};
extern EDITOR_SHELL editor_shell;
void reset_editor_shell();

inline uint64_t& autosave_stamp = editor_shell.autosave_stamp;
inline uint64_t& clock_stamp = editor_shell.clock_stamp;
inline sint32& lores_done = editor_shell.lores_done;
inline sint32& entered_number = editor_shell.entered_number;

// The quit path ends the editor thread by throwing this; letsgo catches it.
struct EditorExit {
    int status;
};

enum { AUTOSAVE_SECONDS = 300 };

// Closes the window and unwinds the editor thread (throws EditorExit).
[[noreturn]] void my_exit(int status);

// --- Status, messages, view -----------------------------------------------------
// write_log, format_asctime: model/log.h
// show_status: screen/status_line.h
void show_text_box(int x, int y, int width, int height, const char* text);
void show_message(const char* text);
void clear_view();
void draw_view_frame();
void show_help();
void show_about();
// Handler form of the command that menus reach.
int show_about(void* arg);

// --- Number requester ----------------------------------------------------------
int ask_number();
// The number requester's box under another title, editing text in place
// (NUMBER_BUFFER_SIZE bytes, shown as it is): 1 Okay; 0 Cancel, the close box
// or Escape.
int ask_text_value(const char* title, char* text);
int ask_number_ok(void* arg);
int ask_number_cancel(void* arg);
void number_request_step(REQUESTER* req);
// The field's bytes as a decimal number: leading blanks and a sign, digits up
// to the first other byte, 0 without digits; saturated to int32.
sint32 parse_number_field(const char* text, int size);
extern REQUESTER number_requester;

// --- Screen layouts -------------------------------------------------------------
void setup_loresstuff(SCREEN* screen);
