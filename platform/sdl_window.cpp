// Process entry and the window thread over SDL. Every SDL call is made on
// this thread except SDL_PushEvent, which the editor thread uses to wake it.
#include "platform/sdl_window.h"
#include "platform/shell_internal.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

std::atomic<bool> unattended_run{false};

enum CLOSE_KIND { CLOSE_NONE, CLOSE_EDITOR, CLOSE_FRAME };

struct SDL_SHELL {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    PRESENT_PATH path = PRESENT_RENDERER;
    // Surface path: the window surface last drawn into, and where the client
    // area sits in it (scaled to fit, centred, black around it).
    SDL_Surface* surface = nullptr;
    int surface_w = 0, surface_h = 0;
    SDL_Rect viewport = {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    std::vector<int> source_x;          // scaled: the client column of each window column
    std::vector<uint32> scaled_row;
    SDL_Rect last_update = {0, 0, 0, 0};
    Uint32 wake_event = 0, close_event = 0;
    std::thread::id window_thread;
    CLOSE_KIND closing = CLOSE_NONE;    // window thread
    bool return_swallowed = false;      // the Return of an Alt+Enter is still down
    bool dummy_driver = false;          // no display: SDL could only poll for events

    // Shared with the editor thread: behind lock.
    std::mutex lock;
    std::condition_variable close_done;
    bool alive = false;                 // SDL may be woken
    bool close_requested = false;
    bool close_handled = false;
    bool editor_finished = false;       // its entry returned (maybe before the window opened)

    // Dummy driver: every event that enters SDL's queue, from any thread, is
    // noted here (an event watch), so the window thread can sleep until one comes.
    std::mutex push_lock;
    std::condition_variable push_done;
    bool pushed = false;

    std::thread* editor = nullptr;      // never destroyed: an exit() must not meet a joinable thread
    std::atomic<int> editor_status{0};
};
static SDL_SHELL sdl;

// Longest sleep of the window thread without an event (a safety net only).
static const int IDLE_WAIT_MS = 500;

// Runs on the thread that queues the event, inside SDL's queue lock: it only
// takes push_lock, which nothing holds while calling SDL.
static int SDLCALL note_queued(void*, SDL_Event* e) {
    // Every poll queues a sentinel of SDL's own: that is no news.
    if (e->type == SDL_POLLSENTINEL) return 1;
    {
        std::lock_guard<std::mutex> hold(sdl.push_lock);
        sdl.pushed = true;
    }
    sdl.push_done.notify_all();
    return 1;
}

bool platform_unattended() { return unattended_run.load(); }

void platform_message_box(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    if (!unattended_run.load()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "", text, nullptr);
}

SDL_Window* sdl_window() { return sdl.window; }
SDL_Renderer* sdl_renderer() { return sdl.renderer; }
PRESENT_PATH sdl_present_path() { return sdl.path; }
SDL_Rect sdl_last_update() { return sdl.last_update; }
bool sdl_closed_from_frame() { return sdl.closing == CLOSE_FRAME; }

// Editor thread (or any thread): one wake-up per batch of presentations.
static void wake_for_present() {
    std::lock_guard<std::mutex> hold(sdl.lock);
    if (!sdl.alive) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = sdl.wake_event;
    SDL_PushEvent(&e);
}

// Asks the window thread to close (sdl.lock held); false when there is no
// window to ask or it has closed already.
static bool request_close() {
    if (!sdl.alive || sdl.close_handled) return false;
    if (!sdl.close_requested) {
        sdl.close_requested = true;
        SDL_Event e;
        SDL_zero(e);
        e.type = sdl.close_event;
        SDL_PushEvent(&e);
    }
    return true;
}

void close_main_window() {
    if (headless_on.load()) {
        headless_count_close();
        return;
    }
    if (std::this_thread::get_id() == sdl.window_thread) {
        if (sdl.closing == CLOSE_NONE) sdl.closing = CLOSE_EDITOR;
        return;
    }
    std::unique_lock<std::mutex> hold(sdl.lock);
    if (!request_close()) return;
    sdl.close_done.wait(hold, [] { return sdl.close_handled; });
}

static void mark_close_handled() {
    std::lock_guard<std::mutex> hold(sdl.lock);
    sdl.close_handled = true;
    sdl.close_done.notify_all();
}

static void start_up_failure(const char* text) {
    platform_message_box(text);
    sdl_close_window();
}

static bool driver_is(const char* name) {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, name) == 0;
}

// A renderer that draws on the CPU: SDL's own software one, or a GL driver
// that rasterises in software (Mesa's llvmpipe under Xvfb or in a virtual
// machine), whose worker threads would wake for every presentation.
static bool renderer_is_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if ((info.flags & SDL_RENDERER_SOFTWARE) || !(info.flags & SDL_RENDERER_ACCELERATED)) return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    typedef const GLubyte*(APIENTRY * GET_STRING)(GLenum);
    GET_STRING get_string = reinterpret_cast<GET_STRING>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string || !SDL_GL_GetCurrentContext()) return false;
    const GLubyte* text = get_string(GL_RENDERER);
    if (!text) return false;
    std::string name(reinterpret_cast<const char*>(text));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const char* const software[] = {"llvmpipe", "softpipe", "software", "swrast", "gdi generic"};
    for (const char* word : software)
        if (name.find(word) != std::string::npos) return true;
    return false;
}

static SDL_Window* create_window(Uint32 flags) {
    return SDL_CreateWindow("Kinetor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, CLIENT_WIDTH, CLIENT_HEIGHT,
                            flags);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X library SDL's X driver works through: loaded (or looked up, once
// SDL has it) by name; null without it.
static void* load_xlib() { return SDL_LoadObject("libX11.so.6"); }
#endif

// False when the window's display surely has no GL driver that draws on a
// GPU, so that no GL pipeline is made only to be thrown away. An X server
// offers direct rendering through DRI2, DRI3 or NVIDIA's own GLX; without any
// of them (Xvfb, most VNC servers) GL can only rasterise in software. Other
// drivers are not asked: the renderer made there says what it is.
static bool gl_may_be_accelerated(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return true;
    // SDL has the X library loaded already; this only looks the call up.
    void* xlib = load_xlib();
    if (!xlib) return true;
    typedef int (*QUERY_EXTENSION)(Display*, const char*, int*, int*, int*);
    QUERY_EXTENSION query = reinterpret_cast<QUERY_EXTENSION>(SDL_LoadFunction(xlib, "XQueryExtension"));
    bool direct = !query;
    static const char* const direct_rendering[] = {"DRI3", "DRI2", "NV-GLX"};
    for (const char* name : direct_rendering) {
        int opcode, event, error;
        direct = direct || query(info.info.x11.display, name, &opcode, &event, &error);
    }
    SDL_UnloadObject(xlib);
    return direct;
#else
    (void)window;
    return true;
#endif
}

static bool renderer_uses_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::strncmp(info.name, "opengl", 6) == 0;
}

// Makes the window and the way of presenting into it; false on failure.
static bool open_present_path(PRESENT_PATH path) {
    // Hidden until the way is known.
    sdl.window = create_window(SDL_WINDOW_HIDDEN);
    if (!sdl.window) return false;
    if (path == PRESENT_AUTO && !gl_may_be_accelerated(sdl.window)) path = PRESENT_SURFACE;
    if (path != PRESENT_SURFACE) {
        sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
        if (!sdl.renderer && path == PRESENT_RENDERER)
            sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
        if (sdl.renderer && (path == PRESENT_RENDERER || !renderer_is_software(sdl.renderer))) {
            sdl.path = PRESENT_RENDERER;
            SDL_RenderSetLogicalSize(sdl.renderer, CLIENT_WIDTH, CLIENT_HEIGHT);
            sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                            CLIENT_WIDTH, CLIENT_HEIGHT);
            SDL_ShowWindow(sdl.window);
            return sdl.texture != nullptr;
        }
        // A window made for a software renderer is thrown away and a plain
        // one takes its place.
        const bool had_gl = sdl.renderer && renderer_uses_gl(sdl.renderer);
        if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
        sdl.renderer = nullptr;
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
        // The GL driver keeps its rasteriser threads until the display
        // connection closes: a fresh start of the video drops them.
        if (had_gl) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        }
        sdl.window = create_window(SDL_WINDOW_HIDDEN);
        if (!sdl.window) return false;
    }
    sdl.path = PRESENT_SURFACE;
    sdl.surface = nullptr;
    SDL_ShowWindow(sdl.window);
    return SDL_GetWindowSurface(sdl.window) != nullptr;
}

bool sdl_open_window(bool batch, PRESENT_PATH path) {
    headless_stop();
    unattended_run.store(false);
    sdl.closing = CLOSE_NONE;
    sdl.return_swallowed = false;
    // Written only when it changes: an editor thread already running reads it.
    if (sdl.window_thread != std::this_thread::get_id()) sdl.window_thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> hold(sdl.lock);
        sdl.alive = false;
        sdl.close_requested = sdl.close_handled = false;
    }

    // X11 takes the window class from here.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "StagewrightClass", 1);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    // The window surface is plain memory shown by the windowing system, never
    // a texture of a GL renderer made behind our back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        start_up_failure("Unable To Register Window Class");
        return false;
    }
    // SDL falls back to a windowless driver by itself; only an explicit
    // request for one counts as having a display.
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    bool asked_windowless = requested && (std::strcmp(requested, "dummy") == 0 || std::strcmp(requested, "offscreen") == 0);
    bool have_display = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (have_display && !asked_windowless && (driver_is("dummy") || driver_is("offscreen"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        have_display = false;
    }
    bool fell_back = false;
    if (!have_display) {
        if (!batch) {
            start_up_failure("Unable To Create Window");
            return false;
        }
        // Nobody is there to look: build in batch without a window.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        unattended_run.store(true);
        fell_back = true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            start_up_failure("Unable To Create Window");
            return false;
        }
    }
    if (batch && !fell_back && (driver_is("dummy") || driver_is("offscreen"))) unattended_run.store(true);

    bool opened = open_present_path(path);
    Uint32 events = SDL_RegisterEvents(2);
    if (!opened || events == Uint32(-1)) {
        start_up_failure("Unable To Create Window");
        return false;
    }
    sdl.wake_event = events;
    sdl.close_event = events + 1;
    SDL_StopTextInput();
    SDL_ShowCursor(SDL_ENABLE);

    shell.full_screen = 0;
    sdl.dummy_driver = driver_is("dummy") || driver_is("offscreen");
    if (sdl.dummy_driver) SDL_AddEventWatch(note_queued, nullptr);
    start_colour_ticker();
    {
        std::lock_guard<std::mutex> hold(sdl.lock);
        sdl.alive = true;
    }
    present_wakeup.store(wake_for_present);
    // What was presented before the window was there waits in the image.
    wake_for_present();
    return true;
}

// Renderer path: uploads the dirty part of the window image (or all of it)
// and shows the whole texture, scaled to the window.
static void present_texture(bool everything) {
    if (!sdl.texture) return;
    {
        std::lock_guard<std::mutex> hold(presentation_lock());
        RECT32 r;
        bool dirty = take_dirty_rect(r);
        if (everything) r = RECT32{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
        else if (!dirty) return;
        SDL_Rect area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_UpdateTexture(sdl.texture, &area, window_image() + size_t(r.top) * CLIENT_WIDTH + r.left,
                          CLIENT_WIDTH * 4);
    }
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl.renderer, &w, &h);
    sdl.last_update = SDL_Rect{0, 0, w, h};
}

// Where the client area sits in a window of w x h: as large as fits with its
// shape kept, centred (the renderer's logical size places it the same way).
static SDL_Rect fit_client_area(int w, int h) {
    if (sint64(w) * CLIENT_HEIGHT == sint64(h) * CLIENT_WIDTH) return SDL_Rect{0, 0, w, h};
    if (sint64(w) * CLIENT_HEIGHT < sint64(h) * CLIENT_WIDTH) {
        int shown_h = int(sint64(w) * CLIENT_HEIGHT / CLIENT_WIDTH);
        return SDL_Rect{0, (h - shown_h) / 2, w, shown_h};
    }
    int shown_w = int(sint64(h) * CLIENT_WIDTH / CLIENT_HEIGHT);
    return SDL_Rect{(w - shown_w) / 2, 0, shown_w, h};
}

// Scaling takes the client pixel under each window pixel's centre,
// (2d + 1) * client / (2 * shown) for window pixel d of `shown`. A centre
// exactly on the edge between two client pixels takes the one Mesa's GL
// renderer mostly takes: across, the one farther from the middle; down, the
// lower one.
static int client_of(int d, int shown, int client, bool across) {
    const sint64 n = (2 * sint64(d) + 1) * client, m = 2 * sint64(shown);
    sint64 c = n / m;
    if (across && n % m == 0 && 2 * c < client) c--;
    return int(c);
}

// The first window pixel whose client pixel is at or past `c` (`shown` when none is).
static int first_showing(int c, int shown, int client, bool across) {
    int d = std::max(0, int(sint64(c) * shown / client) - 2);
    while (d < shown && client_of(d, shown, client, across) < c) d++;
    return d;
}

// Copies client rectangle r of the window image into the surface (scaled
// when the window is not 1024x768); gives the window part written. The
// caller holds the presentation lock and the surface lock.
static SDL_Rect copy_to_surface(SDL_Surface* s, const RECT32& r) {
    const SDL_Rect& v = sdl.viewport;
    const uint32* image = window_image();
    uint8* pixels = static_cast<uint8*>(s->pixels);
    const int bytes = s->format->BytesPerPixel;
    const Uint32 format = s->format->format;
    if (v.w == CLIENT_WIDTH && v.h == CLIENT_HEIGHT) {
        SDL_Rect out = {v.x + r.left, v.y + r.top, r.right - r.left, r.bottom - r.top};
        SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_RGB888, image + size_t(r.top) * CLIENT_WIDTH + r.left,
                          CLIENT_WIDTH * 4, format, pixels + size_t(out.y) * s->pitch + size_t(out.x) * bytes, s->pitch);
        return out;
    }
    const int x0 = first_showing(r.left, v.w, CLIENT_WIDTH, true), x1 = first_showing(r.right, v.w, CLIENT_WIDTH, true);
    const int y0 = first_showing(r.top, v.h, CLIENT_HEIGHT, false);
    const int y1 = first_showing(r.bottom, v.h, CLIENT_HEIGHT, false);
    if (x1 <= x0 || y1 <= y0) return SDL_Rect{0, 0, 0, 0};
    sdl.source_x.resize(size_t(x1 - x0));
    sdl.scaled_row.resize(size_t(x1 - x0));
    for (int x = x0; x < x1; x++) sdl.source_x[size_t(x - x0)] = client_of(x, v.w, CLIENT_WIDTH, true);
    for (int y = y0; y < y1; y++) {
        const uint32* src = image + size_t(client_of(y, v.h, CLIENT_HEIGHT, false)) * CLIENT_WIDTH;
        for (size_t i = 0; i < sdl.source_x.size(); i++) sdl.scaled_row[i] = src[sdl.source_x[i]];
        uint8* dst = pixels + size_t(v.y + y) * s->pitch + size_t(v.x + x0) * bytes;
        SDL_ConvertPixels(x1 - x0, 1, SDL_PIXELFORMAT_RGB888, sdl.scaled_row.data(), CLIENT_WIDTH * 4, format, dst,
                          s->pitch);
    }
    return SDL_Rect{v.x + x0, v.y + y0, x1 - x0, y1 - y0};
}

// Surface path: draws the dirty part of the window image into the window's
// own surface and has only that part shown. The surface is got again every
// time, since a resize or full screen replaces it.
static void present_surface(bool everything) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl.window);
    if (!s) return;
    if (s != sdl.surface || s->w != sdl.surface_w || s->h != sdl.surface_h) {
        sdl.surface = s;
        sdl.surface_w = s->w;
        sdl.surface_h = s->h;
        sdl.viewport = fit_client_area(s->w, s->h);
        everything = true;
    }
    SDL_Rect shown;
    {
        std::lock_guard<std::mutex> hold(presentation_lock());
        RECT32 r;
        bool dirty = take_dirty_rect(r);
        if (everything) r = RECT32{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
        else if (!dirty) return;
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
        // Black around the client area; the copy covers the rest.
        const SDL_Rect& v = sdl.viewport;
        if (everything && (v.x != 0 || v.y != 0 || v.w != s->w || v.h != s->h))
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        shown = copy_to_surface(s, r);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }
    if (everything) shown = SDL_Rect{0, 0, s->w, s->h};
    if (shown.w <= 0 || shown.h <= 0) return;
    SDL_UpdateWindowSurfaceRects(sdl.window, &shown, 1);
    sdl.last_update = shown;
}

// Shows the dirty part of the window image (or all of it).
static void present_window(bool everything) {
    present_wakeup_done();
    if (sdl.path == PRESENT_SURFACE) present_surface(everything);
    else present_texture(everything);
}

uint32 sdl_shown_pixel(int x, int y) {
    if (sdl.path == PRESENT_RENDERER) {
        SDL_Rect spot = {x, y, 1, 1};
        Uint32 shown = 0;
        if (!sdl.renderer || SDL_RenderReadPixels(sdl.renderer, &spot, SDL_PIXELFORMAT_RGB888, &shown, 4) != 0) return 0;
        return shown & 0xFFFFFF;
    }
    SDL_Surface* s = sdl.surface;
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    uint32 colour = 0;
    if (SDL_ConvertPixels(1, 1, s->format->format,
                          static_cast<const uint8*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * s->format->BytesPerPixel,
                          s->pitch, SDL_PIXELFORMAT_RGB888, &colour, 4) != 0)
        return 0;
    return colour & 0xFFFFFF;
}

int set_display_mode(int width, int height) {
    if (!sdl.window) return 0;
    SDL_DisplayMode want = {0, width, height, 0, nullptr}, got;
    int display = SDL_GetWindowDisplayIndex(sdl.window);
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &got)) return 0;
    if (got.w != width || got.h != height) return 0;
    return SDL_SetWindowDisplayMode(sdl.window, &got) == 0;
}

void sdl_toggle_full_screen() {
    shell.full_screen ^= 1;
    if (shell.full_screen) {
        int x, y, w, h;
        SDL_GetWindowPosition(sdl.window, &x, &y);
        SDL_GetWindowSize(sdl.window, &w, &h);
        shell.saved_window_rect = RECT32{x, y, x + w, y + h};
        set_display_mode(CLIENT_WIDTH, CLIENT_HEIGHT);  // its result does not matter
        SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        const RECT32& r = shell.saved_window_rect;
        SDL_SetWindowFullscreen(sdl.window, 0);
        SDL_SetWindowSize(sdl.window, r.right - r.left, r.bottom - r.top);
        SDL_SetWindowPosition(sdl.window, r.left, r.top);
    }
    present_window(true);
}

static void key_event(const SDL_KeyboardEvent& key) {
    bool down = key.type == SDL_KEYDOWN;
    if (key.keysym.scancode == SDL_SCANCODE_RETURN) {
        bool alt = shell.device_state[SC_LALT] || shell.device_state[SC_RALT];
        if (down && !key.repeat && alt && !sdl.return_swallowed) {
            // Alt+Enter switches the screen and reaches nobody else.
            sdl.return_swallowed = true;
            sdl_toggle_full_screen();
            return;
        }
        if (sdl.return_swallowed) {
            if (!down) sdl.return_swallowed = false;
            return;
        }
    }
    uint8 scan = sdl_scan_code(key.keysym.scancode);
    if (scan) key_message(scan, down);
}

static void set_pointer(int x, int y) {
    shell.pointer_x.store(x, std::memory_order_relaxed);
    shell.pointer_y.store(y, std::memory_order_relaxed);
}

static int floor_div(sint64 a, sint64 b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// A window position as a client position. The renderer's logical size has
// SDL map them; the surface path maps them itself.
static void set_window_pointer(int x, int y) {
    const SDL_Rect& v = sdl.viewport;
    if (sdl.path == PRESENT_SURFACE && v.w > 0 && v.h > 0 && (v.w != CLIENT_WIDTH || v.h != CLIENT_HEIGHT || v.x || v.y)) {
        x = floor_div(sint64(x - v.x) * CLIENT_WIDTH, v.w);
        y = floor_div(sint64(y - v.y) * CLIENT_HEIGHT, v.h);
    }
    set_pointer(x, y);
}

static void button_event(const SDL_MouseButtonEvent& button) {
    int bit = button.button == SDL_BUTTON_LEFT ? 0x01 : button.button == SDL_BUTTON_RIGHT ? 0x02 : 0;
    set_window_pointer(button.x, button.y);
    if (bit) button_message(bit, button.type == SDL_MOUSEBUTTONDOWN);
    // Held buttons keep the pointer ours outside the window, so the release arrives.
    SDL_CaptureMouse(shell.button_bits.load(std::memory_order_relaxed) ? SDL_TRUE : SDL_FALSE);
}

void window_proc(const SDL_Event& e) {
    if (e.type == sdl.wake_event && sdl.wake_event) {
        present_window(false);
        return;
    }
    if (e.type == sdl.close_event && sdl.close_event) {
        if (sdl.closing == CLOSE_NONE) sdl.closing = CLOSE_EDITOR;
        mark_close_handled();
        return;
    }
    // Whatever else arrived, an editor blocked in its idle wait looks again.
    struct WakeEditor {
        ~WakeEditor() { input_arrived(); }
    } wake_editor;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(e.key); break;
    case SDL_MOUSEMOTION: set_window_pointer(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: button_event(e.button); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: present_window(true); break;
        case SDL_WINDOWEVENT_LEAVE:
            // Where the pointer went is unknown unless a button holds it.
            if (shell.button_bits.load(std::memory_order_relaxed) == 0) set_pointer(-1, -1);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (sdl.closing == CLOSE_NONE) sdl.closing = CLOSE_FRAME;
            break;
        }
        break;
    case SDL_QUIT:
        if (sdl.closing == CLOSE_NONE) sdl.closing = CLOSE_FRAME;
        break;
    }
}

// Without a display SDL cannot block for events (it would poll every
// millisecond): the only events then are the ones pushed, so wait for a push.
static bool wait_dummy_event(SDL_Event& e, int wait_ms) {
    if (SDL_PollEvent(&e)) return true;
    if (wait_ms <= 0) return false;
    {
        std::unique_lock<std::mutex> hold(sdl.push_lock);
        sdl.push_done.wait_for(hold, std::chrono::milliseconds(wait_ms), [] { return sdl.pushed; });
        sdl.pushed = false;
    }
    return SDL_PollEvent(&e);
}

bool process_message() { return process_message_within(IDLE_WAIT_MS); }

bool process_message_within(int wait_ms) {
    if (sdl.closing != CLOSE_NONE) return false;
    SDL_Event e;
    bool got = sdl.dummy_driver ? wait_dummy_event(e, wait_ms)
               : wait_ms > 0   ? SDL_WaitEventTimeout(&e, wait_ms) != 0
                               : SDL_PollEvent(&e) != 0;
    if (got) {
        window_proc(e);
        while (sdl.closing == CLOSE_NONE && SDL_PollEvent(&e)) window_proc(e);
    }
    return sdl.closing == CLOSE_NONE;
}

void sdl_close_window() {
    {
        std::lock_guard<std::mutex> hold(sdl.lock);
        sdl.alive = false;
        sdl.close_handled = true;  // nobody waits for a window that is gone
        sdl.close_done.notify_all();
    }
    present_wakeup.store(nullptr);
    stop_colour_ticker();
    if (sdl.window) {
        SDL_CaptureMouse(SDL_FALSE);
        if (shell.full_screen) SDL_SetWindowFullscreen(sdl.window, 0);
    }
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    sdl.texture = nullptr;
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    sdl.surface = nullptr;
    sdl.surface_w = sdl.surface_h = 0;
    sdl.viewport = SDL_Rect{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    sdl.last_update = SDL_Rect{0, 0, 0, 0};
    shell.full_screen = 0;
    if (sdl.dummy_driver) SDL_DelEventWatch(note_queued, nullptr);
    sdl.dummy_driver = false;
    SDL_Quit();
}

static void run_editor(int argc, char** argv, EDITOR_ENTRY entry) {
    name_this_thread("editor");
    sdl.editor_status.store(entry(argc, argv));
    // An editor that ends without closing the window still ends the program.
    std::lock_guard<std::mutex> hold(sdl.lock);
    sdl.editor_finished = true;
    request_close();
}

[[noreturn]] static void end_process(int status) {
    std::fflush(nullptr);
    std::quick_exit(status);
}

// True when the environment names a display to open: an X or Wayland
// display, or a video driver asked for by name other than a windowless one.
static bool display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested && *requested && std::strcmp(requested, "dummy") != 0 && std::strcmp(requested, "offscreen") != 0;
}

// True when the X display named by DISPLAY takes a connection, opened and
// closed again through the X library as SDL's X driver would open it.
static bool x_display_answers() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    void* xlib = load_xlib();
    if (!xlib) return false;
    typedef Display* (*OPEN_DISPLAY)(const char*);
    typedef int (*CLOSE_DISPLAY)(Display*);
    OPEN_DISPLAY open_display = reinterpret_cast<OPEN_DISPLAY>(SDL_LoadFunction(xlib, "XOpenDisplay"));
    CLOSE_DISPLAY close_display = reinterpret_cast<CLOSE_DISPLAY>(SDL_LoadFunction(xlib, "XCloseDisplay"));
    Display* display = open_display && close_display ? open_display(name) : nullptr;
    if (display) close_display(display);
    SDL_UnloadObject(xlib);
    return display != nullptr;
#else
    return false;
#endif
}

// True when the Wayland display named by WAYLAND_DISPLAY (a socket in
// XDG_RUNTIME_DIR, or a path) takes a connection.
static bool wayland_display_answers() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    std::string socket_path = name;
    if (name[0] != '/') {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        if (!folder || !*folder) return false;
        socket_path = std::string(folder) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// False when the display the environment names cannot be opened: asked
// before SDL starts, since SDL's video start-up would go through every
// driver it has, and say so on stderr, before it gave up. A video driver
// asked for by name other than these two is left to SDL.
static bool named_display_answers() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested && *requested && std::strcmp(requested, "dummy") != 0 && std::strcmp(requested, "offscreen") != 0) {
        if (std::strcmp(requested, "x11") == 0) return x_display_answers();
        if (std::strcmp(requested, "wayland") == 0) return wayland_display_answers();
        return true;
    }
    return x_display_answers() || wayland_display_answers();
}

// SDL's windowless drivers asked for by name: a start without a display on purpose.
static bool windowless_asked() {
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested && (std::strcmp(requested, "dummy") == 0 || std::strcmp(requested, "offscreen") == 0);
}

// A value from the environment as a line can show it: control characters as \xHH.
static std::string shown_value(const char* value) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; p++) {
        if (*p < 0x20 || *p == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        } else {
            out += char(*p);
        }
    }
    return out;
}

// The program as a shell takes it back: quoted unless it is plain.
static std::string shell_word(const char* word) {
    std::string w = shown_value(word && *word ? word : "kinetor");
    if (w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") == std::string::npos)
        return w;
    std::string quoted = "'";
    for (char c : w) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Why an interactive start found no display, and what to do about it.
static std::string no_display_reason(const char* program) {
    std::string named;
    int count = 0;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (count++) named += " and ";
        named += std::string(name) + "=" + shown_value(value);
    }
    const std::string line = count == 0   ? "No display found: DISPLAY and WAYLAND_DISPLAY are not set."
                             : count == 1 ? "The display " + named + " could not be opened."
                                          : "The displays " + named + " could not be opened.";
    const std::string run = shell_word(program);
    return line + " Start the editor from a desktop session, or under Xvfb: xvfb-run " + run +
           ", or Xvfb :1 & DISPLAY=:1 " + run;
}

[[noreturn]] void platform_main(int argc, char** argv, EDITOR_ENTRY entry) {
    keep_freed_memory();
    const bool batch = argc == 2, display = display_named() && named_display_answers();
    if (!batch && !display && !windowless_asked()) {
        // Said before SDL starts: its video start-up would go through its
        // drivers first, and their complaints name no display.
        std::fprintf(stderr, "Unable To Create Window\n%s\n", no_display_reason(argc > 0 ? argv[0] : nullptr).c_str());
        end_process(1);
    }
    init_frame_clock();
    if (batch && !display) {
        // Nobody is there to look: the build runs on this thread with no
        // window, no SDL and no colour tick, and every box goes to stderr.
        unattended_run.store(true);
        end_process(entry(argc, argv));
    }
    if (batch || !display) {
        // A batch build's boxes must know whether anyone can answer them, and
        // a start that will find no display leaves the last log alone: the
        // window first.
        if (!sdl_open_window(batch)) end_process(1);
        sdl.editor = new std::thread(run_editor, argc, argv, entry);
    } else {
        // The editor makes its tables and draws its first screen while SDL
        // opens the display; what it presents meanwhile waits in the window
        // image and is shown once the window is there.
        sdl.window_thread = std::this_thread::get_id();
        sdl.editor = new std::thread(run_editor, argc, argv, entry);
        if (!sdl_open_window(false)) end_process(1);
    }
    {
        std::lock_guard<std::mutex> hold(sdl.lock);
        if (sdl.editor_finished) request_close();
    }
    while (process_message()) {}
    if (sdl_closed_from_frame()) {
        // The editor is still running: nothing of it is waited for.
        sdl_close_window();
        end_process(0);
    }
    sdl.editor->join();
    sdl_close_window();
    end_process(sdl.editor_status.load());
}
