// Animation editor.
#pragma once

#include "platform/platform.h"
#include "anim_editor/name_lists.h"
