// Sprite entries, cutting of sheets and the sprite WAD on disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/fresh_wad.h"
#include "support/test_support.h"
#include "textures/tga_codec.h"
#include "wad/wad.h"

namespace {

// One row of the parse table: the entry text, whether parsing it must succeed, and the first
// number, last number and path it must yield. The expected path is null on rows that must fail.
struct EntryCase {
    const char* value;
    bool ok;
    sint32 first, last;
    const char* path;
};

// The rows cover a single number, a range joined by " TO SPRITE", a tab before the path, trailing
// blanks and a carriage return cut from the path, and several blanks skipped before it. Failing
// rows cover a reversed range, a letter in place of the number, no path, a path of blanks only, a
// second "SPRITE" with no number, a letter glued to the digits, and a lower-case prefix.
const EntryCase kEntries[] = {
    {"SPRITE0 sheet.tga", true, 0, 0, "sheet.tga"},
    {"SPRITE0 TO SPRITE7 art/fire", true, 0, 7, "art/fire"},
    {"SPRITE2 TO SPRITE2\tz:\\vornk\\smoke.tga \r", true, 2, 2, "z:\\vornk\\smoke.tga"},
    {"SPRITE12   blanks before.tga", true, 12, 12, "blanks before.tga"},
    {"SPRITE5 TO SPRITE2 sheet", false, 0, 0, nullptr},
    {"SPRITEX sheet", false, 0, 0, nullptr},
    {"SPRITE3", false, 0, 0, nullptr},
    {"SPRITE3   ", false, 0, 0, nullptr},
    {"SPRITE1 TO SPRITE sheet", false, 0, 0, nullptr},
    {"SPRITE1 TO sheet", true, 1, 1, "TO sheet"},  // no " TO SPRITE": the rest is the path
    {"SPRITE4x sheet", false, 0, 0, nullptr},
    {"sprite1 sheet", false, 0, 0, nullptr},
};

// Each row is parsed into a fresh entry. A success must fill all three fields and leave the reason
// pointer null. A failure must set a reason and must not write the entry.
TEST(SpriteEntries, Table) {
    for (const EntryCase& c : kEntries) {
        SPRITE_ENTRY e;
        // A sentinel that no parse can produce, so a failing parse that still wrote into the entry
        // is caught at the last check of the loop.
        e.first = -9;
        const char* why = nullptr;
        int ok = parse_sprite_entry(c.value, e, &why);
        EXPECT_EQ(ok, c.ok ? 1 : 0) << c.value;
        if (c.ok) {
            EXPECT_EQ(e.first, c.first) << c.value;
            EXPECT_EQ(e.last, c.last) << c.value;
            EXPECT_STREQ(e.path, c.path) << c.value;
            EXPECT_EQ(why, nullptr);
        } else {
            EXPECT_NE(why, nullptr) << c.value;
            EXPECT_EQ(e.first, -9) << c.value << ": entry untouched";
        }
    }
}

// KEY fills every blank texel of a sheet. CYAN is handled apart by the cutter: it counts toward a
// cell's box and is then rewritten to KEY in the mirror.
const uint8 KEY[3] = {255, 0, 255};
const uint8 CYAN[3] = {0, 255, 255};

// A sheet as the mirror holds it: 256 wide, key colour everywhere.
struct Sheet {
    // The number of texel rows. Each 64 rows hold one row of four cells.
    int height;
    std::vector<uint8> rgb;
    // Every texel starts as key colour, so a fresh sheet has only empty cells.
    explicit Sheet(int rows) : height(rows), rgb(size_t(rows) * 256 * 3) {
        for (size_t i = 0; i < rgb.size(); i += 3) std::memcpy(&rgb[i], KEY, 3);
    }
    uint8* at(int cell, int row, int col) {
        // Cells are 64 by 64 and lie four to a 256-texel row, so cell c is cell row c/4 and cell
        // column c%4. For example, cell 5 at row 3, column 10 is sheet texel (67, 74).
        size_t y = size_t(cell / 4 * 64 + row), x = size_t(cell % 4 * 64 + col);
        return &rgb[(y * 256 + x) * 3];
    }
    // rows r0..r1, columns c0..c1 of a cell in a colour that varies by texel.
    void block(int cell, int r0, int r1, int c0, int c1, int seed = 1) {
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                uint8* t = at(cell, r, c);
                // The colour mixes seed, row, column and cell, so neighbouring texels and cells
                // hold different bytes that are not key colour here.
                t[0] = uint8(seed * 40 + r), t[1] = uint8(c * 3), t[2] = uint8(cell * 17 + seed);
            }
    }
    void put(int cell, int row, int col, const uint8* colour) { std::memcpy(at(cell, row, col), colour, 3); }
    // The cutter works on the global rgb_mirror, not on this vector. Copying it in leaves the
    // Sheet as it was, and EmptyAndCyanOnlyCells relies on that to compare the two after a cut.
    void to_mirror() const {
        rgb_mirror.width = 256;
        rgb_mirror.height = height;
        rgb_mirror.rgb = rgb;
    }
};

// Sprite state and the mirror are reset before each test, so sprite_info entries and
// requested_count never carry over from another test.
class SpriteCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        wad_fresh_state();
        reset_sprite_wad_state();
    }
    void TearDown() override { wad_fresh_state(); }
};

// The block spans rows 3..22 and columns 10..19. The offset is the box's top-left texel counted
// across the whole 256-wide sheet: 3*256+10. u_max and v_max are width and height less one, in
// steps of 256: (19-10)<<8 = 0x0900 and (22-3)<<8 = 0x1300.
TEST_F(SpriteCutTest, TrimmedBoxAndReference) {
    Sheet s(128);
    s.block(0, 3, 22, 10, 19);
    s.block(5, 3, 22, 10, 19);
    s.to_mirror();
    EXPECT_EQ(cut_sprite_cell(0), 0);
    EXPECT_EQ(sprite_info[0].offset, 3 * 256 + 10);
    EXPECT_EQ(sprite_info[0].u_max, 0x0900);
    EXPECT_EQ(sprite_info[0].v_max, 0x1300);
    EXPECT_EQ(sprite_info[0].x1, 0);
    EXPECT_EQ(cut_sprite_cell(5), 0);
    // Cell 5 is cell row 1, cell column 1, so its top-left texel sits 64 rows down and 64 columns
    // across from the cell's own (3, 10). The cell_* bounds stay relative to the cell.
    EXPECT_EQ(sprite_info[5].offset, (64 + 3) * 256 + 64 + 10);
    EXPECT_EQ(cell_top(5), 3);
    EXPECT_EQ(cell_bottom(5), 22);
    EXPECT_EQ(cell_left(5), 10);
    EXPECT_EQ(cell_right(5), 19);
}

TEST_F(SpriteCutTest, EmptyAndCyanOnlyCells) {
    Sheet s(64);
    s.put(1, 5, 5, CYAN);
    s.put(1, 60, 2, CYAN);
    s.to_mirror();
    // With no coloured texel, the bounds of cell 0 are reported as the whole cell, 0..63 both
    // ways.
    EXPECT_EQ(cell_top(0), 0);
    EXPECT_EQ(cell_bottom(0), 63);
    EXPECT_EQ(cell_left(0), 0);
    EXPECT_EQ(cell_right(0), 63);
    EXPECT_EQ(cut_sprite_cell(0), 1);
    EXPECT_EQ(sprite_info[0].offset, -1);  // an empty cell leaves its entry reset
    // The reset values: offset -1 and u_max 1.
    EXPECT_EQ(sprite_info[0].u_max, 1);
    // The two cyan texels alone make the cell empty. The last two checks show the Sheet's own
    // bytes still hold cyan while the mirror's copy was rewritten to key colour.
    EXPECT_EQ(cut_sprite_cell(1), 1);  // cyan only: empty once it is key colour
    EXPECT_EQ(std::memcmp(s.at(1, 5, 5), CYAN, 3), 0);
    EXPECT_EQ(std::memcmp(&rgb_mirror.rgb[(5 * 256 + 64 + 5) * 3], KEY, 3), 0);
}

TEST_F(SpriteCutTest, CyanWidensTheBoxThenBecomesKey) {
    Sheet s(64);
    s.block(2, 20, 30, 20, 30);
    // The cyan texel lies below and to the left of the block, so the box grows to rows 20..40 and
    // columns 12..30. Cell 2 starts at sheet column 128, hence offset 20*256+128+12, width field
    // 18<<8 and height field 20<<8.
    s.put(2, 40, 12, CYAN);
    s.to_mirror();
    EXPECT_EQ(cut_sprite_cell(2), 0);
    EXPECT_EQ(sprite_info[2].offset, 20 * 256 + 128 + 12);
    EXPECT_EQ(sprite_info[2].u_max, (30 - 12) << 8);
    EXPECT_EQ(sprite_info[2].v_max, (40 - 20) << 8);
    const uint8* t = &rgb_mirror.rgb[(40 * 256 + 128 + 12) * 3];
    EXPECT_EQ(std::memcmp(t, KEY, 3), 0);
}

TEST_F(SpriteCutTest, CellsPastTheMirrorAreEmpty) {
    // 64 rows hold cells 0..3 only. Cell 4, cell 300 and the index -1 fall outside the mirror and
    // are treated as empty or refused.
    Sheet s(64);  // one row of cells
    for (int c = 0; c < 4; c++) s.block(c, 0, 63, 0, 63);
    s.to_mirror();
    EXPECT_EQ(cut_sprite_cell(4), 1);
    EXPECT_EQ(is_empty_cell(300), 1);
    EXPECT_EQ(cyan_to_key(-1), 0);
    // cut_sprites lowers requested_count to the cells actually cut: 9 asked, 4 present. Cell 3 is
    // filled edge to edge, so its width field is 63<<8 = 0x3F00.
    requested_count = 9;
    cut_sprites();
    EXPECT_EQ(requested_count, 4);
    EXPECT_EQ(sprite_info[3].u_max, 0x3F00);
    // A mirror of another width is never cut as a sheet.
    rgb_mirror.width = 128;
    EXPECT_EQ(cut_sprite_cell(0), 1);
}

TEST_F(SpriteCutTest, CutStopsAtTheFirstEmptyCellAndResetsTheRest) {
    Sheet s(128);
    // Cells 0..4 are filled, cell 5 is left blank and cell 6 is filled again.
    for (int c = 0; c < 5; c++) s.block(c, 1, 2, 1, 2, c);
    s.block(6, 1, 2, 1, 2);  // after the gap: never cut
    s.to_mirror();
    sprite_info[100].offset = 1234;
    requested_count = 8;
    cut_sprites();
    EXPECT_EQ(requested_count, 5);
    // Cell 4 is the first cell of the second cell row: sheet row 64+1, column 1.
    EXPECT_EQ(sprite_info[4].offset, 64 * 256 + 1 * 256 + 1);
    // Cell 6 holds texels but lies past the first gap, so it stays reset. Entry 100 was seeded
    // with 1234 to show that every entry past the count is reset, however far out.
    EXPECT_EQ(sprite_info[6].offset, -1);
    EXPECT_EQ(sprite_info[100].offset, -1);
    // A count beyond the table still ends at the first empty cell, 5.
    requested_count = 100000;  // capped to the table
    cut_sprites();
    EXPECT_EQ(requested_count, 5);
}

// --- The sprite WAD -------------------------------------------------------------

struct SWD {
    // Mirrors the sprite WAD layout as read_swd decodes it. whole is set only when the read ended
    // cleanly on the last byte.
    uint32 version = 0;
    struct Sprite { sint32 offset; uint16 w, h; sint16 words[4]; };
    std::vector<Sprite> sprites;
    std::vector<uint8> texels;
    struct Sequence { sint32 slot; sint16 count, first; };
    std::vector<Sequence> sequences;
    bool whole = false;
};

// The layout is: u32 version; u32 sprite count, then 16 bytes per sprite (s32 offset, u16 width
// field, u16 height field, four s16 words); u32 texel byte count and the texels; u32 sequence
// count, then 8 bytes per sequence (s32 slot, s16 count, s16 first sprite).
SWD read_swd(const std::vector<uint8>& b) {
    SWD s;
    ByteReader r(b.data(), b.size());
    s.version = r.u32();
    uint32 n = r.u32();
    // The r.ok() test ends the loop as soon as a read runs short, so a damaged count cannot drive
    // it through a long run of failed reads.
    for (uint32 i = 0; i < n && r.ok(); i++) {
        SWD::Sprite sp;
        sp.offset = r.s32();
        sp.w = r.u16();
        sp.h = r.u16();
        for (sint16& w : sp.words) w = r.s16();
        s.sprites.push_back(sp);
    }
    uint32 bytes = r.u32();
    // The texels are copied straight from the buffer at r.pos, and only when r.need accepts the
    // length. skip then moves the reader past them.
    if (r.need(bytes)) {
        s.texels.assign(b.data() + r.pos, b.data() + r.pos + bytes);
        r.skip(bytes);
    }
    n = r.u32();
    for (uint32 i = 0; i < n && r.ok(); i++) {
        SWD::Sequence q;
        q.slot = r.s32();
        q.count = r.s16();
        q.first = r.s16();
        s.sequences.push_back(q);
    }
    // whole tells a file that matches the layout exactly from one that ran short or has trailing
    // bytes.
    s.whole = r.ok() && r.remaining() == 0;
    return s;
}

class SpriteWadTest : public TempDirTest {
protected:
    // One 256-char row per slot, in the form the script stores them. build hands the rows over as
    // a two-dimensional char array.
    std::vector<std::array<char, 256>> slot_rows;
    // Holds the script path going in. make_sprite_wad rewrites it with the path of the SWD it
    // produced, as NoSpriteSlot checks.
    char script[WAD_PATH_CAPACITY] = {};
    std::string saved_tmpdir;
    bool had_tmpdir = false;

    void SetUp() override {
        TempDirTest::SetUp();
        wad_fresh_state();
        reset_wad_state();
        reset_sprite_wad_state();
        clear_box_log();
        // The private temporary folder inside the test's folder, so what a
        // build leaves there can be counted.
        if (const char* t = std::getenv("TMPDIR")) saved_tmpdir = t, had_tmpdir = true;
        // TMPDIR is pointed at the test folder so leftover_folders can see what a build leaves
        // behind. TearDown restores the old value, or removes the variable if there was none.
        setenv("TMPDIR", dir.c_str(), 1);
        std::snprintf(script, sizeof script, "%s", path("game.wsc").c_str());
        // The version word that starts every SWD written in these tests.
        wad_state.object_version = 7;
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
        for (size_t i = 0; i < values.size(); i++)  // entries as the script holds them
            std::snprintf(slot_rows[i].data(), 256, "S%d:%s", int(i), values[i].empty() ? "<Undefined>" : values[i].c_str());
    }
    int build() {
        std::snprintf(script, sizeof script, "%s", path("game.wsc").c_str());
        return make_sprite_wad(script, reinterpret_cast<char(*)[256]>(slot_rows.data()), int(slot_rows.size()));
    }
    // Folders left in the private temporary folder.
    int leftover_folders() {
        // Entries whose names start with '.' are not counted. A missing folder counts as zero.
        std::string folder = dir + "/kinetor-" + std::to_string(getuid());
        int n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') n++;
            closedir(d);
        }
        return n;
    }
    void save_sheet(const std::string& name, const Sheet& s) {
        // Sheets are written 256 texels wide, the only width the cutter accepts.
        ASSERT_EQ(write_tga(path(name).c_str(), s.rgb.data(), 256, s.height), 1);
    }
    std::string last_box() const { return box_log().empty() ? std::string() : box_log().back(); }
};

// Slots that are undefined, or that hold no SPRITE entry, add nothing. The SWD is then the version
// 7 followed by three zero u32 counts (sprites, texel bytes, sequences), and no box, temporary
// folder or build folder remains.
TEST_F(SpriteWadTest, NoSpriteSlotWritesTheVersionAndThreeZeroCounts) {
    set_slots({"", "hero", ""});
    ASSERT_EQ(build(), 1);
    EXPECT_STREQ(script, path("game.SWD").c_str());
    std::vector<uint8> b = read_bytes(path("game.SWD"));
    EXPECT_EQ(b, (std::vector<uint8>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(box_log().empty());
    EXPECT_EQ(leftover_folders(), 0);
    EXPECT_EQ(wad_state.build_folder[0], 0);
}

TEST_F(SpriteWadTest, SequencesCountSpritesAcrossSlots) {
    Sheet a(128), b(128);
    // Cell c of sheet a spans rows c..10+c and columns 2..12+2c, so cell 0's fields are 10<<8 both
    // ways.
    for (int c = 0; c < 5; c++) a.block(c, c, 10 + c, 2, 12 + 2 * c, c);  // cells 0-4, cell 5 empty
    for (int c = 0; c < 6; c++) b.block(c, 0, 7, 0, 3 + c, c + 7);
    save_sheet("a.tga", a);
    save_sheet("b.TGA", b);
    // Slot 3 names b.pcx, but the file saved is b.TGA, and the build reads that.
    set_slots({"", "SPRITE0 TO SPRITE7 a.tga", "", "SPRITE1 TO SPRITE4 b.pcx"});
    std::snprintf(path_buffer, sizeof path_buffer, "kept");
    ASSERT_EQ(build(), 1) << last_box();
    SWD s = read_swd(read_bytes(path("game.SWD")));
    ASSERT_TRUE(s.whole);
    EXPECT_EQ(s.version, 7u);
    ASSERT_EQ(s.sequences.size(), 2u);
    EXPECT_EQ(s.sequences[0].slot, 1);
    // Counts are stored negated: slot 1 asked for 0..7 but sheet a has five cells. Slot 3's first
    // sprite number follows slot 1's five.
    EXPECT_EQ(s.sequences[0].count, -5);
    EXPECT_EQ(s.sequences[0].first, 0);
    EXPECT_EQ(s.sequences[1].slot, 3);
    EXPECT_EQ(s.sequences[1].count, -4);  // cells 1 to 4 of b
    EXPECT_EQ(s.sequences[1].first, 5);
    ASSERT_EQ(s.sprites.size(), 9u);
    EXPECT_EQ(s.sprites[0].w, 10 << 8);
    EXPECT_EQ(s.sprites[0].h, 10 << 8);
    EXPECT_EQ(s.sprites[5].w, (3 + 1) << 8);  // b's cell 1
    for (const SWD::Sprite& sp : s.sprites)
        for (sint16 w : sp.words) EXPECT_EQ(w, 0);
    EXPECT_EQ(leftover_folders(), 0);
    // The expected texel byte count equals two 128-row sheets of 256 three-byte texels. The width
    // field 2560 is 10<<8.
    write_text(path("expect.json"), R"({"version": 7, "texels": 196608,
        "sequences": [{"slot": 1, "count": -5, "first": 0}, {"slot": 3, "count": -4, "first": 5}],
        "sprites": [{"width_field": 2560, "height_field": 2560, "words": [0, 0, 0, 0]}, {}, {}, {}, {}, {}, {}, {}, {}]})");
    EXPECT_TRUE(reference_check(std::string(KINETOR_TESTS_DIR) + "/wad/wad_reader.py",
                                path("game.SWD") + " " + path("expect.json"), path("reader.out")));
    // The last sheet's sprites stay in the table; later entries are reset.
    EXPECT_EQ(sprite_info[4].u_max, (3 + 4) << 8);
    EXPECT_EQ(sprite_info[5].offset, -1);
    EXPECT_EQ(sprite_info[6].offset, -1);
}

TEST_F(SpriteWadTest, FirstNumberPastTheSpritesFoundIsANullSprite) {
    // Only cells 0 and 1 hold texels, so sprite 2, the first number asked for, is empty and the
    // build fails before writing.
    Sheet a(64);
    a.block(0, 0, 1, 0, 1);
    a.block(1, 0, 1, 0, 1);
    save_sheet("a.tga", a);
    set_slots({"SPRITE2 TO SPRITE3 a.tga"});
    // An old SWD is planted to show a failed build leaves it byte for byte.
    write_bytes(path("game.SWD"), {1, 2, 3});
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(last_box(), "Null Sprite 2 In a.tga !");
    EXPECT_EQ(read_bytes(path("game.SWD")), (std::vector<uint8>{1, 2, 3}));
    EXPECT_EQ(leftover_folders(), 0);
}

struct FailureCase {
    const char* what;
    std::vector<std::string> slots;
    const char* box;
};

TEST_F(SpriteWadTest, FailuresKeepTheOldSwdAndLeaveNoFolder) {
    Sheet a(64);
    a.block(0, 0, 3, 0, 3);
    save_sheet("a.tga", a);
    write_text(path("gone.pcx"), "not a sheet");
    const FailureCase cases[] = {
        {"missing sheet (a PCX beside it is not converted)", {"SPRITE0 a.tga", "SPRITE0 gone.tga"},
         "Cant Load Sprite Project gone.tga !\ngone.TGA: no such file"},
        {"bad entry", {"SPRITE0 a.tga", "SPRITE5 TO SPRITE2 a.tga"},
         "Bad Sprite Entry In Slot 1:\nS1:SPRITE5 TO SPRITE2 a.tga\n(the last sprite comes before the first)"},
        {"no number", {"SPRITEX a.tga"}, "Bad Sprite Entry In Slot 0:\nS0:SPRITEX a.tga\n(no sprite number after SPRITE)"},
        {"no path", {"SPRITE0"}, "Bad Sprite Entry In Slot 0:\nS0:SPRITE0\n(no sheet path)"},
        {"another drive", {"SPRITE0 c:\\art\\a.tga"},
         "Cant Load Sprite Project c:\\art\\a.tga !\nNo such folder here: c:\\art\\a.tga"},
    };
    // Before each case the old SWD is rewritten and the box log cleared, so each case is judged on
    // its own messages and files.
    const std::vector<uint8> old = {9, 8, 7, 6};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path("game.SWD"), old);
        clear_box_log();
        set_slots(c.slots);
        EXPECT_EQ(build(), 0);
        EXPECT_EQ(last_box(), c.box);
        EXPECT_EQ(read_bytes(path("game.SWD")), old);
        EXPECT_EQ(leftover_folders(), 0);
        EXPECT_EQ(wad_state.build_folder[0], 0);
        EXPECT_EQ(project_mode, 0);
    }
    // The PCX beside the missing TGA keeps its 11 bytes, and no gone.tga is created from it.
    EXPECT_EQ(read_bytes(path("gone.pcx")).size(), 11u);
    struct stat st;
    EXPECT_NE(stat(path("gone.tga").c_str(), &st), 0);
}

TEST_F(SpriteWadTest, CountsAboveTheTableAreCapped) {
    Sheet a(64);
    a.block(0, 0, 3, 0, 3);
    save_sheet("a.tga", a);
    // Sheet a holds one cell, so the numbers left after capping at 255 still build just one sprite
    // (count -1). The cap is reported in the first box, and the build succeeds.
    set_slots({"SPRITE0 TO SPRITE300 a.tga"});
    ASSERT_EQ(build(), 1);
    ASSERT_FALSE(box_log().empty());
    EXPECT_EQ(box_log().front(), "Too Many Sprites In Slot 0:\nS0:SPRITE0 TO SPRITE300 a.tga\n(sprites 0 to 255 are cut)");
    SWD s = read_swd(read_bytes(path("game.SWD")));
    ASSERT_EQ(s.sequences.size(), 1u);
    EXPECT_EQ(s.sequences[0].count, -1);
}

// A sheet that cannot be loaded: the message says why, in the load's own words.
struct LoadCase {
    const char* what;
    const char* entry;
    const char* box;
};

TEST_F(SpriteWadTest, UnloadableSheetsSayWhy) {
    Sheet a(64);
    a.block(0, 0, 3, 0, 3);
    save_sheet("a.tga", a);
    std::vector<uint8> whole = read_bytes(path("a.tga"));
    // The first half of a valid TGA, so the loader reports a truncated file rather than a missing
    // one.
    write_bytes(path("cut.tga"), std::vector<uint8>(whole.begin(), whole.begin() + long(whole.size() / 2)));
    write_text(path("words.tga"), "these are words, not texels");
    write_text(path("empty.tga"), "");
    ASSERT_EQ(mkdir(path("folder.tga").c_str(), 0700), 0);
    // Each failing sheet sits in slot 1 behind a good sheet in slot 0. Loader messages name the
    // file with a .TGA ending and show control characters as \x escapes.
    const LoadCase cases[] = {
        {"missing", "SPRITE0 gone.tga", "Cant Load Sprite Project gone.tga !\ngone.TGA: no such file"},
        {"truncated", "SPRITE0 cut.tga",
         "Cant Load Sprite Project cut.tga !\ncut.TGA: TGA data is truncated (24585 of 49170 bytes)"},
        {"not a sheet", "SPRITE0 words.tga",
         "Cant Load Sprite Project words.tga !\nwords.TGA: TGA image type 101 is not supported"},
        {"empty", "SPRITE0 empty.tga", "Cant Load Sprite Project empty.tga !\nempty.TGA: the file is empty"},
        {"a folder", "SPRITE0 folder.tga", "Cant Load Sprite Project folder.tga !\nfolder.TGA: Is a directory"},
        {"control characters in the name", "SPRITE0 g\x1bone\x7f.tga",
         "Cant Load Sprite Project g\\x1Bone\\x7F.tga !\ng\\x1Bone\\x7F.TGA: no such file"},
    };
    const std::vector<uint8> old = {9, 8, 7, 6};
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path("game.SWD"), old);
        clear_box_log();
        set_slots({"SPRITE0 a.tga", c.entry});
        EXPECT_EQ(build(), 0);
        EXPECT_EQ(last_box(), c.box);
        EXPECT_EQ(read_bytes(path("game.SWD")), old);
        EXPECT_EQ(leftover_folders(), 0);
    }
}

// An entry that asks for more sprites than its sheet holds builds the
// shorter run; the log says so, entry by entry.
TEST_F(SpriteWadTest, ShortfallIsNotedInTheLog) {
    Sheet a(128);
    // Sheet a has five cells. Slot 0 asks for 8, slot 1 for exactly 5, and slot 3 for sprites
    // 1..300. Only the two short entries are logged, with the full count asked for, even past the
    // 255 cap.
    for (int c = 0; c < 5; c++) a.block(c, 0, 3, 0, 3, c);  // cells 0 to 4
    save_sheet("a.tga", a);
    set_slots({"SPRITE0 TO SPRITE7 a.tga", "SPRITE0 TO SPRITE4 a.tga", "", "SPRITE1 TO SPRITE300 a.tga"});
    ASSERT_EQ(build(), 1) << last_box();
    SWD s = read_swd(read_bytes(path("game.SWD")));
    ASSERT_EQ(s.sequences.size(), 3u);
    EXPECT_EQ(s.sequences[0].count, -5);
    EXPECT_EQ(s.sequences[1].count, -5);
    EXPECT_EQ(s.sequences[2].count, -4);
    const std::vector<uint8> log = read_bytes(path("stower.log"));
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("Sprite slot 0 S0:SPRITE0 TO SPRITE7 a.tga: 8 sprites asked for, 5 built (the sheet has no "
                        "more)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Sprite slot 3 S3:SPRITE1 TO SPRITE300 a.tga: 300 sprites asked for, 4 built (the sheet has "
                        "no more)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Sprite slot 1 "), std::string::npos) << text;  // it got what it asked for
}

// A sequence names its first sprite by a signed word, so the SWD holds
// sprites 0 to 32767: a build past them fails instead of wrapping.
TEST_F(SpriteWadTest, SpritesPastWhatTheSequenceWordNumbersFailTheBuild) {
    // 4096 rows give 64 rows of cells, four to a row: 256 cells, each coloured at its top-left
    // texel only.
    Sheet big(64 * 64);  // 256 cells of one texel each
    for (int c = 0; c < 256; c++) big.block(c, 0, 0, 0, 0, c);
    save_sheet("big.tga", big);
    const int full = SPRITE_WAD_MAX / 256;  // entries that fill the numbers exactly
    // The entries before the last take sprites 0 to 32767 and pass; the
    // last is refused.
    std::vector<std::string> slots(size_t(full) + 1, "SPRITE0 TO SPRITE255 big.tga");
    const std::vector<uint8> old = {1, 2, 3};
    write_bytes(path("game.SWD"), old);
    set_slots(slots);
    EXPECT_EQ(build(), 0);
    char want[200];
    std::snprintf(want, sizeof want,
                  "Too Many Sprites In Slot %d:\nS%d:SPRITE0 TO SPRITE255 big.tga\n(the sprite WAD numbers sprites 0 "
                  "to 32767; this entry's would end at sprite %d)",
                  full, full, (full + 1) * 256 - 1);
    EXPECT_EQ(last_box(), want);
    EXPECT_EQ(read_bytes(path("game.SWD")), old);
    EXPECT_EQ(leftover_folders(), 0);
}

}  // namespace
