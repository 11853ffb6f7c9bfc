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
enum { PATH_CAPACITY = 1024 };  // path buffers: up to 1023 characters and the terminator

// DirectInput scan codes used by the shell itself.
enum {
    SC_ESCAPE = 0x01, SC_RETURN = 0x1C, SC_LCTRL = 0x1D, SC_LSHIFT = 0x2A,
    SC_RSHIFT = 0x36, SC_LALT = 0x38, SC_CAPSLOCK = 0x3A, SC_NUMLOCK = 0x45,
    SC_SCROLLLOCK = 0x46, SC_RCTRL = 0x9D, SC_RALT = 0xB8, SC_INSERT = 0xD2
};

struct RECT32 { sint32 left, top, right, bottom; };

// Shell state. One instance; the specified names are the field names and
// the global aliases below.
struct SHELL_STATE {
    std::atomic<uint8> key_state[256];      // window thread writes, editor reads
    uint8 device_state[256];                // window thread only: keys held per key message
    uint8 key_queue[KEY_QUEUE_SIZE];        // behind key_lock
    sint32 key_count;                       // behind key_lock
    std::mutex key_lock;
    std::atomic<sint32> button_bits;        // 0x01 left, 0x02 right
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
inline sint32& key_count = shell.key_count;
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
// clean-up; ends the process with the editor's status (or 0 when the window
// was closed from its frame). Never returns.
[[noreturn]] void platform_main(int argc, char** argv, EDITOR_ENTRY entry);

// Keyboard snapshot, on every key message (window thread; headless: caller).
void read_keyboard();
// A key message from the backend: sets or clears the device state of one
// scan code, then takes the snapshot.
void key_message(uint8 scan, bool down);
void timer_tick();
void do_nothing();

// --- Editor-thread input -------------------------------------------------
uint8 pop_key();
void flush_key_queue();
int read_qualifiers();
void read_mouse();

// --- Clocks -------------------------------------------------------------
int init_frame_clock();
void stamp_frame_clock();
int frames_elapsed();
void wait_frame();
// Monotonic milliseconds since start (the editor's "processor clock").
uint64_t elapsed_ms();
// A loop pass that found no event may rest a moment (up to 1 ms).
void idle_pause();

// --- Surface and presentation --------------------------------------------
// The surface pixels belong to the shell; a new call replaces the old ones.
uint8* create_screen_dib(int width, int height);
void release_screen_dib();
// Colour table from a 768-byte 6-bit palette (components times 4).
void set_dib_colours(const uint8* palette);
void upload_palette(const uint8* palette);
void blit_screen(const uint8* palette);
void blit_rect(int x, int y, int width, int height, const uint8* palette);
// Presentation lock: opening and closing the screen take it too.
std::mutex& presentation_lock();
// Window image read-back: 0x00RRGGBB of a client pixel.
uint32 window_pixel(int x, int y);

// --- File dialog and messages ----------------------------------------------
// title, path (PATH_CAPACITY bytes, in and out) -> 1 chosen, 0 cancelled.
typedef int (*FILE_DIALOG_PROVIDER)(const char* title, char* path);
void set_file_dialog_provider(FILE_DIALOG_PROVIDER provider);
int open_file_dialog(const char* title, char* path);
// Extension filter and description from a dialog title and pre-filled path.
void file_dialog_filter(const char* title, const char* path, std::string& description, std::string& extension);

// Platform message box for start-up failures (stderr, and a box where possible).
void platform_message_box(const char* text);
// True when nobody can answer a box (batch start without a display).
bool platform_unattended();

void close_main_window();

// --- Headless backend ----------------------------------------------------
// No SDL. The editor runs on the test's own thread; input comes from direct
// calls or from a script consumed as the editor polls (read_mouse and
// wait_frame each take one step). A script that runs out throws.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless input script ran out") {}
};

struct PRESENTED_RECT { int x, y, width, height; };

void headless_start();                 // fresh state, headless backend active
bool headless_active();
// Direct input (applied now).
void headless_key_down(uint8 scan);
void headless_key_up(uint8 scan);
void headless_press_key(uint8 scan);   // down then up
void headless_pointer(int x, int y);
void headless_buttons(int bits);
// Scripted input (consumed by polls).
void headless_script_key(uint8 scan);          // press and release at one poll
void headless_script_keys(const char* scans, int count);
void headless_script_pointer(int x, int y);    // one poll
void headless_script_hold(int bits, int polls);// buttons held for n polls, then released
void headless_script_click(int x, int y, int bits = 1);  // move, hold 2 polls, release
void headless_script_idle(int polls);          // nothing happens for n polls
void headless_script_throw_when_empty(bool on); // default on
size_t headless_script_remaining();
// Clocks.
void headless_advance_ms(uint64_t ms);
void headless_set_colour_counter(int value);
// File dialog answers, in order; each consumed by one open_file_dialog.
void headless_dialog_answer(const char* path);
void headless_dialog_cancel();
// Presentation log and read-back.
const std::vector<PRESENTED_RECT>& headless_presented();
void headless_clear_presented();
const uint8* headless_surface();
int headless_close_requests();
