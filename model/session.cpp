// The editor's session settings.
#include "model/session.h"

EDITOR_SETTINGS editor_settings;

void reset_editor_settings() { editor_settings = EDITOR_SETTINGS{}; }
