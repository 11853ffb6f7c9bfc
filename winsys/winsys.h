// Window system: the program's own GUI toolkit on the 8-bit screen surface.
#pragma once

#include "platform/platform.h"
#include "winsys/screen.h"
#include "winsys/events.h"
#include "winsys/gadgets.h"
#include "winsys/requesters.h"
#include "winsys/menus.h"
#include "winsys/files.h"
#include "winsys/file_selector.h"
