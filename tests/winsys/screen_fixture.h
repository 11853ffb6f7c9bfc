// Shared fixture for the screen, font, event and menu tests: a fresh headless
// shell and an open 1024x768 screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/winsys_support.h"
#include "winsys/winsys.h"

struct PIXEL_BOX {
    int left, top, right, bottom;  // inclusive; left > right when nothing changed
    int count;
};

// Fresh shell and window-system state, no screen.
inline void reset_window_system() { winsys_fresh_state(); }

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reset_window_system();
        screen = open_screen(EDITOR_SCREEN_MODE, " ");
        ASSERT_NE(screen, nullptr);
        headless_clear_presented();
    }
    void TearDown() override {
        if (current_screen) close_scrn(current_screen);
        reset_window_system();
    }

    uint8 px(int x, int y) const { return screen->pixels[y * screen->width + x]; }
    std::vector<uint8> snapshot() const {
        return std::vector<uint8>(screen->pixels, screen->pixels + screen->width * screen->height);
    }
    // Bounding box and number of pixels that differ from an earlier snapshot.
    PIXEL_BOX changed_since(const std::vector<uint8>& before) const {
        PIXEL_BOX box{screen->width, screen->height, -1, -1, 0};
        for (int y = 0; y < screen->height; y++) {
            for (int x = 0; x < screen->width; x++) {
                if (px(x, y) == before[y * screen->width + x]) continue;
                box.count++;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
        return box;
    }
    // Every pixel of the rectangle has the pen.
    ::testing::AssertionResult all_pen(int x, int y, int w, int h, uint8 pen) const {
        for (int r = y; r < y + h; r++) {
            for (int c = x; c < x + w; c++) {
                if (px(c, r) != pen)
                    return ::testing::AssertionFailure() << "pixel (" << c << ", " << r << ") is "
                                                         << int(px(c, r)) << ", not " << int(pen);
            }
        }
        return ::testing::AssertionSuccess();
    }
    // The glyph of c sits at (x, y): its set bits in the pen, its clear bits
    // not in the pen.
    ::testing::AssertionResult glyph_at(int x, int y, uint8 c, uint8 pen) const {
        const uint8* g = font_glyphs[c - FONT_FIRST_CHAR];
        for (int r = 0; r < 8; r++) {
            for (int col = 0; col < g[0]; col++) {
                bool set = g[1 + r] & (0x80 >> col);
                if (set != (px(x + col, y + r) == pen))
                    return ::testing::AssertionFailure() << "glyph '" << char(c) << "' differs at ("
                                                         << x + col << ", " << y + r << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }
    bool presented(int x, int y, int w, int h) const {
        for (const PRESENTED_RECT& r : headless_presented()) {
            if (r.x == x && r.y == y && r.width == w && r.height == h) return true;
        }
        return false;
    }

    // Scripted pointer input: each get_event takes one step.
    EVENT move_to(int x, int y) {
        headless_script_pointer(x, y);
        EVENT e = *get_event();
        drain();
        return e;
    }
    // Move, press and release the buttons; returns the event of the press.
    EVENT click(int x, int y, int bits = 1) {
        headless_script_pointer(x, y);
        headless_script_hold(bits, 1);
        headless_script_idle(1);
        get_event();
        EVENT e = *get_event();
        drain();
        return e;
    }
    // Polls until the script is used up (the release, slack steps).
    void drain() {
        while (headless_script_remaining() > 0) get_event();
    }

    SCREEN* screen = nullptr;
};
