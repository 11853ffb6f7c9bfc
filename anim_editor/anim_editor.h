// Animation editor.
#pragma once

#include "platform/platform.h"
#include "anim_editor/name_lists.h"
#include "anim_editor/interp_preview.h"
#include "anim_editor/anim_editor_clicks.h"
#include "model/anim_ranges.h"
#include "anim_editor/anim_screen.h"
#include "anim_editor/link_panel.h"
#include "anim_editor/anim_editor_screen.h"
#include "anim_editor/anim_info.h"
