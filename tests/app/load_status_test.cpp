// The status line after every load command: a refused or failed load says
// so (with the file's name, or the load's own abort words); a load that went
// through keeps its own text; an empty section file of a project set is
// named as empty. Saves that leave no text of their own say whether they
// saved.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/project_set_fixture.h"
#include "files/game_exports.h"
#include "files/mesh_import.h"
#include "files/pda_loader.h"
#include "files/pdm_fixture.h"
#include "files/pdm_loader.h"
#include "screen/palette.h"

namespace {

// A TGA header that asks for an 11877 x 2573 sheet, followed by text: a file
// that only looks like a TGA for its first bytes.
std::vector<uint8> no_tga() {
    std::vector<uint8> bytes(18, 0);
    bytes[2] = 7;  // no image type this system reads
    bytes[12] = 11877 & 255, bytes[13] = 11877 >> 8;
    bytes[14] = 2573 & 255, bytes[15] = 2573 >> 8;
    bytes[16] = 24;
    const std::string text = "GIF89a and then some text";
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

int run_load_pdm() { return load_pdm(nullptr); }
int run_overlay_pdm() { return overlay_pdm(nullptr); }
int run_load_pda() { return load_pda(nullptr); }
int run_overlay_pda() { return overlay_pda(nullptr); }
int run_import_asc() { return import_asc(nullptr); }
int run_import_obj() { return import_obj(nullptr); }
int run_palette() { return overlay_palette(nullptr); }
int run_textures() { return load_textures(nullptr); }
int run_append() { return append_texture_page(nullptr); }
int run_project() { return load_prk_set(nullptr); }
int run_overlay_prk() { return overlay_prk_set(nullptr); }
int run_import_anims() { return import_prk_anims(nullptr); }
int run_vesk() { return load_interpolation(nullptr); }

// PROJECT_SECTION: the saved project again under the chosen name, the
// section that the expected status names holding the case's text.
enum FILE_KIND { NO_FILE, TEXT_FILE, NO_TGA_FILE, PROJECT_SECTION };

struct LOAD_CASE {
    const char* command;
    int (*run)();
    const char* chosen;  // the file the selector gives
    FILE_KIND kind;
    const char* text;    // a TEXT_FILE's or a PROJECT_SECTION's bytes
    const char* status;  // the status line after it (a prefix where it goes on with the reason)
};

class LoadStatus : public ProjectSetTest {
protected:
    void SetUp() override {
        ProjectSetTest::SetUp();
        build_project(0);
        ASSERT_EQ(save_as("good.prk"), 1);
    }
    void copy_file(const std::string& from, const std::string& to) { write_bytes(to, read_bytes(from)); }
    void make(const LOAD_CASE& c) {
        const std::string file = path(c.chosen);
        switch (c.kind) {
        case NO_FILE: break;
        case TEXT_FILE: write_text(file, c.text); break;
        case NO_TGA_FILE: write_bytes(file, no_tga()); break;
        case PROJECT_SECTION: {
            const std::string name = std::string(c.chosen).substr(0, std::string(c.chosen).find('.'));
            const std::string ext = std::string(c.status).substr(std::string(c.status).rfind('.') + 1);
            for (const char* e : {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"})
                if (ext != e) copy_file(section("good", e), section(name, e));
            write_text(section(name, ext.c_str()), c.text);
            break;
        }
        }
    }
};

TEST_F(LoadStatus, EveryRefusedLoadSaysItFailed) {
    const LOAD_CASE cases[] = {
        {"MESH *.PDM, no mesh", run_load_pdm, "notes.pdm", TEXT_FILE, "not a mesh", "Load Failed: notes.pdm"},
        {"MESH *.PDM, a broken mesh", run_load_pdm, "broken.pdm", TEXT_FILE, "PDM Mesh File.\nNODES -3\n",
         "Load Failed: broken.pdm"},
        {"MESH *.PDM, missing", run_load_pdm, "gone.pdm", NO_FILE, "", "Load Failed: gone.pdm"},
        {"MESH OVERLAY", run_overlay_pdm, "notes.pdm", TEXT_FILE, "not a mesh", "Load Failed: notes.pdm"},
        {"ANIM *.PDA", run_load_pda, "notes.pda", TEXT_FILE, "not an animation", "Load Failed: notes.pda"},
        {"ANIM *.PDA, missing", run_load_pda, "gone.pda", NO_FILE, "", "Load Failed: gone.pda"},
        {"ANIM OVERLAY", run_overlay_pda, "notes.pda", TEXT_FILE, "not an animation", "Load Failed: notes.pda"},
        {"3DS *.ASC", run_import_asc, "notes.asc", TEXT_FILE, "not a scene", "Aborted loading of 3DS Object File!"},
        {"3DS *.ASC, missing", run_import_asc, "gone.asc", NO_FILE, "", "Load Failed: gone.asc"},
        {"SG *.OBJ", run_import_obj, "notes.obj", TEXT_FILE, "f 1 2 x\n", "Aborted loading of SG object file"},
        {"SG *.OBJ, missing", run_import_obj, "gone.obj", NO_FILE, "", "Load Failed: gone.obj"},
        {"PALETTE", run_palette, "notes.pcx", TEXT_FILE, "not a palette", "Load Failed: notes.pcx"},
        {"PALETTE, missing", run_palette, "gone.pcx", NO_FILE, "", "Load Failed: gone.pcx"},
        {"TEXTURES, text", run_textures, "notes.tga", TEXT_FILE, "not an image", " TGA File Not Loaded Correctly ("},
        {"TEXTURES, a header and text", run_textures, "fake.tga", NO_TGA_FILE, "",
         " TGA File Not Loaded Correctly ("},
        {"TEXTURES, a text read as 11877 x 2573", run_textures, "sheet.tga", TEXT_FILE, "Sheet for the.\r\nwalker\r\n",
         " TGA File Not Loaded Correctly ("},
        {"APPEND TEXTURES", run_append, "fake.tga", NO_TGA_FILE, "", " TGA File Not Loaded Correctly ("},
        {"LOAD PROJECT, a PAM that is text", run_project, "badpam.prk", PROJECT_SECTION, "not an artist file",
         "Load Failed: badpam.PAM"},
        {"LOAD PROJECT, a PRK that is short", run_project, "badprk.prk", PROJECT_SECTION, "V001", "Load Failed: badprk.PRK"},
        {"LOAD PROJECT, an INF that is short", run_project, "badinf.prk", PROJECT_SECTION, "short", "Load Failed: badinf.INF"},
        {"LOAD PROJECT, a TGA that is text", run_project, "badtga.prk", PROJECT_SECTION, "Sheet for the.\r\nwalker\r\n",
         "Load Failed: badtga.TGA"},
        {"LOAD PROJECT, missing", run_project, "gone.prk", NO_FILE, "", "Load Failed: gone.PAM"},
        {"OVERLAY PRK", run_overlay_prk, "badpam.prk", PROJECT_SECTION, "not an artist file", "Load Failed: badpam.PAM"},
        {"IMPORT ANIMS", run_import_anims, "badpam.prk", PROJECT_SECTION, "not an artist file", "Load Failed: badpam.PAM"},
        {"LOAD VESK", run_vesk, "gone.vsk", NO_FILE, "", "Load Failed: gone.vsk"},
    };
    for (const LOAD_CASE& c : cases) {
        SCOPED_TRACE(c.command);
        make(c);
        show_status("before the load");
        headless_dialog_answer(path(c.chosen).c_str());
        c.run();
        const std::string status = status_line.text;
        EXPECT_EQ(status.substr(0, std::string(c.status).size()), c.status) << status;
    }
}

TEST_F(LoadStatus, LoadsThatGoThroughKeepTheirOwnText) {
    write_text(path("cube.pdm"), fixture_text("pdm_two_nodes.pdm"));
    headless_dialog_answer(path("cube.pdm").c_str());
    load_pdm(nullptr);
    EXPECT_STREQ(status_line.text, "Ready..............");
    headless_dialog_answer(path("good.prk").c_str());
    load_prk_set(nullptr);
    EXPECT_STREQ(status_line.text, "Project Loaded");
}

int run_save_project() { return save_prk_set(nullptr); }
int run_save_texture_info() { return save_texture_info(nullptr); }
int run_save_raw_palette() { return save_palette_raw(nullptr); }

// Each save says on the status line what became of it, in place of what the
// line said before (for a failed SAVE PROJECT, the name of the section it
// was writing), and keeps saying it through a redraw.
TEST_F(LoadStatus, SavesSayWhetherTheySaved) {
    ASSERT_EQ(::mkdir(path("taken.PRK").c_str(), 0700), 0);  // a folder where a section goes
    struct SAVE_CASE {
        const char* command;
        int (*run)();
        const char* chosen;
        const char* status;
        const char* written;  // null: nothing
    } cases[] = {
        {"SAVE PROJECT", run_save_project, "saved.prk", "Project Saved", "saved.SPC"},
        {"SAVE PROJECT into a missing folder", run_save_project, "gone/saved.prk", "Project Not Saved", nullptr},
        {"SAVE PROJECT over a folder", run_save_project, "taken.prk", "Project Not Saved", nullptr},
        {"SAVE TEXTURE INFO", run_save_texture_info, "table.INF", "Texture Info Saved....", "table.INF"},
        {"SAVE TEXTURE INFO into a missing folder", run_save_texture_info, "gone/table.INF", "Texture Info Not Saved",
         nullptr},
        {"SAVE RAW PALETTE", run_save_raw_palette, "colours.PAL", "Raw Palette Saved....", "colours.PAL"},
        {"SAVE RAW PALETTE into a missing folder", run_save_raw_palette, "gone/colours.PAL", "Raw Palette Not Saved",
         nullptr},
    };
    for (const SAVE_CASE& c : cases) {
        SCOPED_TRACE(c.command);
        show_status("before the save");
        headless_dialog_answer(path(c.chosen).c_str());
        c.run();
        EXPECT_STREQ(status_line.text, c.status);
        print_objects();
        EXPECT_STREQ(status_line.text, c.status);
        if (c.written) {
            EXPECT_FALSE(read_bytes(path(c.written)).empty());
        }
    }
    EXPECT_EQ(read_bytes(path("colours.PAL")), std::vector<uint8>(game_palette, game_palette + PALETTE_BYTES));
    std::vector<uint8> table = read_bytes(path("table.INF"));
    EXPECT_EQ(table.size(), 4096u);
}

}  // namespace

namespace {

// A zero-byte section: the load stops with a box that names the file as
// empty (LOAD PROJECT and the WAD build's load alike). The project has
// animations, so its RNG and SPC cannot be empty either.
TEST_F(LoadStatus, AnEmptySectionFileIsNamedAsEmpty) {
    ASSERT_GT(anim_count, 0);
    for (const char* ext : {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"}) {
        SCOPED_TRACE(ext);
        const std::string name = std::string("empty") + ext;
        for (const char* e : {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"})
            copy_file(section("good", e), section(name, e));
        write_text(section(name, ext), "");
        for (bool wad : {false, true}) {
            SCOPED_TRACE(wad ? "the WAD build's load" : "LOAD PROJECT");
            clear_box_log();
            int loaded = 0;
            if (wad) {
                PROJECT_STAGE_PTR stage;
                loaded = stage_project(section(name, "PRK").c_str(), LOAD_WAD, stage);
            } else {
                loaded = load_from(name + ".prk");
            }
            EXPECT_EQ(loaded, 0);
            EXPECT_TRUE(box_with({section(name, ext), "File is empty"})) << boxes();
            EXPECT_FALSE(box_with({"Unknown"})) << boxes();
            if (!wad) {
                EXPECT_EQ(std::string(status_line.text), "Load Failed: " + name + "." + ext);
            }
        }
    }
}

}  // namespace
