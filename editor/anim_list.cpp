/*
 * Holds the playback state and resets it to its member defaults.
 */
#include "editor/anim_list.h"

ANIM_PLAYBACK anim_playback;

void reset_anim_playback() { anim_playback = ANIM_PLAYBACK{}; }
