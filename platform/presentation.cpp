// The 8-bit surface, its colour table and the window's RGB image.
//
// Only the editor thread touches the surface pixels and the colour table.
// A presentation converts a rectangle through the colour table into the
// window image under the presentation lock and marks it dirty; the window
// thread uploads the dirty part from the image, never from the surface.
#include "platform/shell_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct PRESENTATION {
    std::mutex lock;
    std::unique_ptr<uint8[]> pixels;
    int width = 0, height = 0;
    uint32 colours[256] = {};
    std::unique_ptr<uint32[]> image{new uint32[CLIENT_WIDTH * CLIENT_HEIGHT]()};  // behind lock
    RECT32 dirty = {0, 0, 0, 0};  // behind lock; empty when right <= left
    std::atomic<bool> wake_pending{false};
};
static PRESENTATION present;

std::atomic<void (*)()> present_wakeup{nullptr};

std::mutex& presentation_lock() { return present.lock; }

void reset_presentation() {
    present.pixels.reset();
    present.width = present.height = 0;
    std::memset(present.colours, 0, sizeof present.colours);
    std::lock_guard<std::mutex> hold(present.lock);
    std::fill_n(present.image.get(), CLIENT_WIDTH * CLIENT_HEIGHT, 0u);
    present.dirty = RECT32{0, 0, 0, 0};
    present.wake_pending.store(false);
}

uint8* create_screen_dib(int width, int height) {
    present.pixels.reset();
    present.width = present.height = 0;
    if (width <= 0 || height <= 0 || width > SURFACE_MAX_WIDTH || height > SURFACE_MAX_HEIGHT) return nullptr;
    present.pixels.reset(new uint8[size_t(width) * height]());
    present.width = width;
    present.height = height;
    std::memset(present.colours, 0, sizeof present.colours);  // black until the first upload
    return present.pixels.get();
}

void release_screen_dib() {
    present.pixels.reset();
    present.width = present.height = 0;
}

void set_dib_colours(const uint8* palette) {
    if (!palette) return;
    for (int i = 0; i < 256; i++) {
        uint32 r = uint8(palette[i * 3] << 2), g = uint8(palette[i * 3 + 1] << 2), b = uint8(palette[i * 3 + 2] << 2);
        present.colours[i] = r << 16 | g << 8 | b;
    }
}

static void add_dirty(int left, int top, int right, int bottom) {
    RECT32& d = present.dirty;
    if (d.right <= d.left || d.bottom <= d.top) {
        d = RECT32{left, top, right, bottom};
        return;
    }
    d.left = std::min(d.left, left);
    d.top = std::min(d.top, top);
    d.right = std::max(d.right, right);
    d.bottom = std::max(d.bottom, bottom);
}

static void wake_window_thread() {
    void (*wake)() = present_wakeup.load();
    if (wake && !present.wake_pending.exchange(true)) wake();
}

// One row through the colour table. Whole aligned groups of four go to the
// image past the caches: the window thread reads them much later, and the
// surface and textures the next redraw works on stay cached.
static void convert_row(uint32* dst, const uint8* src, int n, const uint32* colours) {
    int i = 0;
#if defined(__SSE2__)
    for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; i++) dst[i] = colours[src[i]];
    for (; i + 4 <= n; i += 4) {
        const __m128i four = _mm_set_epi32(int(colours[src[i + 3]]), int(colours[src[i + 2]]),
                                           int(colours[src[i + 1]]), int(colours[src[i]]));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), four);
    }
#endif
    for (; i < n; i++) dst[i] = colours[src[i]];
}

// Converts the clipped rectangle under the lock; false when nothing is left of it.
static bool present_rect(int x, int y, int width, int height, const uint8* palette, bool erase) {
    if (!present.pixels) return false;
    set_dib_colours(palette);
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = int(std::min<sint64>(sint64(x) + width, std::min(present.width, int(CLIENT_WIDTH))));
    int bottom = int(std::min<sint64>(sint64(y) + height, std::min(present.height, int(CLIENT_HEIGHT))));
    if (right <= left || bottom <= top) return false;
    {
        std::lock_guard<std::mutex> hold(present.lock);
        if (erase) std::fill_n(present.image.get(), CLIENT_WIDTH * CLIENT_HEIGHT, 0u);
        for (int row = top; row < bottom; row++) {
            const uint8* src = present.pixels.get() + size_t(row) * present.width + left;
            uint32* dst = present.image.get() + size_t(row) * CLIENT_WIDTH + left;
            convert_row(dst, src, right - left, present.colours);
        }
#if defined(__SSE2__)
        _mm_sfence();  // the streamed rows are in the image before the lock is let go
#endif
        if (erase) add_dirty(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT);
        else add_dirty(left, top, right, bottom);
    }
    if (headless_on.load(std::memory_order_relaxed)) headless_log_presented(left, top, right - left, bottom - top);
    wake_window_thread();
    return true;
}

void blit_rect(int x, int y, int width, int height, const uint8* palette) {
    present_rect(x, y, width, height, palette, false);
}

void blit_screen(const uint8* palette) { present_rect(0, 0, present.width, present.height, palette, false); }

// A palette change repaints the whole window, as after an erase.
void upload_palette(const uint8* palette) {
    if (!present_rect(0, 0, present.width, present.height, palette, true)) set_dib_colours(palette);
}

uint32 window_pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= CLIENT_WIDTH || y >= CLIENT_HEIGHT) return 0;
    std::lock_guard<std::mutex> hold(present.lock);
    return present.image[size_t(y) * CLIENT_WIDTH + x];
}

bool take_dirty_rect(RECT32& rect) {
    RECT32& d = present.dirty;
    if (d.right <= d.left || d.bottom <= d.top) return false;
    rect = d;
    d = RECT32{0, 0, 0, 0};
    return true;
}

const uint32* window_image() { return present.image.get(); }

void present_wakeup_done() { present.wake_pending.store(false); }

const uint8* headless_surface() { return present.pixels.get(); }
