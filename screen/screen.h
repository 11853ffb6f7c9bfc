// The common screen over the model: the 3D view, picking, the info panel,
// the object list, the status line, boxes and the number requester, help,
// the palette display, the animation list and playback.
#pragma once

#include "platform/platform.h"
#include "model/model.h"
#include "screen/status_line.h"
#include "screen/view3d.h"
#include "screen/anim_list.h"
#include "screen/shell.h"
#include "screen/palette.h"
#include "screen/info_panel.h"
#include "screen/object_list.h"
#include "screen/screen_layout.h"
#include "screen/gadget_images.h"
#include "screen/face_picking.h"
#include "screen/bound_circles.h"
#include "screen/screen_hooks.h"
