// Shared by the targets that run whole load commands: the editor started
// once in a scratch folder, a small model already loaded, and everything a
// load may change as bytes, so a refusal can be checked to change nothing.
#pragma once

#include <cstdio>
#include <vector>

#include "app/app.h"
#include "anim_editor/anim_editor.h"
#include "screen/screen.h"
#include "model/model_check.h"
#include "model/model_records.h"
#include "files/node_frames.h"
#include "fuzz/fuzz_support.h"
#include "winsys/winsys.h"

// The model, the animation tables and their links as bytes.
inline std::vector<uint8_t> model_bytes() {
    ByteWriter w;
    w.s32(object_count);
    w.s32(anim_count);
    w.s32(current_anim);
    w.s32(current_frame);
    w.f64(scale_factor);
    w.s32(origin_flag);
    for (const EDIT_OBJECT& obj : object_table) {
        write_edit_object(w, obj);
        write_object_arrays(w, obj);
        w.u32(uint32_t(obj.mesh.size()));
        for (size_t i = 0; i < obj.mesh.size(); i++) w.s16(obj.mesh[i]);
    }
    for (const EDIT_ANIM& anim : anim_table) {
        write_edit_anim(w, anim);
        w.u32(uint32_t(anim.frames.size()));
        write_anim_frames(w, anim);
    }
    const uint8_t* links = reinterpret_cast<const uint8_t*>(anim_ranges);
    w.buf.insert(w.buf.end(), links, links + sizeof anim_ranges);
    const uint8_t* commands = reinterpret_cast<const uint8_t*>(anim_commands);
    w.buf.insert(w.buf.end(), commands, commands + sizeof anim_commands);
    return w.buf;
}

// Three shown objects (Body with children Head and Arm), one triangle each,
// and a two-frame animation.
inline void load_base_model() {
    reset_object_model();
    const char* names[3] = {"Body", "Head", "Arm"};
    for (int i = 0; i < 3; i++) {
        EDIT_OBJECT& obj = object_table[i];
        obj.used = 1;
        obj.shown = 1;
        obj.kind = KIND_LIGHT_SOURCED;
        obj.parent = i == 0 ? -1 : 0;
        std::snprintf(obj.name, sizeof obj.name, "%s", names[i]);
        set_vertex_count(obj, 3);
        obj.vertices[1].x = 10;
        obj.vertices[2].y = 10;
        set_face_count(obj, 1);
        obj.faces[0] = EDIT_FACE{3, {0, 1, 2, 0}, 10, 255, 0, 0};
    }
    object_table[0].child_count = 2;
    object_table[0].children[0] = 1;
    object_table[0].children[1] = 2;
    object_count = 3;
    EDIT_ANIM& anim = anim_table[0];
    anim.used = 1;
    anim.frame_count = 2;
    std::snprintf(anim.name, sizeof anim.name, "walk");
    anim.frames.assign(size_t(2 * anim_frame_triples(3)), EDIT_VECTOR{1, 2, 3});
    anim_count = 1;
}

// The live model passes the one model check.
inline void check_live_model() {
    std::string problem;
    FUZZ_CHECK(check_model(object_table, object_count, anim_table, anim_count, problem) == 1);
}

// The editor started once, its log in the target's scratch folder.
inline FuzzFolder& started_editor(const char* name) {
    static FuzzFolder folder(name);
    static bool started = [] {
        folder.enter();
        headless_start();
        headless_set_unattended(true);  // boxes answered at once
        install_hooks();
        bool ok = start_editor();
        folder.leave();
        return ok;
    }();
    if (!started) std::abort();
    return folder;
}
