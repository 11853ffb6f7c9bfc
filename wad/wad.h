// WAD builder.
#pragma once

#include "platform/platform.h"
