// Inputs the fuzzer once broke the importers with, through the same parse
// the targets run: each must be accepted sound or refused with a reason.
#include <gtest/gtest.h>

#include <memory>

#include "screen/screen.h"
#include "files/files.h"
#include "support/test_support.h"

namespace {

void parse_or_refuse(const std::vector<uint8_t>& bytes, int (*parse)(const uint8*, size_t, MESH_IMPORT&)) {
    reset_text_scanner();
    std::unique_ptr<MESH_IMPORT> stage(new MESH_IMPORT);
    if (parse(bytes.data(), bytes.size(), *stage)) {
        for (const EDIT_FACE& f : stage->faces)
            for (int c = 0; c < face_corners(f); c++)
                EXPECT_LT(size_t(f.vertex[c]), stage->vertices.size());
    } else {
        EXPECT_NE(stage->title, nullptr);
    }
    set_scan_range(nullptr, 0);
}

TEST(MeshImportCrashers, KeptObjInputsParseOrRefuse) {
    replay_crashers("files", "obj", [](const std::vector<uint8_t>& bytes) { parse_or_refuse(bytes, parse_obj); });
}

TEST(MeshImportCrashers, KeptAscInputsParseOrRefuse) {
    replay_crashers("files", "asc", [](const std::vector<uint8_t>& bytes) { parse_or_refuse(bytes, parse_asc); });
}

}  // namespace
