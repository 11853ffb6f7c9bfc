#include "textures/texture_page.h"

TEXTURE_PAGE texture_page;

void reset_texture_page() { texture_page = TEXTURE_PAGE{}; }

void init_system() { reset_texture_page(); }

// Nothing to mark until a page is loaded.
void draw_texture_selection() {
    if (texture_page.texels.empty()) return;
}

void free_texture_buffers() {
    texture_page.texels.clear();
    texture_page.texels.shrink_to_fit();
    texture_page.height = 0;
}
