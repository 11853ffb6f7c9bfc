// Mesh tools.
#pragma once

#include "platform/platform.h"
