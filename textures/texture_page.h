// The texture page: every texture of the model in one 256-texel-wide 8-bit
// image, and its view in the texture window.
#pragma once

#include <vector>

#include "platform/platform.h"

struct TEXTURE_PAGE {
    sint32 width = 256;
    sint32 height = 0;
    sint32 scroll_row = 0;       // first page row shown in the texture window
    std::vector<uint8> texels;   // width * height palette indices; empty: no page
};
extern TEXTURE_PAGE texture_page;
void reset_texture_page();

// Every texture map free (start-up).
void init_system();
// The selection rectangle over the page view (idle work).
void draw_texture_selection();
// Releases the page and the buffers it is built from (quit).
void free_texture_buffers();
