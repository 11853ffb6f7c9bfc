// WAD builder.
#pragma once

#include "platform/platform.h"
#include "wad/wad_script.h"
