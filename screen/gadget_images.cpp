// Image button pictures, drawn as character art: '.' colour 0 (the screen's
// background), 'x' colour 1, '#' colour 2, '+' colour 3, 'r' colour 4.
#include "screen/gadget_images.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
// Pixels are width by height bytes, row after row. put ignores cells outside the art, so stamps
// that run off the edge are cut off.
struct ART {
    int width = 0, height = 0;
    std::vector<uint8> pixels;
    void put(int x, int y, uint8 colour) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[size_t(y) * width + x] = colour;
    }
};

// Any other character, '.' included, gives colour 0.
uint8 art_colour(char c) {
    switch (c) {
    case 'x': return 1;
    case '#': return 2;
    case '+': return 3;
    case 'r': return 4;
    default: return 0;
    }
}

// Width is the longest row's length. Shorter rows leave colour 0 on the right: rows "xx" and
// "xxxx" give 4 by 2.
ART from_rows(std::initializer_list<const char*> rows) {
    ART art;
    art.height = int(rows.size());
    for (const char* row : rows) art.width = std::max(art.width, int(std::strlen(row)));
    art.pixels.assign(size_t(art.width) * size_t(art.height), 0);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; x++) art.put(x, y, art_colour(row[x]));
        y++;
    }
    return art;
}

// A button face: `fill` inside, `top_left` along the top and left edges,
// `bottom_right` along the others.
ART face(int width, int height, uint8 fill, uint8 top_left, uint8 bottom_right) {
    // Bottom and right edges are written after top and left in each loop. So the top-right corner
    // ends as bottom_right, and the bottom-left corner as top_left.
    ART art;
    art.width = width, art.height = height;
    art.pixels.assign(size_t(width) * size_t(height), fill);
    for (int x = 0; x < width; x++) art.put(x, 0, top_left), art.put(x, height - 1, bottom_right);
    for (int y = 0; y < height; y++) art.put(0, y, top_left), art.put(width - 1, y, bottom_right);
    return art;
}

// Raised: light top and left, dark bottom and right.
ART button_face(int width, int height) { return face(width, height, 3, 2, 1); }

// Draws the marked cells of rows over the art; '.' cells leave it as it is.
void stamp(ART& art, int left, int top, std::initializer_list<const char*> rows) {
    // Row y of rows lands at art row top + y, and column x at left + x.
    int y = top;
    for (const char* row : rows) {
        for (int x = 0; row[x]; x++)
            if (row[x] != '.') art.put(left + x, y, art_colour(row[x]));
        y++;
    }
}

// Three by five capitals for the text buttons, rows top to bottom.
const char* small_glyph(char c) {
    // Each glyph is 15 cells read as 5 rows of 3. Characters without a glyph come out blank.
    switch (c) {
    case '2': return "###" "..#" "###" "#.." "###";
    case 'D': return "##." "#.#" "#.#" "#.#" "##.";
    case 'E': return "###" "#.." "##." "#.." "###";
    case 'F': return "###" "#.." "##." "#.." "#..";
    case 'I': return "###" ".#." ".#." ".#." "###";
    case 'N': return "##." "#.#" "#.#" "#.#" "#.#";
    case 'O': return "###" "#.#" "#.#" "#.#" "###";
    case 'S': return "###" "#.." "###" "..#" "###";
    case 'W': return "#.#" "#.#" "#.#" "###" "#.#";
    default: return "..." "..." "..." "..." "...";
    }
}

// Each glyph takes 4 columns, 3 plus a gap, and a space takes 3; the final gap is dropped. "ON"
// gives 7, and "2 SIDED" gives 6 × 4 + 3 - 1 = 26.
int small_text_width(const char* s) {
    int width = 0;
    for (; *s; s++) width += *s == ' ' ? 3 : 4;
    return width > 0 ? width - 1 : 0;
}

// The label in colour 1, centred, on the raised face or the pressed one.
ART text_button(int width, int height, const char* label, bool pressed = false) {
    // Pressed in: dark top and left, light bottom and right, red inside.
    ART art = pressed ? face(width, height, 4, 1, 2) : button_face(width, height);
    // "ON" on 16 by 10 starts at x = (16 - 7) / 2 = 4 and top = (10 - 5) / 2 = 2. Integer division
    // pushes odd slack right and down.
    int x = (width - small_text_width(label)) / 2, top = (height - 5) / 2;
    for (const char* s = label; *s; s++) {
        if (*s == ' ') {
            x += 3;
            continue;
        }
        const char* cells = small_glyph(*s);
        // Cell i sits at column i % 3 and row i / 3 of the glyph.
        for (int i = 0; i < 15; i++)
            if (cells[i] == '#') art.put(x + i % 3, top + i / 3, 1);
        x += 4;
    }
    return art;
}

// Every player button is an 18 by 17 raised face with its symbol's top-left corner at (left, top).
ART player_button(std::initializer_list<const char*> symbol, int left, int top) {
    ART art = button_face(18, 17);
    stamp(art, left, top, symbol);
    return art;
}

// The arts are kept for the program's life, because each IMAGE points into an art's pixel vector.
struct STORE {
    std::vector<ART> arts;
    GADGET_IMAGES images{};
};

// order must list the fields in the same order the arts are pushed below, since the loop at the
// end pairs them by index.
STORE* build() {
    static STORE store;
    GADGET_IMAGES& g = store.images;
    IMAGE* order[] = {&g.page_up, &g.page_down, &g.list_swap, &g.step_up, &g.step_down,
                      &g.fit_view, &g.all_on, &g.all_off, &g.interp_off, &g.interp_on,
                      &g.first_frame, &g.ping_pong, &g.play, &g.loop, &g.last_frame,
                      &g.double_sided, &g.windowed, &g.double_sided_on, &g.windowed_on,
                      &g.follow_off, &g.follow_on};
    auto& a = store.arts;
    // The first five pictures are bare art with no button face; their '.' cells stay colour 0.
    a.push_back(from_rows({"...##...", "..####..", ".######.", "########", "...##...", "...##..."}));
    a.push_back(from_rows({"...##...", "...##...", "########", ".######.", "..####..", "...##..."}));
    a.push_back(from_rows({"..##..", ".####.", "######", "......", "......", "######", ".####.",
                           "..##.."}));
    a.push_back(from_rows({"#.....", "##....", "###...", "####..", "####..", "###...", "##....",
                           "#....."}));
    a.push_back(from_rows({".....#", "....##", "...###", "..####", "..####", "...###", "....##",
                           ".....#"}));
    // The fit_view picture: a 12 by 10 symbol at (3, 3) on the 18 by 17 face.
    a.push_back(player_button({"xxx......xxx", "x..........x", "x..........x", "............",
                               ".....xx.....", ".....xx.....", "............", "x..........x",
                               "x..........x", "xxx......xxx"},
                              3, 3));
    // all_on and all_off are plain raised text buttons, sized to their labels.
    a.push_back(text_button(16, 10, "ON"));
    a.push_back(text_button(17, 10, "OFF"));
    {
        // interp_off is a colour-1 symbol on a raised face. interp_on fills 8 by 8 from (1, 1) in
        // colour 4, leaving the face's border showing.
        ART off = button_face(10, 10);
        stamp(off, 3, 2, {"xxxx", ".xx.", ".xx.", ".xx.", "xxxx"});
        a.push_back(std::move(off));
        ART on = button_face(10, 10);
        stamp(on, 1, 1, {"rrrrrrrr", "rrxxxxrr", "rrrxxrrr", "rrrxxrrr", "rrrxxrrr", "rrxxxxrr",
                         "rrrrrrrr", "rrrrrrrr"});
        a.push_back(std::move(on));
    }
    a.push_back(player_button({"xx....x", "xx...xx", "xx..xxx", "xx.xxxx", "xxxxxxx", "xx.xxxx",
                               "xx..xxx", "xx...xx", "xx....x"},
                              5, 4));
    a.push_back(player_button({"...x....x...", "..xx....xx..", ".xxx....xxx.", "xxxx....xxxx",
                               "xxxxxxxxxxxx", "xxxx....xxxx", ".xxx....xxx.", "..xx....xx..",
                               "...x....x..."},
                              3, 4));
    // The play symbol, 5 by 9 at (7, 4), covers columns 7 to 11 and rows 4 to 12 of 18 by 17.
    a.push_back(player_button({"x....", "xx...", "xxx..", "xxxx.", "xxxxx", "xxxx.", "xxx..",
                               "xx...", "x...."},
                              7, 4));
    a.push_back(player_button({"...xxxxxx...", "..x......x..", ".x........x.", "x..........x",
                               "x..........x", "x........xxx", "x.........x.", ".x..........",
                               "..x.........", "...xxxxxx..."},
                              3, 3));
    a.push_back(player_button({"x....xx", "xx...xx", "xxx..xx", "xxxx.xx", "xxxxxxx", "xxxx.xx",
                               "xxx..xx", "xx...xx", "x....xx"},
                              6, 4));
    // The last two of these four are pressed in.
    a.push_back(text_button(56, 14, "2 SIDED"));
    a.push_back(text_button(56, 14, "WINDOWED"));
    a.push_back(text_button(56, 14, "2 SIDED", true));
    a.push_back(text_button(56, 14, "WINDOWED", true));
    {
        // Two linked rings: grey when off, on red when on.
        const std::initializer_list<const char*> rings = {"..xxx.....xxx.", ".x...x...x...x", "x.....x.x.....x",
                                                          "x.....xxx.....x", "x.....x.x.....x", ".x...x...x...x",
                                                          "..xxx.....xxx."};
        ART off = button_face(18, 17);
        stamp(off, 1, 5, rings);
        a.push_back(std::move(off));
        // The pressed face: colour 4 inside, dark top and left, light bottom and right.
        ART on = face(18, 17, 4, 1, 2);
        stamp(on, 1, 5, rings);
        a.push_back(std::move(on));
    }
    // Pixel pointers are taken only after the last push_back, so further growth of arts can no
    // longer move them.
    for (size_t i = 0; i < a.size(); i++)
        *order[i] = IMAGE{0, 0, sint16(a[i].width), sint16(a[i].height), a[i].pixels.data()};
    return &store;
}
}  // namespace

// The function-local static runs build only on the first call; later calls return the same images.
const GADGET_IMAGES& gadget_images() {
    static STORE* store = build();
    return store->images;
}
