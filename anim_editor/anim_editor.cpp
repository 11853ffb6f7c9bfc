#include "anim_editor/anim_editor.h"
