// SEAM: the sprite optimiser lands with the page packer; until then the
// sprite parts stay as they were cut.
#include "wad/sprite_wad.h"

int optimise_sprite_page(const char*, bool) { return 1; }
void show_sprite_optimisation() {}
