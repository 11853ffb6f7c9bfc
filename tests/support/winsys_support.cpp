/*
 * Opens and closes a headless editor screen for tests, reads its pixels back, dumps it as a PPM
 * image, and scripts keyboard and list-requester input. The pixel and dump helpers read whatever
 * screen current_screen holds, so they expect the fixtures' SetUp to have opened one. Text
 * scripting maps each character to an unshifted scan code, or else finds it in the shifted key
 * table and presses that key with Shift held. The list helpers click fixed points of the requester
 * box, each click followed by idle polls.
 */
#include "support/winsys_support.h"

#include <cstdio>

SCREEN* winsys_open_test_screen() {
    winsys_fresh_state();
    return open_screen(EDITOR_SCREEN_MODE, " ");
}

void winsys_close_test_screen() {
    if (current_screen) close_scrn(current_screen);
}

std::vector<uint8> screen_pixels(int x, int y, int width, int height) {
    std::vector<uint8> out;
    SCREEN* s = current_screen;
    if (!s || !s->pixels) return out;
    for (int r = y; r < y + height; r++)
        for (int c = x; c < x + width; c++)
            out.push_back(r >= 0 && r < s->height && c >= 0 && c < s->width ? s->pixels[size_t(r) * s->width + c] : 0);
    return out;
}

uint8 screen_pixel(int x, int y) {
    SCREEN* s = current_screen;
    return s->pixels[size_t(y) * s->width + x];
}

bool write_screen_ppm(const std::string& path) {
    SCREEN* s = current_screen;
    if (!s || !s->pixels) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", s->width, s->height);
    for (int i = 0; i < s->width * s->height; i++) {
        const uint8* rgb = s->palette + 3 * s->pixels[i];
        // Each palette component is multiplied by 4 to spread it over the 0-255 range of the file,
        // so 63 becomes 252.
        uint8 px[3] = {uint8(rgb[0] * 4), uint8(rgb[1] * 4), uint8(rgb[2] * 4)};
        std::fwrite(px, 1, 3, f);
    }
    // A failing close is reported as failure as well, since buffered bytes may not have reached
    // the file.
    return std::fclose(f) == 0;
}

uint8 scan_of(char c) {
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    // Each row string lists its keys in order, so a key's code is its row's first code plus its
    // position: 'e' is at position 2 of the second row, giving 0x10 + 2 = 0x12.
    static const uint8 first[] = {0x02, 0x10, 0x1E, 0x2C};
    if (c == ' ') return 0x39;
    for (int r = 0; r < 4; r++)
        for (int i = 0; rows[r][i]; i++)
            if (rows[r][i] == c) return uint8(first[r] + i);
    // Returning 0 tells script_text to look the character up in the shifted key table instead.
    return 0;
}

void script_text(const char* text) {
    for (const char* p = text; *p; p++) {
        if (uint8 scan = scan_of(*p)) {
            headless_script_key(scan);
            continue;
        }
        // A capital or a shifted sign: its key with Shift held.
        uint8 shifted = 0;
        // The search starts at code 1 and stops at the first match, so the lowest code wins when a
        // character appears twice.
        for (int code = 1; code < KEY_TABLE_LOOKUPS && !shifted; code++)
            if (shifted_key_chars[code] == uint8(*p)) shifted = uint8(code);
        // Shift goes down before the key press and up after it, so the scripted key is seen with
        // Shift held.
        headless_script_key_down(SC_LSHIFT);
        headless_script_key(shifted);
        headless_script_key_up(SC_LSHIFT);
    }
}

// The list requester's box: 500 by 196, centred; rows 9 high from 10 down.
static const int LIST_X = (1024 - 500) / 2, LIST_Y = (768 - 196) / 2;

static void script_list_click(int x, int y) {
    headless_script_click(x, y);
    headless_script_idle(2);
}

void script_list_pick(int row) {
    // Row centres sit 4 pixels into each 9-pixel row. LIST_Y is 286 and LIST_X is 262, so row 0 is
    // clicked at (362, 300). The second click, on Okay, then confirms the pick.
    script_list_click(LIST_X + 100, LIST_Y + 10 + 9 * row + 4);
    script_list_click(LIST_X + 50, LIST_Y + 185);
}

void script_list_cancel() { script_list_click(LIST_X + 400, LIST_Y + 185); }

void script_list_close() { script_list_click(LIST_X + 5, LIST_Y + 5); }

void ScreenTest::SetUp() {
    screen = winsys_open_test_screen();
    ASSERT_NE(screen, nullptr);
}

void ScreenTest::TearDown() { winsys_close_test_screen(); }

void ScreenFileTest::SetUp() {
    // The temporary directory is set up before the screen opens and torn down after it closes, in
    // reverse order.
    TempDirTest::SetUp();
    screen = winsys_open_test_screen();
    ASSERT_NE(screen, nullptr);
}

void ScreenFileTest::TearDown() {
    winsys_close_test_screen();
    TempDirTest::TearDown();
}
