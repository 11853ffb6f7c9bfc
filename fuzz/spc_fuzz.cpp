// Animation record sections: an animation count and a frame-count seed from
// the front, then any bytes as the file, tagged or in the old layout. Every
// record taken is safe to follow: its command count, state and end jump lie
// inside their tables and the staged animations.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes settings(data, size);
    const sint32 count = settings.range(0, MAX_ANIMS);
    const uint8 seed = settings.u8();
    const size_t file_size = settings.remaining();
    std::unique_ptr<uint8_t[]> file = exact_copy(settings.rest(), file_size);

    // Frame counts from 0 up, so empty and one-frame targets come up too.
    std::unique_ptr<EDIT_ANIM[]> anims(new EDIT_ANIM[MAX_ANIMS]);
    for (sint32 a = 0; a < count; a++) anims[a].frame_count = (a * 7 + seed) % 23;

    std::unique_ptr<SPC_STAGE> stage = std::make_unique<SPC_STAGE>();
    parse_spc_info(file.get(), file_size, "fuzz.SPC", anims.get(), count, *stage);
    FUZZ_CHECK(stage->held >= 0 && stage->held <= count);
    FUZZ_CHECK(stage->version == 0 || stage->version == 1 || stage->held == 0);
    const size_t record = stage->version == 0 ? SPC_OLD_RECORD_SIZE : SPC_RECORD_SIZE;
    FUZZ_CHECK(size_t(stage->held) * record <= file_size);
    FUZZ_CHECK(stage->notices.size() <= size_t(stage->held));
    for (sint32 i = 0; i < stage->held; i++) {
        const ANIM_COMMANDS& r = stage->records[i];
        FUZZ_CHECK(r.command_count >= 0 && r.command_count <= MAX_ANIM_COMMANDS);
        FUZZ_CHECK(r.state >= 0 && r.state < STATE_NAME_COUNT);
        FUZZ_CHECK(r.end_anim >= 0 && r.end_anim < count);
        const sint32 frames = anims[r.end_anim].frame_count;
        FUZZ_CHECK(r.end_frame >= 0 && r.end_frame < (frames > 0 ? frames : 1));
        if (stage->version == 0) FUZZ_CHECK(r.lateral_start == 0.0 && r.lateral_end == 0.0);
    }
    return 0;
}
