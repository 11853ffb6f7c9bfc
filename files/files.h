// Project set, loaders, importers and exports.
#pragma once

#include "platform/platform.h"
#include "files/project_set.h"
#include "files/rng_spc.h"
#include "files/section_paths.h"
#include "files/artist_file.h"
#include "files/text_scanner.h"
#include "files/node_frames.h"
#include "files/pdm_loader.h"
#include "files/pda_loader.h"
#include "files/point_exports.h"
#include "files/import_tokens.h"
#include "files/mesh_import.h"
#include "files/game_exports.h"
