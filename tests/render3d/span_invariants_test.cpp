/*
 * Drives the polygon, line and record drawers with random, malformed, self-crossing, tiled,
 * shifted and huge-coordinate input. It checks properties that must hold whatever the shapes: no
 * write lands outside the viewport, tiled triangles leave no gap and spill past no edge, and an
 * integer shift of every vertex moves the picture by exactly that shift. It also checks that
 * polygons spanning the tallest viewports fill every line. RecordMaker builds raw records of any
 * kind, while ngon and flat_of build well-formed flat polygons. Each test draws through the
 * fixture onto a Surface and inspects its pixels and sentinel border.
 */
#include <algorithm>
#include <cmath>
#include <random>

#include "render3d/draw_fixture.h"

using namespace draw_test;

namespace {

class SpanInvariantsTest : public DrawTest {};

// A random record of the given kind; sizes, coordinates, shades, texture
// coordinates and texel offsets anywhere in their ranges, often extreme.
struct RecordMaker {
    std::mt19937 rng;
    sint32 page_size;
    explicit RecordMaker(unsigned seed, sint32 page) : rng(seed), page_size(page) {}
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    sint16 coord(int extent) {
        // One time in six the value lies anywhere in nearly the whole sint16 range. One time in
        // six it lies within 68 of either end. Otherwise it lies within 40 pixels of the viewport.
        switch (pick(0, 5)) {
        case 0: return sint16(pick(-32760, 32760));
        case 1: return sint16(pick(0, 1) ? pick(32700, 32767) : pick(-32768, -32700));
        default: return sint16(pick(-40, extent + 40));
        }
    }
    sint16 word() { return sint16(pick(-32768, 32767)); }
    sint32 offset() {
        // One time in five the offset lies anywhere in ±100000, including negatives and values far
        // past the page. One time in five it lies in the page's last 300 bytes. Otherwise it lies
        // inside the page.
        switch (pick(0, 4)) {
        case 0: return pick(-100000, 100000);
        case 1: return page_size - pick(1, 300);
        default: return pick(0, page_size - 1);
        }
    }
    std::vector<sint16> make(int kind, int w, int h) {
        std::vector<sint16> r = {sint16(kind)};
        if (kind == DRAW_LINE) {
            for (int i = 0; i < 2; i++) r.insert(r.end(), {coord(w), coord(h)});
            r.push_back(word());
            return r;
        }
        // Sprite, empty, reserved and unknown kinds just get six random words.
        if (kind == DRAW_SPRITE || kind == DRAW_NOTHING || kind == DRAW_RESERVED || kind < 0 || kind > DRAW_SPRITE) {
            for (int i = 0; i < 6; i++) r.push_back(word());
            return r;
        }
        // One record in ten gets a count from -2 to 40, which may be negative or past the point
        // limit. The rest get 3 to 8 points.
        int n = pick(0, 9) == 0 ? pick(-2, 40) : pick(3, 8);
        // Only the clamped number of points follows the count. A count above DRAW_POLY_MAX_POINTS
        // therefore claims more points than the record holds, and a negative count is followed by
        // no points.
        int shown = std::clamp(n, 0, int(DRAW_POLY_MAX_POINTS));
        r.push_back(sint16(n));
        bool shaded = kind == DRAW_GOURAUD || kind == DRAW_GTMAP || kind == DRAW_WGTMAP;
        bool textured = kind == DRAW_TMAP || kind == DRAW_GTMAP || kind == DRAW_WTMAP || kind == DRAW_WGTMAP;
        for (int i = 0; i < shown; i++) {
            r.insert(r.end(), {coord(w), coord(h)});
            if (shaded) r.push_back(pick(0, 3) ? sint16(pick(0, 8191)) : word());
            if (textured) r.insert(r.end(), {word(), word()});
        }
        if (textured) {
            // Two zero words take the texel offset, with one more word for shaded kinds.
            // Untextured kinds end with a single word instead.
            r.insert(r.end(), {0, 0});
            put_texel_offset(&r[r.size() - 2], offset());
            if (shaded) r.push_back(word());
        } else {
            r.push_back(word());
        }
        return r;
    }
};

// Points of a convex clockwise n-gon (y grows downward) around a centre.
std::vector<Pt> ngon(int n, double cx, double cy, double rx, double ry, double turn) {
    // The angle steps by 2π/n from turn. Corners are rounded to whole pixels, so a small radius
    // may repeat a corner.
    std::vector<Pt> p;
    for (int i = 0; i < n; i++) {
        double a = turn + 6.283185307179586 * i / n;
        p.push_back({int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a)))});
    }
    return p;
}

std::vector<sint16> flat_of(int colour, const std::vector<Pt>& pts) {
    std::vector<sint16> r = {DRAW_FLAT, sint16(pts.size())};
    for (auto& p : pts) r.insert(r.end(), {sint16(p.x), sint16(p.y)});
    r.push_back(sint16(colour));
    return r;
}

}  // namespace

TEST_F(SpanInvariantsTest, RandomRecordsOfEveryKindStayInsideTheViewport) {
    Page page(32);
    RecordMaker maker(20240611, page.size);
    for (auto size : {std::pair<int, int>{200, 150}, {1, 1}, {7, 300}, {640, 3}}) {
        Surface s(size.first, size.second);
        for (int round = 0; round < 6000; round++) {
            // One kind in twenty-one is drawn from -3 to 40, which is mostly invalid. The rest are
            // valid kinds up to DRAW_SPRITE.
            int kind = maker.pick(0, 20) == 0 ? maker.pick(-3, 40) : maker.pick(0, DRAW_SPRITE);
            std::vector<sint16> r = maker.make(kind, s.w, s.h);
            // The record is drawn at full length first. The cut-short draw below removes anywhere
            // from 1 word to all of them, so a length of zero is tried too.
            draw_record(r.data(), sint32(r.size()));
            // Records are also drawn cut short.
            if (round % 7 == 0) draw_record(r.data(), sint32(r.size()) - maker.pick(1, sint32(r.size())));
        }
        // The border is checked once per size, after all 6000 rounds. The count shows the rounds
        // drew at least something.
        EXPECT_TRUE(s.border_intact()) << size.first << "x" << size.second;
        EXPECT_GT(s.count_not(BACKGROUND), 0);
    }
}

TEST_F(SpanInvariantsTest, BowTiesAndNonConvexPolygonsStayInsideTheViewport) {
    Page page(16);
    std::mt19937 rng(77);
    auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Surface s(160, 120);
    for (int round = 0; round < 4000; round++) {
        int n = r(4, 8);
        std::vector<Pt> pts;
        // Corners spread well past the 160x120 viewport on every side, with shade and texture
        // coordinates anywhere in their ranges.
        for (int i = 0; i < n; i++) pts.push_back({r(-200, 360), r(-200, 320), r(0, 8191), r(0, 65535), r(0, 65535)});
        if (round % 2 == 0) {
            // A bow tie: the second and third corners swapped.
            std::swap(pts[1], pts[2]);
        }
        std::vector<sint16> flat = flat_of(round & 0xFF, pts);
        draw(flat);
        std::vector<sint16> g = {DRAW_GTMAP, sint16(n)};
        for (auto& p : pts) g.insert(g.end(), {sint16(p.x), sint16(p.y), sint16(p.shade), sint16(p.u), sint16(p.v)});
        // In the three closing words, the texel offset goes into the first two.
        g.insert(g.end(), {0, 0, 0});
        put_texel_offset(&g[g.size() - 3], COORD_OFFSET);
        draw(g);
        g[0] = DRAW_WGTMAP;
        draw(g);
    }
    EXPECT_TRUE(s.border_intact());
}

TEST_F(SpanInvariantsTest, ARectangleTiledByTrianglesHasNoGap) {
    std::mt19937 rng(5);
    for (int pass = 0; pass < 20; pass++) {
        Surface s(120, 90);
        // A 6 by 6 grid covers [x0, x1) by [y0, y1). x0 moves right by one each pass, which
        // changes cell widths and rounding.
        const int G = 6, x0 = 7 + pass, y0 = 5, x1 = 107, y1 = 83;
        // Grid corners with the inner ones jittered by less than half a cell.
        double cw = double(x1 - x0) / G, ch = double(y1 - y0) / G;
        // Jitter under 0.4 of a cell means two neighbouring corners move less than a whole cell
        // apart, so they cannot cross.
        std::uniform_real_distribution<double> jx(-cw * 0.4, cw * 0.4), jy(-ch * 0.4, ch * 0.4);
        Pt grid[G + 1][G + 1];
        for (int j = 0; j <= G; j++)
            for (int i = 0; i <= G; i++) {
                bool inner = i > 0 && i < G && j > 0 && j < G;
                grid[j][i] = {int(std::lround(x0 + i * cw + (inner ? jx(rng) : 0))),
                              int(std::lround(y0 + j * ch + (inner ? jy(rng) : 0)))};
            }
        grid[0][G].x = x1;
        grid[G][G].x = x1;
        // The outer corners are pinned exactly to the rectangle, so rounding cannot move its
        // edges.
        for (int j = 0; j <= G; j++) grid[j][G].x = x1, grid[j][0].x = x0;
        for (int i = 0; i <= G; i++) grid[G][i].y = y1, grid[0][i].y = y0;
        for (int j = 0; j < G; j++)
            for (int i = 0; i < G; i++) {
                Pt a = grid[j][i], b = grid[j][i + 1], c = grid[j + 1][i + 1], d = grid[j + 1][i];
                // Alternate diagonals; all triangles clockwise.
                if ((i + j + pass) % 2) {
                    draw(flat_of(1, {a, b, c}));
                    draw(flat_of(1, {a, c, d}));
                } else {
                    draw(flat_of(1, {a, b, d}));
                    draw(flat_of(1, {b, c, d}));
                }
            }
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) {
                // Right and bottom edges are exclusive. With x1 = 107, column 106 is filled and
                // column 107 stays background, and rows 82 and 83 behave the same way. A pixel
                // drawn twice still reads 1, so this catches gaps and spill past the edges, not
                // overdraw.
                bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                ASSERT_EQ(s.at(x, y), inside ? 1 : BACKGROUND) << "pass " << pass << " at " << x << "," << y;
            }
    }
}

TEST_F(SpanInvariantsTest, AnIntegerShiftOfEveryVertexShiftsThePictureExactly) {
    Page page(16);
    std::mt19937 rng(31);
    auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A scene well inside the viewport so that no shift reaches an edge.
    std::vector<std::vector<sint16>> scene;
    for (int i = 0; i < 60; i++) {
        // Centres in 60..140 by 50..100 with radii up to 30 keep every shape within x 30..170 and
        // y 20..130 of the 200x150 surface.
        auto pts = ngon(r(3, 8), r(60, 140), r(50, 100), r(5, 30), r(5, 30), r(0, 628) / 100.0);
        int kind = r(1, 8);
        if (kind == DRAW_TRANS) kind = DRAW_FLAT;
        std::vector<sint16> rec = {sint16(kind)};
        if (kind == DRAW_LINE) {
            rec.insert(rec.end(), {sint16(pts[0].x), sint16(pts[0].y), sint16(pts[1].x), sint16(pts[1].y), sint16(r(1, 255))});
        } else {
            rec.push_back(sint16(pts.size()));
            bool shaded = kind == DRAW_GOURAUD || kind == DRAW_GTMAP || kind == DRAW_WGTMAP;
            bool textured = kind >= DRAW_TMAP;
            for (auto& p : pts) {
                rec.insert(rec.end(), {sint16(p.x), sint16(p.y)});
                if (shaded) rec.push_back(sint16(r(0, 8191)));
                if (textured) rec.insert(rec.end(), {sint16(r(0, 4095)), sint16(r(0, 4095))});
            }
            if (textured) {
                rec.insert(rec.end(), {0, 0});
                put_texel_offset(&rec[rec.size() - 2], COORD_OFFSET);
                if (shaded) rec.push_back(0);
            } else {
                rec.push_back(sint16(r(1, 255)));
            }
        }
        scene.push_back(rec);
    }
    // Only screen coordinates move. Shades, texture coordinates and offsets stay the same, so the
    // same texels must land exactly one shift away.
    auto shifted = [](std::vector<sint16> rec, int dx, int dy) {
        int kind = rec[0];
        if (kind == DRAW_LINE) {
            rec[1] += dx, rec[2] += dy, rec[3] += dx, rec[4] += dy;
            return rec;
        }
        // Words per point are x,y for flat; gouraud adds a shade; tmap kinds add u,v; the shaded
        // textured kinds carry all five.
        int stride = kind == DRAW_FLAT ? 2 : kind == DRAW_GOURAUD ? 3 : kind == DRAW_TMAP || kind == DRAW_WTMAP ? 4 : 5;
        for (int i = 0; i < rec[1]; i++) rec[2 + i * stride] += dx, rec[3 + i * stride] += dy;
        return rec;
    };
    Surface base(200, 150);
    for (auto& rec : scene) draw(rec);
    for (auto d : {std::pair<int, int>{1, 0}, {0, 1}, {-7, 3}, {25, -20}, {-40, 30}}) {
        Surface moved(200, 150);
        for (auto& rec : scene) draw(shifted(rec, d.first, d.second));
        for (int y = 0; y < 150; y++)
            for (int x = 0; x < 200; x++) {
                // Pixels whose unshifted position is off the surface are skipped. Every other
                // pixel must match exactly.
                int bx = x - d.first, by = y - d.second;
                if (bx < 0 || by < 0 || bx >= 200 || by >= 150) continue;
                ASSERT_EQ(moved.at(x, y), base.at(bx, by)) << d.first << "," << d.second << " at " << x << "," << y;
            }
    }
}

TEST_F(SpanInvariantsTest, APolygonOverEveryLineOfTheTallestViewportFillsThemAll) {
    struct { int w, h; } sizes[] = {{1024, 768}, {472, 496}, {SURFACE_MAX_WIDTH, SURFACE_MAX_HEIGHT}};
    for (auto& z : sizes) {
        SCOPED_TRACE(z.h);
        Surface s(z.w, z.h, 4);
        // A quad and a triangle each reaching beyond the top and the bottom.
        draw(flat_of(3, {{-10, -10}, {z.w + 10, -10}, {z.w + 10, z.h + 10}, {-10, z.h + 10}}));
        EXPECT_EQ(s.count_not(3), 0);
        s.clear(BACKGROUND);
        // The triangle reaches two heights above and three below, and is wide enough to cover
        // every pixel.
        draw(flat_of(4, {{z.w / 2, -z.h * 2}, {z.w * 3, z.h * 3}, {-z.w * 2, z.h * 3}}));
        EXPECT_EQ(s.count_not(4), 0);
        s.clear(BACKGROUND);
        // Shade runs from 0 on the left to 8191 on the right. The middle pixel of every row must
        // be drawn.
        draw(gouraud_record(5, {{-1, -1, 0}, {z.w, -1, 8191}, {z.w, z.h, 8191}, {-1, z.h, 0}}));
        for (int y = 0; y < z.h; y++) ASSERT_NE(s.at(z.w / 2, y), BACKGROUND) << y;
        EXPECT_TRUE(s.border_intact());
    }
}

TEST_F(SpanInvariantsTest, HugeCoordinatesDoNotOverflowTheEdgeArithmetic) {
    Surface s(100, 80);
    // Far apart vertices: slopes of 65535 * 65536 and products of two
    // full-range differences.
    draw(flat_of(6, {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}));
    EXPECT_EQ(s.count_not(6), 0);
    s.clear(BACKGROUND);
    // Points at x 50 and x 99 on row 40 lie well inside the triangle, whose right corner sits at
    // (32760, 40).
    draw(flat_of(7, {{-32760, -32760}, {32760, 40}, {-32760, 32760}}));
    EXPECT_EQ(s.at(50, 40), 7);
    EXPECT_EQ(s.at(99, 40), 7);
    // The line follows y = x, so it must pass through (40, 40).
    draw(line_record(-32768, -32768, 32767, 32767, 8));
    EXPECT_EQ(s.at(40, 40), 8);
    EXPECT_TRUE(s.border_intact());
}
