// print_mesh walking any mesh words under any camera, matrix, lighting and
// tag settings, then the draw list it made printed into a viewport from
// 1 x 1 up: nothing may be written outside the viewport.
#include "fuzz/render_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzRender render;
    FuzzBytes in(data, size);
    SentinelSurface surface = pick_viewport(in);
    render.pick_textures(in);

    POSITION_3D camera{in.s32(), in.s32(), in.s32(), in.s16(), in.s16(), in.s16()};
    set_camera(camera);
    // Either a placed object under the camera or an arbitrary matrix.
    if (in.u8() & 1) {
        FUZZ_CHECK(push_matrix() == 1);
        translate_rel(in.s32(), in.s32(), in.s32());
        rotate_yxz(in.s16(), in.s16(), in.s16());
    } else {
        for (auto& row : current_matrix().m)
            for (sint32& v : row) v = in.s32();
    }
    set_light_direction(in.s16(), in.s16());
    uint8_t switches = in.u8();
    vertex_lighting = switches & 1;
    vertex_numbers = (switches >> 1) & 1;
    tag_object = in.range(-1, 60);
    tag_count = (switches & 4) ? TAG_LIST_CAPACITY - in.range(0, 3) : 0;
    draw_state.effect_counter = sint16(in.range(0, EFFECT_COUNTER_PERIOD - 1));

    std::vector<sint16> mesh = rest_as_words(in);
    std::vector<sint16> kept = mesh;
    init_draw_list();
    print_mesh(mesh.empty() ? nullptr : mesh.data(), sint32(mesh.size()));
    FUZZ_CHECK(mesh == kept);
    FUZZ_CHECK(draw_state.face_vertex_limit == VIEW_VERTEX_CAPACITY);
    FUZZ_CHECK(tag_count >= 0 && tag_count <= TAG_LIST_CAPACITY);
    FUZZ_CHECK(draw_state.record_words >= 0 && draw_state.record_words <= DRAW_RECORD_WORDS);
    sort_draw_list();
    if (switches & 8) print_draw_list_fx();
    else print_draw_list();
    surface.check_or_abort("print_mesh");
    render_context.matrix_depth = 0;
    return 0;
}
