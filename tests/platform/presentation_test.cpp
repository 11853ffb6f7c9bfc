/*
 * Checks headless presentation. create_screen_dib makes an 8-bit surface of palette indices, and
 * blit_rect, blit_screen and upload_palette show it in the window as 24-bit colours made from
 * 6-bit palette components times four. Each presented rectangle is logged after clipping to the
 * surface and the 1024 by 768 client area. Results are read back through window_pixel and
 * headless_presented, covering clipping at every edge and at int overflow, surface size limits,
 * and blits merged into one dirty rectangle between wakeups of the window thread.
 */
#include "platform/platform.h"
#include "platform/shell_internal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

class Presentation : public ::testing::Test {
protected:
    void SetUp() override {
        headless_start();
        pixels = create_screen_dib(1024, 768);
        ASSERT_NE(pixels, nullptr);
        std::memset(palette, 0, sizeof palette);
    }
    // Entries are three bytes, red, green and blue, at index * 3, in the 0 to 63 range the shown
    // colour multiplies by four.
    void set_entry(int i, uint8 r, uint8 g, uint8 b) {
        palette[i * 3] = r;
        palette[i * 3 + 1] = g;
        palette[i * 3 + 2] = b;
    }
    uint8* pixels = nullptr;
    uint8 palette[768];
};

// Compares all four fields of two presented rectangles.
bool same(const PRESENTED_RECT& a, const PRESENTED_RECT& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(Presentation, ColoursAreThePaletteComponentsTimesFour) {
    set_entry(5, 63, 32, 1);
    set_entry(6, 0, 0, 0x3F);
    pixels[20 * 1024 + 10] = 5;
    pixels[20 * 1024 + 11] = 6;
    blit_rect(10, 20, 2, 1, palette);
    // 63, 32 and 1 times four are 252, 128 and 4, which is 0xFC8004.
    EXPECT_EQ(window_pixel(10, 20), 0xFC8004u);
    EXPECT_EQ(window_pixel(11, 20), 0x0000FCu);
    EXPECT_EQ(window_pixel(12, 20), 0u);

    // The palette in force at the next presentation is the one shown.
    set_entry(5, 1, 2, 3);
    blit_rect(10, 20, 1, 1, palette);
    EXPECT_EQ(window_pixel(10, 20), 0x04080Cu);
}

TEST_F(Presentation, ColourTableIsBlackUntilThePaletteArrives) {
    pixels[0] = 7;
    set_entry(7, 10, 10, 10);
    // A null palette uses the colour table already in force; none has been set, so every index
    // shows black.
    blit_rect(0, 0, 1, 1, nullptr);
    EXPECT_EQ(window_pixel(0, 0), 0u);
    set_dib_colours(palette);
    blit_rect(0, 0, 1, 1, nullptr);  // no palette: the table in force
    // The table from set_dib_colours gives 10 * 4 = 40, 0x28, for each component.
    EXPECT_EQ(window_pixel(0, 0), 0x282828u);
}

// want is the rectangle expected in the log after clipping; shown false means nothing is logged or
// drawn.
struct ClipCase { int x, y, w, h; bool shown; PRESENTED_RECT want; };

TEST_F(Presentation, RectanglesAreClippedToTheSurface) {
    // At -10,-5 a 20 by 10 rectangle keeps 10 by 5 from the origin, and at 1020,760 it keeps 4 by
    // 8. An INT_MAX size from 10,10 clips to 1014 by 758 without overflow. Rectangles wholly off
    // the surface, or of zero or negative size, present nothing.
    const ClipCase cases[] = {
        {10, 20, 30, 40, true, {10, 20, 30, 40}},
        {-10, -5, 20, 10, true, {0, 0, 10, 5}},
        {1020, 760, 10, 10, true, {1020, 760, 4, 8}},
        {-100, -100, 5000, 5000, true, {0, 0, 1024, 768}},
        {10, 10, INT_MAX, INT_MAX, true, {10, 10, 1014, 758}},
        {INT_MAX, 0, INT_MAX, 5, false, {}},
        {1024, 0, 5, 5, false, {}},
        {0, 768, 5, 5, false, {}},
        {-20, 0, 20, 5, false, {}},
        {5, 5, 0, 4, false, {}},
        {5, 5, -3, 4, false, {}},
    };
    set_entry(1, 63, 63, 63);
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        // A fresh start per case, so the log and the window hold only this case's blit.
        headless_start();
        pixels = create_screen_dib(1024, 768);
        std::memset(pixels, 1, 1024 * 768);
        blit_rect(c.x, c.y, c.w, c.h, palette);
        const auto& log = headless_presented();
        ASSERT_EQ(log.size(), c.shown ? 1u : 0u);
        if (!c.shown) {
            EXPECT_EQ(window_pixel(0, 0), 0u);
            continue;
        }
        EXPECT_TRUE(same(log[0], c.want));
        const PRESENTED_RECT& r = c.want;
        EXPECT_EQ(window_pixel(r.x, r.y), 0xFCFCFCu);
        EXPECT_EQ(window_pixel(r.x + r.width - 1, r.y + r.height - 1), 0xFCFCFCu);
        // Each neighbour just outside must stay black; a side on the surface edge has none.
        if (r.x > 0) {
            EXPECT_EQ(window_pixel(r.x - 1, r.y), 0u);
        }
        if (r.y > 0) {
            EXPECT_EQ(window_pixel(r.x, r.y - 1), 0u);
        }
        if (r.x + r.width < 1024) {
            EXPECT_EQ(window_pixel(r.x + r.width, r.y), 0u);
        }
        if (r.y + r.height < 768) {
            EXPECT_EQ(window_pixel(r.x, r.y + r.height), 0u);
        }
    }
}

TEST_F(Presentation, SmallerSurfaceShowsInTheTopLeftOfTheClientArea) {
    // The client area stays 1024 by 768, so window pixels right of or below the 640 by 480 surface
    // stay black.
    pixels = create_screen_dib(640, 480);
    ASSERT_NE(pixels, nullptr);
    std::memset(pixels, 2, 640 * 480);
    set_entry(2, 0, 63, 0);
    blit_screen(palette);
    ASSERT_EQ(headless_presented().size(), 1u);
    EXPECT_TRUE(same(headless_presented()[0], PRESENTED_RECT{0, 0, 640, 480}));
    EXPECT_EQ(window_pixel(639, 479), 0x00FC00u);
    EXPECT_EQ(window_pixel(640, 0), 0u);
    blit_rect(600, 400, 100, 100, palette);
    // 600 + 100 clips to 640 and 400 + 100 to 480, leaving 40 by 80.
    EXPECT_TRUE(same(headless_presented()[1], PRESENTED_RECT{600, 400, 40, 80}));
    EXPECT_EQ(window_pixel(-1, 0), 0u);
    EXPECT_EQ(window_pixel(1024, 0), 0u);
}

TEST_F(Presentation, UploadPaletteRepaintsTheWholeWindow) {
    std::memset(pixels, 3, 1024 * 768);
    set_entry(3, 10, 0, 0);
    blit_rect(0, 0, 2, 2, palette);
    set_entry(3, 0, 0, 20);
    upload_palette(palette);
    // 20 * 4 = 80, 0x50, in blue, even where the 2 by 2 blit never reached.
    EXPECT_EQ(window_pixel(0, 0), 0x000050u);
    EXPECT_EQ(window_pixel(1023, 767), 0x000050u);
    ASSERT_EQ(headless_presented().size(), 2u);
    EXPECT_TRUE(same(headless_presented()[1], PRESENTED_RECT{0, 0, 1024, 768}));
}

TEST_F(Presentation, SurfaceIsReplacedAndSizesAreChecked) {
    EXPECT_EQ(headless_surface(), pixels);
    // A refused size also drops the previous surface.
    EXPECT_EQ(create_screen_dib(0, 768), nullptr);
    EXPECT_EQ(headless_surface(), nullptr);
    EXPECT_EQ(create_screen_dib(SURFACE_MAX_WIDTH + 1, 10), nullptr);
    EXPECT_EQ(create_screen_dib(10, -1), nullptr);
    uint8* big = create_screen_dib(SURFACE_MAX_WIDTH, SURFACE_MAX_HEIGHT);
    ASSERT_NE(big, nullptr);
    // Every 4099th byte of the largest surface is sampled to check it starts zeroed.
    for (int i = 0; i < SURFACE_MAX_WIDTH * SURFACE_MAX_HEIGHT; i += 4099) ASSERT_EQ(big[i], 0);
    blit_screen(palette);  // clipped to the client area
    EXPECT_TRUE(same(headless_presented().back(), PRESENTED_RECT{0, 0, 1024, 768}));
    release_screen_dib();
    blit_screen(palette);  // nothing to show, nothing logged
    EXPECT_EQ(headless_presented().size(), 1u);
    headless_clear_presented();
    EXPECT_TRUE(headless_presented().empty());
}

// Incremented by count_wakeup, which the dirty-union test installs as present_wakeup.
int wakeups = 0;
void count_wakeup() { wakeups++; }

TEST_F(Presentation, WindowThreadIsWokenOnceForTheDirtyUnion) {
    wakeups = 0;
    present_wakeup.store(count_wakeup);
    blit_rect(10, 10, 5, 5, palette);
    blit_rect(100, 200, 10, 1, palette);
    // The second blit only widens the pending dirty rectangle, with no second wakeup.
    EXPECT_EQ(wakeups, 1);
    // This lets the next blit wake the window thread again, as the count of 2 below shows.
    present_wakeup_done();
    RECT32 r;
    {
        std::lock_guard<std::mutex> hold(presentation_lock());
        ASSERT_TRUE(take_dirty_rect(r));
    }
    // The union of 10,10 to 15,15 and 100,200 to 110,201, rights and bottoms exclusive, is 10,10
    // to 110,201.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 201);
    {
        std::lock_guard<std::mutex> hold(presentation_lock());
        // Taking the rectangle clears it, so a second take finds nothing.
        EXPECT_FALSE(take_dirty_rect(r));
    }
    blit_rect(0, 0, 1, 1, palette);
    EXPECT_EQ(wakeups, 2);
    present_wakeup.store(nullptr);
}

}  // namespace
