// Platform shell: the only code that talks to the operating system.
// The window thread (main) owns SDL; the editor thread polls keys and the
// mouse, draws into the surface and presents what it drew.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/numbers.h"

typedef int8_t sint8;
typedef int16_t sint16;
typedef int32_t sint32;
typedef int64_t sint64;
typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;

enum { SURFACE_MAX_WIDTH = 1280, SURFACE_MAX_HEIGHT = 1024 };
enum { KEY_QUEUE_SIZE = 64 };
// Flags kept with each queued code: the Shift, Ctrl and Alt bits of the
// qualifier word as they were when it was queued, and KEY_PRESSED when the
// code is the key whose press (or platform repeat) took the snapshot, not a
// key still held at another key's message.
enum { KEY_QUALIFIER_BITS = 0x0F, KEY_PRESSED = 0x80 };
enum { PATH_CAPACITY = 1024 };  // path buffers: up to 1023 characters and the terminator

// DirectInput scan codes used by the shell itself.
enum {
    SC_ESCAPE = 0x01, SC_RETURN = 0x1C, SC_LCTRL = 0x1D, SC_LSHIFT = 0x2A,
    SC_RSHIFT = 0x36, SC_LALT = 0x38, SC_CAPSLOCK = 0x3A, SC_NUMLOCK = 0x45,
    SC_SCROLLLOCK = 0x46, SC_RCTRL = 0x9D, SC_RALT = 0xB8, SC_INSERT = 0xD2
};

struct RECT32 { sint32 left, top, right, bottom; };

// Shell state. One instance; the names the rest of the program uses are the
// field names and the global aliases below.
struct SHELL_STATE {
    std::atomic<uint8> key_state[256];      // window thread writes, editor reads
    uint8 device_state[256];                // window thread only: keys held per key message
    uint8 key_queue[KEY_QUEUE_SIZE];        // behind key_lock
    uint8 key_flags[KEY_QUEUE_SIZE];        // behind key_lock: KEY_PRESSED and the qualifier bits of each code
    sint32 key_count;                       // behind key_lock
    std::mutex key_lock;
    std::atomic<sint32> button_bits;        // 0x01 left, 0x02 right
    std::atomic<sint32> button_latch;       // presses not yet read as down by read_mouse
    std::atomic<sint32> pointer_x, pointer_y;  // last pointer sample, client coordinates
    sint16 mouse_x, mouse_y, mouse_buttons; // editor thread (read_mouse)
    uint8 lock_toggles;                     // initial 0x80
    std::atomic<sint32> colour_counter;     // 0..255
    sint64 ticks_per_frame;                 // never 0
    sint64 frame_stamp;
    sint32 full_screen;                     // window thread
    RECT32 saved_window_rect;               // window thread
    char remembered_folder[PATH_CAPACITY];  // editor thread
    bool remembered_folder_set;
};
extern SHELL_STATE shell;

inline std::atomic<uint8> (&key_state)[256] = shell.key_state;
inline uint8 (&key_queue)[KEY_QUEUE_SIZE] = shell.key_queue;
inline sint32& key_count = shell.key_count;  // behind shell.key_lock while a window thread runs
inline std::atomic<sint32>& button_bits = shell.button_bits;
inline sint16& mouse_x = shell.mouse_x;
inline sint16& mouse_y = shell.mouse_y;
inline sint16& mouse_buttons = shell.mouse_buttons;
inline uint8& lock_toggles = shell.lock_toggles;
inline std::atomic<sint32>& colour_counter = shell.colour_counter;
inline sint64& ticks_per_frame = shell.ticks_per_frame;
inline sint64& frame_stamp = shell.frame_stamp;

// Fresh shell state (tests call it; the headless backend calls it on start).
void reset_shell_state();

// --- Process entry and window thread -------------------------------------
// Editor thread entry (letsgo): returns the exit status.
typedef int (*EDITOR_ENTRY)(int argc, char** argv);
// WinMain's steps: window, timer, keyboard, frame clock, editor thread, pump,
// clean-up; ends the process (quick_exit, after flushing stdio) with the
// editor's status once its entry returned, or 0 when the window was closed
// from its frame, or 1 after a start-up failure. A batch start (one argument)
// without a display runs the entry on this thread, unattended, with no SDL,
// window or colour tick at all. Never returns.
[[noreturn]] void platform_main(int argc, char** argv, EDITOR_ENTRY entry);

// Keyboard snapshot, on every key message (window thread; headless: caller).
void read_keyboard();
// A key message from the backend: sets or clears the device state of one
// scan code, then takes the snapshot.
void key_message(uint8 scan, bool down);
// A button message from the backend (bit 0x01 left, 0x02 right): sets or
// clears the bit; a press stays latched until read_mouse has reported it down
// once, so a press released before the next poll is still seen.
void button_message(int bit, bool down);
// Editor thread: presses a wait read but did not act on stay latched, so the
// next read_mouse reports them down once more.
void keep_button_press(int bits);
void timer_tick();
void do_nothing();

// --- Editor-thread input -------------------------------------------------
uint8 pop_key();
// pop_key with the code's flags (0 when the queue is empty).
uint8 pop_key_entry(uint8* flags);
// Text entry: the oldest queued press; the held-key copies before it are
// dropped, so a key typed with rollover gives one character.
uint8 pop_key_press(uint8* flags);
void flush_key_queue();
int read_qualifiers();
void read_mouse();

// --- Clocks -------------------------------------------------------------
// Counter in nanoseconds (steady_clock; virtual when headless): always there,
// so init_frame_clock answers 1 and ticks_per_frame is 1e9 / 60.
int init_frame_clock();
void stamp_frame_clock();
// Whole frames since the stamp; the stamp moves on by exactly those frames.
int frames_elapsed();
// One full frame from the call: sleeps until just before the edge, spins the rest.
void wait_frame();
// Monotonic milliseconds since start (the editor's "processor clock").
uint64_t elapsed_ms();
// A loop pass that found no event blocks here until input or a window event
// arrives (input_arrived) or elapsed_ms() reaches the deadline. Input that
// came after the previous wait ended returns at once, so nothing is slept on.
void idle_pause(uint64_t deadline_ms);
// Window thread (and headless input): wakes an editor blocked in idle_pause.
void input_arrived();

// --- Pseudo-random numbers -------------------------------------------------
// The program's one generator, seedable so that tests repeat a run exactly.
struct RANDOM_STATE {
    uint32 seed = 1;
};
extern RANDOM_STATE random_state;
void seed_random(uint32 seed);
// 0 to 32767.
sint32 random_number();

// --- Working memory ----------------------------------------------------------
// The large working blocks (screen dump, quantiser) come from here, so a test
// can make one refused and see the caller's refusal path.
struct MEMORY_STATE {
    sint32 refuse_in = 0;  // n > 0: the nth request from now gets null; 0 none refused
};
extern MEMORY_STATE memory_state;
void reset_memory_state();
// malloc's block (release with free), or null when refused or out of memory.
void* request_memory(size_t size);
// Freed memory stays with the process for its next use instead of going back
// to the system: a model loaded over another then reuses the old one's pages
// instead of faulting tens of megabytes of fresh ones in. Called once at start.
void keep_freed_memory();

// --- Surface and presentation --------------------------------------------
// Editor thread only. The surface pixels belong to the shell (zero-filled,
// width * height bytes, rows top-down); a new call replaces the old ones.
// Sizes outside 1..SURFACE_MAX_* give nullptr. The colour table is black
// until the first palette arrives. Both may be called with presentation_lock()
// held (the window thread never reads the surface itself).
uint8* create_screen_dib(int width, int height);
void release_screen_dib();
// Colour table from a 768-byte 6-bit palette (components times 4); a null
// palette keeps the table in force.
void set_dib_colours(const uint8* palette);
// New colour table, then the whole window repainted (black outside the surface).
void upload_palette(const uint8* palette);
// Colour table from the palette, then the surface (or the rectangle, clipped to
// the surface and the 1024x768 client area) converted into the window image
// and shown by the window thread. These take presentation_lock() themselves:
// never call them with it held.
void blit_screen(const uint8* palette);
void blit_rect(int x, int y, int width, int height, const uint8* palette);
// Presentation lock: opening and closing the screen take it too.
std::mutex& presentation_lock();
// Window image read-back: 0x00RRGGBB of a client pixel (0 outside the client).
uint32 window_pixel(int x, int y);

// --- File dialog and messages ----------------------------------------------
// title, path (PATH_CAPACITY bytes, in and out) -> 1 chosen, 0 cancelled.
// The provider gets a copy of the caller's path, pre-filled, and opens in
// shell.remembered_folder; it answers 1 with the chosen path (at most 1023
// characters, terminated) or 0. Anything else, or an empty path, counts as
// cancelled.
typedef int (*FILE_DIALOG_PROVIDER)(const char* title, char* path);
void set_file_dialog_provider(FILE_DIALOG_PROVIDER provider);
// A scripted answer (headless_dialog_answer/cancel) is taken first; else the
// provider; else cancelled. On 1 the path holds the choice and the next
// dialog opens in its folder; on 0 the path is unchanged. The current
// directory is the same after the call as before.
int open_file_dialog(const char* title, char* path);
// Filter from a dialog title and pre-filled path: description = the title
// after its first blank (all of it without one); extension = the text after
// the last '.' of the path's last component, empty (all files) when there is
// none or it is "*".
void file_dialog_filter(const char* title, const char* path, std::string& description, std::string& extension);

// Platform message box for start-up failures (stderr, and a box where possible).
void platform_message_box(const char* text);
// True when nobody can answer a box (batch start without a display).
bool platform_unattended();

// Editor thread: asks the window thread to close the window and waits until
// it has; the caller then unwinds and its entry returns the exit status, with
// which the process ends. Headless: counts the request and returns.
void close_main_window();

// --- Headless backend ----------------------------------------------------
// No SDL. The editor runs on the test's own thread.
//
// Direct input (headless_key_*, headless_pointer, headless_buttons) is applied
// at once; key calls run the real snapshot (key_message).
//
// Scripted input is a queue of steps. Each read_mouse and each wait_frame
// takes one step before it does its own work:
//   key step      key_message(down) then key_message(up)
//   key down/up   key_message(down) or key_message(up) alone
//   pointer step  pointer moves (read_mouse then reports it)
//   button step   buttons set through button_message (a hold is n steps of
//                 bits and one of 0)
//   tap step      pointer moves, buttons pressed and released at one poll
//   idle step     nothing
// headless_script_click(x, y, bits) = pointer step, 2 button steps, release:
// four polls in all. pop_key never takes a step.
// When the queue is empty a poll throws ScriptExhausted, but only if a step
// was ever scripted since headless_start and throwing is on (the default), so
// tests that use direct input only are never affected; it keeps throwing at
// every later poll until headless_start or headless_script_throw_when_empty(false).
//
// Clocks are virtual: one nanosecond counter drives the frame clock and
// elapsed_ms. wait_frame advances it by exactly one frame (16666666 ns);
// headless_advance_ms advances it by ms. idle_pause never blocks.
// colour_counter only changes through timer_tick or headless_set_colour_counter.
//
// Presentation: every blit_rect, blit_screen and upload_palette that shows
// something logs its rectangle, clipped to the surface and the client area
// (blit_screen and upload_palette log the whole surface); empty ones log
// nothing. The window image is filled as in a real run (window_pixel).
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless input script ran out") {}
};

struct PRESENTED_RECT { int x, y, width, height; };

// Fresh shell state, empty surface and window image, empty script, answers and
// log, clocks at 0, attended; headless backend active from now on.
void headless_start();
bool headless_active();
// Back to the real clocks and no presentation log (state is kept).
void headless_stop();
// Direct input (applied now).
void headless_key_down(uint8 scan);
void headless_key_up(uint8 scan);
void headless_press_key(uint8 scan);   // down then up
void headless_pointer(int x, int y);
void headless_buttons(int bits);
// Scripted input (consumed by polls).
void headless_script_key(uint8 scan);          // press and release at one poll
void headless_script_keys(const char* scans, int count);
void headless_script_key_down(uint8 scan);     // one poll each, for chords released
void headless_script_key_up(uint8 scan);       // in an order of the test's choosing
void headless_script_pointer(int x, int y);    // one poll
void headless_script_hold(int bits, int polls);// buttons held for n polls, then released at the next
void headless_script_click(int x, int y, int bits = 1);  // move, hold 2 polls, release
void headless_script_tap(int x, int y, int bits = 1);    // move, press and release at one poll
void headless_script_idle(int polls);          // nothing happens for n polls
void headless_script_throw_when_empty(bool on); // default on
size_t headless_script_remaining();
// Clocks.
void headless_advance_ms(uint64_t ms);
void headless_set_colour_counter(int value);
// File dialog answers, in order; each consumed by one open_file_dialog. A
// chosen path of 1024 characters or more is refused (result 0, path unchanged).
void headless_dialog_answer(const char* path);
void headless_dialog_cancel();
// Batch runs: platform_unattended() answers this (false after headless_start).
void headless_set_unattended(bool on);
// Presentation log and read-back.
const std::vector<PRESENTED_RECT>& headless_presented();
void headless_clear_presented();
const uint8* headless_surface();      // the current surface pixels, or nullptr
int headless_close_requests();        // close_main_window calls since the start
