#include "textures/texture_page.h"

TEXTURE_PAGE texture_page;
TEXTURE_INFO texture_info[TEXTURE_INFO_COUNT];

void reset_texture_page() {
    texture_page = TEXTURE_PAGE{};
    init_system();
}

void init_system() {
    for (TEXTURE_INFO& map : texture_info) map = TEXTURE_INFO{TEXTURE_FREE, TEXTURE_FREE_SIZE, TEXTURE_FREE_SIZE};
}

// Nothing to mark until a page is loaded.
void draw_texture_selection() {
    if (texture_page.texels.empty()) return;
}

void free_texture_buffers() {
    texture_page.texels.clear();
    texture_page.texels.shrink_to_fit();
    texture_page.height = 0;
}
