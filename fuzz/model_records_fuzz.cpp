// The object and animation records as the loaders take them: the artist
// file's own parse and model check, then its commit or a refusal. A refusal
// leaves the model as it was; a commit must survive the rest of a load
// (compile, face types, bounding sphere, every frame read, the compiled mesh
// drawn, one redraw). Input: a settings byte, then an artist file.
#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>

#include "anim_editor/anim_editor.h"
#include "editor/editor.h"
#include "editor/model_check.h"
#include "editor/model_records.h"
#include "files/artist_file.h"
#include "fuzz/render_setup.h"
#include "winsys/winsys.h"

namespace {

// Everything a load may change, as bytes.
std::vector<uint8_t> model_bytes() {
    ByteWriter w;
    w.s32(object_count);
    w.s32(anim_count);
    w.s32(current_anim);
    w.s32(current_frame);
    for (const EDIT_OBJECT& obj : object_table) {
        write_edit_object(w, obj);
        write_object_arrays(w, obj);
        w.u32(uint32_t(obj.mesh.size()));
        for (size_t i = 0; i < obj.mesh.size(); i++) w.s16(obj.mesh[i]);
    }
    for (const EDIT_ANIM& anim : anim_table) {
        write_edit_anim(w, anim);
        w.u32(uint32_t(anim.frames.size()));
        write_anim_frames(w, anim);
    }
    return w.buf;
}

// The model already loaded: one triangle and a two-frame animation.
void load_base_model() {
    reset_object_model();
    EDIT_OBJECT& obj = object_table[0];
    obj.used = 1;
    obj.kind = KIND_LIGHT_SOURCED;
    obj.parent = -1;
    std::snprintf(obj.name, sizeof obj.name, "base");
    set_vertex_count(obj, 3);
    obj.vertices[1].x = 10;
    obj.vertices[2].y = 10;
    set_face_count(obj, 1);
    obj.faces[0] = EDIT_FACE{3, {0, 1, 2, 0}, 10, 255, 0, 0};
    object_count = 1;
    EDIT_ANIM& anim = anim_table[0];
    anim.used = 1;
    anim.frame_count = 2;
    std::snprintf(anim.name, sizeof anim.name, "walk");
    anim.frames.assign(size_t(2 * anim_frame_triples(1)), EDIT_VECTOR{1, 2, 3});
    anim_count = 1;
}

}  // namespace

// The editor started once (its log goes to a private folder).
static FuzzFolder& started_editor() {
    static FuzzFolder folder("model");
    static bool started = [] {
        folder.enter();
        headless_start();
        headless_set_unattended(true);  // boxes answered at once
        bool ok = start_editor();
        folder.leave();
        return ok;
    }();
    if (!started) std::abort();
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzRender render;
    const FuzzFolder& folder = started_editor();
    folder.enter();
    load_base_model();
    const std::vector<uint8_t> before = model_bytes();

    FuzzBytes settings(data, size);
    uint8_t flags = settings.u8();
    const std::unique_ptr<uint8_t[]> file = exact_copy(settings.rest(), settings.remaining());
    std::unique_ptr<STAGED_ARTIST> staged = std::make_unique<STAGED_ARTIST>();
    std::string problem;
    if (!parse_artist(file.get(), settings.remaining(), PAM_FULL, *staged, problem)) {
        FUZZ_CHECK(model_bytes() == before);
        folder.leave();
        return 0;
    }
    commit_artist(*staged, PAM_FULL);
    FUZZ_CHECK(check_model(object_table, object_count, anim_table, anim_count, problem) == 1);

    reset_build_settings();
    build_settings.wad_mode = flags & 1;
    build_settings.wire_flag = (flags >> 1) & 1;
    build_settings.wire_only_flag = (flags >> 2) & 1;
    build_settings.env_mode = (flags >> 3) & 1;
    std::vector<sint16> remap(TEXTURE_REMAP_SIZE);
    for (size_t i = 0; i < remap.size(); i++) remap[i] = sint16(i * 2654435761u >> 20);
    // It outlives the input: the next input's commit draws the view through
    // the viewport set here.
    static SentinelSurface surface(64, 48);
    FUZZ_CHECK(set_viewport(0, 0, 64, 48, 32, 30000, 35, surface.pitch, surface.origin()) == 1);
    POSITION_3D camera{0, 0, -4000, 0, 0, 0};
    set_camera(camera);

    for (int slot = 0; slot < object_count; slot++) {
        if (flags & 16) default_face_types(slot);
        sint16* end = build_object(slot, (flags & 32) ? remap.data() : nullptr);
        bounding_sphere(slot);
        EDIT_OBJECT& obj = object_table[slot];
        if (!end) continue;
        FUZZ_CHECK(end == obj.mesh.data() + obj.mesh.size());
        init_draw_list();
        print_mesh(obj.mesh.data(), sint32(obj.mesh.size()));
        sort_draw_list();
        print_draw_list();
    }
    surface.check_or_abort("a compiled mesh");

    // Every frame of every animation, every slot's rotation.
    double sum = 0;
    for (int a = 0; a < anim_count; a++) {
        EDIT_ANIM& anim = anim_table[a];
        for (sint32 f = 0; f < anim.frame_count; f++) {
            ANIM_FRAME frame = anim_frame(anim, f, object_count);
            sum += frame.root().x;
            for (int slot = 0; slot < object_count; slot++) sum += frame.rotation(slot).z;
        }
    }
    (void)sum;
    print_objects();
    folder.leave();
    return 0;
}
