// The texture page: every texture of the model in one 256-texel-wide 8-bit
// image, and its view in the texture window.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "render3d/render3d.h"

// One texture map: its first texel's offset in the page (-1 when free) and
// its largest u and v in 8.8; the renderer reads the table as it is.
typedef RENDER_TEXTURE TEXTURE_INFO;
enum { TEXTURE_INFO_COUNT = TEXTURE_MAP_CAPACITY, TEXTURE_FREE = -1, TEXTURE_FREE_SIZE = 0x3FFF };

struct TEXTURE_PAGE {
    sint32 width = 256;
    sint32 height = 0;
    sint32 scroll_row = 0;       // first page row shown in the texture window
    std::vector<uint8> texels;   // width * height palette indices; empty: no page
};
extern TEXTURE_PAGE texture_page;
extern TEXTURE_INFO texture_info[TEXTURE_INFO_COUNT];
void reset_texture_page();

// Every texture map free (start-up).
void init_system();
// The selection rectangle over the page view (idle work).
void draw_texture_selection();
// Releases the page and the buffers it is built from (quit).
void free_texture_buffers();
