// draw_record on any record, in a block of exactly its size, into a viewport
// from 1 x 1 up, then the same record through the main view's path
// (print_draw_list_fx, the effect rasteriser for kinds 5 and 8) over a game
// palette whose bytes go past 63: nothing may be written outside the
// viewport.
#include <algorithm>

#include "fuzz/render_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzRender render;
    // RGB tables built once, from a palette with bytes up to 255.
    static const bool tables = [] {
        for (int i = 0; i < PALETTE_BYTES; i++) palette_view.rgb[i] = uint8_t(i * 37);
        for (sint16& cell : RGB_LOOKUP) cell = -1;
        build_rgb_light_tables(0, 0);
        return true;
    }();
    (void)tables;
    FuzzBytes in(data, size);
    const uint8_t palette_step = in.u8();
    for (int i = 0; i < PALETTE_BYTES; i++) palette_view.rgb[i] = uint8_t(i * palette_step);
    palette_changed();
    SentinelSurface surface = pick_viewport(in);
    render.pick_textures(in);
    draw_state.effect_counter = sint16(in.range(-4, EFFECT_COUNTER_PERIOD + 4));
    std::vector<sint16> record = rest_as_words(in);
    std::vector<sint16> kept = record;

    draw_record(record.empty() ? nullptr : record.data(), sint32(record.size()));
    surface.check_or_abort("draw_record");
    FUZZ_CHECK(record == kept);

    init_draw_list();
    if (sint16* at = append_draw_record(0, sint32(record.size()))) {
        std::copy(record.begin(), record.end(), at);
        print_draw_list_fx();
        surface.check_or_abort("print_draw_list_fx");
    }
    return 0;
}
