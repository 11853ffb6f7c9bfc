// The WAD from the parts: the object version, then every part behind its
// count word, streamed into a temporary beside the WAD and renamed over it
// only when all of it is written and synced (in a build from a script, with
// the SWD and the preview).
#include "wad/wad_build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "screen/shell.h"
#include "screen/status_line.h"
#include "files/files.h"
#include "wad/texture_optimiser.h"
#include "winsys/files.h"

namespace {
enum { BLOCK_COUNT = 12, CHUNK_BYTES = 1 << 16 };

enum { GAME_PART_BUFFER = 3 * 1024 * 1024 };  // the game reads each part whole into it

struct BLOCK {
    int number;        // shown on the status line
    int part;
    size_t record;     // bytes per counted record
    const char* line;  // its log line, null for none
    const char* name;
};
const BLOCK blocks[BLOCK_COUNT] = {
    {12, PART_TFO, 8, "Texture info: %5d x (QVXTEXTURESTRUCT)\n", "texture info"},
    {11, PART_TRU, 1, nullptr, "texels"},
    {10, PART_MFO, 4, "Mesh info   : %5d x (sint16 *)\n", "mesh info"},
    {9, PART_MPG, 2, "Meshes      : %5d x (sint16)\n", "meshes"},
    {8, PART_ANI, 40, "Animations  : %5d x (ANIM_STRUCT)\n", "animations"},
    {7, PART_CHA, 6, "Changes     : %5d x (CHANGE_STRUCT)\n", "changes"},
    {6, PART_RAN, 8, "Ranges      : %5d x (RANGE_STRUCT)\n", "ranges"},
    {5, PART_COM, 2, "Commands    : %5d x (sint16)\n", "commands"},
    {4, PART_BON, 4, "Bones       : %5d x (sint32)\n", "bones"},
    {3, PART_FRA, 2, "Frames      : %5d x (sint16)\n", "frames"},
    {2, PART_OBS, 18, "Normal Objects     : %5d x (OBJECT_INFO)\n", "normal objects"},
    {1, PART_STT, 32, "Static Objects     : %5d x (STATIC_INFO)\n", "static objects"},
};

// A part past the game's buffer makes a WAD the game cannot load: the build
// fails naming the first such part. The texels are left to the optimiser,
// whose 16 pages fill the buffer exactly.
bool parts_fit_the_buffer(WAD_BUILD* build) {
    for (const BLOCK& b : blocks) {
        if (b.part == PART_TRU) continue;
        const uint64_t bytes = build->parts[b.part].length / b.record * b.record;
        if (bytes <= GAME_PART_BUFFER) continue;
        char wad[WAD_PATH_CAPACITY], text[WAD_PATH_CAPACITY + 200];
        std::snprintf(wad, sizeof wad, "%s", build->script_path);
        change_ext(wad, "WAD", sizeof wad);
        std::snprintf(text, sizeof text,
                      "ERROR: The %s part of the WAD is %llu bytes, more than the game's %d-byte buffer\n%s not written",
                      b.name, static_cast<unsigned long long>(bytes), int(GAME_PART_BUFFER), wad);
        wad_log(build, "%s\n", text);
        show_message(text);
        build->failed = true;
        return false;
    }
    return true;
}

struct ASSEMBLY {
    const WAD_BUILD* build;
    uint32 counts[BLOCK_COUNT];
    uint64_t bytes[BLOCK_COUNT];  // what follows each count word
    int block = -1;               // -1: the object version is next
    bool count_given = false;
    uint64_t left = 0;            // bytes of the current part still to give
    int fd = -1;
    const char* failed = nullptr;  // the part that could not be read
    uint8 word[4];
    uint8 chunk[CHUNK_BYTES];
};

void put_u32(uint8* out, uint32 v) {
    for (int i = 0; i < 4; i++) out[i] = uint8(v >> (8 * i));
}

void close_fd(ASSEMBLY& a) {
    if (a.fd >= 0) close(a.fd);
    a.fd = -1;
}

sint64 next_wad_piece(void* context, const uint8** piece) {
    ASSEMBLY& a = *static_cast<ASSEMBLY*>(context);
    if (a.block < 0) {
        put_u32(a.word, uint32(wad_state.object_version));
        a.block = 0;
        *piece = a.word;
        return 4;
    }
    for (;;) {
        if (a.block >= BLOCK_COUNT) return 0;
        if (!a.count_given) {
            char text[32];
            std::snprintf(text, sizeof text, "Saving WAD %d", blocks[a.block].number);
            show_status(text);
            a.count_given = true;
            a.left = a.bytes[a.block];
            if (a.left) {
                a.fd = open(a.build->parts[blocks[a.block].part].path, O_RDONLY | O_CLOEXEC);
                if (a.fd < 0) {
                    a.failed = a.build->parts[blocks[a.block].part].path;
                    return -1;
                }
            }
            put_u32(a.word, a.counts[a.block]);
            *piece = a.word;
            return 4;
        }
        if (a.left == 0) {
            close_fd(a);
            a.block++;
            a.count_given = false;
            continue;
        }
        size_t want = a.left < CHUNK_BYTES ? size_t(a.left) : size_t(CHUNK_BYTES);
        if (!read_exactly(a.fd, a.chunk, want)) {
            if (errno == 0) errno = EIO;  // the part is shorter than it was
            a.failed = a.build->parts[blocks[a.block].part].path;
            const int error = errno;
            close_fd(a);
            errno = error;
            return -1;
        }
        a.left -= want;
        *piece = a.chunk;
        return sint64(want);
    }
}
}  // namespace

int assemble_wad(WAD_BUILD* build) {
    if (!build) return 0;
    wad_close_parts(build);
    if (build->failed || !parts_fit_the_buffer(build)) return 0;

    show_status("Optomising Texture Page");
    if (!optimise_texture_page(build)) {
        build->failed = true;
        return 0;
    }

    show_status("Saving WAD 13");
    char wad_path[WAD_PATH_CAPACITY];
    std::snprintf(wad_path, sizeof wad_path, "%s", build->script_path);
    if (!change_ext(wad_path, "WAD", sizeof wad_path)) {
        show_message("ERROR: Cannot create wad file!\nthe name is too long");
        build->failed = true;
        return 0;
    }

    std::unique_ptr<ASSEMBLY> a(new ASSEMBLY());
    a->build = build;
    uint64_t total = 4;
    for (int b = 0; b < BLOCK_COUNT; b++) {
        struct stat st;
        const WAD_PART& part = build->parts[blocks[b].part];
        if (stat(part.path, &st) != 0) {
            std::string text = std::string("ERROR: Cannot create wad file!\n") + part.path + ": " + std::strerror(errno);
            show_message(text.c_str());
            build->failed = true;
            return 0;
        }
        uint64_t n = uint64_t(st.st_size) / blocks[b].record;
        if (blocks[b].part == PART_OBS) n = n < uint64_t(build->normal_count) ? n : uint64_t(build->normal_count);
        if (blocks[b].part == PART_STT) n = n < uint64_t(build->static_count) ? n : uint64_t(build->static_count);
        if (n > UINT32_MAX) {
            show_message("ERROR: Cannot create wad file!\na part is past its count word");
            build->failed = true;
            return 0;
        }
        a->counts[b] = uint32(n);
        a->bytes[b] = n * blocks[b].record;
        total += 4 + a->bytes[b];
    }

    // In a build from a script the WAD is only staged: it replaces the old
    // one with the SWD and the preview.
    SAVE_STAGE own;
    SAVE_STAGE& stage = wad_state.outputs ? wad_state.outputs->wad : own;
    errno = 0;
    bool written = stage_save_pieces(wad_path, size_t(total), next_wad_piece, a.get(), stage) != 0;
    close_fd(*a);
    if (written && !wad_state.outputs) written = commit_save(stage) != 0;
    if (!written) {
        // A part that could not be read is named, not the WAD it was for.
        const char* why = file_error_text(errno);
        std::string text = std::string("ERROR: Cannot create wad file!\n") + (a->failed ? a->failed : wad_path) + ": " +
                           (why ? why : std::strerror(errno));
        show_message(text.c_str());
        build->failed = true;
        return 0;
    }

    for (int b = 0; b < BLOCK_COUNT; b++) {
        if (!blocks[b].line) continue;
        wad_log(build, blocks[b].line, int(a->counts[b]));
        if (blocks[b].part == PART_MPG) wad_log(build, "Mesh index  : %5d\n", int(build->mesh_index));
    }
    show_status("Saving WAD 0");
    if (build->log) {
        std::fclose(build->log);
        build->log = nullptr;
    }
    show_status("Complete!");
    return 1;
}
