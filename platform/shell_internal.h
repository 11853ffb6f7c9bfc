// What the shell's own files share with each other (not for callers).
#pragma once

#include "platform/platform.h"

#include <atomic>

// Window client area: the window image always has this size.
enum { CLIENT_WIDTH = 1024, CLIENT_HEIGHT = 768 };

// Monotonic counter of the frame clock, in nanoseconds (virtual when headless).
sint64 clock_now_ns();

// The 5 ms colour tick on a thread of its own (it makes no SDL call), so the
// window thread can sleep until an event comes. It rests while the editor is
// blocked in idle_pause: nothing draws then, and missed ticks are not made up.
void start_colour_ticker();
void stop_colour_ticker();
// Names the calling thread where the system keeps thread names (for tools
// such as top and the idle measurement).
void name_this_thread(const char* name);

// Headless hooks used by the input and clock routines.
extern std::atomic<bool> headless_on;
void headless_poll();                 // takes one script step (may throw)
void headless_frame_passed();         // wait_frame: one virtual frame
bool headless_take_dialog_answer(bool& chosen, std::string& answer);
void headless_log_presented(int x, int y, int width, int height);
void headless_count_close();
sint64 headless_virtual_ns();

// Presentation: the window thread's side.
// Called (at most once until the window thread takes the dirty part) when a
// presentation leaves something new to show. Set by the SDL backend.
extern std::atomic<void (*)()> present_wakeup;
// Takes the dirty part of the window image and clears it; false when clean.
// The caller holds presentation_lock().
bool take_dirty_rect(RECT32& rect);
// The window image (CLIENT_WIDTH x CLIENT_HEIGHT, 0x00RRGGBB); under the lock.
const uint32* window_image();
// Lets the next presentation wake the window thread again.
void present_wakeup_done();
void reset_presentation();
