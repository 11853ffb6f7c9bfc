// PDA reader: any bytes through the parse and the animation check against a
// fixed three-node figure with an origin. An accepted animation must be what
// the commit relies on; a refusal must say where and why; the scene is
// never touched.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "screen/screen.h"
#include "files/files.h"
#include "fuzz/fuzz_support.h"

namespace {
void set_up_figure() {
    reset_object_model();
    reset_text_scanner();
    reset_node_frames();
    const char* names[3] = {"Body", "Head", "Arm"};
    for (int i = 0; i < 3; i++) {
        EDIT_OBJECT& obj = object_table[i];
        obj.used = 1;
        obj.shown = 1;
        obj.parent = i == 0 ? -1 : 0;
        obj.pivot = EDIT_VECTOR{double(i), -10.0, 2.5};
        std::strcpy(obj.name, names[i]);
    }
    object_table[0].child_count = 2;
    object_table[0].children[0] = 1;
    object_table[0].children[1] = 2;
    object_count = 3;
    origin_flag = 1;
}

void check_accepted(const PDA_ANIM& stage) {
    std::string problem;
    FUZZ_CHECK(check_animations(&stage.anim, 1, object_count, problem));
    FUZZ_CHECK(stage.frame_count > 0 && stage.anim.frame_count == stage.frame_count);
    FUZZ_CHECK(stage.anim.frames.size() == size_t(stage.frame_count) * 4);
    FUZZ_CHECK(std::memchr(stage.anim.name, 0, sizeof stage.anim.name) != nullptr);
    for (const char* c = stage.anim.name; *c; c++) FUZZ_CHECK(*c != ' ' && *c != '\t');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_figure();
    const std::unique_ptr<uint8_t[]> text = exact_copy(data, size);

    std::unique_ptr<PDA_ANIM> stage(new PDA_ANIM);
    if (parse_pda(text.get(), size, *stage))
        check_accepted(*stage);
    else
        FUZZ_CHECK(text_scanner.fault[0] != 0);  // a refusal says where and why
    FUZZ_CHECK(text_scanner.name_matching == 0);
    FUZZ_CHECK(anim_count == 0 && origin_flag == 1 && anim_table[0].frames.empty());
    set_scan_range(nullptr, 0);
    return 0;
}
