// The artist file: written from the model in one piece, read whole into a
// staged copy that is checked before anything in the model changes.
#include "files/artist_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <new>
#include <climits>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "mesh_tools/bounds_display.h"
#include "model/build_object.h"
#include "model/model_check.h"
#include "model/model_records.h"
#include "screen/shell.h"
#include "screen/view3d.h"
#include "files/project_set.h"
#include "files/node_frames.h"
#include "platform/unset_allocator.h"
#include "winsys/files.h"

namespace {
const char MAGIC_CURRENT[4] = {'P', 'J', 'A', 'M'};
const char MAGIC_OLD[4] = {'P', 'D', 'A', 'M'};

// The bytes of an artist file as the parse takes them: all in memory, or
// read from the file as the parse reaches them, the frames straight into
// their arrays (no whole-file block: that would be as much fresh memory
// again as the model itself).
struct ARTIST_SOURCE {
    ByteReader r;           // the bytes taken in so far
    uint64_t size;          // of the whole file
    int fd = -1;            // -1: all of it is in r
    std::vector<uint8, UNSET_ALLOCATOR<uint8>> held;  // from the file: its bytes 0 to r.size, read over
    uint64_t direct = 0;    // frame bytes read straight after held
    int read_error = 0;     // errno of a read that failed (0: none, or the file shrank)

    ARTIST_SOURCE(const uint8* data, size_t n) : r(data, n), size(n) {}
    ARTIST_SOURCE(int file, uint64_t file_size) : size(file_size), fd(file) {}

    uint64_t remaining() const { return r.failed ? 0 : size - r.pos - direct; }
    // The next n bytes readable through r; false when the file has fewer.
    bool fetch(uint64_t n) {
        if (n > remaining()) return false;
        if (fd < 0 || r.pos + n <= held.size()) return true;
        const size_t at = held.size(), pos = r.pos;
        held.resize(size_t(pos + n));
        if (!read_exactly(fd, held.data() + at, held.size() - at)) {
            read_error = errno;
            held.resize(at);
            return false;
        }
        r = ByteReader(held.data(), held.size());
        r.pos = pos;
        return true;
    }
    // Room for the next n bytes at once, so later fetches add to the block
    // instead of moving what it holds.
    void expect(uint64_t n) {
        if (fd >= 0 && n <= remaining()) held.reserve(size_t(r.pos + n));
    }
    bool skip(uint64_t n) {
        if (!fetch(n)) return false;
        r.skip(size_t(n));
        return true;
    }
    // The frames every record counts, after the counts are checked: into
    // their arrays in a few large reads (one per frame array cost a system
    // call each). False names the first animation whose frames the file
    // does not hold in failed.
    bool frames(EDIT_ANIM* anims, sint32 count, sint32 object_count, sint32& failed) {
        failed = 0;
        if (fd < 0) {
            for (; failed < count; failed++)
                if (!read_anim_frames(r, anims[failed], object_count)) return false;
            return true;
        }
        uint64_t left = remaining();
        for (; failed < count; failed++) {
            EDIT_ANIM& anim = anims[failed];
            anim.frames.clear();
            if (anim.frame_count <= 0) continue;
            const uint64_t triples = uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(object_count));
            if (triples > left / ANIM_TRIPLE_DISK_SIZE) return false;
            anim.frames.resize(size_t(triples));
            left -= triples * ANIM_TRIPLE_DISK_SIZE;
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The disk triples are the in-memory ones on this host.
        static_assert(sizeof(EDIT_VECTOR) == ANIM_TRIPLE_DISK_SIZE, "frame triples are three doubles");
        std::vector<iovec> pieces;
        for (sint32 i = 0; i < count; i++) {
            if (!anims[i].frames.empty())
                pieces.push_back(iovec{anims[i].frames.data(), anims[i].frames.size() * sizeof(EDIT_VECTOR)});
        }
        const uint64_t want = remaining() - left;
        if (!read_pieces(pieces)) {
            failed = 0;
            return false;
        }
        direct += want;
#else
        for (sint32 i = 0; i < count; i++) {
            EDIT_ANIM& anim = anims[i];
            const size_t bytes = anim.frames.size() * ANIM_TRIPLE_DISK_SIZE;
            std::vector<uint8> raw(bytes);
            if (!read_exactly(fd, raw.data(), bytes)) {
                read_error = errno;
                failed = i;
                return false;
            }
            ByteReader in(raw.data(), raw.size());
            read_vectors(in, anim.frames.data(), anim.frames.size());
            direct += bytes;
        }
#endif
        return true;
    }
    // Every piece filled from the file in order, however the reads split.
    bool read_pieces(std::vector<iovec>& pieces) {
        size_t first = 0;
        while (first < pieces.size()) {
            const int n = int(std::min<size_t>(pieces.size() - first, IOV_MAX));
            const ssize_t got = readv(fd, pieces.data() + first, n);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got < 0) read_error = errno;
                return false;
            }
            for (size_t done = size_t(got); done > 0;) {
                iovec& piece = pieces[first];
                const size_t step = std::min(done, piece.iov_len);
                piece.iov_base = static_cast<uint8*>(piece.iov_base) + step;
                piece.iov_len -= step;
                done -= step;
                if (piece.iov_len == 0) first++;
            }
            while (first < pieces.size() && pieces[first].iov_len == 0) first++;
        }
        return true;
    }
};

// Frame data of an animation as the file holds it: none for 0 or fewer frames.
uint64_t anim_triples(const EDIT_ANIM& anim, sint32 object_count) {
    if (anim.frame_count <= 0) return 0;
    return uint64_t(anim.frame_count) * uint64_t(anim_frame_triples(object_count));
}

void read_old_face(ByteReader& r, EDIT_FACE& face) {
    // Only the corner count survives from the old flags.
    face.flags = r.u32() & FACE_CORNERS;
    for (int i = 0; i < 4; i++) face.vertex[i] = r.s16();
    face.type = r.s16();
    face.colour = r.s16();
    face.saved_type = 0;
    face.saved_colour = 0;
}

// The object's vertices and faces; refused before allocating when the counts
// are negative or run past the end.
int read_arrays(ARTIST_SOURCE& src, EDIT_OBJECT& obj, int slot, bool old_layout, bool keep,
                std::string& problem) {
    if (obj.vertex_count < 0 || obj.face_count < 0)
        return refuse_problem(problem, "object %d: vertex count %d or face count %d is negative", slot,
                      obj.vertex_count, obj.face_count);
    const uint64_t face_size = old_layout ? uint64_t(PDAM_FACE_DISK_SIZE) : uint64_t(EDIT_FACE_DISK_SIZE);
    const uint64_t need = uint64_t(obj.vertex_count) * EDIT_VERTEX_DISK_SIZE +
                          uint64_t(obj.face_count) * face_size;
    if (!src.fetch(need))
        return refuse_problem(problem, "object %d: %d vertices and %d faces run past the end of the file", slot,
                      obj.vertex_count, obj.face_count);
    ByteReader& r = src.r;
    if (!keep) {
        r.skip(size_t(need));
        return 1;
    }
    if (!old_layout) return read_object_arrays(r, obj) ? 1 : refuse_problem(problem, "object %d: arrays cut short", slot);
    obj.vertices.resize(size_t(obj.vertex_count));
    for (EDIT_VERTEX& v : obj.vertices) read_edit_vertex(r, v);
    obj.faces.resize(size_t(obj.face_count));
    for (EDIT_FACE& f : obj.faces) read_old_face(r, f);
    return 1;
}

// Blanks and tabs in every animation name become '_', all 32 bytes of
// every slot, also past the terminator.
void underscore_anim_names() {
    for (EDIT_ANIM& anim : anim_table) {
        for (char& c : anim.name) {
            if (c == ' ' || c == '\t') c = '_';
        }
    }
}

// Compiles slots 0 .. count-1 with the view's redraw held back, fills the
// box meshes for the new figure, then redraws once.
void build_objects(sint32 count) {
    const sint32 saved = redraw_switch;
    redraw_switch = 0;
    for (int i = 0; i < count; i++) build_object(i, nullptr);
    refill_box_meshes();
    redraw_switch = saved;
    print_objects();
}

void empty_object_slots() {
    for (EDIT_OBJECT& obj : object_table) {
        free_object_arrays(obj);
        obj.used = 0;
        obj.shown = 0;
    }
}

void empty_anim_slots() {
    for (EDIT_ANIM& anim : anim_table) {
        free_anim_frames(anim);
        anim.used = 0;
    }
}

void take_objects(STAGED_ARTIST& staged) {
    empty_object_slots();
    for (int i = 0; i < staged.object_count; i++) {
        object_table[i] = std::move(staged.objects[i]);
        object_table[i].mesh = MESH_BUFFER();
    }
}

void take_anims(STAGED_ARTIST& staged) {
    empty_anim_slots();
    for (int i = 0; i < staged.anim_count; i++) anim_table[i] = std::move(staged.anims[i]);
    anim_count = staged.anim_count;
    current_frame = staged.current_frame;
    current_anim = staged.current_anim;
}

void show_pam_fault(const char* path, const std::string& problem) {
    char text[PATH_CAPACITY + 256];
    std::snprintf(text, sizeof text, "Error loading PAM file %s:\n%s", path, problem.c_str());
    show_message(text);
}

// The old layout is kept beside the file, unchanged, under the extension POL.
void keep_old_layout_copy(const char* path, const uint8* data, size_t size) {
    char copy[PATH_CAPACITY];
    std::snprintf(copy, sizeof copy, "%s", path);
    if (change_ext(copy, "POL", sizeof copy)) save_file(copy, data, size);
}

int parse_source(ARTIST_SOURCE& src, int what, STAGED_ARTIST& staged, std::string& problem);

}  // namespace

std::unique_ptr<STAGED_ARTIST> stage_artist_file(const char* path, int what, sint32 required,
                                                 const char* mismatch) {
    sint64 size = 0;
    const int fd = open_file_for_load(path, &size);
    if (fd < 0) {
        show_message("LoadFail in load_artist()");
        return nullptr;
    }
    struct CLOSE_AT_END {
        int fd;
        ~CLOSE_AT_END() { close(fd); }
    } closer{fd};
    std::unique_ptr<STAGED_ARTIST> staged;
    std::string problem;
    int ok = 0;
    try {
        ARTIST_SOURCE src(fd, uint64_t(size));
        const bool headed = src.fetch(std::min<uint64_t>(uint64_t(size), 16));
        const bool old_layout = headed && size >= 4 && std::memcmp(src.r.data, MAGIC_OLD, 4) == 0;
        const bool ours = headed && size >= 4 && (old_layout || std::memcmp(src.r.data, MAGIC_CURRENT, 4) == 0);
        if (!headed) {
            show_file_error(path);
            show_message("LoadFail in load_artist()");
            return nullptr;
        }
        if (required >= 0 && ours && size >= 16) {
            ByteReader header(src.r.data, 16);
            header.skip(12);
            const sint32 count = header.s32();
            if (count != required) {
                char text[PATH_CAPACITY + 128];
                std::snprintf(text, sizeof text, "%s\n%s has %d, the model %d", mismatch, path, count, required);
                show_message(text);
                return nullptr;
            }
        }
        staged = std::make_unique<STAGED_ARTIST>();
        if (old_layout) {
            // The copy needs the file whole: old files are read in one block.
            if (!src.fetch(uint64_t(size))) {
                show_file_error(path);
                show_message("LoadFail in load_artist()");
                return nullptr;
            }
            keep_old_layout_copy(path, src.held.data(), src.held.size());
            ok = parse_artist(src.held.data(), src.held.size(), what, *staged, problem);
        } else {
            ok = parse_source(src, what, *staged, problem);
        }
        // A read that failed is no file cut short.
        if (!ok && src.read_error) {
            const char* words = file_error_text(src.read_error);
            problem = std::string("the read failed: ") + (words ? words : "Unknown error");
        }
    } catch (const std::bad_alloc&) {
        show_status("AllocFail in load_artist()");
        return nullptr;
    }
    if (!ok) {
        show_pam_fault(path, problem);
        return nullptr;
    }
    last_io_size = sint32(size);
    return staged;
}

uint64_t artist_file_size() {
    const sint32 n = object_count;
    uint64_t size = PAM_HEADER_SIZE + uint64_t(n) * EDIT_OBJECT_DISK_SIZE;
    for (int i = 0; i < n; i++) {
        size += uint64_t(object_table[i].vertices.size()) * EDIT_VERTEX_DISK_SIZE;
        size += uint64_t(object_table[i].faces.size()) * EDIT_FACE_DISK_SIZE;
    }
    size += uint64_t(anim_count) * EDIT_ANIM_DISK_SIZE;
    for (int i = 0; i < anim_count; i++) size += anim_triples(anim_table[i], n) * ANIM_TRIPLE_DISK_SIZE;
    return size;
}

namespace {
// The layout in units, in file order: 0 the header and object records, 1 to
// n each object's arrays, n + 1 the animation records, then each
// animation's frames.
sint32 artist_units() { return object_count + 2 + anim_count; }

void write_artist_unit(ByteWriter& out, sint32 unit) {
    const sint32 n = object_count;
    if (unit == 0) {
        out.bytes(MAGIC_CURRENT, 4);
        out.f64(scale_factor);
        out.s32(n);
        out.s32(anim_count);
        out.s32(current_frame);
        out.s32(current_anim);
        out.s32(origin_flag);
        for (int i = 0; i < n; i++) write_edit_object(out, object_table[i]);
    } else if (unit <= n) {
        write_object_arrays(out, object_table[unit - 1]);
    } else if (unit == n + 1) {
        for (int i = 0; i < anim_count; i++) write_edit_anim(out, anim_table[i]);
    } else {
        // Exactly the frames the record counts, so the file always reads back.
        const EDIT_ANIM& anim = anim_table[unit - n - 2];
        const uint64_t want = anim_triples(anim, n);
        const uint64_t have = std::min<uint64_t>(want, anim.frames.size());
        write_vectors(out, anim.frames.data(), size_t(have));
        out.zeros(size_t(want - have) * ANIM_TRIPLE_DISK_SIZE);
    }
}

// The save goes out in pieces of about this size through one reused block:
// a whole-file block is tens of megabytes of fresh memory.
constexpr size_t ARTIST_PIECE_SIZE = 1 << 20;

struct ARTIST_PIECES {
    ByteWriter out;
    sint32 unit;
    bool out_of_memory;
};

// The frames of a unit as they lie in memory, when those are its very file
// bytes (a little-endian host, every frame the record counts present); else
// null.
const uint8* frames_in_place(sint32 unit, size_t& bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const sint32 n = object_count;
    if (unit < n + 2 || unit >= artist_units()) return nullptr;
    const EDIT_ANIM& anim = anim_table[unit - n - 2];
    const uint64_t want = anim_triples(anim, n);
    if (want == 0 || anim.frames.size() < want) return nullptr;
    bytes = size_t(want) * ANIM_TRIPLE_DISK_SIZE;
    return reinterpret_cast<const uint8*>(anim.frames.data());
#else
    (void)unit;
    (void)bytes;
    return nullptr;
#endif
}

sint64 next_artist_piece(void* context, const uint8** piece) {
    ARTIST_PIECES& pieces = *static_cast<ARTIST_PIECES*>(context);
    pieces.out.buf.clear();
    // Frames go out straight from the model, not copied through the block.
    size_t bytes = 0;
    if (const uint8* frames = frames_in_place(pieces.unit, bytes)) {
        pieces.unit++;
        *piece = frames;
        return sint64(bytes);
    }
    try {
        while (pieces.unit < artist_units() && pieces.out.size() < ARTIST_PIECE_SIZE) {
            size_t ignored = 0;
            if (pieces.out.size() > 0 && frames_in_place(pieces.unit, ignored)) break;
            write_artist_unit(pieces.out, pieces.unit++);
        }
    } catch (const std::bad_alloc&) {
        pieces.out_of_memory = true;
        errno = ENOMEM;
        return -1;
    }
    *piece = pieces.out.data();
    return sint64(pieces.out.size());
}
}  // namespace

void write_artist(ByteWriter& out) {
    for (sint32 unit = 0; unit < artist_units(); unit++) write_artist_unit(out, unit);
}

namespace {
int parse_source(ARTIST_SOURCE& src, int what, STAGED_ARTIST& staged, std::string& problem) {
    ByteReader& r = src.r;
    if (!src.fetch(4)) return refuse_problem(problem, "the file is too short to be an artist file");
    char magic[4];
    get_bytes(r.data, magic, 4);
    if (std::memcmp(magic, MAGIC_CURRENT, 4) == 0) {
        staged.old_layout = false;
    } else if (std::memcmp(magic, MAGIC_OLD, 4) == 0) {
        staged.old_layout = true;
    } else {
        return refuse_problem(problem, "not an artist file (magic is neither PJAM nor PDAM)");
    }
    r.skip(4);
    if (!src.fetch(PAM_HEADER_SIZE - 4)) return refuse_problem(problem, "the header is cut short");
    staged.scale_factor = r.f64();
    staged.object_count = r.s32();
    staged.anim_count = r.s32();
    staged.current_frame = r.s32();
    staged.current_anim = r.s32();
    staged.origin_flag = r.s32();

    const sint32 n = staged.object_count, a = staged.anim_count;
    const bool objects = (what & PAM_OBJECTS) != 0, anims = (what & PAM_ANIMS) != 0;
    if (n < 0 || n > MAX_OBJECTS)
        return refuse_problem(problem, "object count %d is outside 0 to %d", n, MAX_OBJECTS);
    if (a < 0 || a > MAX_ANIMS)
        return refuse_problem(problem, "animation count %d is outside 0 to %d", a, MAX_ANIMS);
    if (objects && !check_finite(staged.scale_factor, problem, "scale factor")) return 0;
    if (objects && staged.scale_factor == 0.0)
        return refuse_problem(problem, "scale factor %g is not a usable number", staged.scale_factor);

    if (!src.fetch(uint64_t(n) * EDIT_OBJECT_DISK_SIZE))
        return refuse_problem(problem, "%d object records run past the end of the file", n);
    for (int i = 0; i < n; i++) read_edit_object(r, staged.objects[i]);
    // All the arrays in one read when the counts are sound (else each
    // object's read names its own fault).
    uint64_t arrays = 0;
    bool counts_sound = true;
    const uint64_t face_size = staged.old_layout ? uint64_t(PDAM_FACE_DISK_SIZE) : uint64_t(EDIT_FACE_DISK_SIZE);
    for (int i = 0; i < n; i++) {
        const EDIT_OBJECT& obj = staged.objects[i];
        counts_sound = counts_sound && obj.vertex_count >= 0 && obj.face_count >= 0;
        if (counts_sound) arrays += uint64_t(obj.vertex_count) * EDIT_VERTEX_DISK_SIZE + uint64_t(obj.face_count) * face_size;
    }
    if (counts_sound) src.expect(arrays + uint64_t(a) * EDIT_ANIM_DISK_SIZE);
    if (counts_sound && arrays <= src.remaining()) src.fetch(arrays);
    for (int i = 0; i < n; i++) {
        if (!read_arrays(src, staged.objects[i], i, staged.old_layout, objects, problem)) return 0;
    }
    if (objects && !check_objects(staged.objects, n, problem)) return 0;

    // The animation records are read in every case: with them the counts
    // give the file's exact length, and a file of any other length (a count
    // that does not match its arrays, bytes after the end) is refused.
    if (!src.fetch(uint64_t(a) * EDIT_ANIM_DISK_SIZE))
        return refuse_problem(problem, "%d animation records run past the end of the file", a);
    uint64_t expected = r.pos;
    for (int i = 0; i < a; i++) {
        EDIT_ANIM& anim = staged.anims[i];
        read_edit_anim(r, anim);
        expected += anim_triples(anim, n) * ANIM_TRIPLE_DISK_SIZE;
    }
    expected += uint64_t(a) * EDIT_ANIM_DISK_SIZE;
    if (expected != src.size)
        return refuse_problem(problem, "the file holds %llu bytes, its counts give %llu",
                              (unsigned long long)src.size, (unsigned long long)expected);
    if (!anims) {
        for (int i = 0; i < a; i++) staged.anims[i] = EDIT_ANIM{};
        return 1;
    }
    sint32 failed = 0;
    if (!src.frames(staged.anims, a, n, failed))
        return refuse_problem(problem, "animation %d: %d frames run past the end of the file", failed,
                              staged.anims[failed].frame_count);
    if (!check_animations(staged.anims, a, n, problem)) return 0;
    if (staged.current_anim < 0 || staged.current_anim >= a) staged.current_anim = 0;
    return 1;
}
}  // namespace

int parse_artist(const uint8* data, size_t size, int what, STAGED_ARTIST& staged, std::string& problem) {
    ARTIST_SOURCE src(data, size);
    return parse_source(src, what, staged, problem);
}

int save_artist() {
    ARTIST_PIECES pieces{};
    const uint64_t size = artist_file_size();
    try {
        pieces.out.buf.reserve(std::min<uint64_t>(size, 2 * ARTIST_PIECE_SIZE));
    } catch (const std::bad_alloc&) {
        show_message("AllocFail in save_artist()");
        return 0;
    }
    const sint32 written = save_file_pieces(path_buffer, size_t(size), next_artist_piece, &pieces);
    if (pieces.out_of_memory) show_message("AllocFail in save_artist()");
    return written > 0 ? 1 : 0;
}

void commit_artist(STAGED_ARTIST& staged, int what) {
    if (what & PAM_OBJECTS) {
        take_objects(staged);
        object_count = staged.object_count;
        scale_factor = staged.scale_factor;
    }
    origin_flag = staged.origin_flag;
    if (what & PAM_ANIMS) take_anims(staged);
    build_objects(object_count);
    if (what & PAM_ANIMS) underscore_anim_names();
}

int load_artist() {
    const bool overlay = project_set_state.overlay_mode != 0;
    const int what = overlay ? PAM_OBJECTS : PAM_FULL;
    std::unique_ptr<STAGED_ARTIST> staged =
        overlay ? stage_artist_file(path_buffer, what, object_count, "Different number of nodes in PRK")
                : stage_artist_file(path_buffer, what, -1, nullptr);
    if (!staged) return 0;
    commit_artist(*staged, what);
    return 1;
}

int import_pam_anims() {
    std::unique_ptr<STAGED_ARTIST> staged =
        stage_artist_file(path_buffer, PAM_ANIMS, object_count, "ERROR: Inconsistant number of nodes");
    if (!staged) return 0;
    commit_artist(*staged, PAM_ANIMS);
    return 1;
}

uint8* put_bytes(uint8* position, const void* source, size_t n) {
    if (!position || !source || n == 0) return position;
    std::memcpy(position, source, n);
    return position + n;
}

const uint8* get_bytes(const uint8* position, void* destination, size_t n) {
    if (!position || !destination || n == 0) return position;
    std::memcpy(destination, position, n);
    return position + n;
}

const uint8* skip_bytes(const uint8* position, size_t n) {
    if (!position) return position;
    return position + n;
}
