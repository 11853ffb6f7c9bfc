// The sprite WAD through the page packer: sheets written by another program,
// sprites at their packed places, the page limit and the preview.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/fresh_wad.h"
#include "support/test_support.h"
#include "textures/tga_codec.h"
#include "wad/wad.h"

namespace {

// Command prefix for the Python image tool; tests append a subcommand and arguments and run it
// through std::system, so the sheet TGA comes from a writer other than this program's.
const std::string PILLOW = std::string("/usr/bin/python3 ") + KINETOR_SOURCE_DIR + "/tests/textures/pillow_tool.py";

// Sheet texels, 256 wide, key colour where nothing is drawn.
struct Sheet {
    // Rows of the sheet, a multiple of 64 in every test, since cells are 64 by 64.
    int height;
    std::vector<uint8> rgb;
    // Every texel starts as 255, 0, 255, the colour that trimmed() treats as empty.
    explicit Sheet(int rows) : height(rows), rgb(size_t(rows) * 256 * 3) {
        for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255, rgb[i + 1] = 0, rgb[i + 2] = 255;
    }
    // Cells run four to a sheet row, each 64 by 64: cell 5, row 2, col 3 gives y = 1 * 64 + 2 = 66
    // and x = 1 * 64 + 3 = 67.
    uint8* at(int cell, int row, int col) {
        size_t y = size_t(cell / 4 * 64 + row), x = size_t(cell % 4 * 64 + col);
        return &rgb[(y * 256 + x) * 3];
    }
    // Fills the inclusive rectangle rows r0..r1, columns c0..c1 of a cell with a pattern that
    // changes with cell, row and column, so a sprite placed at the wrong offset fails the memcmp.
    void block(int cell, int r0, int r1, int c0, int c1) {
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                uint8* t = at(cell, r, c);
                t[0] = uint8(cell * 29 + r), t[1] = uint8(c * 5 + 1), t[2] = uint8(r * c);
                if (t[0] == 0 && t[1] == 255 && t[2] == 255) t[2] = 1;
            }
    }
};

// Inclusive bounds within a cell.
struct Box {
    int top, bottom, left, right;
};

class SpritePackTest : public TempDirTest {
protected:
    // One 256-byte row per slot, handed to make_sprite_wad as a char[256] array.
    std::vector<std::array<char, 256>> slot_rows;
    char script[WAD_PATH_CAPACITY] = {};
    std::string saved_tmpdir;
    bool had_tmpdir = false;

    void SetUp() override {
        TempDirTest::SetUp();
        wad_fresh_state();
        reset_wad_state();
        reset_sprite_wad_state();
        clear_box_log();
        // The caller's TMPDIR is kept so TearDown can put back exactly what was there, set or
        // unset.
        if (const char* t = std::getenv("TMPDIR")) saved_tmpdir = t, had_tmpdir = true;
        // The program's scratch folders then land under dir, where leftover_folders() can count
        // them.
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (had_tmpdir) setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else unsetenv("TMPDIR");
        wad_fresh_state();
        reset_wad_state();
        TempDirTest::TearDown();
    }
    void set_slots(const std::vector<std::string>& values) {
        slot_rows.assign(values.size(), {});
        // An empty value is written as "<Undefined>", so "S3:" never reaches the builder.
        for (size_t i = 0; i < values.size(); i++)  // entries as the script holds them
            std::snprintf(slot_rows[i].data(), 256, "S%d:%s", int(i), values[i].empty() ? "<Undefined>" : values[i].c_str());
    }
    int build() {
        std::snprintf(script, sizeof script, "%s", path("game.wsc").c_str());
        return make_sprite_wad(script, reinterpret_cast<char(*)[256]>(slot_rows.data()), int(slot_rows.size()));
    }
    // Counts entries not starting with '.' in dir/kinetor-<uid>; a build that cleans up after
    // itself leaves 0.
    int leftover_folders() {
        std::string folder = dir + "/kinetor-" + std::to_string(getuid());
        int n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') n++;
            closedir(d);
        }
        return n;
    }
    std::string last_box() const { return box_log().empty() ? std::string() : box_log().back(); }
};

struct SwdSprite {
    sint32 offset;
    int w, h;
};

struct Swd {
    std::vector<SwdSprite> sprites;
    std::vector<uint8> texels;
    uint32 sequences = 0;
    bool whole = false;
};

// Reads a SWD as laid out here: a skipped u32, the sprite count, then per sprite an s32 offset,
// width and height fields whose high byte plus one is the size (0x0FFF gives 16), and 8 skipped
// bytes; then a byte count with the texels, and a sequence count with 8 bytes each.
Swd read_swd(const std::vector<uint8>& b) {
    Swd s;
    ByteReader r(b.data(), b.size());
    r.u32();
    uint32 n = r.u32();
    // Stops at the first short read, so a truncated file gives fewer sprites rather than garbage.
    for (uint32 i = 0; i < n && r.ok(); i++) {
        SwdSprite sp;
        sp.offset = r.s32();
        sp.w = (r.u16() >> 8) + 1;
        sp.h = (r.u16() >> 8) + 1;
        r.skip(8);
        s.sprites.push_back(sp);
    }
    uint32 bytes = r.u32();
    if (r.need(bytes)) {
        s.texels.assign(b.data() + r.pos, b.data() + r.pos + bytes);
        r.skip(bytes);
    }
    s.sequences = r.u32();
    r.skip(size_t(s.sequences) * 8);
    // whole is true only if every read succeeded and no byte is left over.
    s.whole = r.ok() && r.remaining() == 0;
    return s;
}

// The trimmed box of a cell of the sheet, worked out here from the texels.
Box trimmed(Sheet& s, int cell) {
    // Starts inverted, so a cell with no drawn texel keeps top > bottom.
    Box b{64, -1, 64, -1};
    for (int r = 0; r < 64; r++)
        for (int c = 0; c < 64; c++) {
            const uint8* t = s.at(cell, r, c);
            if (t[0] == 255 && t[1] == 0 && t[2] == 255) continue;
            b.top = std::min(b.top, r), b.bottom = std::max(b.bottom, r);
            b.left = std::min(b.left, c), b.right = std::max(b.right, c);
        }
    return b;
}

// Every sprite's texels at its packed place equal the sheet's.
void expect_sprites_packed(Sheet& sheet, const Swd& swd, int cells) {
    ASSERT_EQ(int(swd.sprites.size()), cells);
    // 196608 is one page of 256 by 256 texels at 3 bytes each.
    ASSERT_EQ(swd.texels.size() % 196608, 0u);
    for (int k = 0; k < cells; k++) {
        SCOPED_TRACE(k);
        const Box b = trimmed(sheet, k);
        const SwdSprite& sp = swd.sprites[size_t(k)];
        ASSERT_EQ(sp.w, b.right - b.left + 1);
        ASSERT_EQ(sp.h, b.bottom - b.top + 1);
        // The offset packs page in bits 16 and up, row in bits 8 to 15, column in the low 8:
        // 0x10000 is page 1 at 0,0.
        const int page = sp.offset >> 16, y = (sp.offset >> 8) & 255, x = sp.offset & 255;
        ASSERT_LE(x + sp.w, 256);
        ASSERT_LE(y + sp.h, 256);
        ASSERT_LE(size_t(page + 1) * 196608, swd.texels.size());
        for (int r = 0; r < sp.h; r++) {
            const uint8* packed = &swd.texels[(size_t(page) * 65536 + size_t(y + r) * 256 + size_t(x)) * 3];
            ASSERT_EQ(std::memcmp(packed, sheet.at(k, b.top + r, b.left), size_t(sp.w) * 3), 0) << "row " << r;
        }
    }
}

TEST_F(SpritePackTest, PillowSheetsOfBothOriginsPackTexelForTexel) {
    // The tool writes the sheet once with each origin, top-left and bottom-left.
    for (int orientation : {1, -1}) {
        SCOPED_TRACE(orientation);
        Sheet sheet(192);
        for (int c = 0; c < 10; c++) sheet.block(c, c % 7, 20 + 4 * c, (3 * c) % 11, 30 + 3 * c);
        write_bytes(path("raw.rgb"), sheet.rgb);
        const std::string cmd = PILLOW + " write_rgb " + path("raw.rgb") + " 256 192 " + path("fire.tga") +
                                " orientation=" + std::to_string(orientation);
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // The range names twelve sprites while only ten cells are drawn; the SWD is expected to
        // hold ten.
        set_slots({"SPRITE0 TO SPRITE11 fire.tga"});
        ASSERT_EQ(build(), 1) << last_box();
        Swd swd = read_swd(read_bytes(path("game.SWD")));
        ASSERT_TRUE(swd.whole);
        EXPECT_EQ(swd.texels.size(), 196608u);
        expect_sprites_packed(sheet, swd, 10);
        // The preview: the pages bottom row first, as B G R.
        std::vector<uint8> tga = read_bytes(path("game.TGA"));
        const size_t pixels = 18 + PREVIEW_ID_SIZE;  // behind the header and the mark
        ASSERT_EQ(tga.size(), pixels + 196608u);
        const uint8* last_row = &swd.texels[255 * 256 * 3];
        // The first preview pixel is the first texel of the page's last row, stored B G R, so byte
        // 0 is the page's byte 2.
        EXPECT_EQ(tga[pixels], last_row[2]);
        EXPECT_EQ(tga[pixels + 2], last_row[0]);
        EXPECT_EQ(leftover_folders(), 0);
    }
}

TEST_F(SpritePackTest, LargestFirstAcrossPages) {
    Sheet sheet(64 * 20);
    // Cells 70 and 71 are 10 by 64; the 70 full cells need 5 pages at 16 a page, and the two
    // narrow ones fit in page 4's spare room.
    for (int c = 0; c < 72; c++) sheet.block(c, 0, 63, 0, c < 70 ? 63 : 9);  // 70 full cells, 2 narrow
    ASSERT_EQ(write_tga(path("big.tga").c_str(), sheet.rgb.data(), 256, sheet.height), 1);
    set_slots({"SPRITE0 TO SPRITE79 big.tga"});
    ASSERT_EQ(build(), 1) << last_box();
    Swd swd = read_swd(read_bytes(path("game.SWD")));
    ASSERT_TRUE(swd.whole);
    EXPECT_EQ(swd.texels.size(), 5u * 196608u);  // 16 full cells a page
    expect_sprites_packed(sheet, swd, 72);
    EXPECT_EQ(swd.sprites[0].offset, 0);
    // Sprites 0 to 15 fill page 0, so the equal-area sprite 16 opens page 1 at 0,0.
    EXPECT_EQ(swd.sprites[16].offset, 1 << 16);
}

TEST_F(SpritePackTest, MoreThanFivePagesFailsTheSpriteWad) {
    Sheet sheet(64 * 21);
    // 84 full cells against 80 that fit in five pages, leaving the four named in the message.
    for (int c = 0; c < 84; c++) sheet.block(c, 0, 63, 0, 63);
    ASSERT_EQ(write_tga(path("big.tga").c_str(), sheet.rgb.data(), 256, sheet.height), 1);
    const std::vector<uint8> old = {4, 3, 2, 1};
    write_bytes(path("game.SWD"), old);
    set_slots({"SPRITE0 TO SPRITE83 big.tga"});
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(last_box(), "4 Sprites Do Not Fit In 5 Pages!\nno sprite WAD was written");
    EXPECT_EQ(read_bytes(path("game.SWD")), old);
    EXPECT_EQ(leftover_folders(), 0);
}

TEST_F(SpritePackTest, PreviewSkipsAProjectSectionOfTheScriptsName) {
    Sheet sheet(64);
    sheet.block(0, 0, 9, 0, 9);
    ASSERT_EQ(write_tga(path("a.tga").c_str(), sheet.rgb.data(), 256, 64), 1);
    // A game.TGA already holding other bytes, together with a slot named after the script, must
    // not be replaced by the preview.
    const std::vector<uint8> section = {'p', 'r', 'o', 'j'};
    write_bytes(path("game.TGA"), section);
    set_slots({"SPRITE0 a.tga", std::string("GAME")});  // a project of the script's name
    ASSERT_EQ(build(), 1) << last_box();
    EXPECT_EQ(read_bytes(path("game.TGA")), section);
    // Exactly one log line, saying the preview was not written.
    std::vector<std::string> log = file_lines(path("stower.log"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("not written"), std::string::npos) << log[0];
    Swd swd = read_swd(read_bytes(path("game.SWD")));
    expect_sprites_packed(sheet, swd, 1);
}

TEST_F(SpritePackTest, UnwritableSwdFailsAndKeepsTheOldOne) {
    Sheet sheet(64);
    sheet.block(0, 0, 63, 0, 63);
    ASSERT_EQ(write_tga(path("a.tga").c_str(), sheet.rgb.data(), 256, 64), 1);
    const std::vector<uint8> old = {1, 1, 2, 3, 5};
    write_bytes(path("game.SWD"), old);
    set_slots({"SPRITE0 a.tga"});
    {
        // A page of texels plus 20 bytes is allowed, which is less than the whole SWD; the block
        // scope lifts the limit before the old file is read back.
        FileSizeLimit limit(196608 + 20);  // the parts fit, the SWD does not
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(build(), 0);
    }
    EXPECT_FALSE(box_log().empty());
    EXPECT_EQ(read_bytes(path("game.SWD")), old);
    EXPECT_EQ(leftover_folders(), 0);
}

}  // namespace
