/*
 * Loads a PDA animation into the animation table against the figure that is already loaded.
 * Parsing stages everything in a PDA_ANIM: the magic line, the node, frame and origin counts, size
 * checks made before any allocation, the name, the frame values and a final check_animations pass.
 * Only an accepted stage reaches commit_pda. LOAD appends it to the next free slot; OVERLAY
 * replaces the frames of a slot the user picks. Both menu commands need objects to be loaded,
 * share one file request, and read the file through with_text_file.
 */
#include "files/pda_loader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "screen/screen.h"
#include "files/node_frames.h"
#include "files/pdm_loader.h"
#include "files/project_set.h"
#include "files/text_scanner.h"
#include "winsys/winsys.h"

namespace {
const char* const PDA_MAGIC = "PDA Animation File.";
const char* const FRAME_KEY = "PDA.FRAME ";
const char* const NAME_KEY = "PDA-NAME ";
const char* const BAD_FILE = "Bad PDA Animation File";
const char* const NOT_PDA = "Not a PDA Animation File";
const char* const NOT_COMPATIBLE = " Anim Not Compatible With Mesh ";
const char* const NO_MESH = " Load A Mesh File First!!";
const char* const NO_ANIMS = "There are no existing anims to overlay!";
const char* const TOO_MANY_ANIMS = "Cant Load Any More Anims !!";
const char* const MEMORY_ERROR = "Memory Allocation Error!";
const char* const NO_ORIGIN = "Anim has No Origin!";
const char* const TITLE = "LOAD 3DS *.PDA FILE";

int pda_magic(const uint8* text, size_t length) {
    size_t n = std::strlen(PDA_MAGIC);
    // The text must begin with the exact magic bytes; a null or shorter text fails.
    return text && length >= n && std::memcmp(text, PDA_MAGIC, n) == 0;
}

void show_named(const char* title, const char* file_name) {
    char text[256];
    // The title and file name sit on two lines; snprintf truncates them to 255 characters.
    std::snprintf(text, sizeof text, "%s\n%s", title, file_name ? file_name : "");
    show_message(text);
}

void finish_pda_command() {
    print_objects();
    reset_anim_list();
    show_status("Ready..............");
}

// Parse with the refusal messages; 1 accepted.
int parse_with_messages(const uint8* text, size_t length, const char* file_name, PDA_ANIM& stage) {
    // The magic is checked here before parse_pda so that a file of another kind gets its own
    // message and no scanner fault.
    if (!pda_magic(text, length)) {
        show_named(NOT_PDA, file_name);
        show_load_failed(file_name);
        return 0;
    }
    show_status("Processing PDA Animation File......");
    int ok = 0;
    try {
        ok = parse_pda(text, length, stage);
    } catch (const std::bad_alloc&) {
        // A throw can leave name matching switched on and frames partly allocated; both are reset
        // before the message.
        text_scanner.name_matching = 0;
        free_anim_frames(stage.anim);
        show_memory_refusal(MEMORY_ERROR, file_name, "the frames");
        show_load_failed(file_name);
        return 0;
    }
    if (!ok) {
        show_scan_refusal(stage.incompatible ? NOT_COMPATIBLE : BAD_FILE, file_name);
        show_load_failed(file_name);
    }
    return ok;
}

// The staged animation into a slot; the slot's step, ranges and commands stay.
void commit_pda(PDA_ANIM& stage, EDIT_ANIM& slot) {
    // A missing origin only warns; the animation is still committed.
    if (!stage.origin) show_message(NO_ORIGIN);
    // The slot's old frames are freed before the staged frames are moved in, so the stage is left
    // without its frames.
    free_anim_frames(slot);
    slot.frames = std::move(stage.anim.frames);
    slot.frame_count = stage.frame_count;
    slot.used = 1;
    std::memcpy(slot.name, stage.anim.name, sizeof slot.name);
    // Shared global state: the origin flag follows the last animation committed.
    origin_flag = stage.origin;
}
}  // namespace

// --- Parse ------------------------------------------------------------------------

int read_pda_counts(PDA_ANIM& stage) {
    static const char* const keys[3] = {"PDA-Nodes ", "PDA-Frames ", "PDA-Origin "};
    sint32 values[3] = {};
    const uint8* found[3] = {};
    const uint8* from = text_scanner.begin;
    for (int k = 0; k < 3; k++) {
        // Each key is searched after the previous key's value, so the three keys must appear in
        // this order. A missing key is refused at the text end.
        found[k] = find_text(keys[k], from);
        if (!found[k]) return scan_refuse(text_scanner.end, "no \"%s\"", keys[k]);
        from = found[k] + std::strlen(keys[k]);
        if (!scan_int_fields(from, 1, &values[k])) return 0;
    }
    stage.nodes_key = found[0];
    stage.frames_key = found[1];
    stage.node_count = values[0];
    stage.frame_count = values[1];
    stage.origin = values[2];
    return 1;
}

int read_pda_frames(PDA_ANIM& stage) {
    const sint32 n = stage.node_count;
    // The node count must match the loaded figure and fit the node matrix table; parse_pda has
    // already refused a count that differs from object_count.
    if (n != object_count || n < 0 || n > MAX_OBJECTS) return 0;
    NAME_MATCHING matching;
    const uint8* p = text_scanner.begin;
    for (sint32 f = 0; f < stage.frame_count; f++) {
        // Each frame search starts where the previous frame's last node block ended, so frames are
        // read in file order.
        p = read_node_frame(p, n, stage.origin);
        if (!p) return 0;
        // Pivots must enter the translations before node_offset and node_rotation read the
        // entries.
        for (sint32 i = 0; i < n; i++) add_pivot_to_translation(i, object_table[i].pivot);
        ANIM_FRAME frame = anim_frame(stage.anim, f, n);
        if (n > 0) frame.root() = node_offset(0, object_table[0].parent, n);
        for (sint32 i = 0; i < n; i++) frame.rotation(i) = node_rotation(i, object_table[i].parent, n);
        for (sint32 i = 0; i < n; i++) {
            // Only node 0 carries an offset in the frame; the other nodes are checked with a zero
            // offset, which is always finite.
            const EDIT_VECTOR root = i == 0 ? frame.root() : EDIT_VECTOR{0, 0, 0};
            if (!check_node_values(i, object_table[i].name, root, frame.rotation(i))) return 0;
        }
    }
    return 1;
}

int read_pda_name(PDA_ANIM& stage) {
    const uint8* key = find_text(NAME_KEY, text_scanner.begin);
    if (!key) return scan_refuse(text_scanner.end, "no \"%s\"", NAME_KEY);
    char* name = stage.anim.name;
    std::memset(name, 0, sizeof stage.anim.name);
    copy_name(key + std::strlen(NAME_KEY), name);
    // Blanks become underscores; for example, "Walk Cycle" is stored as "Walk_Cycle".
    for (char* c = name; *c; c++)
        if (*c == ' ' || *c == '\t') *c = '_';
    return 1;
}

int parse_pda(const uint8* text, size_t length, PDA_ANIM& stage) {
    set_scan_range(text, length);
    text_scanner.name_matching = 0;
    // Reset so that a refusal never shows a key position or incompatibility flag left over from an
    // earlier parse.
    stage.nodes_key = stage.frames_key = nullptr;
    stage.incompatible = false;
    if (!pda_magic(text, length)) return scan_refuse(text, "the file does not begin with \"%s\"", PDA_MAGIC);
    if (!read_pda_counts(stage)) return 0;
    // This is the only refusal that sets incompatible, so that parse_with_messages shows the
    // compatibility message instead of the bad-file one.
    if (stage.node_count != object_count) {
        stage.incompatible = true;
        return scan_refuse(stage.nodes_key, "%d nodes, the figure has %d objects", stage.node_count,
                           object_count);
    }
    if (stage.frame_count <= 0)
        return scan_refuse(stage.frames_key, "frame count %d, at least 1", stage.frame_count);
    // The count is checked against the blocks there are before any memory
    // is asked for: each block takes room in the file.
    const int blocks = count_text(FRAME_KEY);
    if (blocks < stage.frame_count)
        return scan_refuse(stage.frames_key, "%d frames, the file holds %d \"%s\" blocks", stage.frame_count,
                           blocks, "PDA.FRAME");
    // Bare headers are cheap to repeat, so the count is also checked against
    // the smallest text a whole frame takes: its header line, then a name
    // line and four lines of "0 0 0" for each node and the origin.
    const uint8* first = find_text(FRAME_KEY, text_scanner.begin);
    // The room is counted from the first frame header to the end. Example: 3 nodes with an origin
    // give a smallest frame of 10 + 1 + 25 × 4 = 111, so 1000 characters of room allow at most 9
    // frames.
    const uint64_t room = first ? uint64_t(text_scanner.end - first) + 1 : 0;
    const uint64_t smallest = std::strlen(FRAME_KEY) + 1 + 25 * uint64_t(stage.node_count + (stage.origin ? 1 : 0));
    if (uint64_t(stage.frame_count) > room / smallest)
        return scan_refuse(stage.frames_key, "%d frames, the file's frame text holds at most %llu",
                           stage.frame_count, (unsigned long long)(room / smallest));
    if (!read_pda_name(stage)) return 0;
    text_scanner.fault_at = stage.frames_key;  // where a failed allocation points
    // The product is taken in 64 bits so that a large frame count cannot overflow before assign
    // receives it.
    const uint64_t triples = uint64_t(stage.frame_count) * uint64_t(anim_frame_triples(object_count));
    stage.anim.frames.assign(size_t(triples), EDIT_VECTOR{0, 0, 0});
    text_scanner.fault_at = nullptr;
    stage.anim.frame_count = stage.frame_count;
    stage.anim.used = 1;
    if (!read_pda_frames(stage)) return 0;
    std::string problem;
    if (!check_animations(&stage.anim, 1, object_count, problem))
        return scan_refuse(stage.frames_key, "%s", problem.c_str());
    return 1;
}

// --- Commands ---------------------------------------------------------------------

int load_pda_text(const uint8* text, size_t length, const char* file_name) {
    // A failed parse or a refusal frees the stage when it goes out of scope; the table is
    // untouched.
    std::unique_ptr<PDA_ANIM> stage(new PDA_ANIM());
    if (!parse_with_messages(text, length, file_name, *stage)) return 0;
    // The free slot is checked only after a successful parse, so a full table is reported for a
    // readable file.
    if (anim_count < 0 || anim_count >= MAX_ANIMS) {
        show_named(TOO_MANY_ANIMS, file_name);
        show_load_failed(file_name);
        return 0;
    }
    commit_pda(*stage, anim_table[anim_count]);
    anim_count++;
    finish_pda_command();
    return 1;
}

int overlay_pda_text(const uint8* text, size_t length, const char* file_name) {
    std::unique_ptr<PDA_ANIM> stage(new PDA_ANIM());
    if (!parse_with_messages(text, length, file_name, *stage)) return 0;
    // The list never offers more than MAX_ANIMS entries.
    const sint32 count = anim_count < MAX_ANIMS ? anim_count : MAX_ANIMS;
    clear_list();
    for (sint32 i = 0; i < count; i++) add_list_item(anim_table[i].name, i);
    const int chosen = list_request("SELECT ANIM TO OVERLAY", count);
    // A cancelled or out-of-range choice leaves every slot as it was and returns 0.
    if (chosen < 0 || chosen >= count) {
        show_status("Ready..............");
        return 0;
    }
    commit_pda(*stage, anim_table[chosen]);
    finish_pda_command();
    return 1;
}

int load_pda_file(const char* path) { return with_text_file(path, load_pda_text); }
int overlay_pda_file(const char* path) { return with_text_file(path, overlay_pda_text); }

// The preconditions and the file request both commands share.
static bool ask_pda_path() {
    // The default request path is the base name with a PDA extension, written into the shared
    // path_buffer that both commands then load.
    make_file_name(path_buffer, base_name, "PDA", sizeof path_buffer);
    return file_request(TITLE, path_buffer) != 0;
}

void load_pda() {
    if (object_count <= 0) {
        show_message(NO_MESH);
        return;
    }
    if (!ask_pda_path()) return;
    load_pda_file(path_buffer);
}

void overlay_pda() {
    if (object_count <= 0) {
        show_message(NO_MESH);
        return;
    }
    if (anim_count <= 0) {
        show_message(NO_ANIMS);
        return;
    }
    if (!ask_pda_path()) return;
    overlay_pda_file(path_buffer);
}

// Menu handler: the result of the load is not passed on; the handler always returns 0.
int load_pda(void*) {
    load_pda();
    return 0;
}

int overlay_pda(void*) {
    overlay_pda();
    return 0;
}
