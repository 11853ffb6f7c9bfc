/*
 * Loads PDM mesh text in two ways: as a new figure that replaces the whole scene, or as an overlay
 * that replaces the meshes and pivots of the shown objects. The menu handlers ask for a path, and
 * with_text_file reads the file and hands its text to parse_and_commit. parse_and_commit checks
 * the magic, builds a staged PDM_FIGURE or PDM_OVERLAY on the heap and runs the parser on it, then
 * shows a refusal or commits the stage. Every helper scans the range that set_scan_range put into
 * text_scanner and reports through scan_refuse, which records a place and a message. The parse
 * steps must run in their fixed order, because later steps read fields that earlier ones filled.
 */
#include "files/pdm_loader.h"
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "mesh_tools/bounds_display.h"
#include "screen/screen.h"
#include "files/node_frames.h"
#include "files/project_set.h"
#include "files/text_scanner.h"
#include "winsys/winsys.h"

namespace {
const char* const PDM_MAGIC = "PDM Mesh File.";
const char* const BAD_FILE = "Bad PDM Mesh File";
const char* const TOO_MANY = "Too Many Objects In Figure..";
const char* const MEMORY_ERROR = "Memory Error!";

// The pointer just past the keyword; strlen counts any trailing blank, so after "PDA-Nodes " the
// pointer stands at the number.
const uint8* after(const uint8* key, const char* keyword) { return key + std::strlen(keyword); }

// The line after the first keyword that stands alone on its line
// ("PDA.MESH" then CR LF or LF).
const uint8* section_alone(const char* keyword) {
    // Each occurrence is tried in turn, and one followed by more text on its line is skipped, so
    // "PDA.MESH\r\n" is taken while "PDA.MESH 3" is passed over.
    for (const uint8* k = find_text(keyword, text_scanner.begin); k; k = find_text(keyword, k + 1)) {
        const uint8* e = after(k, keyword);
        if (text_starts_with("\r\n", e) || text_starts_with("\n", e)) return next_line(e);
    }
    // The fault is placed at the end of the text because no line of the file holds the missing
    // section; the null return stops the caller.
    scan_refuse(text_scanner.end, "no \"%s\" line", keyword);
    return nullptr;
}

// The line after the line holding the first keyword (text after it ignored).
const uint8* section_after(const char* keyword) {
    // Only the first occurrence counts, and next_line drops whatever follows the keyword on its
    // line.
    const uint8* k = find_text(keyword, text_scanner.begin);
    if (!k) {
        scan_refuse(text_scanner.end, "no \"%s\"", keyword);
        return nullptr;
    }
    return next_line(k);
}

// Skips n whole lines; null (a fault) when the text ends first.
const uint8* skip_lines(const uint8* p, int n, const char* what) {
    for (int i = 0; i < n; i++) {
        // The end is tested before each step, so a count larger than the remaining text gives a
        // fault rather than reading past the end.
        if (p >= text_scanner.end) {
            scan_refuse(p, "the file ends inside %s", what);
            return nullptr;
        }
        p = next_line(p);
    }
    return p;
}

// Lines of "n n n" take at least 6 bytes each, the last 5.
bool lines_fit(const uint8* p, sint64 count) {
    sint64 room = text_scanner.end - p;
    // Worked example: 11 bytes of room gives (11+1)/6 = 2, and "1 2 3\n4 5 6" is exactly 6+5
    // bytes. So 2 lines fit and 3 do not. The +1 is for the last line, which has no newline.
    return count <= (room + 1) / 6;
}

// Header of a PDA.MESH or PDA.NODES block: the count, a blank, the name.
// Returns the first line of the block; name receives the blank before the name.
const uint8* read_block_header(const uint8* p, sint32 block, sint32& count, const uint8*& name) {
    if (p >= text_scanner.end) {
        scan_refuse(p, "the section ends before block %d", block + 1);
        return nullptr;
    }
    // The returned pointer stands after the count, at the blank before the name; a null return is
    // passed on without a new message.
    name = scan_int_fields(p, 1, &count);
    if (!name) return nullptr;
    // Nothing after the count means the block has no name to match.
    if (at_line_end(name)) {
        scan_refuse(p, "a block header needs a count and a name");
        return nullptr;
    }
    if (count < 0) {
        scan_refuse(p, "negative count %d", count);
        return nullptr;
    }
    const uint8* lines = next_line(p);
    // The count is checked against the bytes after the header before anything is allocated, so a
    // huge count cannot ask for a huge vector.
    if (!lines_fit(lines, count)) {
        scan_refuse(p, "count %d is more than the file holds", count);
        return nullptr;
    }
    return lines;
}

// Reads the blocks of a PDA.MESH (faces) or PDA.NODES (vertices) section:
// block k goes to the slot match_node_name gives (default k) when that slot
// is open, else its lines are read and dropped.
const uint8* read_blocks(const char* keyword, sint32 blocks, bool open[MAX_OBJECTS],
                         const uint8* taken[MAX_OBJECTS], std::vector<EDIT_FACE>* faces[MAX_OBJECTS],
                         std::vector<EDIT_VERTEX>* vertices[MAX_OBJECTS]) {
    const uint8* p = section_alone(keyword);
    if (!p) return nullptr;
    for (sint32 k = 0; k < blocks; k++) {
        sint32 count = 0;
        const uint8* name = nullptr;
        const uint8* header = p;
        p = read_block_header(p, k, count, name);
        if (!p) return nullptr;
        // Only vertex blocks are capped, because faces hold vertex numbers as sint16.
        if (vertices && count > PDM_MAX_VERTICES) {
            scan_refuse(header, "%d vertices, at most %d", count, PDM_MAX_VERTICES);
            return nullptr;
        }
        int slot = match_node_name(name, k);
        // A block whose slot is out of range or already filled is still scanned line by line, but
        // its data is dropped, so of two blocks naming one slot the first one wins.
        bool keep = slot >= 0 && slot < MAX_OBJECTS && open[slot];
        // A failed allocation names the block it was for.
        text_scanner.fault_at = header;
        // The vector is sized to count first, so indexing by i inside the loop stays in range.
        if (keep && faces) faces[slot]->assign(size_t(count), EDIT_FACE{});
        if (keep && vertices) vertices[slot]->assign(size_t(count), EDIT_VERTEX{});
        for (sint32 i = 0; i < count; i++) {
            if (p >= text_scanner.end) {
                scan_refuse(p, "the block holds %d of %d lines", i, count);
                return nullptr;
            }
            if (faces) {
                sint32 abc[3];
                // Fields are scanned even for a dropped block, so a malformed line anywhere in the
                // section still refuses the file.
                if (!scan_int_fields(p, 3, abc)) return nullptr;
                if (keep) {
                    EDIT_FACE& f = (*faces[slot])[size_t(i)];
                    f.flags = 3;
                    // Reversed: the file's winding is the other way round.
                    for (int c = 0; c < 3; c++)
                        {
                        // The corners are taken in reverse: a line "0 1 2" becomes vertex {2, 1,
                        // 0}.
                        sint32 v = abc[2 - c];
                        // Numbers outside 0..32767 become -1, which does not fit a vertex index,
                        // so check_corners refuses them later.
                        f.vertex[c] = sint16(v < 0 || v > PDM_MAX_VERTICES ? -1 : v);
                    }
                    f.vertex[3] = 0;
                }
            } else {
                double abc[3];
                if (!scan_float_fields(p, 3, abc)) return nullptr;
                // Axes are swapped and negated: a file line (1, 2, 3) becomes x -1, y -3, z -2.
                // The pivots use the same mapping.
                if (keep) (*vertices[slot])[size_t(i)] = EDIT_VERTEX{-abc[0], -abc[2], -abc[1], 0, 0, 0};
            }
            p = next_line(p);
        }
        if (keep) {
            // Closing the slot makes later blocks with the same name drop their lines, and the
            // header kept in taken is where later messages point.
            open[slot] = false;
            taken[slot] = header;
        }
    }
    // Cleared so that a later failed allocation is not blamed on this section's last block.
    text_scanner.fault_at = nullptr;
    return p;
}

// Every corner of every face inside its slot's vertices; else a fault at the
// triangle's line.
int check_corners(const uint8* header, const std::vector<EDIT_FACE>& faces, size_t vertex_count,
                  const char* name) {
    for (size_t f = 0; f < faces.size(); f++) {
        for (int c = 0; c < 3; c++) {
            sint32 v = faces[f].vertex[c];
            if (v < 0 || size_t(v) >= vertex_count) {
                // The triangle's line is found by stepping past the header and then f lines;
                // triangle 0 is the line just after the header.
                const uint8* line = next_line(header);
                for (size_t i = 0; i < f; i++) line = next_line(line);
                return scan_refuse(line, "node %s: triangle %d names a vertex outside its %d",
                                   name, int(f), int(vertex_count));
            }
        }
    }
    return 1;
}

int pdm_magic(const uint8* text, size_t length) {
    size_t n = std::strlen(PDM_MAGIC);
    // Null text or text shorter than the magic fails; only the magic's bytes are compared, not a
    // terminator.
    return text && length >= n && std::memcmp(text, PDM_MAGIC, n) == 0;
}

}  // namespace

// --- Parse ------------------------------------------------------------------------

int read_pdm_counts(PDM_FIGURE& figure) {
    static const char* const keys[4] = {"PDA-Nodes ", "PDA-Vertices ", "PDA-Faces ", "PDA-Origin "};
    sint32 values[4] = {};
    const uint8* from = text_scanner.begin;
    const uint8* node_key = nullptr;
    for (int k = 0; k < 4; k++) {
        // Each key is searched from just after the previous value, so the four keys must appear in
        // this order.
        const uint8* key = find_text(keys[k], from);
        if (!key) return scan_refuse(text_scanner.end, "no \"%s\"", keys[k]);
        if (k == 0) node_key = key;
        from = after(key, keys[k]);
        if (!scan_int_fields(from, 1, &values[k])) return 0;
    }
    figure.node_count = values[0];
    figure.vertex_total = values[1];
    figure.face_total = values[2];
    figure.origin = values[3];
    if (figure.node_count < 0) return scan_refuse(node_key, "negative node count %d", figure.node_count);
    if (figure.node_count > MAX_OBJECTS) {
        // The flag lets parse_and_commit show the "Too Many Objects" title instead of the general
        // bad-file title.
        figure.too_many = true;
        return scan_refuse(node_key, "%d nodes, at most %d", figure.node_count, MAX_OBJECTS);
    }
    return 1;
}

int read_pdm_names(PDM_FIGURE& figure) {
    const uint8* p = section_after("PDA.FRAME ");
    if (!p) return 0;
    // With an origin, the first block of FRAME_BLOCK_LINES lines belongs to the origin and is
    // skipped; the node blocks follow it.
    if (figure.origin && !(p = skip_lines(p, FRAME_BLOCK_LINES, "the origin block"))) return 0;
    bool cut[MAX_OBJECTS] = {};
    for (sint32 i = 0; i < figure.node_count; i++) {
        if (p >= text_scanner.end) return scan_refuse(p, "the frame holds %d of %d node blocks", i, figure.node_count);
        // The name line's first character is not part of the name.
        const uint8* name = at_line_end(p) ? p : p + 1;
        char* kept = figure.objects[i].name;
        copy_name(name, kept);
        cut[i] = line_end(name) - name > NODE_NAME_CHARS;
        // Names are kept to 31 characters; two that differ only after that
        // cannot be told apart by the hierarchy.
        for (sint32 j = 0; j < i; j++) {
            // Only pairs in which at least one name was cut are compared here.
            if ((cut[i] || cut[j]) && std::strcmp(figure.objects[j].name, kept) == 0)
                return scan_refuse(p, "node names \"%s...\" are too long to tell apart (%d characters are kept)",
                                   kept, NODE_NAME_CHARS);
        }
        // Each node block is FRAME_BLOCK_LINES long, beginning with its name line.
        if (!(p = skip_lines(p, FRAME_BLOCK_LINES, "a node block"))) return 0;
    }
    return 1;
}

int read_pdm_hierarchy(PDM_FIGURE& figure) {
    const uint8* p = section_after("PDA.HIERARCHY");
    if (!p) return 0;
    for (sint32 i = 0; i < figure.node_count; i++) {
        EDIT_OBJECT& obj = figure.objects[i];
        obj.parent = -1;
        obj.child_count = 0;
        if (p >= text_scanner.end) return scan_refuse(p, "the hierarchy lists %d of %d nodes", i, figure.node_count);
        // Node i is the i-th unindented line; its text is not read, and the lines indented by four
        // blanks after it are its children.
        p = next_line(p);
        while (p < text_scanner.end && text_starts_with("    ", p)) {
            if (obj.child_count >= PDM_MAX_CHILDREN)
                return scan_refuse(p, "node %s has more than %d children", obj.name, PDM_MAX_CHILDREN);
            // The four blanks are skipped, and the child is looked up by name among all nodes,
            // including later ones.
            int c = find_node_by_name(p + 4, figure.objects, figure.node_count);
            if (c < 0) {
                char name[OBJECT_NAME_SIZE];
                copy_name(p + 4, name);
                return scan_refuse(p, "child \"%s\" names no node", name);
            }
            obj.children[obj.child_count++] = c;
            p = next_line(p);
        }
    }
    for (sint32 i = 0; i < figure.node_count; i++)
        for (sint32 k = 0; k < figure.objects[i].child_count; k++)
            figure.objects[figure.objects[i].children[k]].parent = i;
    return 1;
}

int read_pdm_mesh(PDM_FIGURE& figure) {
    bool open[MAX_OBJECTS];
    std::vector<EDIT_FACE>* faces[MAX_OBJECTS] = {};
    for (int i = 0; i < MAX_OBJECTS; i++) {
        // Only the first node_count slots take blocks, and face_block starts null so that a slot
        // no block filled can be told apart.
        open[i] = i < figure.node_count;
        faces[i] = &figure.objects[i].faces;
        figure.face_block[i] = nullptr;
    }
    if (!read_blocks("PDA.MESH", figure.node_count, open, figure.face_block, faces, nullptr)) return 0;
    for (sint32 i = 0; i < figure.node_count; i++)
        figure.objects[i].face_count = sint32(figure.objects[i].faces.size());
    return 1;
}

int read_pdm_nodes(PDM_FIGURE& figure) {
    bool open[MAX_OBJECTS];
    std::vector<EDIT_VERTEX>* vertices[MAX_OBJECTS] = {};
    for (int i = 0; i < MAX_OBJECTS; i++) {
        open[i] = i < figure.node_count;
        vertices[i] = &figure.objects[i].vertices;
        figure.vertex_block[i] = nullptr;
    }
    if (!read_blocks("PDA.NODES", figure.node_count, open, figure.vertex_block, nullptr, vertices)) return 0;
    for (sint32 i = 0; i < figure.node_count; i++) {
        EDIT_OBJECT& obj = figure.objects[i];
        obj.vertex_count = sint32(obj.vertices.size());
        // This runs here rather than in read_pdm_mesh because the faces are read before the
        // vertices they name.
        if (!check_corners(figure.face_block[i], obj.faces, obj.vertices.size(), obj.name)) return 0;
    }
    return 1;
}

int read_pdm_pivots(PDM_FIGURE& figure) {
    const uint8* p = section_after("PDA.PIVOTS");
    if (!p) return 0;
    // With an origin, the first pivot line is the origin's and is skipped.
    if (figure.origin && !(p = skip_lines(p, 1, "the pivots"))) return 0;
    for (sint32 i = 0; i < figure.node_count; i++) {
        double abc[3];
        if (p >= text_scanner.end) return scan_refuse(p, "the pivots list %d of %d nodes", i, figure.node_count);
        if (!scan_float_fields(p, 3, abc)) return 0;
        figure.objects[i].pivot = EDIT_VECTOR{-abc[0], -abc[2], -abc[1]};
        p = next_line(p);
    }
    return 1;
}

int read_pdm_pose(PDM_FIGURE& figure) {
    if (!read_node_frame(text_scanner.begin, figure.node_count, figure.origin)) return 0;
    for (sint32 i = 0; i < figure.node_count; i++) {
        // The pivot is moved into the node's translation and taken off its object's vertices.
        add_pivot_to_translation(i, figure.objects[i].pivot);
        subtract_pivot(figure.objects[i]);
    }
    return 1;
}

void compute_node_offsets(PDM_FIGURE& figure) {
    for (sint32 i = 0; i < figure.node_count; i++)
        figure.objects[i].offset = node_offset(i, figure.objects[i].parent, figure.node_count);
}

void compute_node_rotations(PDM_FIGURE& figure) {
    for (sint32 i = 0; i < figure.node_count; i++)
        figure.objects[i].rotation = node_rotation(i, figure.objects[i].parent, figure.node_count);
}

int parse_pdm(const uint8* text, size_t length, PDM_FIGURE& figure) {
    // This must come first, because every helper scans text_scanner's begin and end.
    set_scan_range(text, length);
    text_scanner.name_matching = 0;
    if (!pdm_magic(text, length)) return scan_refuse(text, "the file does not begin with \"%s\"", PDM_MAGIC);
    // Every slot, not only the first node_count, starts with no parent, no children and an empty
    // name.
    for (EDIT_OBJECT& obj : figure.objects) {
        obj.parent = -1;
        obj.child_count = 0;
        obj.name[0] = 0;
    }
    // Order matters: node_count comes from the counts; read_pdm_nodes checks corners against the
    // face_block that read_pdm_mesh filled; the pose uses the pivots.
    if (!read_pdm_counts(figure) || !read_pdm_names(figure) || !read_pdm_hierarchy(figure) ||
        !read_pdm_mesh(figure) || !read_pdm_nodes(figure) || !read_pdm_pivots(figure) ||
        !read_pdm_pose(figure))
        return 0;
    // Offsets and rotations are worked out only after the pose, from each node's parent.
    compute_node_offsets(figure);
    compute_node_rotations(figure);
    for (sint32 i = 0; i < figure.node_count; i++) {
        const EDIT_OBJECT& obj = figure.objects[i];
        if (!check_node_values(i, obj.name, obj.offset, obj.rotation)) return 0;
        // Vertices less a huge pivot can overflow too.
        for (const EDIT_VERTEX& v : obj.vertices) {
            // A vertex is refused at its block header when there is one, otherwise at the end of
            // the text.
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return scan_refuse(figure.vertex_block[i] ? figure.vertex_block[i] : text_scanner.end,
                                   "node %s: a vertex less the pivot is too large to use", obj.name);
        }
    }
    std::string problem;
    if (!check_objects(figure.objects, figure.node_count, problem))
        return scan_refuse(find_text("PDA.HIERARCHY", text_scanner.begin), "%s", problem.c_str());
    return 1;
}

int overlay_pdm_pivots(PDM_OVERLAY& overlay) {
    const uint8* p = section_after("PDA.PIVOTS");
    if (!p) return 0;
    // The scene's origin_flag and object_count are used here, not the file's counts.
    if (origin_flag && !(p = skip_lines(p, 1, "the pivots"))) return 0;
    for (sint32 i = 0; i < object_count; i++) {
        double abc[3];
        if (p >= text_scanner.end) return scan_refuse(p, "the pivots list %d of %d nodes", i, object_count);
        // The name after the three numbers matches the line to a slot; the default is the line's
        // index.
        const uint8* name = scan_float_fields(p, 3, abc);
        if (!name) return 0;
        int slot = match_node_name(name, i);
        // Only used, shown slots take a pivot, and lines for other slots are read and dropped.
        if (slot >= 0 && slot < object_count && object_table[slot].used && object_table[slot].shown) {
            // The overlay keeps whole units only; trunc, not an integer cast, so
            // a huge value from the file stays defined.
            overlay.pivot[slot] = EDIT_VECTOR{std::trunc(-abc[0]), std::trunc(-abc[2]), std::trunc(-abc[1])};
            overlay.has_pivot[slot] = true;
        }
        p = next_line(p);
    }
    return 1;
}

int parse_pdm_overlay(const uint8* text, size_t length, PDM_OVERLAY& overlay) {
    set_scan_range(text, length);
    if (!pdm_magic(text, length)) return scan_refuse(text, "the file does not begin with \"%s\"", PDM_MAGIC);
    std::vector<EDIT_FACE>* faces[MAX_OBJECTS];
    std::vector<EDIT_VERTEX>* vertices[MAX_OBJECTS];
    for (int i = 0; i < MAX_OBJECTS; i++) {
        // Only the shown meshes are replaced; the others keep theirs.
        bool shown = i < object_count && object_table[i].used && object_table[i].shown;
        // Only shown slots are open, so blocks naming hidden or unused slots are dropped.
        overlay.open_faces[i] = overlay.open_vertices[i] = shown;
        overlay.face_block[i] = overlay.vertex_block[i] = nullptr;
        overlay.has_pivot[i] = false;
        faces[i] = &overlay.faces[i];
        vertices[i] = &overlay.vertices[i];
    }
    // The number of blocks read is object_count, capped at MAX_OBJECTS.
    sint32 blocks = object_count < MAX_OBJECTS ? object_count : MAX_OBJECTS;
    NAME_MATCHING matching;
    if (!read_blocks("PDA.MESH", blocks, overlay.open_faces, overlay.face_block, faces, nullptr) ||
        !read_blocks("PDA.NODES", blocks, overlay.open_vertices, overlay.vertex_block, nullptr, vertices) ||
        !overlay_pdm_pivots(overlay))
        return 0;
    for (sint32 i = 0; i < blocks; i++) {
        const char* name = object_table[i].name;
        bool f = overlay.face_block[i] != nullptr, v = overlay.vertex_block[i] != nullptr;
        // A slot must receive both a triangle block and a vertex block, or neither; with only one,
        // the fault names that block's header.
        if (f != v)
            return scan_refuse(f ? overlay.face_block[i] : overlay.vertex_block[i],
                               "node %s gets %s but no %s", name, f ? "triangles" : "vertices",
                               f ? "vertices" : "triangles");
        if (f && !check_corners(overlay.face_block[i], overlay.faces[i], overlay.vertices[i].size(), name))
            return 0;
    }
    return 1;
}

// --- Messages ---------------------------------------------------------------------

void show_scan_refusal(const char* title, const char* file_name) {
    char text[256];
    // An empty fault text leaves out the line part; snprintf cuts the whole message at 255
    // characters.
    if (text_scanner.fault[0])
        std::snprintf(text, sizeof text, "%s\n%s\nline %d: %s", title, file_name ? file_name : "",
                      scan_line_of(text_scanner.fault_at), text_scanner.fault);
    else
        std::snprintf(text, sizeof text, "%s\n%s", title, file_name ? file_name : "");
    show_message(text);
}

void show_memory_refusal(const char* title, const char* file_name, const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "%s\n%s\nline %d: no memory for %s", title,
                  file_name ? file_name : "", scan_line_of(text_scanner.fault_at), what);
    show_message(text);
}

// --- Commit -----------------------------------------------------------------------

// The closing redraw of both commands: compiles done with the redraw switch
// off, then one fit, the object list from the top and the info panel.
static void finish_pdm_command() {
    refill_box_meshes();
    fit_view();
    show_object_list();
    print_info_panel();
    show_status("Ready..............");
}

static void commit_pdm(PDM_FIGURE& figure) {
    // The whole scene is cleared, objects and animations alike; this runs only after the parse has
    // accepted the file.
    for (EDIT_OBJECT& obj : object_table) free_object_arrays(obj);
    init_object_info();
    for (EDIT_ANIM& anim : anim_table) free_anim_frames(anim);
    init_animation_info();
    for (sint32 i = 0; i < figure.node_count; i++) {
        EDIT_OBJECT& from = figure.objects[i];
        EDIT_OBJECT& obj = object_table[i];
        std::memcpy(obj.name, from.name, sizeof obj.name);
        obj.parent = from.parent;
        obj.child_count = from.child_count;
        std::memcpy(obj.children, from.children, sizeof obj.children);
        obj.pivot = from.pivot;
        obj.offset = from.offset;
        obj.rotation = from.rotation;
        // The vectors are moved out of the stage, which is destroyed when parse_and_commit
        // returns.
        obj.faces = std::move(from.faces);
        obj.vertices = std::move(from.vertices);
        obj.face_count = sint32(obj.faces.size());
        obj.vertex_count = sint32(obj.vertices.size());
    }
    object_count = figure.node_count;
    scale_factor = 3.0;
    origin_flag = figure.origin;

    // The switch is restored to its earlier value rather than set to 1.
    sint32 saved = redraw_switch;
    redraw_switch = 0;
    for (sint32 i = 0; i < object_count; i++) {
        EDIT_OBJECT& obj = object_table[i];
        obj.used = 1;
        obj.shown = 1;
        obj.kind = KIND_LIGHT_SOURCED;
        calc_vertex_normals(i);
        default_face_types(i);
    }
    redraw_switch = saved;
    finish_pdm_command();
}

static void commit_overlay(PDM_OVERLAY& overlay) {
    sint32 saved = redraw_switch;
    redraw_switch = 0;
    for (sint32 i = 0; i < object_count && i < MAX_OBJECTS; i++) {
        // A shown slot that no block filled keeps its mesh and pivot.
        if (!overlay.face_block[i]) continue;
        EDIT_OBJECT& obj = object_table[i];
        free_object_arrays(obj);
        obj.faces = std::move(overlay.faces[i]);
        obj.vertices = std::move(overlay.vertices[i]);
        obj.face_count = sint32(obj.faces.size());
        obj.vertex_count = sint32(obj.vertices.size());
        if (overlay.has_pivot[i]) obj.pivot = overlay.pivot[i];
        subtract_pivot(obj);
        calc_vertex_normals(i);
        default_face_types(i);
    }
    redraw_switch = saved;
    finish_pdm_command();
}

// The pattern both commands share: the magic, the parse into a staged
// record, the refusal message or the commit.
template <class STAGE>
static int parse_and_commit(const uint8* text, size_t length, const char* file_name,
                            int (*parse)(const uint8*, size_t, STAGE&), bool (*accept)(STAGE&),
                            void (*commit)(STAGE&)) {
    // Checked here as well as in the parsers, so that a file that is not PDM gets its own message
    // instead of a scan refusal.
    if (!pdm_magic(text, length)) {
        char message[256];
        std::snprintf(message, sizeof message, "Not a PDM Mesh File\n%s", file_name ? file_name : "");
        show_message(message);
        show_load_failed(file_name);
        return 0;
    }
    show_status("Processing PDM Mesh File......");
    std::unique_ptr<STAGE> stage;
    int ok = 0;
    try {
        // The stage is allocated on the heap (a PDM_FIGURE holds MAX_OBJECTS objects), inside the
        // try so that a failed new is caught like a failed assign.
        stage.reset(new STAGE());
        ok = parse(text, length, *stage);
    } catch (const std::bad_alloc&) {
        text_scanner.name_matching = 0;
        show_memory_refusal(MEMORY_ERROR, file_name, "the block");
        // -1 marks a memory failure, so the scan refusal below is not shown on top of the memory
        // message.
        ok = -1;
    }
    // accept chooses the title; only a figure refused for too many nodes gets TOO_MANY.
    if (ok == 0) show_scan_refusal(accept(*stage) ? TOO_MANY : BAD_FILE, file_name);
    if (ok != 1) {
        show_load_failed(file_name);
        return 0;
    }
    commit(*stage);
    return 1;
}

static bool figure_too_many(PDM_FIGURE& figure) { return figure.too_many; }
static bool overlay_too_many(PDM_OVERLAY&) { return false; }

static void commit_figure(PDM_FIGURE& figure) {
    // A figure without an origin is still loaded, after this message.
    if (!figure.origin) show_message("Mesh has No Origin!");
    commit_pdm(figure);
}

int load_pdm_text(const uint8* text, size_t length, const char* file_name) {
    return parse_and_commit<PDM_FIGURE>(text, length, file_name, parse_pdm, figure_too_many, commit_figure);
}

int overlay_pdm_text(const uint8* text, size_t length, const char* file_name) {
    return parse_and_commit<PDM_OVERLAY>(text, length, file_name, parse_pdm_overlay, overlay_too_many,
                                         commit_overlay);
}

// --- Commands ---------------------------------------------------------------------

int with_text_file(const char* path, int (*use)(const uint8*, size_t, const char*)) {
    uint8* text = load_file(path);
    if (!text) {
        show_message("Cant Load File!");
        show_load_failed(path);
        return 0;
    }
    // The length comes from last_io_size, which load_file is expected to have set.
    size_t length = size_t(last_io_size);
    int ok = use(text, length, path);
    // The scan range is cleared before the text is freed, so text_scanner keeps no pointer into
    // the freed buffer.
    set_scan_range(nullptr, 0);
    std::free(text);
    return ok;
}

int load_pdm_file(const char* path) { return with_text_file(path, load_pdm_text); }
int overlay_pdm_file(const char* path) { return with_text_file(path, overlay_pdm_text); }

void load_pdm() {
    // The default name is built from base_name with the PDM extension; an overlay starts from "*".
    make_file_name(path_buffer, base_name, "PDM", sizeof path_buffer);
    if (!file_request("LOAD 3DS *.PDM FILE", path_buffer)) return;
    load_pdm_file(path_buffer);
}

void overlay_pdm() {
    make_file_name(path_buffer, "*", "PDM", sizeof path_buffer);
    if (!file_request("OVERLAY *.PDM FILE", path_buffer)) return;
    overlay_pdm_file(path_buffer);
}

// The handler returns 0 whatever the load did.
int load_pdm(void*) {
    load_pdm();
    return 0;
}

int overlay_pdm(void*) {
    overlay_pdm();
    return 0;
}
