// Colour quantiser. Until the network is built, pixels stay 0 and the
// palette as it is.
#include "textures/colour_quantiser.h"

#include <cstring>

int quantise_image(const uint8 *, uint8 *indices, uint8 *, sint32 texel_count, uint32, sint16 *) {
    if (indices && texel_count > 0) std::memset(indices, 0, size_t(texel_count));
    return 1;
}
