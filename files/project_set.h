// The project set: its sections, the set commands and the autosave.
#pragma once

#include "platform/platform.h"

// Called by the idle work every 300 seconds.
void auto_save();
