// Textures and images.
#pragma once

#include "platform/platform.h"
#include "textures/texture_page.h"
#include "textures/colour_quantiser.h"
