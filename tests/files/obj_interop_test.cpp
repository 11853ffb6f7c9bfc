// Every OBJ file other programs' test suites hold, and a CR LF copy of each:
// imported or refused with a message saying why, in agreement with an
// independent python3 reading (tests/files/obj_reference.py).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/pdm_fixture.h"

namespace {

std::string read_text(const std::string& file) {
    std::vector<uint8_t> b = read_bytes(file);
    return std::string(b.begin(), b.end());
}

// Only names longer than ".obj" that end in it, matched case-sensitively, are listed. Sorting
// makes the order independent of readdir. A folder that cannot be opened yields none, which the
// size check below catches.
std::vector<std::string> obj_files(const std::string& folder) {
    std::vector<std::string> files;
    DIR* d = opendir(folder.c_str());
    if (!d) return files;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".obj") == 0) files.push_back(name);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

std::string with_crlf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // A CR is inserted only before an LF that lacks one, so "a\r\nb\n" becomes "a\r\nb\r\n"
        // with no doubled CR. The i == 0 test keeps s[-1] from being read.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

// The first line of the box each refusal verdict gets, and a word of its fault.
struct REFUSAL {
    const char* title;
    const char* fault;
};
// An empty fault matches any box, since find("") is 0.
const std::map<std::string, REFUSAL> refusals = {
    {"foreign-text", {"Bad SG Object File", "UTF-16"}},
    {"too-many-vertices", {"Too Many Vertices In Object.", ""}},
    {"too-few-vertices", {"Cant Get Vertice Info From File!", ""}},
    {"too-many-faces", {"Too Many Polygons In Object.", ""}},
    {"no-faces", {"Cant Get Polygon Info From File!", ""}},
    {"bad-number", {"Bad SG Object File", "number"}},
    {"bad-reference", {"Bad SG Object File", "reference"}},
};

class ObjInterop : public PdmTest {
protected:
    // The script writes "key value" lines to reference.txt, and its stdout is discarded. A
    // non-zero exit is recorded as a failure, but the test carries on with whatever fields were
    // read.
    std::map<std::string, std::string> reference(const std::string& file) {
        const std::string out = path("reference.txt");
        const std::string command = "/usr/bin/python3 " + std::string(KINETOR_TESTS_DIR) +
                                    "/files/obj_reference.py '" + file + "' '" + out + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::map<std::string, std::string> fields;
        std::istringstream lines(read_text(out));
        for (std::string line; std::getline(lines, line);) {
            // The line is split at its first blank. Lines without a blank are dropped, and a
            // repeated key keeps its last value.
            size_t blank = line.find(' ');
            if (blank != std::string::npos) fields[line.substr(0, blank)] = line.substr(blank + 1);
        }
        return fields;
    }

    // The field reads "label index x y z". The label is discarded, and the index is checked
    // against vertex_count before the vertex is read.
    void check_vertex(const std::string& field) {
        std::istringstream in(field);
        std::string name;
        int index = 0;
        double x, y, z;
        in >> name >> index >> x >> y >> z;
        ASSERT_LT(index, object_table[0].vertex_count);
        const EDIT_VERTEX& v = object_table[0].vertices[size_t(index)];
        EXPECT_DOUBLE_EQ(v.x, x) << index;
        EXPECT_DOUBLE_EQ(v.y, y) << index;
        EXPECT_DOUBLE_EQ(v.z, z) << index;
    }

    std::string corners(int face) {
        const EDIT_FACE& f = object_table[0].faces[size_t(face)];
        std::string s;
        // Indices are joined by single spaces, as many as face_corners reports, in the form of the
        // reference's face0 and facelast.
        for (int i = 0; i < face_corners(f); i++) s += (i ? " " : "") + std::to_string(f.vertex[i]);
        return s;
    }

    void check_file(const std::string& name, const std::string& bytes) {
        SCOPED_TRACE(name);
        // The bytes go to a file in the test folder, so the CR LF copy is read from disk by both
        // the importer and the script.
        write_text(path(name), bytes);
        std::map<std::string, std::string> ref = reference(path(name));
        const std::string verdict = ref["verdict"];
        ASSERT_FALSE(verdict.empty());
        files_fresh_state();
        clear_box_log();
        // This is set before the import, so a "kept" scale verdict means the importer must leave
        // 3.0 in place.
        scale_factor = 3.0;
        const int ok = import_obj_file(path(name).c_str());
        if (verdict == "ok") {
            ASSERT_EQ(ok, 1) << last_box();
            accepted++;
            EXPECT_EQ(std::to_string(object_table[0].vertex_count), ref["vertices"]);
            ASSERT_EQ(std::to_string(object_table[0].face_count), ref["faces"]);
            check_vertex("first " + ref["first"]);
            check_vertex("middle " + ref["middle"]);
            check_vertex("last " + ref["last"]);
            EXPECT_EQ(corners(0), ref["face0"]);
            EXPECT_EQ(corners(object_table[0].face_count - 1), ref["facelast"]);
            const double scale = ref["scale"] == "kept" ? 3.0 : std::strtod(ref["scale"].c_str(), nullptr);
            EXPECT_DOUBLE_EQ(scale_factor, scale);
            return;
        }
        refused++;
        EXPECT_EQ(ok, 0);
        ASSERT_TRUE(refusals.count(verdict)) << verdict;
        const REFUSAL& r = refusals.at(verdict);
        ASSERT_FALSE(box_log().empty());
        const std::string box = box_log()[0];
        // rfind at position 0 returns 0 only if the box begins with the title, a newline and the
        // full file path.
        EXPECT_EQ(box.rfind(std::string(r.title) + "\n" + path(name), 0), 0u) << verdict << ": " << box;
        EXPECT_NE(box.find(r.fault), std::string::npos) << verdict << ": " << box;
        // A refused file must leave no objects behind.
        EXPECT_EQ(object_count, 0);
    }
    // Both counters run over every file and its CR LF copy.
    int accepted = 0, refused = 0;
};

TEST_F(ObjInterop, EveryFileAndItsCrLfCopyAgreesWithTheReference) {
    SHARED_TEST_DATA(folder, "obj");
    const std::vector<std::string> files = obj_files(folder);
    // This fails an empty or wrong folder, which would otherwise pass with no checks at all.
    ASSERT_GE(files.size(), 20u);
    for (const std::string& name : files) {
        const std::string bytes = read_text(folder + "/" + name);
        check_file(name, bytes);
        check_file("crlf-" + name, with_crlf(bytes));
    }
    // Both kinds occur: the test cannot pass by refusing everything.
    EXPECT_GE(accepted, 20);
    EXPECT_GE(refused, 10);
}

}  // namespace
