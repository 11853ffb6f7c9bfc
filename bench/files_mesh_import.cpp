// OBJ import costs on a generated file of 8096 vertices and 8096 triangles
// (the most the importer takes): the parse with its count pass, the whole
// import (parse, check, commit, compile, redraws), beside a plain strtod
// tokeniser of the same bytes and tinyobjloader's ParseFromString, in the
// same run. A million-triangle file is refused in its count pass, beside
// the strtod tokeniser on it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "files/files.h"
#include "support/fresh_app.h"
#include "winsys/winsys.h"

#if KINETOR_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif

namespace {

// Builds OBJ text of 8096 vertices, one shared normal, and the given number of triangle faces,
// each line built in a 96-byte buffer.
std::string grid_text(int triangles) {
    std::string s;
    char line[96];
    // 8096 vertices: a grid of 88 by 92.
    for (int i = 0; i < 8096; i++) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", (i % 88) * 0.25, (i / 88) * 0.5, -0.125 * (i % 7));
        s += line;
    }
    s += "vn 0 0 1\n";
    for (int t = 0; t < triangles; t++) {
        // Faces come in pairs over the 87 * 91 = 7917 grid cells and wrap around after them, so
        // any count stays within the 8096 vertices; the highest cell, 7916, has a = 8007 and its
        // second face reaches 8096.
        int v = (t / 2) % (87 * 91);
        int r = v / 87, c = v % 87;
        // a is the 1-based OBJ index of the cell's top-left vertex; cell 1 gives a = 2, so the
        // faces are 2 3 90 and 3 91 90.
        int a = r * 88 + c + 1;
        if (t % 2 == 0) std::snprintf(line, sizeof line, "f %d//1 %d//1 %d//1\n", a, a + 1, a + 88);
        else std::snprintf(line, sizeof line, "f %d//1 %d//1 %d//1\n", a + 1, a + 89, a + 88);
        s += line;
    }
    return s;
}

const std::string& limit_file() {
    // Generated once on first use and kept, so making the text is never timed.
    static const std::string text = grid_text(8096);
    return text;
}

const std::string& million_file() {
    // About a million face lines over the same 8096 vertices; only the face count grows.
    static const std::string text = grid_text(1000000);
    return text;
}

// expect is what parse_obj must return, 1 for accepted and 0 for refused; any other result stops
// the benchmark. A new MESH_IMPORT each pass keeps staged data from carrying over.
void parse_only(benchmark::State& state, const std::string& text, bool expect) {
    app_fresh_state();
    const uint8* bytes = reinterpret_cast<const uint8*>(text.data());
    for (auto _ : state) {
        std::unique_ptr<MESH_IMPORT> stage(new MESH_IMPORT);
        if (parse_obj(bytes, text.size(), *stage) != int(expect)) {
            state.SkipWithError("unexpected result");
            break;
        }
        benchmark::DoNotOptimize(stage->faces.data());
    }
    state.counters["bytes"] = double(text.size());
    state.SetBytesProcessed(state.iterations() * sint64(text.size()));
}

void BM_ObjParse8096(benchmark::State& state) { parse_only(state, limit_file(), true); }
BENCHMARK(BM_ObjParse8096)->Unit(benchmark::kMillisecond);

// The whole import runs against a started editor; its screen is closed and the headless driver
// stopped only after the timed loop.
void BM_ObjWholeImport8096(benchmark::State& state) {
    app_fresh_state();
    start_editor();
    headless_script_throw_when_empty(false);
    const std::string& text = limit_file();
    for (auto _ : state) {
        if (!import_obj_text(reinterpret_cast<const uint8*>(text.data()), text.size(), "bench.obj")) {
            state.SkipWithError("refused");
            break;
        }
    }
    if (current_screen) close_scrn(current_screen);
    headless_stop();
}
BENCHMARK(BM_ObjWholeImport8096)->Unit(benchmark::kMillisecond);

// Every line split at blanks, numbers through strtod and references through strtol.
void strtod_tokenise(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        double sum = 0;
        long refs = 0;
        const char* p = text.c_str();
        const char* end = p + text.size();
        while (p < end) {
            const char* e = p;
            while (e < end && *e != '\n') e++;
            // Only lines starting with "v " or "f " are read, so the "vn" line and any other line
            // are skipped.
            if (p[0] == 'v' && p[1] == ' ') {
                char* next = const_cast<char*>(p + 1);
                for (int k = 0; k < 3; k++) sum += std::strtod(next, &next);
            } else if (p[0] == 'f' && p[1] == ' ') {
                char* next = const_cast<char*>(p + 1);
                while (next < e) {
                    char* after = nullptr;
                    // A reference such as "12//1" adds 12; the rest up to the next blank is
                    // skipped, so the normal index is not added. When strtol reads nothing, the
                    // line is done.
                    refs += std::strtol(next, &after, 10);
                    if (after == next) break;
                    next = after;
                    while (next < e && *next != ' ') next++;
                }
            }
            // Steps past the newline; every generated line ends in '\n', so p lands exactly on end
            // after the last one.
            p = e + 1;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(refs);
    }
    state.SetBytesProcessed(state.iterations() * sint64(text.size()));
}

void BM_StrtodTokenise8096(benchmark::State& state) { strtod_tokenise(state, limit_file()); }
BENCHMARK(BM_StrtodTokenise8096)->Unit(benchmark::kMillisecond);

#if KINETOR_HAVE_TINYOBJ
void BM_TinyObjParseFromString8096(benchmark::State& state) {
    const std::string& text = limit_file();
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        // Triangulation stays off because every face already has three corners.
        config.triangulate = false;
        if (!reader.ParseFromString(text, "", config)) {
            state.SkipWithError("tinyobjloader refused");
            break;
        }
        benchmark::DoNotOptimize(reader.GetShapes().data());
    }
    state.SetBytesProcessed(state.iterations() * sint64(text.size()));
}
BENCHMARK(BM_TinyObjParseFromString8096)->Unit(benchmark::kMillisecond);
#endif

// Refused by the count: nothing is allocated for the million faces.
void BM_ObjRefuseMillionTriangles(benchmark::State& state) { parse_only(state, million_file(), false); }
BENCHMARK(BM_ObjRefuseMillionTriangles)->Unit(benchmark::kMillisecond);

void BM_StrtodTokeniseMillionTriangles(benchmark::State& state) { strtod_tokenise(state, million_file()); }
BENCHMARK(BM_StrtodTokeniseMillionTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
