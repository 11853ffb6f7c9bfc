// Inputs the fuzzer once broke the PDM reader with, through the same full
// parse and overlay it runs: each must parse or refuse with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "screen/screen.h"
#include "files/files.h"
#include "support/test_support.h"

namespace {

TEST(PdmCrashers, KeptInputsParseOrRefuse) {
    replay_crashers("files", "pdm", [](const std::vector<uint8_t>& bytes) {
        reset_object_model();
        reset_text_scanner();
        reset_node_frames();
        for (int i = 0; i < 3; i++) {
            object_table[i].used = 1;
            object_table[i].shown = i != 2;
            std::strcpy(object_table[i].name, i == 0 ? "Body" : i == 1 ? "Head" : "Arm");
        }
        object_count = 3;
        origin_flag = 1;
        std::unique_ptr<uint8[]> text(new uint8[bytes.size() + 1]);
        if (!bytes.empty()) std::memcpy(text.get(), bytes.data(), bytes.size());
        std::unique_ptr<PDM_FIGURE> figure(new PDM_FIGURE);
        if (!parse_pdm(text.get(), bytes.size(), *figure)) {
            EXPECT_NE(text_scanner.fault[0], 0);
        }
        std::unique_ptr<PDM_OVERLAY> overlay(new PDM_OVERLAY);
        if (!parse_pdm_overlay(text.get(), bytes.size(), *overlay)) {
            EXPECT_NE(text_scanner.fault[0], 0);
        }
        set_scan_range(nullptr, 0);
    });
}

}  // namespace
