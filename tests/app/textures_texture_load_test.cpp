// Texture loads through the real editor: menu, project, mirror-only and
// append loads, the PCX fallback, and every way a load can fail leaving the
// whole texture state as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/model_fixture.h"
#include "app/shell_fixture.h"
#include "textures/image_fixtures.h"

namespace {


// Everything a load may change.
struct TextureState {
    // A snapshot of every value a texture load may write, compared whole before and after a
    // refused load.
    std::vector<uint8> page, mirror, lookup;
    sint32 page_height, scroll, mirror_width, mirror_height, sheet_width, sheet_height;
    std::vector<uint8> sheet_palette, game, editor, maps;
    std::vector<EDIT_FACE> faces;

    static TextureState now() {
        TextureState s;
        s.page = texture_page.texels;
        s.page_height = texture_page.height;
        s.scroll = texture_page.scroll_row;
        s.mirror = rgb_mirror.rgb;
        s.mirror_width = rgb_mirror.width;
        s.mirror_height = rgb_mirror.height;
        s.sheet_width = texture_sheet.width;
        s.sheet_height = texture_sheet.height;
        s.sheet_palette.assign(texture_sheet.palette, texture_sheet.palette + PALETTE_BYTES);
        s.game.assign(game_palette, game_palette + PALETTE_BYTES);
        s.editor.assign(editor_palette, editor_palette + PALETTE_BYTES);
        // The map table and the lookup are kept as raw bytes, so a change anywhere inside an entry
        // counts.
        const uint8* m = reinterpret_cast<const uint8*>(texture_info);
        s.maps.assign(m, m + sizeof texture_info);
        const uint8* l = reinterpret_cast<const uint8*>(RGB_LOOKUP);
        s.lookup.assign(l, l + sizeof RGB_LOOKUP);
        s.faces = object_table[0].faces;
        return s;
    }
    bool operator==(const TextureState& o) const {
        auto same_faces = [&] {
            if (faces.size() != o.faces.size()) return false;
            for (size_t i = 0; i < faces.size(); i++)
                if (std::memcmp(&faces[i], &o.faces[i], sizeof faces[i])) return false;
            return true;
        };
        return page == o.page && mirror == o.mirror && lookup == o.lookup && page_height == o.page_height &&
               scroll == o.scroll && mirror_width == o.mirror_width && mirror_height == o.mirror_height &&
               sheet_width == o.sheet_width && sheet_height == o.sheet_height &&
               sheet_palette == o.sheet_palette && game == o.game && editor == o.editor && maps == o.maps &&
               same_faces();
    }
};

// A TGA of w x h whose texel (x, y) has colour fixture_colour(x, y).
void write_sheet(const std::string& name, int w, int h, int descriptor = 0x20) {
    TgaHeader t;
    t.width = w, t.height = h, t.descriptor = descriptor;
    write_bytes(name, make_tga(t));
}

std::vector<uint8> mirror_texel(int x, int y) {
    // The mirror holds three bytes per texel, in rows of rgb_mirror.width texels.
    const size_t at = 3 * (size_t(y) * rgb_mirror.width + x);
    return {rgb_mirror.rgb[at], rgb_mirror.rgb[at + 1], rgb_mirror.rgb[at + 2]};
}

std::vector<uint8> fixture_rgb(int x, int y) {
    uint8_t c[3];
    fixture_colour(x, y, c);
    return {c[0], c[1], c[2]};
}

bool log_has(const std::string& line) {
    for (const std::string& l : file_lines("kinetor.log"))
        if (l == line) return true;
    return false;
}

class TextureLoad : public StartedEditorTest {
protected:
    void SetUp() override {
        StartedEditorTest::SetUp();
        clear_box_log();
    }
    // Twelve Okay answers are queued. Each load clears what it left, so the next one's boxes are
    // not answered by leftovers.
    void answer_boxes(int n = 12) {
        for (int i = 0; i < n; i++) box_script_answer(1);
    }
    // A menu load of a file, every box answered.
    int menu_load(const char* file) {
        headless_dialog_answer(file);
        answer_boxes();
        int result = load_textures(TEXTURE_LOAD_MENU);
        requester_state.box_answers.clear();
        return result;
    }
    int project_load(const char* file, TEXTURE_LOAD_MODE mode = TEXTURE_LOAD_PROJECT) {
        std::strcpy(path_buffer, file);
        answer_boxes();
        int result = load_textures(mode);
        requester_state.box_answers.clear();
        return result;
    }
    // A loaded 256 x 64 sheet with a map named by a quad, to be kept by failures.
    void load_base() {
        write_sheet("base.tga", 256, 64);
        ASSERT_EQ(menu_load("base.tga"), 1);
        // Map 3 starts at row 8, column 16 (8 * 256 + 16). The quad on object 0 gives the failure
        // cases faces to compare.
        texture_info[3] = TEXTURE_INFO{8 * 256 + 16, 16 * 256 - 1, 8 * 256 - 1};
        make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                    {make_face(4, FT_GTMAP4, -3, 0, 1, 2, 3)});
        clear_box_log();
    }
};

TEST_F(TextureLoad, AMenuLoadBuildsSheetPageMirrorAndPalettes) {
    // 200 rows: the sheet is padded to 256, and the page comes out with 320 rows plus
    // TEXTURE_PAGE_TAIL.
    write_sheet("robot.tga", 256, 200);
    headless_dialog_answer("robot.tga");
    EXPECT_EQ(load_textures(TEXTURE_LOAD_MENU), 1);
    EXPECT_TRUE(box_log().empty());
    EXPECT_EQ(texture_sheet.width, 256);
    EXPECT_EQ(texture_sheet.height, 256);
    EXPECT_TRUE(texture_sheet.pixels.empty());  // released once the page is built
    EXPECT_EQ(tile_count, 16);
    EXPECT_EQ(texture_page.height, 320);
    EXPECT_EQ(texture_page.texels.size(), size_t(256 * 320 + TEXTURE_PAGE_TAIL));
    EXPECT_EQ(rgb_mirror.width, 256);
    EXPECT_EQ(rgb_mirror.height, 256);
    EXPECT_EQ(mirror_texel(5, 7), fixture_rgb(5, 7));
    // Rows 200 to 255 are padding in the key colour.
    EXPECT_EQ(mirror_texel(5, 230), (std::vector<uint8>{255, 0, 255}));  // the padding rows
    // The padding is the key colour, index 0; the picture is not.
    EXPECT_EQ(texture_page.texels[230 * 256 + 5], 0);
    EXPECT_NE(texture_page.texels[7 * 256 + 5], 0);
    EXPECT_EQ(std::memcmp(game_palette, texture_sheet.palette, PALETTE_BYTES), 0);
    // The editor palette matches the game palette from byte 15 on and differs in its first 15
    // bytes (five colours).
    EXPECT_EQ(std::memcmp(editor_palette + 15, game_palette + 15, PALETTE_BYTES - 15), 0);
    EXPECT_NE(std::memcmp(editor_palette, game_palette, 15), 0);
    // The renderer reads the new page and the table.
    EXPECT_EQ(draw_state.textures.page, texture_page.texels.data());
    EXPECT_EQ(draw_state.textures.page_size, 256 * 320);
    EXPECT_EQ(draw_state.textures.maps, texture_info);
    EXPECT_EQ(editor_state, 6);
    const char* lines[] = {"Load Textures...", "...Menu Selection", "\tLoading File...", "\tDecompressing TGA",
                           "PROCESSING TGA w:256 h:200", "\tCutting Bitmap...", "\tmove_tmaps()",
                           "\tFreeing block page ", "\tFreeing decompressed page ", "\tSetting game_palette",
                           "\tSetting Editor palette", "\tset_palette()", "\tFreeing TGA data",
                           "\ttexture_mode_on()", "\tprint_objects()", "\tLoading of textures complete!!!"};
    std::vector<std::string> log = file_lines("kinetor.log");
    // Each expected line must come after the one before it, though other lines may come between
    // them.
    size_t at = 0;
    for (const char* line : lines) {
        while (at < log.size() && log[at] != line) at++;
        ASSERT_LT(at, log.size()) << "missing or out of order: " << line;
    }
}

TEST_F(TextureLoad, CancelChangesNothing) {
    load_base();
    const TextureState before = TextureState::now();
    headless_dialog_cancel();
    EXPECT_EQ(load_textures(TEXTURE_LOAD_MENU), 0);
    EXPECT_STREQ(status_line.text, " Load Aborted !");
    EXPECT_TRUE(log_has("Aborted!!!"));
    EXPECT_TRUE(TextureState::now() == before);
}

struct BadLoad {
    const char* name;
    const char* file;
    std::vector<uint8> bytes;  // empty: the file is not there
    const char* status;        // the start of the status line
    const char* reason;        // in the status line
};

TEST_F(TextureLoad, BadLoadsLeaveEverythingAsItWas) {
    load_base();
    TgaHeader sixteen;
    sixteen.width = 4, sixteen.height = 4, sixteen.depth = 16;
    TgaHeader wide;
    wide.width = 300, wide.height = 8;
    // A default header with its last byte cut off.
    std::vector<uint8> truncated = make_tga(TgaHeader{});
    truncated.resize(truncated.size() - 1);
    const BadLoad cases[] = {
        {"a rejected TGA", "sixteen.tga", make_tga(sixteen), " TGA File Not Loaded Correctly (sixteen.tga: ",
         "16-bit TGA is not supported"},
        {"a truncated TGA", "short.tga", truncated, " TGA File Not Loaded Correctly (short.tga: ", "truncated"},
        {"a sheet wider than the page", "wide.tga", make_tga(wide), " TGA File Not Loaded Correctly (wide.tga: ",
         "300 texels wide"},
    };
    for (const BadLoad& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(c.file, c.bytes);
        const TextureState before = TextureState::now();
        EXPECT_EQ(menu_load(c.file), 0);
        EXPECT_TRUE(TextureState::now() == before);
        // rfind(prefix, 0) == 0 checks that the status line starts with the prefix.
        EXPECT_EQ(std::string(status_line.text).rfind(c.status, 0), 0u) << status_line.text;
        EXPECT_NE(std::string(status_line.text).find(c.reason), std::string::npos) << status_line.text;
        EXPECT_TRUE(log_has("\tERROR TGA File Not Loaded Correctly"));
    }
}

TEST_F(TextureLoad, AMissingTgaWithoutAPcxChangesNothingAndTheProgramRunsOn) {
    load_base();
    const TextureState before = TextureState::now();
    EXPECT_EQ(project_load("missing.TGA"), 0);
    EXPECT_TRUE(TextureState::now() == before);
    bool fallback_box = false, cant_load = false;
    for (const std::string& text : box_log()) {
        fallback_box |= text == "TGA NOT FOUND, MAKING ONE FROM PCX FOR YOU...\n";
        cant_load |= text == "Cant Load File!";
    }
    EXPECT_TRUE(fallback_box);
    EXPECT_TRUE(cant_load);
    EXPECT_NE(current_screen, nullptr);  // no quit
}

TEST_F(TextureLoad, EveryAllocationFailureLeavesEverythingAsItWas) {
    load_base();
    write_sheet("next.tga", 256, 128);
    // Fail the first, second, ... pixel block of the load until it gets through.
    int n = 1;
    for (; n < 20; n++) {
        SCOPED_TRACE(n);
        const TextureState before = TextureState::now();
        pixel_alloc_failure = n;
        const int result = menu_load("next.tga");
        const bool refused = pixel_alloc_failure == 0;
        pixel_alloc_failure = 0;
        if (!refused) {
            EXPECT_EQ(result, 1);
            break;
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(TextureState::now() == before);
        EXPECT_NE(std::string(status_line.text).find("next.tga"), std::string::npos) << status_line.text;
    }
    // At least four refusals before the first full load.
    EXPECT_GE(n, 5);  // read, reduce, cut and lay each allocate
    // The 128-row sheet that finally loaded still gives a 320-row page.
    EXPECT_EQ(texture_page.height, 320);
}

TEST_F(TextureLoad, CutAndLayFailuresShowTheirBoxes) {
    load_base();
    write_sheet("next.tga", 256, 128);
    // Blocks 3 and 4 are the cut and the lay, each with its own box and log line.
    struct { int block; const char* box; const char* log; } cases[] = {
        {3, "Cant cut texture maps!", "\tCannot cut texture maps!"},
        {4, "Cant create texture pages!", "\tCannot create texture pages!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        clear_box_log();
        const TextureState before = TextureState::now();
        pixel_alloc_failure = c.block;
        EXPECT_EQ(menu_load("next.tga"), 0);
        pixel_alloc_failure = 0;
        EXPECT_TRUE(TextureState::now() == before);
        // The failure's box comes last among the load's boxes.
        ASSERT_GE(box_log().size(), 2u);
        EXPECT_EQ(box_log().back(), c.box);
        EXPECT_TRUE(log_has(c.log));
    }
}

TEST_F(TextureLoad, AMissingTgaWithAPcxBesideItIsMadeAndLoaded) {
    // A 256 x 64 PCX (one tile row): index 1, the last row index 0 (runs of 63 + 63 + 63 + 63 + 4).
    PcxHeader h;
    h.xmax = 255, h.ymax = 63, h.line_bytes = 256;
    std::vector<uint8> data;
    for (int row = 0; row < 64; row++) {
        const uint8 v = row == 63 ? 0 : 1;
        for (int k = 0; k < 4; k++) data.insert(data.end(), {0xFF, v});
        data.insert(data.end(), {0xC4, v});
    }
    write_bytes("robot.PCX", make_pcx(h, data));
    EXPECT_EQ(project_load("robot.TGA"), 1);
    std::vector<uint8> written = read_bytes("robot.TGA");
    // An 18-byte header and 256 * 64 texels of three bytes each.
    ASSERT_EQ(written.size(), size_t(18 + 256 * 64 * 3));
    // Index 1 in the file's palette (bytes 4 * 3 + 1 ... shifted to 6 bits) times 4; index 0 the key.
    const uint8 r = uint8(((3 * 4 + 1) & 0xFF) >> 2 << 2);
    EXPECT_EQ(written[18 + 2], r);                     // TGA stores B G R: red last
    // Row 63 starts at byte 63 * 256 * 3 after the header.
    EXPECT_EQ(written[18 + 63 * 256 * 3 + 2], 255);    // key colour R
    EXPECT_EQ(written[18 + 63 * 256 * 3 + 1], 0);
    // 64 rows in the PCX, padded to 256 in the mirror.
    EXPECT_EQ(rgb_mirror.height, 256);
    EXPECT_EQ(mirror_texel(0, 0)[0], r);
    EXPECT_NE(current_screen, nullptr);
    EXPECT_GT(texture_page.height, 0);
}

TEST_F(TextureLoad, TheFallbackAsksBeforeReplacingAFile) {
    // robot.TGA is a folder: unreadable, and there to be replaced.
    make_unreadable_file(path("robot.TGA"), "folder");
    PcxHeader h;
    h.xmax = 3, h.ymax = 0, h.line_bytes = 4;
    write_bytes("robot.PCX", make_pcx(h, {1, 2, 3, 4}));
    std::strcpy(path_buffer, "robot.TGA");
    box_script_answer(1);  // the folder's error box
    box_script_answer(1);  // the fallback's box
    // Declining the replacement makes the load return 0, and no page is built.
    box_script_answer(0);  // no to replacing
    EXPECT_EQ(load_textures(TEXTURE_LOAD_PROJECT), 0);
    bool asked = false;
    for (const std::string& text : box_log()) asked |= text.find("Replace it") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(texture_page.texels.empty());
    remove_unreadable_file(path("robot.TGA"));
}

TEST_F(TextureLoad, ProjectLoadsAreSilentKeepMapsAndDoNotRedraw) {
    load_base();
    write_sheet("proj.TGA", 256, 64);
    const size_t lines = file_lines("kinetor.log").size();
    const sint32 redraws = view3d.redraws;
    const TextureState before = TextureState::now();
    EXPECT_EQ(project_load("proj.TGA"), 1);
    // The log keeps its length and the 3D view is not redrawn during a project load.
    EXPECT_EQ(file_lines("kinetor.log").size(), lines);
    EXPECT_EQ(view3d.redraws, redraws);
    EXPECT_EQ(project_mode, 0);  // given back
    EXPECT_TRUE(box_log().empty());
    EXPECT_EQ(std::vector<uint8>(before.maps), TextureState::now().maps);
}

TEST_F(TextureLoad, MirrorOnlyKeepsPalettesAndAnEmptyPageThenAMenuLoadQuantises) {
    load_base();
    write_sheet("wad.TGA", 256, 64);
    const TextureState before = TextureState::now();
    EXPECT_EQ(project_load("wad.TGA", TEXTURE_LOAD_MIRROR), 1);
    EXPECT_EQ(mirror_texel(9, 9), fixture_rgb(9, 9));
    // A mirror-only load fills the mirror but leaves every page texel at 0.
    for (sint32 i = 0; i < texture_page_size(); i++) ASSERT_EQ(texture_page.texels[size_t(i)], 0) << i;
    const TextureState after = TextureState::now();
    EXPECT_EQ(after.game, before.game);
    EXPECT_EQ(after.editor, before.editor);
    EXPECT_EQ(after.lookup, before.lookup);
    // Nothing of it is left to the next load.
    EXPECT_EQ(menu_load("wad.TGA"), 1);
    EXPECT_NE(texture_page.texels[9 * 256 + 9], 0);
}

TEST_F(TextureLoad, SheetsLoadUpright) {
    SHARED_TEST_DATA(IMAGES, "images");
    // A bottom-up file: its rows as Pillow reads them, top first.
    const std::string tool = std::string("/usr/bin/python3 ") + KINETOR_SOURCE_DIR + "/tests/textures/pillow_tool.py";
    const std::string image = IMAGES + "/200x32_rgb_bl_raw.tga";
    ASSERT_EQ(std::system((tool + " decode " + image + " decoded.bin TGA").c_str()), 0);
    std::vector<uint8> decoded = read_bytes("decoded.bin");
    const std::string head = "OK RGB 200 32\n";
    ASSERT_EQ(std::string(decoded.begin(), decoded.begin() + long(head.size())), head);
    ASSERT_EQ(project_load(image.c_str()), 1);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 200; x += 9) {
            const size_t at = head.size() + 3 * (size_t(y) * 200 + x);
            ASSERT_EQ(mirror_texel(x, y), std::vector<uint8>(decoded.begin() + long(at), decoded.begin() + long(at + 3)))
                << x << "," << y;
        }
    // 200 wide: padded with the key colour to the page's 256.
    EXPECT_EQ(rgb_mirror.width, 256);
    EXPECT_EQ(mirror_texel(230, 3), (std::vector<uint8>{255, 0, 255}));
    // Column 240 lies past the 200 columns of picture, so every row holds the key index 0 there.
    for (int y = 0; y < 256; y++) ASSERT_EQ(texture_page.texels[size_t(y) * 256 + 240], 0) << y;

    // Pillow's top-left TGA: a red top row over blue.
    std::vector<uint8> raw(size_t(256 * 4 * 3), 0);
    for (int x = 0; x < 256; x++) {
        raw[size_t(3 * x)] = 200;
        for (int y = 1; y < 4; y++) raw[size_t(3 * (y * 256 + x) + 2)] = 200;
    }
    write_bytes("raw.rgb", raw);
    ASSERT_EQ(std::system((tool + " write_rgb raw.rgb 256 4 pillow.tga orientation=1").c_str()), 0);
    // Byte 17 is the TGA descriptor. Bit 0x20 set means the file is stored top row first.
    ASSERT_EQ(read_bytes("pillow.tga")[17] & 0x20, 0x20);
    ASSERT_EQ(project_load("pillow.tga"), 1);
    EXPECT_EQ(mirror_texel(10, 0), (std::vector<uint8>{200, 0, 0}));
    EXPECT_EQ(mirror_texel(10, 3), (std::vector<uint8>{0, 0, 200}));
}

TEST_F(TextureLoad, AppendJoinsPagesAndMirrorsAndKeepsOffsets) {
    load_base();  // 256 x 64 sheet padded to 256 rows: page 320 rows, mirror 256 rows
    const std::vector<uint8> kept_page(texture_page.texels.begin(), texture_page.texels.begin() + 320 * 256);
    write_sheet("more.tga", 256, 100);
    headless_dialog_answer("more.tga");
    answer_boxes();
    append_texture_page();
    requester_state.box_answers.clear();
    // The 100-row sheet adds another 320 rows.
    ASSERT_EQ(texture_page.height, 320 + 320);
    EXPECT_TRUE(std::equal(kept_page.begin(), kept_page.end(), texture_page.texels.begin()));
    EXPECT_EQ(texture_info[3].offset, 8 * 256 + 16);  // kept
    EXPECT_EQ(texture_page.texels.size(), size_t(256 * 640 + TEXTURE_PAGE_TAIL));
    // The mirror: the kept part fitted to the kept page's 320 rows, then the new sheet.
    EXPECT_EQ(rgb_mirror.height, 320 + 256);
    EXPECT_EQ(texture_sheet.height, 320 + 256);
    EXPECT_EQ(mirror_texel(16, 8), fixture_rgb(16, 8));
    EXPECT_EQ(mirror_texel(16, 300), (std::vector<uint8>{255, 0, 255}));
    EXPECT_EQ(mirror_texel(16, 320 + 8), fixture_rgb(16, 8));
    EXPECT_EQ(mirror_texel(16, 320 + 150), (std::vector<uint8>{255, 0, 255}));

    // A map on each part, saved and loaded again: the same texels.
    texture_info[4] = TEXTURE_INFO{(320 + 40) * 256 + 32, 8 * 256 - 1, 8 * 256 - 1};
    auto texels_of = [](const TEXTURE_INFO& m) {
        std::vector<uint8> t;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                // page_to_rgb_address turns a page offset into a byte offset in the mirror.
                const sint64 at = page_to_rgb_address(m.offset + y * 256 + x);
                t.insert(t.end(), rgb_mirror.rgb.begin() + at, rgb_mirror.rgb.begin() + at + 3);
            }
        return t;
    };
    const std::vector<uint8> map3 = texels_of(texture_info[3]), map4 = texels_of(texture_info[4]);
    // The whole joined mirror is saved and loaded back through the menu, and both maps must keep
    // their offsets and texels.
    ASSERT_EQ(write_tga("saved.tga", rgb_mirror.rgb.data(), rgb_mirror.width, rgb_mirror.height), 1);
    // face_count is kept in step with the faces vector.
    object_table[0].faces.push_back(make_face(4, FT_GTMAP4, 4, 0, 1, 2, 3));
    object_table[0].face_count++;
    ASSERT_EQ(menu_load("saved.tga"), 1);
    EXPECT_EQ(texture_info[3].offset, 8 * 256 + 16);
    EXPECT_EQ(texture_info[4].offset, (320 + 40) * 256 + 32);
    EXPECT_EQ(texels_of(texture_info[3]), map3);
    EXPECT_EQ(texels_of(texture_info[4]), map4);
}

TEST_F(TextureLoad, AnAppendWithoutMemoryForTheJoinedPageKeepsThePage) {
    load_base();
    write_sheet("more.tga", 256, 100);
    const TextureState before = TextureState::now();
    // The fifth block is the joined page, after the four of the load itself.
    pixel_alloc_failure = 5;  // read, reduce, cut, lay, then the joined page
    headless_dialog_answer("more.tga");
    answer_boxes();
    append_texture_page();
    requester_state.box_answers.clear();
    // 0 shows that the fifth block was asked for and refused.
    EXPECT_EQ(pixel_alloc_failure, 0);
    EXPECT_TRUE(TextureState::now() == before);
    bool said = false;
    for (const std::string& text : box_log()) said |= text.rfind("Cant append textures!", 0) == 0;
    EXPECT_TRUE(said);
}

TEST_F(TextureLoad, AReloadOfAShorterSheetLogsTheRemovedMaps) {
    write_sheet("tall.tga", 256, 512);
    ASSERT_EQ(menu_load("tall.tga"), 1);
    // Map 1 starts at row 400, past the end of the 200-row sheet loaded next, while map 2 starts
    // at offset 0.
    texture_info[1] = TEXTURE_INFO{400 * 256, 8 * 256 - 1, 8 * 256 - 1};
    texture_info[2] = TEXTURE_INFO{0, 8 * 256 - 1, 8 * 256 - 1};
    make_object(0, KIND_LIGHT_SOURCED, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
                {make_face(3, FT_GTMAP3, 1, 0, 1, 2), make_face(3, FT_GTMAP3, 2, 0, 1, 2)});
    write_sheet("short.tga", 256, 200);
    ASSERT_EQ(menu_load("short.tga"), 1);
    EXPECT_EQ(box_log().back(), "WARNING: New TGA size may cause undesirable effects!");
    // Only the map past the new sheet's rows is freed, and the log counts it.
    EXPECT_EQ(texture_info[1].offset, TEXTURE_FREE);
    EXPECT_EQ(texture_info[2].offset, 0);
    EXPECT_TRUE(log_has("\t\t1 textmaps have been removed from model"));
}

}  // namespace
