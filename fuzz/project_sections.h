// Shared by the targets that read a whole project set from files: the six
// section files taken from the input, and everything a set load may change
// as bytes (the model, the settings, the texture table, page and mirror).
#pragma once

#include <string>
#include <unistd.h>
#include <vector>

#include "files/files.h"
#include "fuzz/model_state.h"
#include "textures/textures.h"

// For each section (INF, TGA, PAM, PRK, RNG, SPC): a byte saying whether the
// file is there, its length as a u32 (cut to what is left) and its bytes,
// written as <base>.<extension> in the folder; an absent one is removed.
inline void write_project_sections(FuzzBytes& in, const FuzzFolder& folder, const char* base) {
    for (int s = 0; s < SECTIONS; s++) {
        const bool present = in.u8() & 1;
        size_t length = in.u32();
        if (length > in.remaining()) length = in.remaining();
        const std::string file = folder.file(std::string(base) + "." + section_extensions[s]);
        unlink(file.c_str());
        if (present) write_fuzz_file(file, in.rest(), length);
        in.pos += length;
    }
}

inline std::vector<uint8_t> project_state_bytes() {
    std::vector<uint8_t> all = model_bytes();
    ByteWriter w;
    write_prj_info(w);
    write_texture_info(w);
    all.insert(all.end(), w.buf.begin(), w.buf.end());
    all.insert(all.end(), texture_page.texels.begin(), texture_page.texels.end());
    all.insert(all.end(), rgb_mirror.rgb.begin(), rgb_mirror.rgb.end());
    all.push_back(uint8_t(texture_page.height));
    return all;
}
