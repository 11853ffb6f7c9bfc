// The PDA animation loader: ANIM *.PDA appends one animation to the loaded
// figure, ANIM OVERLAY replaces the frames and name of a chosen one. Both
// parse the whole file into a staged animation and check it first; nothing
// in the scene (slots, counts, the origin flag) changes unless the file is
// accepted.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "model/object_model.h"

// An animation parsed from a PDA file, not yet in a slot.
struct PDA_ANIM {
    EDIT_ANIM anim{};          // used 1, frame count, name and frames
    sint32 node_count = 0;
    sint32 frame_count = 0;
    sint32 origin = 0;         // becomes the origin flag when committed
    bool incompatible = false; // refused for a node count other than the object count
    const uint8* nodes_key = nullptr;   // where the counts stand, for the messages
    const uint8* frames_key = nullptr;
};

// Menu handlers (LOAD "ANIM *.PDA" and "ANIM OVERLAY", lo-res "LOAD PDA").
void load_pda();
void overlay_pda();
int load_pda(void* arg);
int overlay_pda(void* arg);

// The commands after the file request: read, parse, check and commit.
// 1 when the scene took the file.
int load_pda_file(const char* path);
int overlay_pda_file(const char* path);
// The same on text already in memory; file_name is for the messages.
int load_pda_text(const uint8* text, size_t length, const char* file_name);
int overlay_pda_text(const uint8* text, size_t length, const char* file_name);

// Parses and checks against the loaded figure without touching the scene:
// 1 accepted, 0 refused with text_scanner's fault naming the place and what
// is wrong. Throws std::bad_alloc when the frames find no memory.
int parse_pda(const uint8* text, size_t length, PDA_ANIM& stage);

// The steps of parse_pda, on the scan range set to the file's text.
// Counts: node count, frame count and origin value into the stage.
int read_pda_counts(PDA_ANIM& stage);
int read_pda_frames(PDA_ANIM& stage);
int read_pda_name(PDA_ANIM& stage);
