// Editor shell: the editor thread's start-up, main loop, idle work, key and
// click dispatch, log, status line, help, number requester, lo-res view and
// the quit path.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/platform.h"
#include "screen/status_line.h"

struct SCREEN;
struct REQUESTER;

// --- Editor settings -------------------------------------------------------
struct EDITOR_SETTINGS {
    sint32 display_mode = 4;        // 4 the hi-res editor screen, 0 the lo-res view
    sint32 editor_state = 0;        // row of the state table for held buttons
    sint32 batch_mode = 0;          // 1 while a WAD is built from the command line
    char path_buffer[PATH_CAPACITY] = {};  // the editor's one current file path
    sint32 project_mode = 0;        // set while a project is saved or loaded: the log is silent
    uint8 anim_editor_active = 0;   // set while the animation editor's screen runs
    sint32 view_x = 0, view_y = 10, view_width = 472, view_height = 496;
    uint8 view_colour = 3;
    // Set while the view draws into a buffer of its own (the screen dump):
    // view_width x view_height bytes, pitch view_width; nothing is presented.
    uint8* view_target = nullptr;
};
extern EDITOR_SETTINGS editor_settings;
void reset_editor_settings();

inline sint32& display_mode = editor_settings.display_mode;
inline sint32& editor_state = editor_settings.editor_state;
inline sint32& batch_mode = editor_settings.batch_mode;
inline char (&path_buffer)[PATH_CAPACITY] = editor_settings.path_buffer;
inline sint32& project_mode = editor_settings.project_mode;
inline uint8& anim_editor_active = editor_settings.anim_editor_active;
inline sint32& view_x = editor_settings.view_x;
inline sint32& view_y = editor_settings.view_y;
inline sint32& view_width = editor_settings.view_width;
inline sint32& view_height = editor_settings.view_height;
inline uint8& view_colour = editor_settings.view_colour;

enum { DISPLAY_LORES = 0, DISPLAY_HIRES = 4 };

// --- Key table and state table ----------------------------------------------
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

enum { KEY_TABLE_ROWS = 30, STATE_TABLE_ROWS = 21 };

extern KEY_BINDING key_table[KEY_TABLE_ROWS + 1];
extern STATE_HANDLERS state_table[STATE_TABLE_ROWS];

// Index of the row that a key runs, or -1.
int find_key_row(const KEY_BINDING* table, int qualifiers, int scan);
// Runs the first matching row: 1 when a row ran, else 0.
int dispatch_key(const KEY_BINDING* table, int qualifiers, int scan);
// The click row of an editor state, or null outside the table.
const STATE_HANDLERS* state_row(sint32 state);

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

// Fresh state of every shell struct (tests call it).
void reset_shell();

// The quit path ends the editor thread by throwing this; letsgo catches it.
struct EditorExit {
    int status;
};

enum { AUTOSAVE_SECONDS = 300 };

// --- Start-up, loop, idle, quit ----------------------------------------------
// Editor thread entry: returns the exit status.
int letsgo(int argc, char** argv);
// Start-up steps up to the help text; false when the screen cannot open.
bool start_editor();
// The batch start: the WAD script path, the build, the quit (throws EditorExit).
[[noreturn]] void run_batch(const char* argument);
void init_time_features();
void do_idle();
// When the idle work next has something to do (the clock box, the autosave).
uint64_t next_idle_deadline();
// One pass of the main loop (the animation editor's loop runs it too).
// Returns true when the pass found an event.
bool main_loop_pass();
void quit_program();
// The stop steps after the question, ending with my_exit(status).
[[noreturn]] void quit_with_status(int status);
[[noreturn]] void my_exit(int status);

// --- Log, status, messages, view ---------------------------------------------
void write_log(const char* text);
// "Www Mmm dd hh:mm:ss yyyy\n" (the asctime form) into out.
enum { ASCTIME_SIZE = 32 };
void format_asctime(char out[ASCTIME_SIZE], std::time_t when);
// show_status: screen/status_line.h
void show_text_box(int x, int y, int width, int height, const char* text);
void show_message(const char* text);
void clear_view();
void draw_view_frame();
void show_help();
void show_about();
// Handler forms of the commands that menus reach.
int show_about(void* arg);
int quit_program(void* arg);
int view_lo_res(void* arg);
int end_view_lo_res(void* arg);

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

// --- Lo-res view ------------------------------------------------------------------
void view_lo_res();
void end_view_lo_res();

// --- Screen layouts -------------------------------------------------------------
void setup_hiresstuff(SCREEN* screen);
void setup_loresstuff(SCREEN* screen);

// --- Placeholders of features not built yet --------------------------------------
