// Textures and images.
#pragma once

#include "platform/platform.h"
#include "textures/texture_sheet.h"
#include "textures/tga_codec.h"
#include "textures/pcx_codec.h"
#include "textures/texture_page.h"
#include "textures/colour_quantiser.h"
