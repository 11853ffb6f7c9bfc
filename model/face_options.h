// Options that decide how face commands and texture clicks change faces, and
// the two export options. The commands that change them come with the face
// tools; the 3D view and the info panel read them.
#pragma once

#include "platform/platform.h"

struct FACE_OPTIONS {
    sint32 single_sided = 1;       // 0 gives the double-sided types
    sint32 windowed_textures = 0;  // textured faces get the windowed types
    sint32 trans_option = 0;       // texture clicks set the transparency bit
    sint32 env_level = 16;         // level written by the env commands, 0 to 31
    uint8 collision_off = 0;       // static objects without collision
};
extern FACE_OPTIONS face_options;
void reset_face_options();

inline sint32& single_sided = face_options.single_sided;
inline sint32& windowed_textures = face_options.windowed_textures;
inline sint32& trans_option = face_options.trans_option;
inline sint32& env_level = face_options.env_level;
inline uint8& collision_off = face_options.collision_off;
