// Project set, loaders, importers and exports.
#pragma once

#include "platform/platform.h"
