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
#include "wad/wad.h"
#include "winsys/winsys.h"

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
