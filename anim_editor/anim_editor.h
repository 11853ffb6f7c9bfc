// Animation editor.
#pragma once

#include "platform/platform.h"
