/*
 * Turns mesh text in two formats into object 0 of the model: OBJ statements ("v", "f", "l") and
 * ASC tri-mesh blocks. Every parse runs through parse_mesh in three steps. A count pass fills the
 * totals, check_import_counts bounds them, and a read pass fills the vertex and face vectors of a
 * MESH_IMPORT stage. Each refusal leaves a title and abort text in the stage, and the text scanner
 * keeps the position and message. import_mesh_text then builds the new object and the animations
 * re-laid for one object apart from the model, checks them with check_model, and only after that
 * replaces the model and sets the world scale.
 */
#include "files/mesh_import.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "mesh_tools/bounds_display.h"
#include "screen/screen.h"
#include "model/model_check.h"
#include "files/import_tokens.h"
#include "files/pdm_loader.h"
#include "files/project_set.h"
#include "files/text_scanner.h"
#include "winsys/winsys.h"

namespace {
// Each refusal pairs one of these titles with one abort text; a null abort text marks a memory
// failure for show_import_refusal.
const char* const TOO_MANY_VERTICES = "Too Many Vertices In Object.";
const char* const NO_VERTICES = "Cant Get Vertice Info From File!";
const char* const TOO_MANY_FACES = "Too Many Polygons In Object.";
const char* const NO_FACES = "Cant Get Polygon Info From File!";
const char* const MEMORY_ERROR = "Memory Error!";
const char* const ASC_ABORT = "Aborted loading of 3DS Object File!";
const char* const OBJ_VERTEX_ABORT = "Aborted loading of SG object file";
const char* const OBJ_FACE_ABORT = "Aborted loading of SG Object File!";
const char* const BAD_ASC = "Bad 3DS Object File";
const char* const BAD_OBJ = "Bad SG Object File";

const uint8* text_begin() { return text_scanner.begin; }
const uint8* text_end() { return text_scanner.end; }

// Returns 0 so each check can end with return refuse(...); the stage keeps what
// show_import_refusal shows later.
int refuse(MESH_IMPORT& stage, const char* title, const char* abort_text) {
    stage.title = title;
    stage.abort_text = abort_text;
    return 0;
}

// A fault in the text: the scanner keeps where and what.
int refuse_at(MESH_IMPORT& stage, const char* title, const char* abort_text, const uint8* at,
              const char* what, IMPORT_SPAN token) {
    char shown[24];
    token_text(token, shown);
    // An empty token marks something missing rather than bad text, so no quoted text follows the
    // message.
    if (token.empty()) scan_refuse(at, "%s", what);
    else scan_refuse(at, "%s \"%s\"", what, shown);
    return refuse(stage, title, abort_text);
}

// Other programs' text is UTF-8 or plain bytes; UTF-16 and NUL bytes are
// refused before anything is read.
int refuse_foreign_text(MESH_IMPORT& stage, const char* title, const char* abort_text) {
    const uint8* b = text_begin();
    size_t n = size_t(text_end() - b);
    // Checks both UTF-16 byte order marks, FF FE and FE FF.
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        scan_refuse(b, "UTF-16 text is not read; save the file as UTF-8 or plain text");
        return refuse(stage, title, abort_text);
    }
    // A NUL byte anywhere refuses the whole text. This also catches UTF-16 without a mark, since
    // its ASCII characters each carry a zero byte.
    const void* nul = n ? std::memchr(b, 0, n) : nullptr;
    if (nul) {
        scan_refuse(static_cast<const uint8*>(nul), "a NUL byte (UTF-16 text is not read)");
        return refuse(stage, title, abort_text);
    }
    return 1;
}

EDIT_FACE make_face(int corners, const sint32* v) {
    EDIT_FACE f{};
    // The flags hold the corner count, which is 2, 3 or 4 from these importers; vertex numbers are
    // narrowed to 16 bits.
    f.flags = uint32(corners);
    for (int i = 0; i < corners; i++) f.vertex[i] = sint16(v[i]);
    return f;
}
}  // namespace

// --- Counts ----------------------------------------------------------------------

int check_import_counts(MESH_IMPORT& stage, bool obj) {
    // OBJ has separate abort texts for vertex faults and face faults; ASC uses one text for both.
    const char* vertex_abort = obj ? OBJ_VERTEX_ABORT : ASC_ABORT;
    const char* face_abort = obj ? OBJ_FACE_ABORT : ASC_ABORT;
    // This order decides which message appears when several counts are bad: too many vertices, too
    // few, too many faces, then none. OBJ needs at least OBJ_MIN_VERTICES and ASC needs one. The
    // read pass reserves these totals, so the upper limits must hold before it runs.
    if (stage.vertex_total > IMPORT_MAX_VERTICES) return refuse(stage, TOO_MANY_VERTICES, vertex_abort);
    if (stage.vertex_total < (obj ? OBJ_MIN_VERTICES : 1)) return refuse(stage, NO_VERTICES, vertex_abort);
    if (stage.face_total > IMPORT_MAX_FACES) return refuse(stage, TOO_MANY_FACES, face_abort);
    if (stage.face_total <= 0) return refuse(stage, NO_FACES, face_abort);
    return 1;
}

// --- OBJ ---------------------------------------------------------------------------

namespace {
enum OBJ_STATEMENT { OBJ_OTHER, OBJ_VERTEX, OBJ_FACE, OBJ_LINE };

const uint8* obj_text_start() {
    const uint8* p = text_begin();
    // A UTF-8 byte order mark is skipped so it does not become part of the first line's first
    // token.
    if (text_end() - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    return p;
}

// The one classifier of count and read: the line's first token. rest is
// left after it.
OBJ_STATEMENT classify(IMPORT_SPAN line, const uint8*& rest) {
    // The count and read passes both call this, so a line counted as a vertex or face is the same
    // line the read treats as one; "vt" or "vn" lines fall to OBJ_OTHER.
    rest = line.begin;
    IMPORT_SPAN word;
    if (!next_token(rest, line.end, word)) return OBJ_OTHER;
    if (word.is("v")) return OBJ_VERTEX;
    if (word.is("f")) return OBJ_FACE;
    if (word.is("l")) return OBJ_LINE;
    return OBJ_OTHER;
}

// One reference of a face or line: its vertex number resolved against the
// vertices read before the line. 1, or 0 after the refusal.
int read_reference(MESH_IMPORT& stage, IMPORT_SPAN token, sint64 vertices_before, sint32& vertex) {
    // Only the part before the first slash names the vertex, so "7/2/5", "7//5" and "7" all refer
    // to vertex 7.
    const uint8* slash = static_cast<const uint8*>(std::memchr(token.begin, '/', token.size()));
    IMPORT_SPAN number{token.begin, slash ? slash : token.end};
    sint64 ref = 0;
    if (!token_whole(number, ref))
        return refuse_at(stage, BAD_OBJ, OBJ_FACE_ABORT, token.begin, "a vertex reference is not a whole number:",
                         token);
    // Texture and normal numbers are not used, but they must be numbers or empty.
    for (const uint8* p = slash; p;) {
        const uint8* b = p + 1;
        const uint8* next = static_cast<const uint8*>(std::memchr(b, '/', size_t(token.end - b)));
        IMPORT_SPAN part{b, next ? next : token.end};
        sint64 ignored = 0;
        if (!part.empty() && !token_whole(part, ignored))
            return refuse_at(stage, BAD_OBJ, OBJ_FACE_ABORT, token.begin, "a reference is not whole numbers:", token);
        p = next;
    }
    // Positive references count from 1; negative ones count back from the vertices read before the
    // line. With 10 vertices before, 3 gives index 2 and -1 gives index 9. token_whole saturates
    // at 2^62, so neither sum can overflow.
    sint64 index = ref > 0 ? ref - 1 : vertices_before + ref;
    if (ref == 0)
        return refuse_at(stage, BAD_OBJ, OBJ_FACE_ABORT, token.begin, "vertex reference 0 (references start at 1):",
                         token);
    // The upper bound is the file's total vertex count, so a positive reference may name a vertex
    // defined later in the text; a negative one reaching before the first vertex is refused.
    if (index < 0 || index >= stage.vertex_total)
        return refuse_at(stage, BAD_OBJ, OBJ_FACE_ABORT, token.begin, "the reference lies outside the vertices:",
                         token);
    vertex = sint32(index);
    return 1;
}
}  // namespace

int count_obj(MESH_IMPORT& stage) {
    if (!refuse_foreign_text(stage, BAD_OBJ, OBJ_VERTEX_ABORT)) return 0;
    sint64 vertices = 0, faces = 0;
    const uint8* end = text_end();
    for (const uint8* p = obj_text_start(); p < end;) {
        IMPORT_SPAN line = import_line(p, end);
        const uint8* rest;
        switch (classify(line, rest)) {
        case OBJ_VERTEX: vertices++; break;
        // Line statements count as faces whatever their number of references, so face_total can
        // exceed what the read keeps; it serves as the reserve and for the limit check.
        case OBJ_FACE:
        case OBJ_LINE: faces++; break;
        default: break;
        }
        p = after_line(line, end);
    }
    stage.vertex_total = vertices;
    stage.face_total = faces;
    return 1;
}

int read_obj(MESH_IMPORT& stage) {
    stage.vertices.clear();
    stage.faces.clear();
    // These totals passed check_import_counts before this pass, so the reserves are bounded.
    stage.vertices.reserve(size_t(stage.vertex_total));
    stage.faces.reserve(size_t(stage.face_total));
    std::vector<EDIT_FACE> lines;
    stage.cut_faces = 0;
    const uint8* end = text_end();
    for (const uint8* p = obj_text_start(); p < end;) {
        IMPORT_SPAN line = import_line(p, end);
        // p moves to the next line before the statement is handled, so every continue and every
        // fall-through reaches the next line.
        p = after_line(line, end);
        const uint8* rest;
        OBJ_STATEMENT kind = classify(line, rest);
        if (kind == OBJ_OTHER) continue;
        IMPORT_SPAN token;
        if (kind == OBJ_VERTEX) {
            double abc[3];
            for (int k = 0; k < 3; k++) {
                // A missing number is reported at the start of the line with an empty token, so
                // the message quotes no text.
                if (!next_token(rest, line.end, token))
                    return refuse_at(stage, BAD_OBJ, OBJ_VERTEX_ABORT, line.begin,
                                     "a vertex needs three numbers", IMPORT_SPAN{line.end, line.end});
                if (!token_number(token, abc[k])) {
                    char what[40];
                    std::snprintf(what, sizeof what, "%s:", number_fault(token));
                    return refuse_at(stage, BAD_OBJ, OBJ_VERTEX_ABORT, token.begin, what, token);
                }
            }
            // The w component and vertex colours that may follow are not used.
            EDIT_VERTEX v{};
            v.x = abc[0];
            // The file's y is negated on the way in; x and z are kept as read.
            v.y = -abc[1];
            v.z = abc[2];
            stage.vertices.push_back(v);
            continue;
        }
        // Relative references resolve against the vertices read so far, not against the file's
        // total.
        const sint64 before = sint64(stage.vertices.size());
        sint32 corner[4] = {};
        int refs = 0;
        while (next_token(rest, line.end, token)) {
            sint32 vertex = 0;
            if (!read_reference(stage, token, before, vertex)) return 0;
            // Every reference is checked, but only the first four become corners.
            if (refs < 4) corner[refs] = vertex;
            refs++;
        }
        if (kind == OBJ_FACE) {
            // Three references make a triangle and four or more a quad; fewer than three drop the
            // statement. For example, "f 1 2 3 4 5" keeps 1 2 3 4 and adds one to cut_faces.
            if (refs >= 3) stage.faces.push_back(make_face(refs == 3 ? 3 : 4, corner));
            if (refs > 4) stage.cut_faces++;
        } else if (refs == 2) {
            lines.push_back(make_face(2, corner));
        }
    }
    // Line faces follow every face of the "f" statements.
    stage.faces.insert(stage.faces.end(), lines.begin(), lines.end());
    // Every counted statement can still be dropped, so an empty face list is checked again after
    // reading.
    if (stage.faces.empty()) return refuse(stage, NO_FACES, OBJ_FACE_ABORT);
    return 1;
}

// --- ASC ---------------------------------------------------------------------------

namespace {
const char* const MESH_HEADER = "Tri-mesh, Vertices:";

// The keyword inside [from, limit); null when it is not there.
const uint8* find_before(const char* keyword, const uint8* from, const uint8* limit) {
    // find_text may search past limit; when the first match starts past limit or runs over it, the
    // result is null.
    const uint8* k = find_text(keyword, from);
    return k && k + std::strlen(keyword) <= limit ? k : nullptr;
}

// The token right after a label (blanks and tabs skipped), on the label's line.
IMPORT_SPAN token_after(const uint8* label_end) {
    IMPORT_SPAN line = import_line(label_end, text_end());
    const uint8* p = label_end;
    // With no token left on the line, the result is the empty span at the line's end, which the
    // number readers refuse.
    IMPORT_SPAN token{line.end, line.end};
    next_token(p, line.end, token);
    return token;
}

// The whole number after a label: 1, or 0 after the refusal.
int label_count(MESH_IMPORT& stage, const uint8* label, const char* keyword, const char* what, sint64& value) {
    IMPORT_SPAN token = token_after(label + std::strlen(keyword));
    if (!token_whole(token, value))
        return refuse_at(stage, BAD_ASC, ASC_ABORT, label, what, token);
    return 1;
}

// Finds label on the line from from (on), then reads its number. next is
// left after the number.
int line_label_number(MESH_IMPORT& stage, const uint8* from, const char* label, double* real, sint64* whole,
                      const uint8*& next) {
    IMPORT_SPAN line = import_line(from, text_end());
    // The label is sought from from, so labels on one line are read left to right: on "X: 1.0  Y:
    // 2.0  Z: 3.0", the search for "Y:" starts after X's number.
    const uint8* k = find_before(label, from, line.end);
    if (!k) {
        char what[40];
        std::snprintf(what, sizeof what, "no \"%s\" on the line", label);
        return refuse_at(stage, BAD_ASC, ASC_ABORT, from, what, IMPORT_SPAN{from, from});
    }
    IMPORT_SPAN token = token_after(k + std::strlen(label));
    bool ok = real ? token_number(token, *real) : token_whole(token, *whole);
    if (!ok) {
        char what[40];
        std::snprintf(what, sizeof what, "after \"%s\" %s:", label, real ? number_fault(token) : "not a whole number");
        return refuse_at(stage, BAD_ASC, ASC_ABORT, k, what, token);
    }
    // next points just past the number, so the caller's next label must come after it.
    next = token.end;
    return 1;
}

// The next entry keyword ("Vertex", "Face") before limit that is not the
// list's own heading.
const uint8* find_entry(const char* keyword, const char* heading, const uint8* from, const uint8* limit) {
    for (const uint8* k = find_before(keyword, from, limit); k; k = find_before(keyword, k + 1, limit))
        if (!text_starts_with(heading, k)) return k;
    return nullptr;
}
}  // namespace

int count_asc(MESH_IMPORT& stage) {
    if (!refuse_foreign_text(stage, BAD_ASC, ASC_ABORT)) return 0;
    stage.meshes.clear();
    sint64 vertices = 0, faces = 0;
    const uint8* end = text_end();
    // Each mesh runs from its header to the next header, or to the end of the text for the last
    // one.
    for (const uint8* k = find_text(MESH_HEADER, text_begin()); k;) {
        const uint8* next = find_text(MESH_HEADER, k + 1);
        ASC_MESH mesh{k, next ? next : end, 0, 0};
        if (!label_count(stage, k, MESH_HEADER, "the vertex count is not a whole number:", mesh.vertices)) return 0;
        // "Faces:" must lie inside this mesh's range, so the count of a later mesh is never taken.
        const uint8* f = find_before("Faces:", k, mesh.limit);
        if (!f)
            return refuse_at(stage, BAD_ASC, ASC_ABORT, k, "the mesh has no \"Faces:\" count", IMPORT_SPAN{k, k});
        if (!label_count(stage, f, "Faces:", "the face count is not a whole number:", mesh.faces)) return 0;
        if (mesh.vertices < 0 || mesh.faces < 0)
            return refuse_at(stage, BAD_ASC, ASC_ABORT, k, "a negative count", IMPORT_SPAN{k, k});
        // Each count saturates at 2^62, so the totals cannot wrap.
        vertices += mesh.vertices;
        faces += mesh.faces;
        // Once a running total passes its limit, it is held at limit + 1, which is enough for
        // check_import_counts to refuse it.
        if (vertices > IMPORT_MAX_VERTICES) vertices = IMPORT_MAX_VERTICES + 1;
        if (faces > IMPORT_MAX_FACES) faces = IMPORT_MAX_FACES + 1;
        stage.meshes.push_back(mesh);
        k = next;
    }
    stage.vertex_total = vertices;
    stage.face_total = faces;
    return 1;
}

int read_asc(MESH_IMPORT& stage) {
    stage.vertices.clear();
    stage.faces.clear();
    stage.vertices.reserve(size_t(stage.vertex_total));
    stage.faces.reserve(size_t(stage.face_total));
    // base counts the vertices of earlier meshes, and each face's mesh-local indices are shifted
    // by it. With 8 vertices in the first mesh, "A:0" in the second mesh names vertex 8.
    sint64 base = 0;
    for (const ASC_MESH& mesh : stage.meshes) {
        const uint8* list = find_before("Vertex list:", mesh.header, mesh.limit);
        if (!list && mesh.vertices > 0)
            return refuse_at(stage, BAD_ASC, ASC_ABORT, mesh.header, "the mesh has no \"Vertex list:\"",
                             IMPORT_SPAN{mesh.header, mesh.header});
        // A mesh with no vertices and no list starts its search at its header.
        const uint8* p = list ? list + std::strlen("Vertex list:") : mesh.header;
        for (sint64 i = 0; i < mesh.vertices; i++) {
            // Each read moves p past the Z number, so vertex i is taken from the i-th "Vertex"
            // entry after the list heading.
            const uint8* entry = find_entry("Vertex", "Vertex list:", p, mesh.limit);
            if (!entry) {
                char what[64];
                std::snprintf(what, sizeof what, "vertex %lld of %lld is missing", (long long)i, (long long)mesh.vertices);
                return refuse_at(stage, BAD_ASC, ASC_ABORT, mesh.header, what, IMPORT_SPAN{p, p});
            }
            double x = 0, y = 0, z = 0;
            if (!line_label_number(stage, entry, "X:", &x, nullptr, p)) return 0;
            if (!line_label_number(stage, p, "Y:", &y, nullptr, p)) return 0;
            if (!line_label_number(stage, p, "Z:", &z, nullptr, p)) return 0;
            EDIT_VERTEX v{};
            v.x = x;
            // ASC axes map as x, -z, -y: the file's z becomes the model's negated y, and the
            // file's y becomes its negated z.
            v.y = -z;
            v.z = -y;
            stage.vertices.push_back(v);
        }
        // The face list is sought after the last vertex read, still inside this mesh's range.
        const uint8* faces = find_before("Face list:", p, mesh.limit);
        if (!faces && mesh.faces > 0)
            return refuse_at(stage, BAD_ASC, ASC_ABORT, mesh.header, "the mesh has no \"Face list:\"",
                             IMPORT_SPAN{mesh.header, mesh.header});
        p = faces ? faces + std::strlen("Face list:") : p;
        for (sint64 i = 0; i < mesh.faces; i++) {
            const uint8* entry = find_entry("Face", "Face list:", p, mesh.limit);
            if (!entry) {
                char what[64];
                std::snprintf(what, sizeof what, "face %lld of %lld is missing", (long long)i, (long long)mesh.faces);
                return refuse_at(stage, BAD_ASC, ASC_ABORT, mesh.header, what, IMPORT_SPAN{p, p});
            }
            sint64 abc[3];
            const char* labels[3] = {"A:", "B:", "C:"};
            p = entry;
            for (int k = 0; k < 3; k++) {
                const uint8* at = p;
                if (!line_label_number(stage, p, labels[k], nullptr, &abc[k], p)) return 0;
                // Indices are checked against this mesh's own vertex count, before base is added.
                if (abc[k] < 0 || abc[k] >= mesh.vertices) {
                    scan_refuse(at, "index %lld after \"%s\" lies outside the mesh's %lld vertices",
                                (long long)abc[k], labels[k], (long long)mesh.vertices);
                    return refuse(stage, BAD_ASC, ASC_ABORT);
                }
            }
            // The next entry is sought after this one's "CA:" when the line has it.
            IMPORT_SPAN line = import_line(p, text_end());
            const uint8* ca = find_before("CA:", p, line.end);
            if (ca) p = ca + 3;
            // The sums stay below the vertex total, which check_import_counts bounded by
            // IMPORT_MAX_VERTICES.
            sint32 corner[3] = {sint32(abc[0] + base), sint32(abc[1] + base), sint32(abc[2] + base)};
            stage.faces.push_back(make_face(3, corner));
        }
        base += mesh.vertices;
    }
    return 1;
}

// --- Parse, check, commit ------------------------------------------------------------

namespace {
template <int (*COUNT)(MESH_IMPORT&), int (*READ)(MESH_IMPORT&)>
int parse_mesh(const uint8* text, size_t length, MESH_IMPORT& stage, bool obj) {
    // The scan range is set first, because text_begin, text_end and every refusal position read
    // the scanner.
    set_scan_range(text, length);
    // Cleared so a title from an earlier parse is never shown for this one.
    stage.title = stage.abort_text = nullptr;
    if (!COUNT(stage)) return 0;
    if (!check_import_counts(stage, obj)) return 0;
    try {
        return READ(stage);
    } catch (const std::bad_alloc&) {
        // Assigning fresh vectors releases what the partial read held, which clear would keep; the
        // null abort text then marks the memory failure.
        stage.vertices = std::vector<EDIT_VERTEX>();
        stage.faces = std::vector<EDIT_FACE>();
        return refuse(stage, MEMORY_ERROR, nullptr);
    }
}

// Animations re-laid for one object: each frame keeps its root and object
// 0's rotation, so later saves and poses read them for the new count.
struct RELAID_ANIMS {
    // One entry per animation in anim_table order, kept apart from the table until the commit
    // swaps the frames in.
    std::vector<EDIT_ANIM> anims;
};

void relay_frames(RELAID_ANIMS& staged) {
    staged.anims.resize(size_t(anim_count));
    const sint64 old_triples = anim_frame_triples(object_count);
    for (sint32 a = 0; a < anim_count; a++) {
        const EDIT_ANIM& from = anim_table[a];
        EDIT_ANIM& to = staged.anims[size_t(a)];
        to.used = from.used;
        to.interp_step = from.interp_step;
        to.frame_count = from.frame_count;
        std::memcpy(to.name, from.name, sizeof to.name);
        // An animation whose frames do not match the current object count is copied unchanged.
        if (from.frame_count <= 0 || from.frames.size() != size_t(from.frame_count) * size_t(old_triples)) {
            to.frames = from.frames;
            continue;
        }
        // Each frame becomes two triples: frame f's first two old triples, starting at f ×
        // old_triples, go to 2f and 2f + 1. With only one old triple, the second stays zero.
        to.frames.assign(size_t(from.frame_count) * 2, EDIT_VECTOR{0, 0, 0});
        for (sint32 f = 0; f < from.frame_count; f++) {
            const EDIT_VECTOR* old = from.frames.data() + sint64(f) * old_triples;
            to.frames[size_t(f) * 2] = old[0];
            if (old_triples > 1) to.frames[size_t(f) * 2 + 1] = old[1];
        }
    }
}

void show_import_refusal(const MESH_IMPORT& stage, const char* file_name) {
    // A null abort text comes from the memory failure in parse_mesh and is shown on the status
    // line only.
    if (!stage.abort_text) {
        // Memory: the status line only, as the loaders of this family do.
        show_status(stage.title ? stage.title : MEMORY_ERROR);
        return;
    }
    // A fault recorded by the scanner gets the message with its position; otherwise the title and
    // file name alone are shown.
    if (text_scanner.fault[0]) {
        show_scan_refusal(stage.title, file_name);
    } else {
        char text[256];
        std::snprintf(text, sizeof text, "%s\n%s", stage.title, file_name ? file_name : "");
        show_message(text);
    }
    show_status(stage.abort_text);
}

int import_mesh_text(const uint8* text, size_t length, const char* file_name, bool obj) {
    show_status(obj ? "Processing SG WaveFront Object File......" : "Processing 3DS Object File......");
    std::unique_ptr<MESH_IMPORT> stage;
    std::unique_ptr<EDIT_OBJECT> staged;
    RELAID_ANIMS anims;
    try {
        stage.reset(new MESH_IMPORT);
        int ok = obj ? parse_mesh<count_obj, read_obj>(text, length, *stage, true)
                     : parse_mesh<count_asc, read_asc>(text, length, *stage, false);
        if (!ok) {
            show_import_refusal(*stage, file_name);
            return 0;
        }
        // Object 0 as the import leaves it, checked with the re-laid animations.
        staged.reset(new EDIT_OBJECT(EDIT_OBJECT{}));
        EDIT_OBJECT& o = *staged;
        std::memcpy(o.name, object_table[0].name, sizeof o.name);
        o.used = o.shown = 1;
        o.kind = KIND_LIGHT_SOURCED;
        o.radius_scale = object_table[0].radius_scale;
        o.colour = object_table[0].colour;
        o.parent = -1;
        o.vertices = std::move(stage->vertices);
        o.faces = std::move(stage->faces);
        o.vertex_count = sint32(o.vertices.size());
        o.face_count = sint32(o.faces.size());
        // relay_frames reads object_count and anim_table while they still describe the old model.
        relay_frames(anims);
    } catch (const std::bad_alloc&) {
        show_status(MEMORY_ERROR);
        return 0;
    }
    std::string problem;
    // check_model sees the object and animations as the model will hold them after the commit,
    // with one object.
    if (!check_model(staged.get(), 1, anims.anims.data(), anim_count, problem)) {
        char message[320];
        std::snprintf(message, sizeof message, "%s\n%s\n%s", obj ? BAD_OBJ : BAD_ASC, file_name ? file_name : "",
                      problem.c_str());
        show_message(message);
        show_status(obj ? OBJ_FACE_ABORT : ASC_ABORT);
        return 0;
    }

    // Commit: nothing below can fail.
    EDIT_OBJECT& obj0 = object_table[0];
    // Object 0's old arrays are freed before the staged ones move in.
    free_object_arrays(obj0);
    obj0.vertices = std::move(staged->vertices);
    obj0.faces = std::move(staged->faces);
    obj0.vertex_count = sint32(obj0.vertices.size());
    obj0.face_count = sint32(obj0.faces.size());
    obj0.used = obj0.shown = 1;
    obj0.kind = KIND_LIGHT_SOURCED;
    // Slot 0 becomes a root with no children and a zero pivot, offset and rotation.
    obj0.pivot = obj0.offset = obj0.rotation = EDIT_VECTOR{0, 0, 0};
    obj0.parent = -1;
    obj0.child_count = 0;
    std::memset(obj0.children, 0, sizeof obj0.children);
    // The swap leaves the old frames in anims, which frees them when it goes out of scope.
    for (sint32 a = 0; a < anim_count; a++) anim_table[a].frames.swap(anims.anims[size_t(a)].frames);
    object_count = 1;
    calc_vertex_normals(0);
    // set_world_scale returns 0 when the object has no size and keeps the old scale_factor; the
    // message for that waits until the redraws are done.
    const bool scaled = set_world_scale(0) == 1;
    default_face_types(0);
    refill_box_meshes();
    fit_view();
    show_object_list();
    print_info_panel();
    show_status("Ready..............");
    if (!scaled) show_message("Object Has No Size: Scale Factor Kept");
    // stage lives until the function returns, so the count of cut faces is still readable after
    // the commit.
    if (stage->cut_faces > 0) {
        char notice[96];
        std::snprintf(notice, sizeof notice, "%d Faces Had More Than Four Corners:\nEach Kept Its First Four",
                      stage->cut_faces);
        show_message(notice);
    }
    return 1;
}
}  // namespace

int parse_asc(const uint8* text, size_t length, MESH_IMPORT& stage) {
    return parse_mesh<count_asc, read_asc>(text, length, stage, false);
}

int parse_obj(const uint8* text, size_t length, MESH_IMPORT& stage) {
    return parse_mesh<count_obj, read_obj>(text, length, stage, true);
}

int import_asc_text(const uint8* text, size_t length, const char* file_name) {
    return import_mesh_text(text, length, file_name, false);
}

int import_obj_text(const uint8* text, size_t length, const char* file_name) {
    return import_mesh_text(text, length, file_name, true);
}

int import_asc_file(const char* path) { return with_text_file(path, import_asc_text); }
int import_obj_file(const char* path) { return with_text_file(path, import_obj_text); }

int import_asc(void*) {
    make_file_name(path_buffer, base_name, "ASC", sizeof path_buffer);
    if (file_request("LOAD 3DS *.ASC FILE", path_buffer)) import_asc_file(path_buffer);
    return 0;
}

int import_obj(void*) {
    make_file_name(path_buffer, base_name, "OBJ", sizeof path_buffer);
    if (file_request("LOAD SG *.OBJ FILE", path_buffer)) import_obj_file(path_buffer);
    return 0;
}

// --- Extents and scale ----------------------------------------------------------------

void object_extents(int slot, EDIT_VECTOR& min, EDIT_VECTOR& max) {
    // A slot out of range, or an object with no vertices, gives zero extents.
    min = max = EDIT_VECTOR{0, 0, 0};
    if (slot < 0 || slot >= MAX_OBJECTS) return;
    const std::vector<EDIT_VERTEX>& v = object_table[slot].vertices;
    if (v.empty()) return;
    // The box starts from the first vertex rather than zero, so a mesh lying off the origin gets
    // its true extents.
    min = max = EDIT_VECTOR{v[0].x, v[0].y, v[0].z};
    for (const EDIT_VERTEX& p : v) {
        if (p.x < min.x) min.x = p.x;
        if (p.x > max.x) max.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.y > max.y) max.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.z > max.z) max.z = p.z;
    }
}

int set_world_scale(int slot) {
    EDIT_VECTOR min, max;
    object_extents(slot, min, max);
    double largest = 0.0;
    const double extent[3] = {max.x - min.x, max.y - min.y, max.z - min.z};
    for (double e : extent)
        if (e > largest) largest = e;
    // All vertices in one point, or extents past the double range: no scale.
    if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
    // The largest extent maps to 500 units: extents of 2, 10 and 4 give a largest of 10 and a
    // scale of 50.
    const double scale = 500.0 / largest;
    // A largest extent so small that 500 divided by it overflows gives an infinite scale, which is
    // refused as well, keeping the old scale_factor.
    if (!std::isfinite(scale) || !(scale > 0.0)) return 0;
    scale_factor = scale;
    return 1;
}
