// Shared set-up of the PDM loader tests: fresh editor state, fixture text,
// and the scene's disk form for "nothing changed" checks.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "model/model_records.h"
#include "files/files.h"
#include "support/fresh_files.h"
#include "support/test_support.h"
#include "winsys/winsys.h"

inline std::string fixture_text(const std::string& name) {
    std::ifstream f(std::string(KINETOR_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string fixture_path(const std::string& name) {
    return std::string(KINETOR_TEST_DATA_DIR) + "/" + name;
}

inline std::string without_cr(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// Every object and animation slot, the counts, the scale factor and the
// origin flag in the records' disk form.
inline std::vector<uint8> scene_bytes() {
    ByteWriter w;
    for (const EDIT_OBJECT& obj : object_table) {
        write_edit_object(w, obj);
        write_object_arrays(w, obj);
        w.s32(sint32(obj.mesh.size()));
    }
    for (const EDIT_ANIM& anim : anim_table) {
        write_edit_anim(w, anim);
        write_anim_frames(w, anim);
    }
    w.s32(object_count);
    w.s32(anim_count);
    w.f64(scale_factor);
    w.s32(origin_flag);
    return w.buf;
}

// Loads text as a PDM file from memory, the name used in messages "fig.pdm".
inline int load_text(const std::string& text) {
    std::vector<uint8> bytes(text.begin(), text.end());
    return load_pdm_text(bytes.data(), bytes.size(), "fig.pdm");
}

inline int overlay_text(const std::string& text) {
    std::vector<uint8> bytes(text.begin(), text.end());
    return overlay_pdm_text(bytes.data(), bytes.size(), "over.pdm");
}

class PdmTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        files_fresh_state();
        clear_box_log();
    }
    void TearDown() override {
        if (current_screen) close_scrn(current_screen);
        files_fresh_state();
        TempDirTest::TearDown();
    }
    std::string last_box() const { return box_log().empty() ? std::string() : box_log().back(); }
};
