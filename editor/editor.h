// Editor shell and object model.
#pragma once

#include "platform/platform.h"
#include "editor/editor_settings.h"
#include "editor/mesh_buffer.h"
#include "editor/object_model.h"
#include "editor/anim_commands.h"
#include "editor/model_records.h"
#include "editor/model_check.h"
#include "editor/build_object.h"
#include "editor/status_line.h"
#include "editor/view3d.h"
