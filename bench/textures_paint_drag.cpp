// One paint-drag step (a 4x4 brush on a new spot of the map: page, mirror,
// the zoom redrawn and the 3D view redrawn) on a 60-object, 8000-face
// textured model, beside print_objects alone on the same model in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/screen/demo_model.h"
#include "support/fresh_app.h"
#include "support/winsys_support.h"

namespace {

struct Scene {
    Scene() {
        app_fresh_state();
        SCREEN* screen = winsys_open_test_screen();
        setup_hiresstuff(screen);
        build_textured_figure(60, 8000);
        texture_page.width = 256, texture_page.height = 256;
        texture_page.texels.assign(size_t(256 * 256 + TEXTURE_PAGE_TAIL), 50);
        rgb_mirror.width = 256, rgb_mirror.height = 256;
        rgb_mirror.rgb.assign(size_t(256 * 256 * 3), 9);
        left_corner = TEXTURE_CORNER{0, 0};
        right_corner = TEXTURE_CORNER{64, 64};
        lend_texture_page();
        texture_paint_mode_on(nullptr);
        brush_4x4(nullptr);
        print_objects();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_print_objects(benchmark::State& state) {
    scene();
    for (auto _ : state) print_objects();
}
BENCHMARK(BM_print_objects)->Unit(benchmark::kMillisecond);

// What one held-button pass does when it paints: the texels, the zoom and
// the 3D view.
void BM_paint_drag_step(benchmark::State& state) {
    scene();
    uint8 colour = 1;
    sint32 x = 0;
    for (auto _ : state) {
        x = (x + 4) % 64;
        if (x == 0) colour = uint8(colour % 250 + 1);
        if (paint_texels(x, 10, colour) > 0) {
            draw_texture_zoom();
            print_objects();
        }
    }
}
BENCHMARK(BM_paint_drag_step)->Unit(benchmark::kMillisecond);

}  // namespace
