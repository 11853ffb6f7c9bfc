// The texture preview box after the page or the colours it is drawn in
// change under it: loads of every kind and a rebuild of the shade tables
// leave it showing what drawing it afresh shows, without touching the
// loaded texture table.
#include <cstring>
#include <string>
#include <vector>

#include "app/project_set_fixture.h"
#include "mesh_tools/mesh_tools.h"
#include "screen/palette.h"
#include "textures/textures.h"

namespace {

const int PX = 672, PY = 546, PW = 220, PH = 66;  // the preview box

// A 256 x 64 PCX of index 9 with a last row of index 0 (runs of 63 x 4 + 4).
std::vector<uint8> pcx_sheet() {
    PcxHeader h;
    h.xmax = 255, h.ymax = 63, h.line_bytes = 256;
    std::vector<uint8> data;
    for (int row = 0; row < 64; row++) {
        const uint8 v = row == 63 ? 0 : 9;
        for (int k = 0; k < 4; k++) data.insert(data.end(), {0xFF, v});
        data.insert(data.end(), {0xC4, v});
    }
    return make_pcx(h, data);
}

class PreviewRefresh : public ProjectSetTest {
protected:
    void SetUp() override {
        ProjectSetTest::SetUp();
        build_project(1);
        ASSERT_EQ(save_as("other.prk"), 1);
        build_project(0);
        TgaHeader t;
        t.width = 256, t.height = 64, t.descriptor = 0x20;
        write_bytes(path("narrow.tga"), make_tga(t));
        write_bytes(path("robot.PCX"), pcx_sheet());
        // A 32 x 32 map at the page's corner, shown, then painted over.
        left_corner = TEXTURE_CORNER{0, 0};
        right_corner = TEXTURE_CORNER{32, 32};
        draw_texture_preview();
        for (int y = 0; y < 32; y++) std::memset(&texture_page.texels[size_t(y) * 256], 200, 32);
        draw_texture_preview();
        painted = preview();
    }
    std::vector<uint8> preview() const { return screen_pixels(PX, PY, PW, PH); }
    // The box drawn afresh from the page, the selection and the shade tables
    // as they are now.
    std::vector<uint8> drawn_afresh() {
        draw_texture_preview();
        return preview();
    }
    std::vector<uint8> painted;

public:
    // For the case table's steps.
    std::string file(const std::string& name) const { return path(name); }
    int load_project(const std::string& name) { return load_from(name); }
};

struct REFRESH_CASE {
    const char* what;
    void (*run)(PreviewRefresh& t);
    int changes;  // 1: the box shows something else than the painted page, 0: the same, -1: either
};

TEST_F(PreviewRefresh, TheBoxFollowsEveryChangeOfItsPageOrShadeTables) {
    static const REFRESH_CASE cases[] = {
        {"LOAD PROJECT", [](PreviewRefresh& t) { EXPECT_EQ(t.load_project("other.prk"), 1); }, 1},
        {"TEXTURES",
         [](PreviewRefresh& t) {
             headless_dialog_answer(t.file("narrow.tga").c_str());
             EXPECT_EQ(load_textures(nullptr), 1);
         },
         1},
        {"TEXTURES of a missing TGA, made from the PCX beside it",
         [](PreviewRefresh& t) {
             headless_dialog_answer(t.file("robot.TGA").c_str());
             headless_dialog_answer(t.file("robot.PCX").c_str());
             EXPECT_EQ(load_textures(nullptr), 1);
         },
         1},
        {"APPEND TEXTURES", [](PreviewRefresh& t) {
             headless_dialog_answer(t.file("narrow.tga").c_str());
             append_texture_page(nullptr);
         },
         -1},  // the painted page stays on top, in the appended sheet's colours
        {"GEN DEPTHQ after a palette of one grey",
         [](PreviewRefresh&) {
             std::memset(game_palette, 20, PALETTE_BYTES);
             make_editor_palette();
             set_palette();
             gen_depth_cue(nullptr);
         },
         1},
        {"PALETTE alone keeps the shade tables, and the box as it was drawn",
         [](PreviewRefresh& t) {
             std::vector<uint8> grey(PALETTE_BYTES, 20);
             write_bytes(t.file("grey.pal"), grey);
             headless_dialog_answer(t.file("grey.pal").c_str());
             overlay_palette(nullptr);
             EXPECT_STREQ(status_line.text, "Raw Palette Loaded");
         },
         0},
    };
    for (const REFRESH_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(*this);
        const std::vector<uint8> after = preview();
        ASSERT_EQ(texture_paint.preview_shown, true);
        if (c.changes >= 0) {
            EXPECT_EQ(after != painted, c.changes == 1);
        }
        EXPECT_TRUE(after == drawn_afresh()) << "the box as drawing it afresh shows it";
        // Every pixel of its first sample is a texel of the map on the page
        // now, through level 0 of the shade tables (or the box's fill).
        bool drawable[256] = {};
        drawable[0] = true;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) drawable[LIGHT_TABLE[texture_page.texels[size_t(y) * 256 + x]]] = true;
        int strays = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) strays += !drawable[after[size_t(y * PW + x)]];
        EXPECT_EQ(strays, 0);
        // The next case starts from the painted project again.
        build_project(0);
        init_palette();
        set_palette();
        left_corner = TEXTURE_CORNER{0, 0};
        right_corner = TEXTURE_CORNER{32, 32};
        for (int y = 0; y < 32; y++) std::memset(&texture_page.texels[size_t(y) * 256], 200, 32);
        draw_texture_preview();
        painted = preview();
    }
}

// A load does not go through the texture table when it draws the box again:
// the maps the project brought stay as they were loaded.
TEST_F(PreviewRefresh, ALoadKeepsItsTextureTableWhole) {
    ASSERT_EQ(load_from("other.prk"), 1);
    ByteWriter loaded;
    write_texture_info(loaded);
    std::vector<uint8> saved = read_bytes(section("other", "INF"));
    EXPECT_EQ(loaded.buf, saved);
    EXPECT_NE(preview(), painted);
}

// Nothing is drawn in the box while it shows nothing, or while the
// animation editor holds the screen.
TEST_F(PreviewRefresh, AnUnshownBoxStaysUnshown) {
    texture_paint.preview_shown = false;
    fill_rect(PX, PY, PW, PH, 7);
    refresh_texture_preview();
    EXPECT_EQ(preview(), std::vector<uint8>(size_t(PW * PH), 7));
    texture_paint.preview_shown = true;
    anim_editor_active = 1;
    refresh_texture_preview();
    anim_editor_active = 0;
    EXPECT_EQ(preview(), std::vector<uint8>(size_t(PW * PH), 7));
}

}  // namespace
