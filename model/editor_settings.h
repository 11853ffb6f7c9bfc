// Settings the mesh compiler reads. The commands that change them belong to
// the mesh tools, the info panel and the WAD builder; their storage is here.
#pragma once

#include "platform/platform.h"

struct BUILD_SETTINGS {
    uint8 subdivide;        // mesh header flag bit 0
    sint32 shade_intensity; // 0 to 100, vertex shading of pre-lit objects
    sint32 env_mode;        // 0: compiled faces leave the env bit out of the attribute
    sint32 wire_flag;       // "WIRE": wire-frame outlines beside the faces
    sint32 wire_only_flag;  // "WIRE ONLY": outlines alone
    sint32 wad_mode;        // `WAD mode`: set by the WAD builder around each compile
};
extern BUILD_SETTINGS build_settings;

inline uint8& subdivide = build_settings.subdivide;
inline sint32& shade_intensity = build_settings.shade_intensity;
inline sint32& env_mode = build_settings.env_mode;
inline sint32& wire_flag = build_settings.wire_flag;
inline sint32& wire_only_flag = build_settings.wire_only_flag;
inline sint32& wad_mode = build_settings.wad_mode;

// Program-start values: shade intensity 50, everything else 0.
void reset_build_settings();
