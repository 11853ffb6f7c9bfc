// Kind 1: a line clipped to the viewport, drawn with a 16-bit fraction on
// the minor axis.
#include <utility>

#include "render3d/draw_list.h"

void print_line(const sint16* fields) {
    const VIEWPORT& vp = viewport;
    // Nothing is drawn without a buffer or with an empty viewport; right and bottom are the last
    // column and row inside it.
    if (!vp.origin || vp.width < 1 || vp.height < 1) return;
    const sint64 right = vp.width - 1, bottom = vp.height - 1;
    sint64 x0 = fields[0], y0 = fields[1], x1 = fields[2], y1 = fields[3];
    const uint8 colour = uint8(fields[4]);

    // Ordering the ends by x lets the left and right clips assume x0 <= x1.
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (x1 < 0 || x0 > right) return;
    if (x0 < 0) {
        // Moving the start to column 0 shifts y along the slope: (-10,0)-(10,20) gives y0 = 0 -
        // (20 * -10) / 20 = 10.
        y0 -= ((y1 - y0) * x0) / (x1 - x0);
        x0 = 0;
    }
    if (x1 > right) {
        y1 = y0 + ((right - x0) * (y1 - y0)) / (x1 - x0);
        x1 = right;
    }
    // The ends are reordered by y so the top and bottom clips can assume y0 <= y1.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < 0 || y0 > bottom) return;
    if (y0 < 0) {
        x0 -= ((x1 - x0) * y0) / (y1 - y0);
        y0 = 0;
    }
    if (y1 > bottom) {
        x1 = x0 + ((bottom - y0) * (x1 - x0)) / (y1 - y0);
        y1 = bottom;
    }

    auto plot = [&](sint64 x, sint64 y) {
        // Each pixel is checked against the viewport, so an end point the clipping leaves outside
        // is skipped.
        if (x >= 0 && x <= right && y >= 0 && y <= bottom) vp.origin[y * vp.pitch + x] = colour;
    };
    sint64 dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) {
        plot(x0, y0);
        return;
    }
    sint64 xstep = 1, ystep = 1;
    if (dx < 0) {
        xstep = -1;
        dx = -dx;
    }
    if (dy < 0) {
        ystep = -1;
        dy = -dy;
    }
    if (dx < dy) {
        // Minor-axis advance per major step in 16.16 fixed point: dx 2, dy 5 give step 32768 and x
        // offsets 0,0,1,1,2,2.
        sint64 step = ((dx + 1) * 65536) / (dy + 1);
        for (sint64 k = 0; k <= dy; k++) plot(x0 + xstep * ((k * step) >> 16), y0 + ystep * k);
    } else {
        sint64 step = ((dy + 1) * 65536) / (dx + 1);
        for (sint64 k = 0; k <= dx; k++) plot(x0 + xstep * k, y0 + ystep * ((k * step) >> 16));
    }
}
