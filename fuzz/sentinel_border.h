// A viewport of width x height pixels inside a buffer whose border must
// never change: drawing targets check it after every input. The border
// bytes follow a pattern, so a stray run of any one colour is seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

struct SentinelSurface {
    enum { BORDER = 32 };
    int width, height, pitch;
    std::vector<uint8_t> pixels;

    SentinelSurface(int w, int h) : width(w), height(h), pitch(w + 2 * BORDER) {
        pixels.resize(size_t(pitch) * size_t(h + 2 * BORDER));
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = expected(i);
    }
    static uint8_t expected(size_t i) { return uint8_t(i * 151 + (i >> 8) * 7 + 0x5B); }
    uint8_t* origin() { return pixels.data() + size_t(BORDER) * size_t(pitch) + BORDER; }
    // Offset of the first changed border byte, or -1 when the border is whole.
    long first_changed() const {
        const size_t p = size_t(pitch), top = size_t(BORDER) * p, bottom = size_t(BORDER + height) * p;
        auto scan = [this](size_t from, size_t to) -> long {
            for (size_t i = from; i < to; i++)
                if (pixels[i] != expected(i)) return long(i);
            return -1;
        };
        long at = scan(0, top + size_t(BORDER));
        // Each viewport row's right border runs on into the next row's left one.
        for (size_t row = top; at < 0 && row < bottom; row += p)
            at = scan(row + size_t(BORDER + width), row + p + size_t(BORDER));
        if (at < 0) at = scan(std::min(bottom + size_t(BORDER), pixels.size()), pixels.size());
        return at;
    }
    // Aborts (so libFuzzer keeps the input) when drawing left the viewport.
    void check_or_abort(const char* what) const {
        long i = first_changed();
        if (i < 0) return;
        std::fprintf(stderr, "%s wrote outside its %d x %d viewport at x=%ld y=%ld (viewport coordinates)\n",
                     what, width, height, i % pitch - BORDER, i / pitch - BORDER);
        std::abort();
    }
};
