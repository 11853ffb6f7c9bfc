// Editor shell and object model.
#pragma once

#include "platform/platform.h"
