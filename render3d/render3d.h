// 3D system: a software renderer on 14-bit fixed point.
#pragma once

#include "platform/platform.h"
#include "render3d/fixed_math.h"
#include "render3d/projection.h"
#include "render3d/draw_list.h"
#include "render3d/face_types.h"
#include "render3d/effects.h"
