// Window-system test support: a headless screen with fresh state, pixel
// read-back and a surface dump for looking at what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/fresh_winsys.h"
#include "winsys/winsys.h"

// The editor's screen, opened on fresh state (null on failure).
SCREEN* winsys_open_test_screen();
// Closes the screen if one is open.
void winsys_close_test_screen();

// A copy of a rectangle of the current screen's pixels, rows top to bottom.
std::vector<uint8> screen_pixels(int x, int y, int width, int height);
uint8 screen_pixel(int x, int y);
// Writes the current screen through its palette as a binary PPM.
bool write_screen_ppm(const std::string& path);

// DirectInput scan code of an unshifted character (lower case, digits,
// blank, . / - = ; and ,), 0 for others.
uint8 scan_of(char c);
// Scripted key presses that type the text, one poll each; capitals and
// shifted signs ('*', '?', '_') with Shift held around them.
void script_text(const char* text);

// Scripted answers to the next list requester: a click on visible row
// (0 to 15) then Okay; Cancel; the close box.
void script_list_pick(int row);
void script_list_cancel();
void script_list_close();

// A headless screen per test.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    SCREEN* screen = nullptr;
};

// A headless screen and a temporary working directory per test.
class ScreenFileTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
    SCREEN* screen = nullptr;
};
