// PDM load costs on a generated 60-node figure of about 10,000 vertices: the
// whole command after the file is read (parse, check, commit, the compiles
// and the closing redraws), the parse with its check alone, and beside them
// a plain strtod pass over the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "files/files.h"
#include "support/fresh_app.h"
#include "winsys/winsys.h"

namespace {

// A 13 by 13 grid per node gives 169 vertices and 12 * 12 * 2 = 288 triangles; 60 nodes make 10140
// vertices and 17280 faces.
enum { NODES = 60, COLUMNS = 13, ROWS = 13 };  // 169 vertices and 288 triangles a node

// Each section is built in its own string, one node at a time, then joined in the file's section
// order behind a header of counts; every line ends in CRLF.
std::string figure_text() {
    std::string frame, hierarchy, mesh, nodes, pivots;
    char line[128];
    for (int i = 0; i < NODES; i++) {
        std::string name = "Node" + std::to_string(i);
        // A node's frame is its name line, three rows with 16384 on the diagonal, then its
        // position; node 9 sits at x 20, z 20.
        std::snprintf(line, sizeof line, "*%s\r\n16384 0 0\r\n0 16384 0\r\n0 0 16384\r\n%d 0 %d\r\n", name.c_str(),
                      i % 8 * 20, i / 8 * 20);
        frame += line;
        hierarchy += name + "\r\n";
        // A tree: node i's children are 2i+1 and 2i+2.
        for (int c = 2 * i + 1; c <= 2 * i + 2 && c < NODES; c++) hierarchy += "    Node" + std::to_string(c) + "\r\n";
        int triangles = 2 * (COLUMNS - 1) * (ROWS - 1);
        mesh += std::to_string(triangles) + " " + name + "\r\n";
        for (int r = 0; r + 1 < ROWS; r++)
            for (int c = 0; c + 1 < COLUMNS; c++) {
                int v = r * COLUMNS + c;
                // Two triangles per cell, indices counted from 0 within the node; the cell at row
                // 1, column 2 has v = 15 and gives 15 16 28 and 16 29 28.
                std::snprintf(line, sizeof line, "%d %d %d\r\n%d %d %d\r\n", v, v + 1, v + COLUMNS, v + 1,
                              v + COLUMNS + 1, v + COLUMNS);
                mesh += line;
            }
        nodes += std::to_string(COLUMNS * ROWS) + " " + name + "\r\n";
        for (int r = 0; r < ROWS; r++)
            for (int c = 0; c < COLUMNS; c++) {
                // Column 2, row 1 gives "2.25 1.5 -2.125", the last being (2 * 1) % 7.
                std::snprintf(line, sizeof line, "%d.25 %d.5 -%d.125\r\n", c, r, (c * r) % 7);
                nodes += line;
            }
        pivots += "0.5 1.5 2.5 " + name + "\r\n";
    }
    // The header counts match the generated sections; an extra Origin node comes first in both the
    // frame and the pivot sections.
    return "PDM Mesh File.\r\nPDA-Nodes 60\r\nPDA-Vertices " + std::to_string(NODES * COLUMNS * ROWS) +
           "\r\nPDA-Faces " + std::to_string(NODES * 2 * (COLUMNS - 1) * (ROWS - 1)) +
           "\r\nPDA-Origin 1\r\nPDA.FRAME 0\r\n*Origin\r\n16384 0 0\r\n0 16384 0\r\n0 0 16384\r\n0 0 0\r\n" + frame +
           "PDA.HIERARCHY\r\n" + hierarchy + "PDA.MESH\r\n" + mesh + "PDA.NODES\r\n" + nodes + "PDA.PIVOTS\r\n" +
           "0 0 0 Origin\r\n" + pivots;
}

// Both the text and its bytes are static, so the figure is generated and copied once.
const std::vector<uint8>& figure_bytes() {
    static const std::string text = figure_text();
    static const std::vector<uint8> bytes(text.begin(), text.end());
    return bytes;
}

void started_editor() {
    app_fresh_state();
    start_editor();
    headless_script_throw_when_empty(false);
}

void stopped_editor() {
    if (current_screen) close_scrn(current_screen);
    headless_stop();
}

void BM_PdmWholeLoad(benchmark::State& state) {
    started_editor();
    const std::vector<uint8>& bytes = figure_bytes();
    for (auto _ : state) {
        if (!load_pdm_text(bytes.data(), bytes.size(), "bench.pdm")) {
            state.SkipWithError("refused");
            break;
        }
    }
    // After the last load, the counter sums vertex_count over every object then in the table.
    state.counters["vertices"] = 0;
    for (int i = 0; i < object_count; i++) state.counters["vertices"] += object_table[i].vertex_count;
    state.counters["bytes"] = double(bytes.size());
    stopped_editor();
}
BENCHMARK(BM_PdmWholeLoad)->Unit(benchmark::kMillisecond);

void BM_PdmParseAndCheck(benchmark::State& state) {
    app_fresh_state();
    const std::vector<uint8>& bytes = figure_bytes();
    for (auto _ : state) {
        std::unique_ptr<PDM_FIGURE> figure(new PDM_FIGURE);
        if (!parse_pdm(bytes.data(), bytes.size(), *figure)) {
            // The scanner's fault text becomes the skip message.
            state.SkipWithError(text_scanner.fault);
            break;
        }
        // Using the vertex data of objects[59] keeps the parse result from being optimised away.
        benchmark::DoNotOptimize(figure->objects[59].vertices.data());
    }
}
BENCHMARK(BM_PdmParseAndCheck)->Unit(benchmark::kMillisecond);

// Every blank-separated token of the same bytes through strtod.
void BM_StrtodTokenise(benchmark::State& state) {
    const std::vector<uint8>& bytes = figure_bytes();
    std::string text(bytes.begin(), bytes.end());
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.c_str();
        const char* end = p + text.size();
        while (p < end) {
            char* next = nullptr;
            double v = std::strtod(p, &next);
            // A non-number such as '*' or a letter makes strtod read nothing, so p moves on one
            // byte; digits inside names like "Node12" are then read and summed as well.
            if (next == p) {
                p++;
                continue;
            }
            sum += v;
            p = next;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StrtodTokenise)->Unit(benchmark::kMillisecond);

}  // namespace
