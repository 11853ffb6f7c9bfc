// The object list in the right-hand list panel.
#pragma once

#include "platform/platform.h"

struct OBJECT_LIST {
    sint32 list_mode = 1;  // 1 the object list, 0 the animation list
    sint32 x = 504, y = 30, width = 130, height = 476;
};
extern OBJECT_LIST object_list;
void reset_object_list();

void draw_object_list();
void show_object_list();
// The current list from its top (the animation list comes with playback).
void show_list_panel();
