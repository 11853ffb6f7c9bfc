// Whole-model face commands (flat-lit, texture, transparency, env mapping
// and its level), the option toggles, lighting and depth cue, and the face
// type inspector.
#pragma once

#include "platform/platform.h"

enum { FACE_INFO_STATE = 17, ENV_LEVEL_MAX = 31, SHADE_STEP = 10, SHADE_INTENSITY_MAX = 100 };

// Flag bits the env level writers clear: bits 7 to 11 (bit 6 stays).
enum : uint32 { ENV_LEVEL_WRITE_MASK = 0x0F80 };

int flatlit_all_faces(void* arg);
int tmap_all_faces(void* arg);
int trans_all_faces(void* arg);
int untrans_all_faces(void* arg);
int env_all_faces(void* arg);
int unenv_all_faces(void* arg);
int apply_env_level(void* arg);
// One level per object from its env-mapped faces (the project save).
void average_env_levels();

int toggle_trans_paint(void* arg);
int toggle_env_paint(void* arg);
int env_level_up(void* arg);
int env_level_down(void* arg);
int shade_up(void* arg);
int shade_down(void* arg);
void gen_depth_cue();
int gen_depth_cue(void* arg);
int toggle_double_sided(void* arg);
int toggle_windowed_textures(void* arg);
int toggle_subdivide(void* arg);
int toggle_static_collision(void* arg);

// "FACETYPE?": editor state 17, whose clicks show the picked face's type.
int face_info_mode(void* arg);
void show_face_type();
void show_face_type_r();
// The inspector's text for a face type: its name, or its number past the named ones.
void face_type_text(sint32 type, char* out, int size);

// Compiles every slot in use and shown.
void rebuild_all_objects();
// Selection mode on the texture page (texture assignment).
void texture_select_mode_on();
