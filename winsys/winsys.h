// Window system: screen, primitives, font, events, gadgets, requesters, menus, command panel, files.
#pragma once

#include "platform/platform.h"
