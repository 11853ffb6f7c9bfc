// ASC files written by Debian's PLIB (tests/tools/plib_asc_writer.cpp): the
// import equals the written points mapped to (x, -z, -y), and its corners
// agree with an independent python3 reading (tests/files/asc_reference.py).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/pdm_fixture.h"

namespace {

class AscInterop : public PdmTest {
protected:
    void SetUp() override {
        PdmTest::SetUp();
        // Stops the test before anything runs when the build gives an empty writer path, and says
        // how to get the library.
        ASSERT_STRNE(KINETOR_PLIB_ASC_WRITER, "") << "PLIB is missing: install libplib-dev (scripts/setup.sh does)";
        // The writer keeps PLIB's scene graph until it exits; leaks there are PLIB's.
        const std::string command =
            "ASAN_OPTIONS=detect_leaks=0 " + std::string(KINETOR_PLIB_ASC_WRITER) + " '" + dir + "'";
        // The writer gets the fixture directory in single quotes. A non-zero exit status stops the
        // test here, so no case runs against files the writer did not produce.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Counts start at -1, so a .ref file that lacks a "vertices" or "faces" word shows up as a
    // mismatch rather than as a count of 0.
    struct REFERENCE {
        int vertices = -1, faces = -1;
        std::vector<std::vector<int>> corners;
    };
    // Runs the python reader on name.asc, which writes name.ref, then scans that file word by
    // word. "vertices" and "faces" each take the next number, and "face" takes the next three as
    // one corner triple; every other word is skipped. A failing script is only an EXPECT, so the
    // result then keeps its -1 counts and has no corners.
    REFERENCE python_reading(const std::string& name) {
        const std::string out = path(name + ".ref");
        const std::string command = "/usr/bin/python3 " + std::string(KINETOR_TESTS_DIR) +
                                    "/files/asc_reference.py '" + path(name + ".asc") + "' '" + out + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        REFERENCE r;
        std::ifstream in(out);
        for (std::string word; in >> word;) {
            if (word == "vertices") in >> r.vertices;
            else if (word == "faces") in >> r.faces;
            else if (word == "face") {
                // Sized to 3 first so the three reads fill it in place.
                std::vector<int> c(3);
                in >> c[0] >> c[1] >> c[2];
                r.corners.push_back(c);
            }
        }
        return r;
    }
    // Reads name.txt as a flat run of numbers, three per point, and stops at the first failed
    // read. One or two trailing numbers make no point.
    std::vector<EDIT_VECTOR> written_points(const std::string& name) {
        std::vector<EDIT_VECTOR> points;
        std::ifstream in(path(name + ".txt"));
        for (double x, y, z; in >> x >> y >> z;) points.push_back(EDIT_VECTOR{x, y, z});
        return points;
    }
    // Fresh state and an empty box log come first, so object slot 0 and any box text come only
    // from this import. On failure the ASSERT message is the last box, or empty.
    void check_case(const std::string& name) {
        SCOPED_TRACE(name);
        files_fresh_state();
        clear_box_log();
        ASSERT_EQ(import_asc_file(path(name + ".asc").c_str()), 1) << (box_log().empty() ? "" : box_log().back());
        const std::vector<EDIT_VECTOR> points = written_points(name);
        const EDIT_OBJECT& o = object_table[0];
        // Equal counts keep the points[i] indexing below in range.
        ASSERT_EQ(size_t(o.vertex_count), points.size());
        for (size_t i = 0; i < points.size(); i++) {
            EXPECT_DOUBLE_EQ(o.vertices[i].x, points[i].x) << i;
            // The axes swap and flip sign: imported y is the written -z and imported z is the
            // written -y, so a written (1, 2, 3) reads as (1, -3, -2).
            EXPECT_DOUBLE_EQ(o.vertices[i].y, -points[i].z) << i;
            EXPECT_DOUBLE_EQ(o.vertices[i].z, -points[i].y) << i;
        }
        const REFERENCE r = python_reading(name);
        EXPECT_EQ(r.vertices, o.vertex_count);
        // This is an ASSERT because the loop indexes r.corners by face and would run past its end
        // if the counts differed.
        ASSERT_EQ(r.faces, o.face_count);
        for (int f = 0; f < o.face_count; f++) {
            const EDIT_FACE& face = o.faces[size_t(f)];
            EXPECT_EQ(face_corners(face), 3);
            EXPECT_EQ((std::vector<int>{face.vertex[0], face.vertex[1], face.vertex[2]}), r.corners[size_t(f)]) << f;
        }
    }
};

TEST_F(AscInterop, TwoMeshesTheSecondCountedAfterTheFirst) {
    check_case("two_meshes");
    // 8 vertices make 2 triangles; the second mesh's A:0 B:1 C:2 is 8, 9, 10.
    ASSERT_EQ(object_table[0].face_count, 3);
    const EDIT_FACE& f = object_table[0].faces[2];
    EXPECT_EQ(f.vertex[0], 8);
    EXPECT_EQ(f.vertex[1], 9);
    EXPECT_EQ(f.vertex[2], 10);
}

TEST_F(AscInterop, FansAndStrips) {
    // A fan or strip of n points gives n - 2 triangles: 6 - 2 plus 7 - 2.
    check_case("fan_strip");
    // A fan of 6 and a strip of 7 points: 4 and 5 triangles.
    EXPECT_EQ(object_table[0].face_count, 9);
}

TEST_F(AscInterop, TheVertexLimit) {
    check_case("max_vertices");
    // This exact count imports. The next file is refused with a return of 0, one box made of the
    // message plus the path, and the 3DS abort status.
    EXPECT_EQ(object_table[0].vertex_count, 8096);
    clear_box_log();
    // The box log is cleared so that only this refusal's box is counted.
    EXPECT_EQ(import_asc_file(path("too_many_vertices.asc").c_str()), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Too Many Vertices In Object.\n" + path("too_many_vertices.asc"));
    EXPECT_STREQ(status_line.text, "Aborted loading of 3DS Object File!");
}

TEST_F(AscInterop, QuadLeavesWriteNoMesh) {
    // The import returns 0 and leaves one box: the vertex-info message, a line break, then the
    // path.
    EXPECT_EQ(import_asc_file(path("quads.asc").c_str()), 0);
    ASSERT_EQ(box_log().size(), 1u);
    EXPECT_EQ(box_log()[0], "Cant Get Vertice Info From File!\n" + path("quads.asc"));
}

}  // namespace
