// Textures and images.
#pragma once

#include "platform/platform.h"
#include "textures/texture_sheet.h"
#include "textures/tga_codec.h"
#include "textures/pcx_codec.h"
#include "textures/texture_page.h"
#include "textures/texture_assign.h"
#include "textures/colour_quantiser.h"

// Info panel page 2.
void show_texture_info();
// Flip and rotation clicks in the texture preview box.
void texture_preview_click();
