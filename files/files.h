// Project set, loaders, importers and exports.
#pragma once

#include "platform/platform.h"
#include "files/project_set.h"
#include "files/artist_file.h"
