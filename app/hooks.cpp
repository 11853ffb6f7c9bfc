// The lower rooms' calls upward, wired once at start-up.
#include "app/app.h"

#include "anim_editor/anim_editor.h"
#include "screen/screen_hooks.h"
#include "textures/textures.h"

void install_hooks() {
    hook_screen_into_model();
    hook_textures_into_screen();
    hook_anim_editor_into_screen();
}
