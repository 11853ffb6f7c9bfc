// Link range sections: an animation count from the front, then any bytes as
// the file. Whole blocks of the staged animations are taken and nothing
// more, and they write back to exactly the bytes they came from.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes settings(data, size);
    const sint32 count = settings.range(0, MAX_ANIMS);
    const size_t file_size = settings.remaining();
    std::unique_ptr<uint8_t[]> file = exact_copy(settings.rest(), file_size);

    std::unique_ptr<RNG_STAGE> stage = std::make_unique<RNG_STAGE>();
    parse_rng_info(file.get(), file_size, count, *stage);
    FUZZ_CHECK(stage->held >= 0 && stage->held <= count);
    FUZZ_CHECK(size_t(stage->held) * ANIM_RANGES_DISK_SIZE <= file_size);
    FUZZ_CHECK(stage->held == count || file_size / ANIM_RANGES_DISK_SIZE == size_t(stage->held));

    commit_rng_stage(*stage);
    ByteWriter back;
    write_rng_info(back, stage->held);
    FUZZ_CHECK(back.size() == size_t(stage->held) * ANIM_RANGES_DISK_SIZE);
    FUZZ_CHECK(back.size() == 0 || std::memcmp(back.data(), file.get(), back.size()) == 0);
    for (sint32 i = stage->held; i < MAX_ANIMS; i++) FUZZ_CHECK(range_empty(anim_ranges[i].rows[0]));
    return 0;
}
