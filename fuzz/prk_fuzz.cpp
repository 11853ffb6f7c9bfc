// Project settings files: parsed as a project load reads them, tagged or not,
// with any optional block missing. Nothing reaches the live settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/project_set.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy = exact_copy(data, size);
    PRJ_INFO info;
    std::string problem;
    if (parse_prj_info(copy.get(), size, info, problem)) {
        for (const auto& name : info.state_names.names) FUZZ_CHECK(name[STATE_NAME_SIZE - 1] == 0);
        FUZZ_CHECK(info.subdivide <= 1 && info.collision_off <= 1);
        FUZZ_CHECK(info.carried_option_1 <= 1 && info.carried_option_2 <= 1);
    } else {
        FUZZ_CHECK(!problem.empty());
    }
    return 0;
}
