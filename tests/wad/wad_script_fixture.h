// Shared set-up for the WAD script tests: fresh state, a temporary working
// directory and the files a script build reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/fresh_wad.h"
#include "support/test_support.h"
#include "support/winsys_support.h"
#include "textures/tga_codec.h"
#include "wad/wad.h"
#include "winsys/winsys.h"

// Two cells of 64 x 64 with something in them, key colour elsewhere.
inline void write_sprite_sheet(const std::string& file) {
    std::vector<uint8> rgb(size_t(256) * 64 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255, rgb[i + 1] = 0, rgb[i + 2] = 255;
    for (int cell = 0; cell < 2; cell++)
        for (int y = 4; y < 30 + cell * 10; y++)
            for (int x = 2; x < 20 + cell * 20; x++) {
                uint8* t = &rgb[(size_t(y) * 256 + size_t(cell * 64 + x)) * 3];
                t[0] = uint8(x * 5), t[1] = uint8(y * 3), t[2] = uint8(40 + cell * 90);
            }
    ASSERT_EQ(write_tga(file.c_str(), rgb.data(), 256, 64), 1);
}

// objects.h with the object names (the last of them is not a slot) and the
// static names.
inline std::string objects_h_text(const std::vector<std::string>& objects,
                                  const std::vector<std::string>& statics, int version = 7,
                                  const char* eol = "\n") {
    std::string t = std::string("// game objects") + eol + "#define OBJECT_VERSION " + std::to_string(version) +
                    eol + "enum object_types {" + eol;
    for (const std::string& n : objects) t += "\t" + n + "," + eol;
    t += std::string("};") + eol + "enum static_types {" + eol;
    for (const std::string& n : statics) t += "\t" + n + "," + eol;
    t += std::string("};") + eol;
    return t;
}

class WadScriptTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        wad_fresh_state();
        reset_wad_script();
        reset_wad_state();
    }
    void TearDown() override {
        if (current_screen) close_scrn(current_screen);
        wad_fresh_state();
        reset_wad_script();
        reset_wad_state();
        TempDirTest::TearDown();
    }
    // objects.h with slots CRATE, CRATE_LID, ROBOT (objects) and TREE (static).
    void standard_objects() { write_text("objects.h", objects_h_text({"CRATE", "CRATE_LID", "ROBOT", "LAST"}, {"TREE"})); }
    std::string slot(int k) const { return wad_script.slots[k]; }
    std::string text_of(const std::string& name) {
        std::vector<uint8_t> b = read_bytes(path(name));
        return std::string(b.begin(), b.end());
    }
};
