// Writes 3D Studio ASCII files with Debian's PLIB (ssgSaveASC) for the ASC
// importer's interop test. For each case: <folder>/<name>.asc and
// <name>.txt, the input vertices in file order ("x y z" a line).
// PLIB 1.8.5 needs no ssgInit for saving, and writes no mesh for quad and
// polygon leaves although it returns 1, so every file is checked after.
#include <plib/ssg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {


// Vertex i of a case: values on a 0.25 grid, exact in "%f".
void point(int i, float* p) {
    p[0] = float(i % 37) * 0.25f - 4.0f;
    p[1] = float((i * 7) % 41) * 0.5f;
    p[2] = -float((i * 3) % 29) * 0.75f;
}

bool write_case(const std::string& folder, const std::string& name, const std::vector<std::pair<GLenum, int>>& leaves,
                bool expect_mesh) {
    ssgRoot* root = new ssgRoot;
    std::FILE* txt = std::fopen((folder + "/" + name + ".txt").c_str(), "w");
    if (!txt) return false;
    int next = 0;
    for (const auto& leaf : leaves) {
        ssgVertexArray* v = new ssgVertexArray;
        for (int i = 0; i < leaf.second; i++) {
            sgVec3 p;
            point(next++, p);
            v->add(p);
            std::fprintf(txt, "%.6f %.6f %.6f\n", p[0], p[1], p[2]);
        }
        root->addKid(new ssgVtxTable(leaf.first, v, nullptr, nullptr, nullptr));
    }
    std::fclose(txt);
    const std::string asc = folder + "/" + name + ".asc";
    if (!ssgSaveASC(asc.c_str(), root)) {
        std::fprintf(stderr, "ssgSaveASC failed for %s\n", asc.c_str());
        return false;
    }
    // The file, not the result, says whether a mesh was written.
    std::FILE* f = std::fopen(asc.c_str(), "rb");
    std::string text;
    char buf[4096];
    for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    if (f) std::fclose(f);
    const bool has_mesh = text.find("Tri-mesh") != std::string::npos;
    if (has_mesh != expect_mesh) {
        std::fprintf(stderr, "%s: mesh %s\n", asc.c_str(), has_mesh ? "written unexpectedly" : "missing");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plib_asc_writer FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    // Two meshes, 8 vertices first; then a fan and a strip.
    ok &= write_case(folder, "two_meshes", {{GL_TRIANGLES, 8}, {GL_TRIANGLES, 3}}, true);
    ok &= write_case(folder, "fan_strip", {{GL_TRIANGLE_FAN, 6}, {GL_TRIANGLE_STRIP, 7}}, true);
    ok &= write_case(folder, "max_vertices", {{GL_TRIANGLES, 8094}, {GL_TRIANGLE_FAN, 2}}, true);
    ok &= write_case(folder, "too_many_vertices", {{GL_TRIANGLES, 8097}}, true);
    ok &= write_case(folder, "quads", {{GL_QUADS, 8}}, false);
    return ok ? 0 : 1;
}
