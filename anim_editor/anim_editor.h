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

// Hands the common screen the preview drawer, the panels' calls of the list
// and the players, and the view's clicks on this screen.
void hook_anim_editor_into_screen();
