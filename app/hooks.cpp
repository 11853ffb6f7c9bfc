// The lower rooms' calls upward, wired once at start-up.
#include "app/app.h"

#include "anim_editor/anim_editor.h"
#include "textures/textures.h"

void install_hooks() {
    hook_textures_into_screen();
    hook_anim_editor_into_screen();
}
