// The wiring: the start-up order, the main loop's dispatch, the key and state
// tables, the menus and command panel rows, and the pointers through which
// the lower rooms reach the higher ones, filled here at start-up.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "screen/shell.h"

struct SCREEN;

// Fills every pointer a lower room calls a higher one through. Start-up calls
// it first; so does every fresh state that stands in for the program.
void install_hooks();

// --- Key table and state table ----------------------------------------------
enum { KEY_TABLE_ROWS = 30, STATE_TABLE_ROWS = 21 };

extern KEY_BINDING key_table[KEY_TABLE_ROWS + 1];
extern STATE_HANDLERS state_table[STATE_TABLE_ROWS];

// Index of the row that a key runs, or -1.
int find_key_row(const KEY_BINDING* table, int qualifiers, int scan);
// Runs the first matching row: 1 when a row ran, else 0.
int dispatch_key(const KEY_BINDING* table, int qualifiers, int scan);
// The click row of an editor state, or null outside the table.
const STATE_HANDLERS* state_row(sint32 state);

// Fresh state of every shell struct and of the main screen's layout (tests call it).
void reset_shell();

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
int quit_program(void* arg);
// The stop steps after the question, ending with my_exit(status).
[[noreturn]] void quit_with_status(int status);

// --- The main screen ------------------------------------------------------------
// Fills the main layout with the start-up rows and gadgets (start-up, tests).
void reset_main_layout();

// The animation editor screen's rows built into its layout (tests call it);
// the first visit builds them unless a reset already has.
struct ANIM_LAYOUT;
void reset_anim_layout();
ANIM_LAYOUT& built_anim_layout();
void setup_hiresstuff(SCREEN* screen);
// What the main screen showed besides its layout: kept when the animation
// editor or the lo-res view takes the screen, and shown again after
// setup_hiresstuff on the way back.
struct MAIN_SCREEN_MODE {
    sint32 editor_state;
    bool preview_shown;
    sint32 texture_window;  // TEXTURE_WINDOW_VIEW: what the texture window held
};
MAIN_SCREEN_MODE main_screen_mode();
void resume_main_screen(const MAIN_SCREEN_MODE& mode);

// --- Screen switches --------------------------------------------------------------
void view_lo_res();
void end_view_lo_res();
int view_lo_res(void* arg);
int end_view_lo_res(void* arg);
// F4 and MAIN "ANIM EDITOR": opens the animation editor's screen and runs its
// loop until left.
void run_anim_editor();
int run_anim_editor(void* arg);
