// The lower rooms' calls upward, wired once at start-up.
#include "app/app.h"

void install_hooks() {
}
