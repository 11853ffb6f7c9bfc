// Projects saved to disk as sets, and the build's step that exports them and
// assembles the WAD, for the WAD builder's tests.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/project_set_fixture.h"
#include "render3d/face_types.h"
#include "wad/wad.h"

// One node: its kind, whether shown, its one face's type and colour or
// texture word, and its vertex count (3 at least; 0 for no face array).
struct NodeShape {
    int type = FT_GTMAP3;
    sint16 word = 0;
    int vertices = 4;
    int kind = KIND_LIGHT_SOURCED;
    bool shown = true;
};

class WadBuildTest : public ProjectSetTest {
protected:
    void SetUp() override {
        ProjectSetTest::SetUp();
        // The private "c:\temp\" folder inside the test's own folder, so
        // build folders of killed builds go with it.
        const char* old = std::getenv("TMPDIR");
        old_tmpdir = old ? old : "";
        had_tmpdir = old != nullptr;
        setenv("TMPDIR", dir.c_str(), 1);
        reset_wad_state();
        wad_state.normal_slot_count = 10;
        wad_state.object_version = 7;
        write_sheet("sheet.tga", 0);
    }

    // A 256 by 256 sheet, top row first: texel (x, y) is sheet_colour.
    static void sheet_colour(int x, int y, int seed, uint8 rgb[3]) {
        fixture_colour(x, y, rgb);
        rgb[0] = uint8(rgb[0] ^ (seed * 37));
        rgb[1] = uint8(rgb[1] + seed * 11);
    }
    void write_sheet(const std::string& name, int seed) {
        ByteWriter out;
        const uint8 head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0x20};
        out.buf.assign(head, head + 18);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                uint8 rgb[3];
                sheet_colour(x, y, seed, rgb);
                out.u8(rgb[2]); out.u8(rgb[1]); out.u8(rgb[0]);
            }
        write_bytes(path(name), out.buf);
    }
    void TearDown() override {
        if (had_tmpdir) setenv("TMPDIR", old_tmpdir.c_str(), 1); else unsetenv("TMPDIR");
        reset_wad_state();
        ProjectSetTest::TearDown();
    }

    // A fresh model of the nodes (node 0 the root, the rest its children),
    // on the sheet's page, with maps[i] as texture map i + 1.
    void make_project(const std::vector<NodeShape>& nodes, const std::vector<TEXTURE_INFO>& maps = {},
                      const std::string& sheet = "sheet.tga") {
        reset_object_model();
        headless_dialog_answer(path(sheet).c_str());
        ASSERT_EQ(load_textures(TEXTURE_LOAD_MENU), 1);
        init_system();
        for (size_t i = 0; i < maps.size(); i++) texture_info[i + 1] = maps[i];
        for (size_t s = 0; s < nodes.size(); s++) {
            const NodeShape& n = nodes[s];
            EDIT_OBJECT& obj = object_table[s];
            obj.used = 1;
            obj.shown = n.shown ? 1 : 0;
            obj.kind = sint16(n.kind);
            obj.parent = s ? 0 : -1;
            std::snprintf(obj.name, sizeof obj.name, "N%d", int(s));
            if (s) object_table[0].children[object_table[0].child_count++] = sint32(s);
            object_count = sint32(s + 1);
            if (n.vertices == 0) continue;
            set_vertex_count(obj, n.vertices);
            for (int k = 0; k < n.vertices; k++)
                obj.vertices[size_t(k)] = EDIT_VERTEX{double(k % 7) * 10 - 30, double(k / 7) * 10 - 20, double(k % 3), 0, 0, 0};
            set_face_count(obj, 1);
            EDIT_FACE& f = obj.faces[0];
            f = EDIT_FACE{};
            const bool quad = is_single_quad_type(n.type) || is_double_quad_type(n.type) || n.type == FT_FLAT4;
            f.flags = n.type == FT_LINE ? 2 : quad ? 4 : 3;
            f.vertex[0] = 0, f.vertex[1] = 1, f.vertex[2] = 2, f.vertex[3] = 3;
            f.type = sint16(n.type);
            f.colour = n.word;
            calc_vertex_normals(int(s));
        }
        model.scale_factor = 1.0;
    }
    // Written as SAVE PROJECT writes a set, but with hidden nodes kept hidden.
    void save_project(const std::string& name) {
        const sint32 saved = project_mode;
        project_mode = 1;
        std::unique_ptr<PROJECT_BYTES> bytes(new PROJECT_BYTES);
        std::string problem;
        bool ok = serialise_project(*bytes, problem, true) &&
                  write_project_set(path(name + ".prk").c_str(), *bytes, problem);
        project_mode = saved;
        ASSERT_TRUE(ok) << problem;
    }

    // open_wad_parts, one export per (project, slot), assemble_wad, remove_wad_parts.
    int build_wad(const std::string& script, const std::vector<std::pair<std::string, int>>& projects) {
        WAD_BUILD* b = open_wad_parts(path(script).c_str());
        if (!b) return 0;
        folder_during_build = wad_state.build_folder;
        int ok = 1;
        for (const auto& p : projects)
            if (!export_project(path(p.first + ".prk").c_str(), b, p.second)) {
                ok = 0;
                break;
            }
        if (ok) ok = assemble_wad(b);
        remove_wad_parts(b);
        return ok;
    }

    bool folder_gone() const {
        struct stat st;
        return !folder_during_build.empty() && stat(folder_during_build.c_str(), &st) != 0 && !wad_state.build_folder[0];
    }

    // The independent reader on a WAD, with values it must decode.
    ::testing::AssertionResult reader_says_ok(const std::string& wad, const std::string& expect_json = "") {
        std::string input = path(wad);
        if (!expect_json.empty()) {
            write_text(path("expect.json"), expect_json);
            input += " " + path("expect.json");
        }
        return reference_check(std::string(KINETOR_TESTS_DIR) + "/wad/wad_reader.py", input, path("reader.out"));
    }

    std::string log_text() const {
        std::vector<uint8_t> b = read_bytes(path("stower.log"));
        return std::string(b.begin(), b.end());
    }

    std::string folder_during_build;
    std::string old_tmpdir;
    bool had_tmpdir = false;
};

// Little-endian fields of a WAD in memory.
inline uint32 le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24;
}
inline sint16 le16(const std::vector<uint8_t>& b, size_t at) { return sint16(b[at] | b[at + 1] << 8); }
