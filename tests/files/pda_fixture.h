// Shared set-up of the PDA loader tests: a figure to load animations onto,
// PDA texts made to measure, and the animation state for "nothing changed".
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "files/pdm_fixture.h"

// A figure in memory: used, shown slots with these names, a chain of parents
// when chained (else all roots), pivots at zero.
inline void set_figure(const std::vector<std::string>& names, sint32 origin, bool chained = false) {
    for (size_t i = 0; i < names.size(); i++) {
        EDIT_OBJECT& obj = object_table[i];
        obj.used = 1;
        obj.shown = 1;
        std::snprintf(obj.name, sizeof obj.name, "%s", names[i].c_str());
        obj.parent = chained ? sint32(i) - 1 : -1;
        obj.child_count = 0;
        if (chained && i + 1 < names.size()) {
            obj.child_count = 1;
            obj.children[0] = sint32(i) + 1;
        }
    }
    object_count = sint32(names.size());
    origin_flag = origin;
}

// A PDA text: every block the identity at translation (frame, 0, 0); lines
// end with eol.
inline std::string pda_text(const std::vector<std::string>& names, int frames, int origin,
                            const std::string& name = "Made", const std::string& eol = "\r\n") {
    std::string t = "PDA Animation File." + eol;
    t += "PDA-Nodes " + std::to_string(names.size()) + eol;
    t += "PDA-Frames " + std::to_string(frames) + eol;
    t += "PDA-Origin " + std::to_string(origin) + eol;
    t += "PDA-NAME " + name + eol;
    auto block = [&](const std::string& node, int f) {
        t += "*" + node + eol + "16384 0 0" + eol + "0 16384 0" + eol + "0 0 16384" + eol;
        t += std::to_string(f) + " 0 0" + eol;
    };
    for (int f = 0; f < frames; f++) {
        t += "PDA.FRAME " + std::to_string(f) + eol;
        if (origin) block("Origin", 0);
        for (const std::string& n : names) block(n, f);
    }
    return t;
}

inline int load_pda_string(const std::string& text, const char* file_name = "walk.pda") {
    std::vector<uint8> bytes(text.begin(), text.end());
    return load_pda_text(bytes.data(), bytes.size(), file_name);
}

inline int overlay_pda_string(const std::string& text, const char* file_name = "walk.pda") {
    std::vector<uint8> bytes(text.begin(), text.end());
    return overlay_pda_text(bytes.data(), bytes.size(), file_name);
}

// The scene as scene_bytes() has it, with every slot's commands.
inline std::vector<uint8> animation_state() {
    std::vector<uint8> bytes = scene_bytes();
    const uint8* c = reinterpret_cast<const uint8*>(anim_commands);
    bytes.insert(bytes.end(), c, c + sizeof(ANIM_COMMANDS) * MAX_ANIMS);
    return bytes;
}
