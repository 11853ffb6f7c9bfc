// The real editor through a WAD build, for looking at the texture
// optimisation panel and the preview under a real display. Run it in an
// empty folder: it writes three sheets and three projects there, exports
// them into demo.WAD (preview demo.TGA, three pages) and stays open.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "screen/screen.h"
#include "files/files.h"
#include "platform/byte_io.h"
#include "platform/platform.h"
#include "textures/textures.h"
#include "wad/wad.h"

namespace {
// A 256 by 256 sheet, top row first, in bands of colour that differ by seed.
void write_sheet(const char* name, int seed) {
    ByteWriter out;
    const uint8 head[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0x20};
    out.buf.assign(head, head + 18);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const bool check = ((x / 32) + (y / 32)) & 1;
            out.u8(uint8(check ? 40 * seed : 255 - x));           // B
            out.u8(uint8(check ? 200 - 60 * seed : y));           // G
            out.u8(uint8(check ? 80 + 50 * seed : (x ^ y) & 255));  // R
        }
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// One node with one textured triangle naming map 1, which covers the sheet;
// maps 2 and 3 are a quarter and a one-colour corner on the first project.
bool make_project(int seed) {
    char sheet[32], name[32];
    std::snprintf(sheet, sizeof sheet, "sheet%d.tga", seed);
    std::snprintf(name, sizeof name, "part%d.prk", seed);
    write_sheet(sheet, seed);
    reset_object_model();
    std::snprintf(path_buffer, PATH_CAPACITY, "%s", sheet);
    if (!load_textures(TEXTURE_LOAD_PROJECT)) return false;
    init_system();
    texture_info[1] = TEXTURE_INFO{0, 256 * 256 - 1, uint16((seed == 3 ? 128 : 256) * 256 - 1)};
    EDIT_OBJECT& obj = object_table[0];
    obj.used = obj.shown = 1;
    obj.kind = KIND_LIGHT_SOURCED;
    obj.parent = -1;
    std::snprintf(obj.name, sizeof obj.name, "PART%d", seed);
    object_count = 1;
    set_vertex_count(obj, 4);
    for (int k = 0; k < 4; k++) obj.vertices[size_t(k)] = EDIT_VERTEX{k & 1 ? 50.0 : -50.0, k & 2 ? 50.0 : -50.0, 0, 0, 0, 0};
    set_face_count(obj, seed == 1 ? 3 : 1);
    for (size_t i = 0; i < obj.faces.size(); i++) {
        EDIT_FACE& f = obj.faces[i];
        f = EDIT_FACE{};
        f.flags = 3;
        f.vertex[0] = 0, f.vertex[1] = 1, f.vertex[2] = 2;
        f.type = FT_GTMAP3;
        f.colour = sint16(i + 1);
    }
    if (seed == 1) {
        texture_info[2] = TEXTURE_INFO{128 * 256 + 128, 64 * 256 - 1, 64 * 256 - 1};
        texture_info[3] = TEXTURE_INFO{32, 32 * 256 - 1, 32 * 256 - 1};  // one colour: a check square
    }
    calc_vertex_normals(0);
    build_object(0, nullptr);
    std::unique_ptr<PROJECT_BYTES> bytes(new PROJECT_BYTES);
    std::string problem;
    return serialise_project(*bytes, problem, true) && write_project_set(name, *bytes, problem);
}

int demo_entry(int, char**) {
    try {
        install_hooks();
        if (!start_editor()) return 1;
        project_mode = 1;
        bool ok = make_project(1) && make_project(2) && make_project(3);
        wad_state.normal_slot_count = 10;
        wad_state.object_version = 1;
        if (ok) {
            WAD_BUILD* b = open_wad_parts("demo.was");
            ok = b != nullptr;
            for (int p = 1; ok && p <= 3; p++) {
                char name[32];
                std::snprintf(name, sizeof name, "part%d.prk", p);
                ok = export_project(name, b, p - 1) != 0;
            }
            project_mode = 0;
            if (ok) ok = assemble_wad(b) != 0;
            remove_wad_parts(b);
        }
        project_mode = 0;
        std::fprintf(stderr, "wad_demo: build %s\n", ok ? "done" : "FAILED");
        for (;;) main_loop_pass();
    } catch (const EditorExit& done) {
        return done.status;
    }
}
}  // namespace

int main(int argc, char** argv) {
    char* args[] = {argv[0], nullptr};
    (void)argc;
    platform_main(1, args, demo_entry);
}
