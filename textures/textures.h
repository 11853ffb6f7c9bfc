// Textures and images.
#pragma once

#include "platform/platform.h"
