#include <string>

#include "winsys/screen_fixture.h"

namespace {

// Columns that hold at least one pen pixel in rows y .. y + 7.
std::vector<int> inked_columns(const SCREEN* s, int y, uint8 pen) {
    std::vector<int> cols;
    for (int x = 0; x < s->width; x++) {
        for (int r = y; r < y + 8; r++) {
            if (s->pixels[r * s->width + x] == pen) {
                cols.push_back(x);
                break;
            }
        }
    }
    return cols;
}

int leftmost_ink(const SCREEN* s, int y, uint8 pen) {
    std::vector<int> cols = inked_columns(s, y, pen);
    return cols.empty() ? -1 : cols.front();
}

TEST(Font, GlyphsStayInsideTheirWidthAndAreNotBlank) {
    for (int c = 33; c <= 127; c++) {
        const uint8* g = font_glyphs[c - 33];
        ASSERT_GE(g[0], 1) << c;
        ASSERT_LE(g[0], 8) << c;
        EXPECT_EQ(glyph_width(uint8(c)), g[0]) << c;
        uint8 used = 0;
        for (int r = 0; r < 8; r++) used = uint8(used | g[1 + r]);
        EXPECT_NE(used, 0) << "glyph " << c << " is blank";
        EXPECT_EQ(used & uint8(0xFF >> g[0]), 0) << "glyph " << c << " has pixels beyond its width";
    }
    for (int c : {0, 9, 10, 32, 128, 0x9C, 255}) EXPECT_EQ(glyph_width(uint8(c)), 0) << c;
}

TEST(Font, LetterAShapeAndSolidBlocks) {
    const uint8* a = font_glyphs['A' - 33];
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[1], 0x20);  // a point at the top
    EXPECT_EQ(a[5], 0xF8);  // the crossbar on row 5
    EXPECT_EQ(a[6], 0x88);  // two legs
    EXPECT_EQ(a[7], 0x88);
    EXPECT_EQ(a[8], 0x00);  // row 8 empty
    for (int c = 124; c <= 127; c++) {
        for (int r = 1; r <= 8; r++) EXPECT_EQ(font_glyphs[c - 33][r], 0xFC) << c;
    }
    EXPECT_EQ(font_glyphs['{' - 33][0], 8);
}

TEST(Font, WidthsOfSomeCharacters) {
    struct { char c; int width; } cases[] = {
        {'!', 2}, {'&', 6}, {'.', 1}, {'1', 3}, {'0', 5}, {':', 1}, {'@', 4}, {'I', 3}, {'M', 5},
        {'T', 3}, {'W', 5}, {'Z', 4}, {'_', 5}, {'`', 2}, {'i', 3}, {'l', 1}, {'m', 5}, {'t', 3},
        {'y', 4}, {'{', 8}, {'|', 6}, {'~', 6},
    };
    for (const auto& c : cases) EXPECT_EQ(glyph_width(uint8(c.c)), c.width) << c.c;
    EXPECT_EQ(glyph_width(127), 6);
}

using Printer = ScreenFixture;

TEST_F(Printer, GlyphsAdvanceByWidthPlusOne) {
    text_pen = 9;
    print_string("ABI", 10, 100);
    EXPECT_TRUE(glyph_at(10, 100, 'A', 9));
    EXPECT_TRUE(glyph_at(16, 100, 'B', 9));
    EXPECT_TRUE(glyph_at(21, 100, 'I', 9));
    std::vector<int> cols = inked_columns(screen, 100, 9);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.front(), 10);
    EXPECT_EQ(cols.back(), 23);
    // Only the glyph pixels change; rows outside y .. y + 7 stay.
    EXPECT_TRUE(all_pen(0, 99, 1024, 1, 1));
    EXPECT_TRUE(all_pen(0, 108, 1024, 1, 1));
    EXPECT_EQ(px(15, 100), 1);  // the gap after A keeps the background
}

TEST_F(Printer, BlanksAdvanceSixAndControlsStartANewLine) {
    text_pen = 9;
    print_string("A B\nI", 10, 100);
    EXPECT_TRUE(glyph_at(10, 100, 'A', 9));
    EXPECT_TRUE(glyph_at(22, 100, 'B', 9));
    EXPECT_TRUE(glyph_at(10, 108, 'I', 9));
    print_string("A\tB", 200, 200);  // any control character moves down a line
    EXPECT_TRUE(glyph_at(200, 200, 'A', 9));
    EXPECT_TRUE(glyph_at(200, 208, 'B', 9));
}

TEST_F(Printer, CentringRules) {
    struct { const char* text; int x; int start; } cases[] = {
        {"AB", -1, 512 - 11 / 2},           // A 6 + B 5
        {"AB", -300, 300 - 11 / 2},
        {"A B", -1, 512 - 17 / 2},          // a blank counts 6
        {"A\x9C" "B", -1, 512 - 11 / 2},    // bytes from 128 are not measured
        {"lll", -1, 512 - 6 / 2},
    };
    for (const auto& c : cases) {
        fill_rect(0, 300, 1024, 8, 1);
        text_pen = 9;
        print_string(c.text, c.x, 300);
        EXPECT_EQ(leftmost_ink(screen, 300, 9), c.start) << c.text << " at " << c.x;
    }
}

TEST_F(Printer, TwoLinesCentreTogether) {
    text_pen = 9;
    print_string("AB\nAB", -1, 300);
    // A 6, B 5, newline 6, A 6, B 5 = 28: both lines start at 512 - 14.
    EXPECT_TRUE(glyph_at(498, 300, 'A', 9));
    EXPECT_TRUE(glyph_at(498, 308, 'A', 9));
    EXPECT_TRUE(glyph_at(504, 308, 'B', 9));
}

TEST_F(Printer, HighBytesNeitherDrawNorAdvance) {
    text_pen = 9;
    print_string("AB", 10, 100);
    const std::vector<uint8> plain = snapshot();
    fill_rect(0, 100, 1024, 8, 1);
    print_string("A\x80\x9C\xFF" "B\xA0", 10, 100);
    EXPECT_EQ(changed_since(plain).count, 0);
    const std::vector<uint8> before = snapshot();
    print_string("\x9C\x9C", 10, 200);  // not taken as line breaks either
    EXPECT_EQ(changed_since(before).count, 0);
}

TEST_F(Printer, ClipsAtEveryEdge) {
    text_pen = 9;
    const std::vector<uint8> before = snapshot();
    print_string("MMM", 1019, 400);  // M is 5 wide: only its first 5 columns fit
    PIXEL_BOX box = changed_since(before);
    EXPECT_EQ(box.left, 1019);
    EXPECT_EQ(box.right, 1023);
    EXPECT_EQ(box.top, 400);
    EXPECT_TRUE(all_pen(0, 401, 20, 8, 1));  // nothing wrapped onto the next rows
    print_string("A", 10, 764);   // rows 0..3 of A land on 764..767
    EXPECT_EQ(px(12, 764), 9);    // apex
    EXPECT_EQ(px(10, 767), 9);    // left leg of row 3
    EXPECT_EQ(px(12, 767), 1);
    const std::vector<uint8> top_before = snapshot();
    print_string("A", 10, -5);    // rows 5..7 of A land on 0..2
    PIXEL_BOX top = changed_since(top_before);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.bottom, 1);     // row 7 is empty
    EXPECT_EQ(top.count, 4);      // "#...#" twice
    EXPECT_EQ(px(10, 0), 9);
    EXPECT_EQ(px(14, 1), 9);
    print_string("A", 2000, 100);
    print_string("A", 10, 5000);
    print_string("A", 10, -0x7FFFFFFF);
    print_string("A", -0x7FFFFFFF, 100);
}

TEST_F(Printer, CentredTextWiderThanTheScreenIsCut) {
    text_pen = 9;
    std::string wide(300, 'W');  // 6 x 300 = 1800 wide: starts at 512 - 900
    print_string(wide.c_str(), -1, 400);
    std::vector<int> cols = inked_columns(screen, 400, 9);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.front(), 0);
    EXPECT_EQ(cols.back(), 1023);
}

TEST_F(Printer, FormattedTextMatchesPlainText) {
    text_pen = 9;
    print_string("42-X", 10, 100);
    const std::vector<uint8> plain = snapshot();
    fill_rect(0, 100, 1024, 8, 1);
    print_fmt(10, 100, "%d-%s", 42, "X");
    EXPECT_EQ(changed_since(plain).count, 0);
}

TEST_F(Printer, FormattedTextIsBounded) {
    text_pen = 9;
    std::string line(3000, 'A');
    line[1023] = 'B';
    print_fmt(0, 100, "%s", line.c_str());  // cut at 1023 characters, nothing overruns
    EXPECT_TRUE(glyph_at(0, 100, 'A', 9));
    print_fmt(0, 200, "%s\n%s", line.c_str(), line.c_str());
    EXPECT_TRUE(all_pen(0, 208, 1024, 8, 1));  // the second line was cut away with the rest
}

TEST_F(Printer, NullTextDrawsNothing) {
    const std::vector<uint8> before = snapshot();
    print_string(nullptr, 0, 0);
    EXPECT_EQ(changed_since(before).count, 0);
}

}  // namespace
