// The SDL backend under the dummy video driver, driven by pushed SDL events
// through the real pump.
#include "platform/sdl_window.h"
#include "platform/shell_internal.h"
#include "support/sdl_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

namespace {

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        headless_start();
        ASSERT_TRUE(sdl_open_window(false, present_path()));
        window_id = SDL_GetWindowID(sdl_window());
    }
    virtual PRESENT_PATH present_path() const { return PRESENT_AUTO; }
    void TearDown() override { sdl_close_window(); }

    void key(SDL_Scancode code, bool down, bool repeat = false) {
        ASSERT_TRUE(push_sdl_key(window_id, code, down, repeat));
    }
    void button(Uint8 which, bool down, int x, int y) { ASSERT_TRUE(push_sdl_button(window_id, which, down, x, y)); }
    void motion(int x, int y) { ASSERT_TRUE(push_sdl_motion(window_id, x, y)); }
    void window_event(Uint8 which) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id;
        e.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Everything pushed so far is handled after a few passes.
    static void pump(int passes = 3) {
        for (int i = 0; i < passes; i++) ASSERT_TRUE(process_message());
    }
    // Only what is waiting already: presentations and resizes queue their
    // events at once.
    static void flush() {
        for (int i = 0; i < 2; i++) ASSERT_TRUE(process_message_within(0));
    }
    static std::vector<int> drain() {
        std::vector<int> codes;
        while (uint8 c = pop_key()) codes.push_back(c);
        return codes;
    }
    Uint32 window_id = 0;
};

TEST_F(SdlWindow, PushedKeyEventsReachTheQueueThroughTheScanCodeTable) {
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_A, true, true);  // key repeat
    key(SDL_SCANCODE_A, false);
    key(SDL_SCANCODE_RSHIFT, true);
    key(SDL_SCANCODE_KP_ENTER, true);
    pump();
    EXPECT_EQ(drain(), (std::vector<int>{0x1E, 0x1E, 0x36, 0x36, 0x9C}));
    EXPECT_EQ(read_qualifiers(), 0x83);
    key(SDL_SCANCODE_KP_ENTER, false);
    key(SDL_SCANCODE_RSHIFT, false);
    pump();
    EXPECT_EQ(drain(), std::vector<int>{0x36});
    EXPECT_EQ(read_qualifiers(), 0x80);
}

TEST_F(SdlWindow, ChordsLetGoQualifierFirstQueueOnlyTheChord) {
    // The order X gives for xdotool's "key alt+o ctrl+p".
    pump();
    drain();
    for (auto [modifier, letter] : {std::pair{SDL_SCANCODE_LALT, SDL_SCANCODE_O}, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_P}}) {
        key(modifier, true);
        key(letter, true);
        key(modifier, false);
        key(letter, false);
    }
    pump();
    uint8 flags = 0;
    EXPECT_EQ(pop_key_entry(&flags), 0x18);
    EXPECT_EQ(flags, KEY_PRESSED | 0x08);
    EXPECT_EQ(pop_key_entry(&flags), 0x19);
    EXPECT_EQ(flags, KEY_PRESSED | 0x04);
    EXPECT_EQ(pop_key_entry(&flags), 0);  // no plain O or P behind them
}

TEST_F(SdlWindow, BoundedPumpWaitsNoLongerThanAskedAndStillHandlesEvents) {
    pump();  // whatever the window's opening queued
    drain();
    // Nothing waiting: the bounded pass ends near its bound, not at the
    // half-second safety net.
    for (int bound : {0, 30}) {
        SCOPED_TRACE(bound);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(process_message_within(bound));
        const auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_LT(took, std::chrono::milliseconds(bound + 300));
    }
    key(SDL_SCANCODE_A, true);
    ASSERT_TRUE(process_message_within(0));
    EXPECT_EQ(drain(), std::vector<int>{0x1E});
}

TEST_F(SdlWindow, ScanCodeTableSpotChecks) {
    const struct { SDL_Scancode sdl; int scan; } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_F24, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(sdl_scan_code(c.sdl), c.scan) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(sdl_scan_code(-1), 0);
    EXPECT_EQ(sdl_scan_code(SDL_NUM_SCANCODES), 0);
}

TEST_F(SdlWindow, AltEnterTogglesOnceAndQueuesNothingForTheEnter) {
    key(SDL_SCANCODE_LALT, true);
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, true, true);
    key(SDL_SCANCODE_RETURN, true, true);
    key(SDL_SCANCODE_RETURN, false);
    key(SDL_SCANCODE_LALT, false);
    pump();
    EXPECT_EQ(shell.full_screen, 1);
    EXPECT_TRUE(drain().empty());

    button(SDL_BUTTON_LEFT, true, 10, 10);
    key(SDL_SCANCODE_RALT, true);
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    key(SDL_SCANCODE_RALT, false);
    pump();
    EXPECT_EQ(shell.full_screen, 0);
    EXPECT_EQ(drain(), std::vector<int>{0xB8});  // right Alt queues itself, the Enter nothing
    EXPECT_EQ(button_bits.load(), 1);             // the mouse state is untouched
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_window(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);

    key(SDL_SCANCODE_RETURN, true);  // Enter alone is a key like any other
    key(SDL_SCANCODE_RETURN, false);
    pump();
    EXPECT_EQ(drain(), std::vector<int>{0x1C});
    EXPECT_EQ(shell.full_screen, 0);
}

TEST_F(SdlWindow, ButtonsAndPointerIncludingOutsideTheWindow) {
    button(SDL_BUTTON_LEFT, true, 100, 200);
    pump();
    read_mouse();
    EXPECT_EQ(mouse_x, 100);
    EXPECT_EQ(mouse_y, 200);
    EXPECT_EQ(mouse_buttons, 1);

    motion(-30, 900);           // dragged out of the window
    window_event(SDL_WINDOWEVENT_LEAVE);
    button(SDL_BUTTON_RIGHT, true, -30, 900);
    pump();
    read_mouse();
    EXPECT_EQ(mouse_x, -30);
    EXPECT_EQ(mouse_y, 900);
    EXPECT_EQ(mouse_buttons, 3);

    button(SDL_BUTTON_LEFT, false, -30, 900);  // released outside: not stuck
    button(SDL_BUTTON_MIDDLE, true, -30, 900);
    button(SDL_BUTTON_RIGHT, false, -31, 901);
    pump();
    read_mouse();
    EXPECT_EQ(mouse_buttons, 0);
    EXPECT_EQ(mouse_x, -31);

    window_event(SDL_WINDOWEVENT_LEAVE);  // no button holds the pointer: position unknown
    pump();
    read_mouse();
    EXPECT_EQ(mouse_x, -1);
    EXPECT_EQ(mouse_y, -1);
}

// A press released before the editor polls is read as down once, then up;
// a held button stays down poll after poll.
TEST_F(SdlWindow, PressReleasedBeforeThePollIsLatchedForOneRead) {
    button(SDL_BUTTON_LEFT, true, 40, 50);
    button(SDL_BUTTON_LEFT, false, 40, 50);
    button(SDL_BUTTON_RIGHT, true, 41, 50);
    button(SDL_BUTTON_RIGHT, false, 41, 50);
    pump();
    EXPECT_EQ(button_bits.load(), 0);
    read_mouse();
    EXPECT_EQ(mouse_buttons, 3);
    read_mouse();
    EXPECT_EQ(mouse_buttons, 0);

    button(SDL_BUTTON_LEFT, true, 40, 50);
    pump();
    for (int i = 0; i < 3; i++) {
        read_mouse();
        EXPECT_EQ(mouse_buttons, 1);
    }
    button(SDL_BUTTON_LEFT, false, 40, 50);
    pump();
    read_mouse();
    EXPECT_EQ(mouse_buttons, 0);  // read down already: the release shows at once
}

// Input wakes an editor blocked in its idle wait; without input the wait
// lasts until its deadline.
TEST_F(SdlWindow, IdleWaitEndsAtInputOrDeadline) {
    idle_pause(0);
    auto t0 = std::chrono::steady_clock::now();
    idle_pause(elapsed_ms() + 30);
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 29);

    std::atomic<bool> woke{false};
    std::chrono::steady_clock::time_point woke_at;
    std::thread editor([&] {
        idle_pause(elapsed_ms() + 5000);
        woke_at = std::chrono::steady_clock::now();
        woke.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t0 = std::chrono::steady_clock::now();
    motion(7, 8);
    while (!woke.load()) {
        ASSERT_TRUE(process_message());
        ASSERT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    }
    editor.join();
    EXPECT_LT(woke_at - t0, std::chrono::milliseconds(300));
}

// Both ways of presenting, forced: the renderer one is the dummy driver's
// software renderer here.
class SdlPresent : public SdlWindow, public ::testing::WithParamInterface<PRESENT_PATH> {
protected:
    PRESENT_PATH present_path() const override { return GetParam(); }
};

TEST_P(SdlPresent, BlitIsShownByTheWindowThreadAndTheTickRuns) {
    ASSERT_EQ(sdl_present_path(), GetParam());
    EXPECT_EQ(sdl_renderer() != nullptr, GetParam() == PRESENT_RENDERER);
    uint8* pixels = create_screen_dib(1024, 768);
    ASSERT_NE(pixels, nullptr);
    uint8 palette[768] = {};
    palette[9 * 3] = 63;
    palette[9 * 3 + 2] = 32;
    pixels[6 * 1024 + 5] = 9;
    pixels[767 * 1024 + 1023] = 9;
    blit_rect(0, 0, 16, 16, palette);
    EXPECT_EQ(window_pixel(5, 6), 0xFC0080u);
    pump();
    EXPECT_EQ(sdl_shown_pixel(5, 6), 0xFC0080u);
    EXPECT_EQ(sdl_shown_pixel(4, 6), 0u);
    EXPECT_EQ(sdl_shown_pixel(1023, 767), 0u);  // not presented yet
    blit_rect(1000, 700, 24, 68, palette);
    pump();
    EXPECT_EQ(sdl_shown_pixel(1023, 767), 0xFC0080u);
    EXPECT_EQ(sdl_shown_pixel(5, 6), 0xFC0080u);  // what was shown before stays

    int before = colour_counter.load();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    while (std::chrono::steady_clock::now() < until) ASSERT_TRUE(process_message());
    EXPECT_NE(colour_counter.load(), before);
}

INSTANTIATE_TEST_SUITE_P(BothWays, SdlPresent, ::testing::Values(PRESENT_RENDERER, PRESENT_SURFACE),
                         [](const ::testing::TestParamInfo<PRESENT_PATH>& info) {
                             return info.param == PRESENT_RENDERER ? "Renderer" : "Surface";
                         });

// SDL's dummy driver offers only a software renderer: the window surface is
// used instead, and only what changed is handed to it.
TEST_F(SdlWindow, SoftwareRendererGivesWayToTheWindowSurfaceUpdatedByRectangle) {
    EXPECT_EQ(sdl_present_path(), PRESENT_SURFACE);
    EXPECT_EQ(sdl_renderer(), nullptr);
    uint8* pixels = create_screen_dib(1024, 768);
    ASSERT_NE(pixels, nullptr);
    flush();
    uint8 palette[768] = {};
    palette[3 * 3 + 1] = 63;
    const struct { int x, y, w, h; SDL_Rect want; } cases[] = {
        {900, 0, 124, 10, {900, 0, 124, 10}},     // the clock
        {-5, 760, 20, 20, {0, 760, 15, 8}},       // clipped to the client area
        {0, 0, 1024, 768, {0, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        blit_rect(c.x, c.y, c.w, c.h, palette);
        flush();
        const SDL_Rect got = sdl_last_update();
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
    }
    // Two presentations before the window thread looks are shown as one
    // rectangle around both.
    blit_rect(10, 20, 5, 5, palette);
    blit_rect(30, 10, 5, 5, palette);
    flush();
    const SDL_Rect both = sdl_last_update();
    EXPECT_EQ(both.x, 10);
    EXPECT_EQ(both.y, 10);
    EXPECT_EQ(both.w, 25);
    EXPECT_EQ(both.h, 15);
    // An expose shows everything again.
    window_event(SDL_WINDOWEVENT_EXPOSED);
    flush();
    EXPECT_EQ(sdl_last_update().w, 1024);
    EXPECT_EQ(sdl_last_update().h, 768);
}

// A window of another size (full screen on a bigger desktop) shows the client
// area as large as fits, centred on black, each window pixel the client pixel
// nearest its centre; the surface is got again after the resize, a change is
// shown only where it lands, and pointer positions come back as client ones.
TEST_F(SdlWindow, SurfaceScalesTheClientAreaIntoAResizedWindow) {
    uint8* pixels = create_screen_dib(1024, 768);
    ASSERT_NE(pixels, nullptr);
    uint8 palette[768];
    for (int i = 0; i < 256; i++) {
        palette[i * 3] = uint8(i & 63);
        palette[i * 3 + 1] = uint8(i >> 6);
        palette[i * 3 + 2] = 63;  // nothing is black
    }
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++) pixels[y * 1024 + x] = uint8(x + 3 * y);
    auto index_of = [](uint32 colour) { return int((colour >> 18 & 63) | (colour >> 10 & 3) << 6); };
    blit_screen(palette);
    flush();

    const struct { int w, h; SDL_Rect area; } sizes[] = {
        {1280, 1024, {0, 32, 1280, 960}},   // letterboxed
        {1600, 900, {200, 0, 1200, 900}},   // bars at the sides
        {2048, 1536, {0, 0, 2048, 1536}},   // twice the size
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
        SDL_SetWindowSize(sdl_window(), size.w, size.h);
        flush();
        const SDL_Rect& a = size.area;
        int wrong = 0;
        for (int y = 0; y < size.h; y += 3)
            for (int x = 0; x < size.w; x += 1) {
                const uint32 shown = sdl_shown_pixel(x, y);
                if (x < a.x || x >= a.x + a.w || y < a.y || y >= a.y + a.h) {
                    wrong += shown != 0;
                    continue;
                }
                // The client pixel under the window pixel's centre; a centre on
                // an edge across takes the pixel farther from the middle.
                const double across = (x - a.x + 0.5) * 1024 / a.w;
                int cx = int(across);
                if (across == cx && cx < 512) cx--;
                const int cy = int((y - a.y + 0.5) * 768 / a.h);
                wrong += shown == 0 || index_of(shown) != ((cx + 3 * cy) & 255);
            }
        EXPECT_EQ(wrong, 0);

        // One client pixel changes: the window part updated covers its image and little more.
        pixels[400 * 1024 + 500] = 0;
        blit_rect(500, 400, 1, 1, palette);
        flush();
        const SDL_Rect got = sdl_last_update();
        const double sx = a.w / 1024.0, sy = a.h / 768.0;
        EXPECT_GE(got.x, a.x + int(500 * sx) - 1);
        EXPECT_LE(got.x + got.w, a.x + int(501 * sx) + 2);
        EXPECT_GE(got.y, a.y + int(400 * sy) - 1);
        EXPECT_LE(got.y + got.h, a.y + int(401 * sy) + 2);
        EXPECT_EQ(index_of(sdl_shown_pixel(a.x + int(500.5 * sx), a.y + int(400.5 * sy))), 0);
        pixels[400 * 1024 + 500] = uint8(500 + 1200);
        blit_rect(500, 400, 1, 1, palette);
        flush();

        const struct { int wx, wy, cx, cy; } points[] = {
            {a.x, a.y, 0, 0},
            {a.x + a.w - 1, a.y + a.h - 1, 1023, 767},
            {a.x + a.w / 2, a.y + a.h / 2, 512, 384},
        };
        for (const auto& p : points) {
            button(SDL_BUTTON_LEFT, true, p.wx, p.wy);
            button(SDL_BUTTON_LEFT, false, p.wx, p.wy);
            flush();
            read_mouse();
            EXPECT_EQ(mouse_x, p.cx) << p.wx;
            EXPECT_EQ(mouse_y, p.cy) << p.wy;
        }
        if (a.x > 0) {
            motion(a.x - 40, 5);
            flush();
            read_mouse();
            EXPECT_LT(mouse_x, 0);  // on the bar left of the client area
        }
    }
    SDL_SetWindowSize(sdl_window(), 1024, 768);
    flush();
    EXPECT_EQ(index_of(sdl_shown_pixel(1023, 767)), (1023 + 3 * 767) & 255);
    motion(1023, 767);
    flush();
    read_mouse();
    EXPECT_EQ(mouse_x, 1023);
}

TEST_F(SdlWindow, EditorThreadPresentsAndClosesWhileTheWindowThreadPumps) {
    uint8* pixels = create_screen_dib(1024, 768);
    ASSERT_NE(pixels, nullptr);
    std::atomic<bool> returned{false};
    std::thread editor([&] {
        uint8 palette[768] = {};
        palette[3] = 63;
        for (int i = 0; i < 200; i++) {
            pixels[(i % 768) * 1024 + i] = 1;
            blit_rect(i, i % 768, 1, 1, palette);
            if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close_main_window();
        returned.store(true);
    });
    int passes = 0;
    while (process_message()) ASSERT_LT(++passes, 2000);
    editor.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(sdl_closed_from_frame());
    EXPECT_EQ(sdl_shown_pixel(199, 199), 0xFC0000u);  // the last presentation reached the window
    EXPECT_FALSE(process_message());
}

TEST_F(SdlWindow, CloseFromTheFrame) {
    window_event(SDL_WINDOWEVENT_CLOSE);
    int passes = 0;
    while (process_message()) ASSERT_LT(++passes, 100);
    EXPECT_TRUE(sdl_closed_from_frame());
}

}  // namespace
