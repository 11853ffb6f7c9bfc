// The project set.
#include "files/project_set.h"

PROJECT_NAMES project_names;

void reset_project_names() { project_names = PROJECT_NAMES{}; }

// The autosave writes the project's sections; until they exist there is
// nothing to write.
void auto_save() {}
