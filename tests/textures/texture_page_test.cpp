#include "textures/textures.h"

#include <gtest/gtest.h>

namespace {

TEST(TexturePage, InitSystemFreesEveryMap) {
    for (TEXTURE_INFO& map : texture_info) map = TEXTURE_INFO{100, 5, 6};
    texture_page.texels.assign(256 * 64, 1);
    texture_page.height = 64;
    init_system();
    for (const TEXTURE_INFO& map : texture_info) {
        EXPECT_EQ(map.offset, TEXTURE_FREE);
        EXPECT_EQ(map.u_max, 0x3FFF);
        EXPECT_EQ(map.v_max, 0x3FFF);
    }
    free_texture_buffers();
    EXPECT_TRUE(texture_page.texels.empty());
    EXPECT_EQ(texture_page.height, 0);
    draw_texture_selection();  // no page: nothing to draw, no screen needed
}

}  // namespace
