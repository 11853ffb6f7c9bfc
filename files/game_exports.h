// The loose files for the game's programmers: packed animations (PPA),
// bones (PPB), one compiled mesh per object (PPM), the interpolation file
// (VSK, 1024 bytes, also read by the WAD build) and the animation list as
// text. Every command asks for its file; the status says "saved" only when
// the file was written.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "model/object_model.h"

enum { INTERP_FILE_SIZE = 1024, PPA_HEADER_WORDS = 10, PPB_RECORD_SIZE = 16 };

// OTHER menu handlers (and Alt+1, Alt+2, Alt+3), key S.
int save_anim_prog(void* arg);
int save_mesh_files(void* arg);
int save_bones_prog(void* arg);
int save_interpolation(void* arg);
int load_interpolation(void* arg);
void save_anim_text();

// The file images, built without asking for a name.
// PPA: every frame of every used animation with frames, posed in turn with
// the redraw switch off; the current animation and frame are set back.
// 1 with bytes, 0 when no animation gives a frame.
int build_anim_prog(std::vector<uint8>& bytes);
// PPB: object count - 1 records of flags and offset.
void build_bones_prog(std::vector<uint8>& bytes);
// VSK: the low byte of each animation's step, then zeros.
void build_interpolation(uint8 out[INTERP_FILE_SIZE]);
// The text, lines ending CR LF.
void build_anim_text(std::vector<uint8>& bytes);
// LOAD VESK after the file request: 1 loaded, 0 not (message shown, no step changed).
int load_interpolation_file(const char* path);
// Each animation below the anim count takes its byte as its step.
void apply_interpolation(const uint8 in[INTERP_FILE_SIZE]);

// One rotation triple as the 32-bit word x10 << 20 | y10 << 10 | z10, the
// WAD's packer.
uint32 packed_rotation_word(const EDIT_VECTOR& rotation);
// "%.6s%02d" of the base name and the slot.
void mesh_file_name(char* out, size_t capacity, const char* base, int slot);
