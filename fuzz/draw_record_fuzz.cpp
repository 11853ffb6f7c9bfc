// draw_record on any record, in a block of exactly its size, into a viewport
// from 1 x 1 up: nothing may be written outside the viewport.
#include "fuzz/render_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzRender render;
    FuzzBytes in(data, size);
    SentinelSurface surface = pick_viewport(in);
    render.pick_textures(in);
    draw_state.effect_counter = sint16(in.range(-4, EFFECT_COUNTER_PERIOD + 4));
    std::vector<sint16> record = rest_as_words(in);
    std::vector<sint16> kept = record;

    draw_record(record.empty() ? nullptr : record.data(), sint32(record.size()));
    surface.check_or_abort("draw_record");
    FUZZ_CHECK(record == kept);
    return 0;
}
