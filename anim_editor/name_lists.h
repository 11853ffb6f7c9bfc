// The sound and effect name lists read at start-up.
#pragma once

#include "platform/platform.h"

enum { NAME_LIST_CAPACITY = 512, NAME_LIST_NAME_SIZE = 256, NAME_LIST_LINE = 400 };

struct NAME_LIST {
    char names[NAME_LIST_CAPACITY][NAME_LIST_NAME_SIZE];
    sint32 count;
};

struct NAME_LIST_STATE {
    NAME_LIST sounds;
    NAME_LIST effects;
};
extern NAME_LIST_STATE name_lists;
void reset_name_lists();

inline NAME_LIST& SOUND_NAMES = name_lists.sounds;
inline NAME_LIST& EFFECT_NAMES = name_lists.effects;

// Fills a list from a text file, one name per line (the text before the
// line's first ':'); false when there is no such file. Anything else that
// cannot be read leaves the list empty after the file error box.
bool read_name_list(const char* path, NAME_LIST& list);
void ReadSoundH();
void ReadEffectH();
