// Mesh tools.
#pragma once

#include "platform/platform.h"
#include "model/face_options.h"
#include "mesh_tools/bounds_display.h"
#include "mesh_tools/face_commands.h"
#include "mesh_tools/quadify.h"
