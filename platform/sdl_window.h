// The window thread's pieces over SDL, callable one by one from a test on
// the main thread (platform_main strings them together).
#pragma once

#include <SDL.h>

#include "platform/platform.h"

// How the window image reaches the screen. Through a renderer (an image
// texture drawn over the window) where SDL's renderer is accelerated; else
// straight into the window's own surface, only the changed rectangle, so a
// software GL pipeline is never woken for a small change such as the clock.
// Where the display surely has no GPU for GL (an X server without direct
// rendering) no renderer is made at all; one found software is dropped with
// the threads of its GL driver.
enum PRESENT_PATH { PRESENT_AUTO, PRESENT_RENDERER, PRESENT_SURFACE };

// SDL, the window "Kinetor" (1024x768 client area) and its way of presenting
// (automatic unless `path` says); from now on presentations wake this thread.
// A batch start without a display falls back to SDL's dummy driver and runs
// unattended. On failure the start-up message has been given and the result
// is false.
bool sdl_open_window(bool batch, PRESENT_PATH path = PRESENT_AUTO);
// The way chosen by the last sdl_open_window.
PRESENT_PATH sdl_present_path();
// What the window shows at window pixel (x, y), 0x00RRGGBB; 0 outside.
uint32 sdl_shown_pixel(int x, int y);
// The window part the last presentation updated (window pixels).
SDL_Rect sdl_last_update();
// One pass of the pump: waits for an event (at most half a second; the 5 ms
// colour tick runs on a thread of its own), then handles every waiting event.
// False once the window is closing.
bool process_message();
// The same with the wait bounded by wait_ms (0: only what is waiting).
bool process_message_within(int wait_ms);
// Event translation: keys, pointer, buttons, window events, wake-ups.
void window_proc(const SDL_Event& event);
// Alt+Enter: desktop full screen with the client area scaled, or back.
void sdl_toggle_full_screen();
// 1 when the display offers a width x height mode (kept for the window), else 0.
// Full screen scales the client area over the desktop either way.
int set_display_mode(int width, int height);
// True when the close came from the window frame (not from close_main_window).
bool sdl_closed_from_frame();
// Clean-up: leave full screen, drawing objects, window, SDL.
void sdl_close_window();
// Scan code for an SDL scancode; 0 for keys the editor does not know.
uint8 sdl_scan_code(int sdl_scancode);
SDL_Window* sdl_window();
SDL_Renderer* sdl_renderer();  // null on the surface path
