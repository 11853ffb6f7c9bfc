// WAD builder.
#pragma once

#include "platform/platform.h"
#include "wad/wad_build.h"
#include "wad/texture_optimiser.h"
#include "wad/sprite_wad.h"
#include "wad/wad_script.h"
