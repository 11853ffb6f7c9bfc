// The sprite WAD: sprite sheets named by the script are cut into trimmed
// sprites, packed into pages and written as one SWD beside the script.
#include "wad/sprite_wad.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen/shell.h"
#include "screen/status_line.h"
#include "files/project_set.h"
#include "files/section_paths.h"
#include "platform/byte_io.h"
#include "textures/texture_page.h"
#include "textures/texture_sheet.h"
#include "wad/wad_build.h"
#include "wad/wad_script.h"
#include "winsys/files.h"
#include "winsys/screen.h"

// Holds the counters shared across the build; requested_count in the header is a reference to its
// first field.
SPRITE_WAD_STATE sprite_wad_state;

void reset_sprite_wad_state() {
    // Assigning a default-constructed state zeroes the cell count, texel offset and sprite count
    // together.
    sprite_wad_state = SPRITE_WAD_STATE();
}

// --- Entries --------------------------------------------------------------------

bool is_sprite_slot(const char* value) {
    // Only a case-sensitive prefix test: "SPRITES" also passes, and parse_sprite_entry rejects it
    // for the missing digit.
    return std::strncmp(value, "SPRITE", 6) == 0;
}

namespace {

// Decimal digits at p, saturated well above any cell number.
sint32 read_number(const char*& p) {
    // Advances p past every digit. Since v never exceeds 9999999, v * 10 + 9 stays within sint32.
    // "12345678" gives 9999999, and further digits leave it there.
    sint32 v = 0;
    while (std::isdigit(uint8(*p))) {
        v = std::min(v * 10 + (*p - '0'), sint32(9999999));
        p++;
    }
    return v;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Builds the result in a local copy and assigns entry only on success, so a bad entry leaves the
// caller's entry unchanged; why is set in both cases (null on success).
int parse_sprite_entry(const char* value, SPRITE_ENTRY& entry, const char** why) {
    const char* fault = nullptr;
    SPRITE_ENTRY e;
    const char* p = value;
    if (!is_sprite_slot(p)) {
        fault = "it does not start with SPRITE";
    } else if (p += 6, !std::isdigit(uint8(*p))) {
        fault = "no sprite number after SPRITE";
    } else {
        e.first = e.last = read_number(p);
        // The separator must be exactly " TO SPRITE", with single spaces and in upper case.
        // "SPRITE3 TO SPRITE7 art/a" gives first 3, last 7 and path "art/a".
        if (std::strncmp(p, " TO SPRITE", 10) == 0) {
            p += 10;
            if (!std::isdigit(uint8(*p))) fault = "no sprite number after TO SPRITE";
            else e.last = read_number(p);
        }
        if (!fault && e.last < e.first) fault = "the last sprite comes before the first";
        // A digit run must be followed by a blank: "SPRITE3X a" fails here, and "SPRITE3" with
        // nothing after it reports no sheet path.
        if (!fault && !is_blank(*p)) fault = *p ? "no blank before the sheet path" : "no sheet path";
        if (!fault) {
            while (is_blank(*p)) p++;
            size_t n = std::strlen(p);
            while (n > 0 && (is_blank(p[n - 1]) || p[n - 1] == '\r' || p[n - 1] == '\n')) n--;
            if (n == 0) fault = "no sheet path";
            else if (n >= sizeof e.path) fault = "the sheet path is too long";
            else std::memcpy(e.path, p, n), e.path[n] = 0;
        }
    }
    if (why) *why = fault;
    if (fault) return 0;
    entry = e;
    return 1;
}

// --- Cutting ----------------------------------------------------------------------

namespace {

// The mirror the cells are read from: 256 texels a row, as the page.
bool cell_inside(int cell) {
    // Every texel access goes through this check first. rows is the bottom edge of the cell's
    // band: cell 5 lies in band 1, so the mirror needs 128 rows and at least 128*256*3 = 98304
    // bytes. sint64 keeps the products from overflowing.
    if (cell < 0 || cell >= SPRITE_ENTRY_MAX || rgb_mirror.width != TEXTURE_PAGE_WIDTH) return false;
    const sint64 rows = sint64(cell / SPRITE_CELLS_PER_ROW + 1) * SPRITE_CELL_SIDE;
    return rows <= rgb_mirror.height &&
           sint64(rgb_mirror.rgb.size()) >= rows * TEXTURE_PAGE_WIDTH * 3;
}

// Texel index in the 256-wide mirror, counted in texels: cell 5, row 2, column 3 gives (64+2)*256
// + 64+3 = 16963; texel_at multiplies by 3 for bytes.
sint32 cell_texel(int cell, int row, int column) {
    return (cell / SPRITE_CELLS_PER_ROW * SPRITE_CELL_SIDE + row) * TEXTURE_PAGE_WIDTH +
           cell % SPRITE_CELLS_PER_ROW * SPRITE_CELL_SIDE + column;
}

uint8* texel_at(int cell, int row, int column) {
    return rgb_mirror.rgb.data() + size_t(cell_texel(cell, row, column)) * 3;
}

bool visible(const uint8* t) {
    // Only an exact match with the key colour is hidden, so cyan counts as visible until
    // cyan_to_key runs.
    return !(t[0] == KEY_RED && t[1] == KEY_GREEN && t[2] == KEY_BLUE);
}

bool row_visible(int cell, int row) {
    for (int x = 0; x < SPRITE_CELL_SIDE; x++)
        if (visible(texel_at(cell, row, x))) return true;
    return false;
}

bool column_visible(int cell, int column) {
    for (int y = 0; y < SPRITE_CELL_SIDE; y++)
        if (visible(texel_at(cell, y, column))) return true;
    return false;
}

}  // namespace

// Scans rows from the top and returns the first one with a visible texel; an empty or outside cell
// gives 0.
int cell_top(int cell) {
    if (!cell_inside(cell)) return 0;
    for (int y = 0; y < SPRITE_CELL_SIDE; y++)
        if (row_visible(cell, y)) return y;
    return 0;
}

// Scans from row 63 upward; an empty or outside cell gives 63, so together with cell_top it yields
// the full box.
int cell_bottom(int cell) {
    if (!cell_inside(cell)) return SPRITE_CELL_SIDE - 1;
    for (int y = SPRITE_CELL_SIDE - 1; y >= 0; y--)
        if (row_visible(cell, y)) return y;
    return SPRITE_CELL_SIDE - 1;
}

int cell_left(int cell) {
    if (!cell_inside(cell)) return 0;
    for (int x = 0; x < SPRITE_CELL_SIDE; x++)
        if (column_visible(cell, x)) return x;
    return 0;
}

int cell_right(int cell) {
    if (!cell_inside(cell)) return SPRITE_CELL_SIDE - 1;
    for (int x = SPRITE_CELL_SIDE - 1; x >= 0; x--)
        if (column_visible(cell, x)) return x;
    return SPRITE_CELL_SIDE - 1;
}

// Exact (0,255,255) only; each texel is rewritten in place in the mirror.
int cyan_to_key(int cell) {
    if (!cell_inside(cell)) return 0;
    int changed = 0;
    for (int y = 0; y < SPRITE_CELL_SIDE; y++) {
        for (int x = 0; x < SPRITE_CELL_SIDE; x++) {
            uint8* t = texel_at(cell, y, x);
            if (t[0] == 0 && t[1] == 255 && t[2] == 255) {
                t[0] = KEY_RED, t[1] = KEY_GREEN, t[2] = KEY_BLUE;
                changed++;
            }
        }
    }
    return changed;
}

int is_empty_cell(int cell) {
    if (!cell_inside(cell)) return 1;
    for (int y = 0; y < SPRITE_CELL_SIDE; y++)
        if (row_visible(cell, y)) return 0;
    return 1;
}

// The box is measured while cyan still counts as visible. u_max and v_max keep extent minus one in
// the high byte: left 10 and right 41 give 31 << 8 = 7936, and append_entry recovers the width
// (7936 >> 8) + 1 = 32.
int cut_sprite_cell(int k) {
    if (!cell_inside(k)) return 1;
    const int top = cell_top(k), bottom = cell_bottom(k), left = cell_left(k), right = cell_right(k);
    SPRITE_INFO& s = sprite_info[k];
    s.offset = cell_texel(k, top, left);
    s.u_max = uint16(((right - left) & 255) << 8);
    s.v_max = uint16(((bottom - top) & 255) << 8);
    s.x1 = s.y1 = s.x2 = s.y2 = 0;
    // Cyan widened the box above; the game draws it as see-through.
    cyan_to_key(k);
    // Checked after the cyan conversion, so a cell holding nothing but cyan is treated as empty
    // and its entry is reset.
    if (!is_empty_cell(k)) return 0;
    s = SPRITE_INFO{TEXTURE_FREE, 1, 1, 0, 0, 0, 0};
    return 1;
}

// Stops at the first empty cell, and its index becomes the count. With 8 requested and cell 5
// empty, cells 0 to 4 are cut and the count is 5, even if cells 6 and 7 hold art.
int cut_sprites() {
    reset_sprite_info();
    requested_count = std::clamp(requested_count, sint32(0), sint32(SPRITE_ENTRY_MAX));
    for (int k = 0; k < requested_count; k++) {
        if (cut_sprite_cell(k)) {
            requested_count = k;
            break;
        }
    }
    lend_texture_page();
    return 1;
}

// The path buffer is saved first, and fail restores it, so a failed load leaves it as it was. On
// success it holds the sheet's TGA path.
int load_sprite_project(const char* sheet_path, std::string* problem) {
    char kept[PATH_CAPACITY];
    std::memcpy(kept, path_buffer, sizeof kept);
    std::string why;
    auto fail = [&](const std::string& reason) {
        std::memcpy(path_buffer, kept, sizeof kept);
        if (problem) *problem = reason;
        return 0;
    };
    char mapped[PATH_CAPACITY];
    if (!map_fixed_path(sheet_path, mapped, sizeof mapped, why)) return fail(printable_text(why.c_str()));
    std::memcpy(path_buffer, mapped, sizeof mapped);
    if (!change_ext(path_buffer, "TGA")) return fail("the sheet's TGA name is too long");
    const std::string tga = printable_text(path_buffer);
    // The sheet's own TGA only: a PCX beside it is never converted here.
    std::vector<uint8> bytes;
    // A missing file is told apart from other read failures so the message can say which it was.
    const int read = read_section_file(path_buffer, bytes, why);
    if (read == SECTION_MISSING) return fail(tga + ": no such file");
    if (read != SECTION_READ) return fail(printable_text(why.c_str()));
    if (bytes.empty()) return fail(tga + ": the file is empty");
    std::unique_ptr<TEXTURE_BUILD> sheet(new TEXTURE_BUILD);
    std::string refusal;
    if (!stage_project_textures(bytes.data(), bytes.size(), tile_width, tile_height, *sheet, true, &refusal))
        return fail(tga + ": " + (refusal.empty() ? "not loaded as a sheet" : refusal));
    // The sheet is committed only after staging accepted it, and the cells are cut from the
    // result.
    commit_project_textures(*sheet, true);
    cut_sprites();
    return 1;
}

void show_sprite_optimisation() {
    // Only on display mode 4 with a screen. The fill covers the whole 200-high panel, including
    // the lower half at y 631 where the texture optimiser prints its figures.
    if (display_mode != 4 || !current_screen) return;
    hide_pointer();
    fill_rect(32, 531, 199, 200, 3);
    // The pen is saved and restored, so the caller's text colour is unchanged.
    const uint8 pen = text_pen;
    text_pen = 1;
    print_string(" SPRITE OPTIMISATION", 34, 533);
    text_pen = pen;
    refresh_rect(32, 531, 199, 200);
    show_pointer();
}

// --- The sprite WAD ----------------------------------------------------------------

void append_build_log(const char* text) {
    // The log is opened and closed on each call, so every line is on disk at once; a log that
    // cannot be opened is skipped without a message.
    if (FILE* f = open_build_log("a")) {
        std::fputs(printable_text(text, "\n").c_str(), f);
        std::fclose(f);
    }
}

namespace {

// These indexes match the order of sprite_part_names: sequence, record, texel.
enum { SPRITE_PART_OBT, SPRITE_PART_S1A, SPRITE_PART_S3A, SPRITE_PARTS };
const char* const sprite_part_names[SPRITE_PARTS] = {SPRITE_SEQUENCE_PART, SPRITE_RECORD_PART, SPRITE_TEXEL_PART};

// Part paths stay empty until build_part_path fills them, and own_folder is set only when this
// build opened the folder itself.
struct SPRITE_BUILD {
    char part_path[SPRITE_PARTS][WAD_PATH_CAPACITY] = {};
    ByteWriter part[SPRITE_PARTS];
    bool own_folder = false;
};

void message_f(const char* format, ...) __attribute__((format(printf, 1, 2)));
void message_f(const char* format, ...) {
    char line[PATH_CAPACITY * 5 + 200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    show_message(line);
}

void sprite_log(const char* text) { append_build_log(text); }

// Runs from finish on every exit, success included, so the parts exist only while the build runs.
// Only paths that were filled are unlinked.
void remove_sprite_parts(SPRITE_BUILD& b) {
    for (int i = 0; i < SPRITE_PARTS; i++)
        if (b.part_path[i][0]) unlink(b.part_path[i]);
    if (b.own_folder) close_build_folder();
    // Cleared so a second call cannot close the folder twice.
    b.own_folder = false;
}

int write_part(SPRITE_BUILD& b, int i) {
    // errno is cleared so a failure that sets none is reported as EIO. fclose is checked because
    // buffered write errors can first appear there.
    errno = 0;
    FILE* f = std::fopen(b.part_path[i], "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = (b.part[i].size() == 0 || std::fwrite(b.part[i].data(), 1, b.part[i].size(), f) == b.part[i].size());
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        const char* why = file_error_text(errno ? errno : EIO);
        message_f("Cant Write Sprite Part %s !\n%s", b.part_path[i], why ? why : std::strerror(errno));
    }
    return ok ? 1 : 0;
}

int read_part(const SPRITE_BUILD& b, int i, std::vector<uint8>& bytes) {
    std::string problem;
    if (read_part_file(b.part_path[i], bytes, problem)) return 1;
    show_message(("Cant Load Files!\n" + problem).c_str());
    return 0;
}

// One entry's sprites onto the parts: 1, or 0 after its message. line is
// the slot's entry, asked the sprites it asked for.
int append_entry(SPRITE_BUILD& b, int slot, const char* line, const SPRITE_ENTRY& e, sint32 asked) {
    // requested_count now holds the cells actually cut. With an entry of 2 to 9 and cell 6 empty,
    // found is 6, last is 5 and built is 4, so a note is logged against the 8 asked for.
    const sint32 found = requested_count;
    const sint32 last = std::min(e.last, found - 1);
    const std::string sheet = printable_text(e.path);
    if (e.first > last) {
        message_f("Null Sprite %d In %s !", int(e.first), sheet.c_str());
        return 0;
    }
    const sint32 built = last - e.first + 1;
    // Summed in sint64; the cap of 32768 comes from the sequence's signed 16-bit first-sprite
    // field.
    if (sint64(sprite_wad_state.sprite_count) + built > SPRITE_WAD_MAX) {
        message_f("Too Many Sprites In Slot %d:\n%s\n(the sprite WAD numbers sprites 0 to %d; this entry's would "
                  "end at sprite %d)",
                  slot, printable_text(line).c_str(), SPRITE_WAD_MAX - 1,
                  int(sprite_wad_state.sprite_count + built - 1));
        return 0;
    }
    // The shorter run is built: the sheet ends where it ends.
    if (built < asked) {
        char note[SPRITE_SLOT_SIZE * 4 + 120];
        std::snprintf(note, sizeof note, "Sprite slot %d %s: %d sprites asked for, %d built (the sheet has no more)\n",
                      slot, printable_text(line).c_str(), int(asked), int(built));
        sprite_log(note);
    }
    // Sequence record of 4+2+2 = 8 bytes, SPRITE_SEQUENCE_SIZE: the slot, the sprite count
    // negated, and the WAD index of its first sprite. Four sprites starting at WAD sprite 10 give
    // -4 and 10.
    ByteWriter& seq = b.part[SPRITE_PART_OBT];
    seq.s32(slot);
    seq.s16(sint16(-(last - e.first + 1)));
    seq.s16(sint16(sprite_wad_state.sprite_count));
    for (sint32 j = e.first; j <= last; j++) {
        const SPRITE_INFO& s = sprite_info[j];
        if (s.offset == TEXTURE_FREE) {
            message_f("Null Sprite %d In %s !", int(j), sheet.c_str());
            return 0;
        }
        // The record part gets 16 bytes per sprite, matching what optimise_sprite_page reads back.
        const int w = (s.u_max >> 8) + 1, h = (s.v_max >> 8) + 1;
        ByteWriter& rec = b.part[SPRITE_PART_S1A];
        rec.s32(sprite_wad_state.texel_offset);
        rec.u16(s.u_max);
        rec.u16(s.v_max);
        rec.s16(s.x1);
        rec.s16(s.y1);
        rec.s16(s.x2);
        rec.s16(s.y2);
        for (int y = 0; y < h; y++) {
            // Each row is located from the page offset and bounds-checked against the mirror
            // before its w*3 bytes are copied.
            const sint64 at = page_to_rgb_address(s.offset + y * TEXTURE_PAGE_WIDTH);
            if (at < 0 || size_t(at) + size_t(w) * 3 > rgb_mirror.rgb.size()) {
                message_f("Null Sprite %d In %s !", int(j), sheet.c_str());
                return 0;
            }
            b.part[SPRITE_PART_S3A].bytes(rgb_mirror.rgb.data() + at, size_t(w) * 3);
        }
        // Counted in texels, not bytes: a 32 by 20 sprite adds 640 to the offset and 1920 bytes to
        // the texel part.
        sprite_wad_state.texel_offset += w * h;
        sprite_wad_state.sprite_count++;
    }
    return 1;
}

}  // namespace

// finish runs on every exit: it removes the parts, clears project_mode and gives script_path the
// SWD extension, whether the build succeeded or failed.
int make_sprite_wad(char* script_path, char (*slots)[256], int slot_count, SAVE_STAGE* staged) {
    reset_sprite_wad_state();
    slot_count = std::max(slot_count, 0);
    SPRITE_BUILD b;
    auto finish = [&](int result) {
        remove_sprite_parts(b);
        project_mode = 0;
        change_ext(script_path, "SWD", WAD_PATH_CAPACITY);
        return result;
    };

    // Every entry is read before anything is cut, so a bad one changes nothing.
    std::vector<int> sprite_slots;
    std::vector<SPRITE_ENTRY> entries;
    std::vector<sint32> asked;
    std::vector<std::string> lines;
    for (int i = 0; i < slot_count; i++) {
        char line[SPRITE_SLOT_SIZE + 1];
        // At most 255 characters of the slot are copied, so line is always terminated.
        std::snprintf(line, sizeof line, "%.*s", SPRITE_SLOT_SIZE - 1, slots[i]);
        // The value after the first ':'; a line without one is no sprite slot.
        const char* value = slot_value(line);
        // Slots that do not name sprites are skipped silently; i stays the slot index used in
        // messages and sequences.
        if (!is_sprite_slot(value)) continue;
        SPRITE_ENTRY e;
        const char* why = nullptr;
        if (!parse_sprite_entry(value, e, &why)) {
            char text[SPRITE_SLOT_SIZE * 4 + 200];
            std::snprintf(text, sizeof text, "Bad Sprite Entry In Slot %d:\n%s\n(%s)", i, printable_text(line).c_str(),
                          why);
            show_message(text);
            return finish(0);
        }
        // The count asked for is recorded before any capping, so the shortfall note reports the
        // original request.
        asked.push_back(e.last - e.first + 1);
        if (e.last >= SPRITE_ENTRY_MAX) {
            char text[SPRITE_SLOT_SIZE * 4 + 200];
            std::snprintf(text, sizeof text, "Too Many Sprites In Slot %d:\n%s\n(sprites 0 to %d are cut)", i,
                          printable_text(line).c_str(), SPRITE_ENTRY_MAX - 1);
            show_message(text);
            // The build goes on with the entry capped: SPRITE300 becomes first and last 255.
            e.last = SPRITE_ENTRY_MAX - 1;
            if (e.first > e.last) e.first = e.last;
        }
        sprite_slots.push_back(i);
        entries.push_back(e);
        lines.push_back(line);
    }

    if (!wad_state.build_folder[0]) {
        if (!open_build_folder()) return finish(0);
        b.own_folder = true;
    }
    for (int i = 0; i < SPRITE_PARTS; i++) {
        if (!build_part_path(sprite_part_names[i], b.part_path[i], sizeof b.part_path[i])) {
            show_message("Cant Create Sprite Parts!");
            return finish(0);
        }
    }

    int to_go = int(sprite_slots.size());
    char status[80];
    for (size_t n = 0; n < sprite_slots.size(); n++) {
        std::snprintf(status, sizeof status, "%d Sprite Projects To Go!", to_go--);
        show_status(status);
        const SPRITE_ENTRY& e = entries[n];
        // cut_sprites counts from cell 0, so every cell up to last is cut. Each entry reloads its
        // sheet, even when the previous entry named the same one.
        requested_count = e.last + 1;  // cells 0 to last are cut
        std::string why;
        if (!load_sprite_project(e.path, &why)) {
            message_f("Cant Load Sprite Project %s !\n%s", printable_text(e.path).c_str(), why.c_str());
            return finish(0);
        }
        if (!append_entry(b, sprite_slots[n], lines[n].c_str(), e, asked[n])) return finish(0);
    }
    // The parts go to disk only after every entry is appended, because optimise_sprite_page reads
    // them from there by name.
    for (int i = 0; i < SPRITE_PARTS; i++)
        if (!write_part(b, i)) return finish(0);

    // With no sprite slots the optimiser is skipped, and the SWD is built from empty parts with
    // all counts zero.
    if (!sprite_slots.empty()) {
        std::snprintf(path_buffer, sizeof path_buffer, "%s", b.part_path[SPRITE_PART_S1A]);
        // The preview is written before any project is read: it must not
        // land on a sheet or a project section the script names.
        name_script_files(slots, slot_count);
        char preview_path[WAD_PATH_CAPACITY];
        std::snprintf(preview_path, sizeof preview_path, "%s", script_path);
        PREVIEW_TARGET may = PREVIEW_SKIP;
        std::string why;
        // The preview stays PREVIEW_SKIP when the TGA name cannot be made. A reason given with a
        // skip is logged, and the build goes on.
        if (change_ext(preview_path, "TGA", sizeof preview_path)) may = check_preview_target(preview_path, why);
        if (may == PREVIEW_FAULT) {
            message_f("ERROR: Cannot write the preview %s\n%s", printable_text(preview_path).c_str(),
                      printable_text(why.c_str()).c_str());
            return finish(0);
        }
        if (!why.empty()) {
            const std::string line = "Preview " + std::string(preview_path) + " not written: " + why + "\n";
            sprite_log(line.c_str());
        }
        const bool preview = may == PREVIEW_WRITE;
        if (!optimise_sprite_page(script_path, preview)) return finish(0);
    }

    // Read back after the optimiser rewrote the record and texel parts.
    std::vector<uint8> part[SPRITE_PARTS];
    for (int i = 0; i < SPRITE_PARTS; i++)
        if (!read_part(b, i, part[i])) return finish(0);
    // SWD layout: version, record count, records, texel byte count, texels, sequence count,
    // sequences. Three sprites in two entries take 4+4+48+4+texels+4+16 bytes.
    ByteWriter swd;
    swd.u32(uint32(wad_state.object_version));
    swd.u32(uint32(part[SPRITE_PART_S1A].size() / SPRITE_STRUCT_SIZE));
    swd.bytes(part[SPRITE_PART_S1A].data(), part[SPRITE_PART_S1A].size());
    swd.u32(uint32(part[SPRITE_PART_S3A].size()));
    swd.bytes(part[SPRITE_PART_S3A].data(), part[SPRITE_PART_S3A].size());
    swd.u32(uint32(part[SPRITE_PART_OBT].size() / SPRITE_SEQUENCE_SIZE));
    swd.bytes(part[SPRITE_PART_OBT].data(), part[SPRITE_PART_OBT].size());

    char swd_path[WAD_PATH_CAPACITY];
    std::snprintf(swd_path, sizeof swd_path, "%s", script_path);
    if (!change_ext(swd_path, "SWD", sizeof swd_path)) {
        message_f("Cant Write Sprite WAD %s !", printable_text(script_path).c_str());
        return finish(0);
    }
    // save_file keeps the old SWD whole when the new one cannot be written.
    if (staged) {
        if (!stage_save(swd_path, swd.data(), swd.size(), *staged)) {
            show_file_error(swd_path);
            return finish(0);
        }
    } else if (save_file(swd_path, swd.data(), swd.size()) == 0) {
        return finish(0);
    }
    show_status("Sprite WAD Data Saved");
    return finish(1);
}
