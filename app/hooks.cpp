// The lower rooms' calls upward, wired once at start-up.
#include "app/app.h"

#include "screen/screen_hooks.h"

void install_hooks() {
    hook_screen_into_model();
}
