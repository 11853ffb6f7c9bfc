// The project set.
#include "files/project_set.h"

// The autosave writes the project's sections; until they exist there is
// nothing to write.
void auto_save() {}
