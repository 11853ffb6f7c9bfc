// The model: the object table, faces and vertices, the mesh compile and its
// buffer, the model check, the records' disk form, the animations' data, the
// face options and the build settings. Nothing here draws or asks.
#pragma once

#include "model/editor_settings.h"
#include "model/session.h"
#include "model/log.h"
#include "model/mesh_buffer.h"
#include "model/object_model.h"
#include "model/anim_commands.h"
#include "model/anim_ranges.h"
#include "model/model_records.h"
#include "model/model_check.h"
#include "model/build_object.h"
#include "model/anim_pose.h"
#include "model/key_frames.h"
#include "model/bounds.h"
#include "model/face_options.h"
#include "model/node_walk.h"
#include "model/rotation_words.h"
#include "model/interp_file.h"
#include "model/path_names.h"
#include "model/model_hooks.h"
