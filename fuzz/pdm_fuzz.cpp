// PDM reader: any bytes through the parse and the model check, as a full
// load and as an overlay onto a small shown figure. An accepted figure must
// satisfy what the commit relies on; a refusal must say where and why.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "screen/screen.h"
#include "files/files.h"
#include "fuzz/fuzz_support.h"

namespace {
void set_up_scene() {
    reset_object_model();
    reset_text_scanner();
    reset_node_frames();
    const char* names[3] = {"Body", "Head", "Arm"};
    for (int i = 0; i < 3; i++) {
        EDIT_OBJECT& obj = object_table[i];
        obj.used = 1;
        obj.shown = i != 2;
        std::strcpy(obj.name, names[i]);
    }
    object_count = 3;
    origin_flag = 1;
}

void check_accepted(const PDM_FIGURE& figure) {
    std::string problem;
    FUZZ_CHECK(check_objects(figure.objects, figure.node_count, problem));
    for (sint32 i = 0; i < figure.node_count; i++) {
        const EDIT_OBJECT& obj = figure.objects[i];
        FUZZ_CHECK(obj.vertex_count <= PDM_MAX_VERTICES);
        for (const EDIT_FACE& f : obj.faces)
            for (int c = 0; c < 3; c++)
                FUZZ_CHECK(f.vertex[c] >= 0 && f.vertex[c] < obj.vertex_count);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_scene();
    const std::unique_ptr<uint8_t[]> text = exact_copy(data, size);

    std::unique_ptr<PDM_FIGURE> figure(new PDM_FIGURE);
    if (parse_pdm(text.get(), size, *figure))
        check_accepted(*figure);
    else
        FUZZ_CHECK(text_scanner.fault[0] != 0);  // a refusal says where and why

    std::unique_ptr<PDM_OVERLAY> overlay(new PDM_OVERLAY);
    if (!parse_pdm_overlay(text.get(), size, *overlay)) FUZZ_CHECK(text_scanner.fault[0] != 0);
    FUZZ_CHECK(text_scanner.name_matching == 0);
    set_scan_range(nullptr, 0);
    return 0;
}
