// 3D system: fixed-point maths, matrix stack, projection, shading, draw list, rasteriser, face types.
#pragma once

#include "platform/platform.h"
