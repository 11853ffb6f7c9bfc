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
#include "screen/screen.h"
#include "model/model_check.h"
#include "model/model_records.h"
#include "files/artist_file.h"
#include "fuzz/model_state.h"
#include "fuzz/render_setup.h"
#include "winsys/winsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzRender render;
    const FuzzFolder& folder = started_editor("model");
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
    check_live_model();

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
