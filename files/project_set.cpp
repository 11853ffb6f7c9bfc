// The project set: the INF and PRK sections, the set commands and the
// autosave. Saves serialise everything first and replace the old files only
// when every new one is on disk; loads stage every section and commit them
// together, so a bad file or a full disk never leaves half a project.
#include "files/project_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "screen/screen.h"
#include "screen/object_list.h"
#include "screen/screen_layout.h"
#include "files/artist_file.h"
#include "files/rng_spc.h"
#include "files/section_paths.h"
#include "mesh_tools/bounds_display.h"
#include "mesh_tools/face_commands.h"
#include "model/face_options.h"
#include "textures/texture_page.h"
#include "textures/texture_sheet.h"
#include "textures/tga_codec.h"
#include "winsys/winsys.h"

// Holds the two carried option bits between a PRK load and the next save: commit_prj_info fills
// them, and write_prj_info packs them into bits 0 and 3 of the option word.
PROJECT_SET_STATE project_set_state;

void reset_project_set_state() { project_set_state = PROJECT_SET_STATE{}; }

// Indexed by section number, in the same order as section_extensions. write_project_set pairs each
// section's bytes with the extension at its index, and save_project_to leaves the path ending in
// the last one.
const char* const section_names[SECTIONS] = {"text_info", "pcx_tmaps", "artist", "prj_info", "rng_info", "spc_info"};
const char* const section_extensions[SECTIONS] = {"INF", "TGA", "PAM", "PRK", "RNG", "SPC"};

namespace {

// Mapped into path_buffer by map_fixed_path before each project request; when it cannot be mapped,
// the command stops with the message.
const char DEFAULT_PROJECT_PATH[] = "z:\\vornk\\graphics\\*.prk";
// Marks two optional PRK blocks: one before the state names and one before the option word. A file
// without the tag simply has no such block.
const uint8 TAG_HOLB[4] = {'H', 'O', 'L', 'B'};
// Precedes the two light angles, found at a fixed distance from the option word's marker.
const uint8 TAG_LITE[4] = {'L', 'I', 'T', 'E'};
// In the order of collide_bounds, so a non-finite side is named in the parse fault.
const char* const box_side_names[BOX_SIDES] = {"x min", "x max", "y min", "y max", "z min", "z max"};

// Tests at <= size first so that size - at cannot wrap. For example, size 10 and at 8 leave 2
// bytes, fewer than 4, so the answer is false without reading.
bool tag_at(const uint8* data, size_t size, size_t at, const uint8 (&tag)[4]) {
    return at <= size && size - at >= 4 && std::memcmp(data + at, tag, 4) == 0;
}

// "path: what the system says about errno".
std::string file_fault(const char* path, int error) {
    // When file_error_text gives null, std::strerror supplies the text instead.
    const char* text = file_error_text(error);
    return std::string(path) + ": " + (text ? text : std::strerror(error));
}

// Both parts go into a single message box, one per line.
void show_lines(const char* first, const std::string& second) {
    const std::string text = std::string(first) + "\n" + second;
    show_message(text.c_str());
}

// 12 bytes of position, then 6 of rotation; read_placement reads the same fields in the same
// order.
void write_placement(ByteWriter& out, const POSITION_3D& p) {
    out.s32(p.x);
    out.s32(p.y);
    out.s32(p.z);
    out.s16(p.rot_x);
    out.s16(p.rot_y);
    out.s16(p.rot_z);
}

void read_placement(ByteReader& in, POSITION_3D& p) {
    p.x = in.s32();
    p.y = in.s32();
    p.z = in.s32();
    p.rot_x = in.s16();
    p.rot_y = in.s16();
    p.rot_z = in.s16();
}

// The light sliders show what the light angles came from: the inverse of
// their handlers' conversions, kept on their tracks.
void set_light_sliders() {
    GADGET& a = main_layout().gadgets[G_LIGHT_SLIDER_A];
    GADGET& b = main_layout().gadgets[G_LIGHT_SLIDER_B];
    // The & 0xFFFF wraps a negative difference into 0..65535 before the clamp to the track. For
    // example, light_angle_2 = 0x1000 gives 0x7000 (28672), which is then limited to total - 1.
    a.slider_top = std::clamp<sint32>((0x8000 - light_angle_2) & 0xFFFF, 0, a.total - 1);
    b.slider_top = std::clamp<sint32>((light_angle_1 + 0x4000) & 0xFFFF, 0, b.total - 1);
    // The tops are set in every case, but the sliders are redrawn only on the hires screen outside
    // the animation editor.
    if (display_mode == DISPLAY_HIRES && current_screen && !anim_editor_active) {
        draw_slider(&a);
        draw_slider(&b);
    }
}

// The prefilled save request of a single section outside project mode:
// false after a cancel (status line).
bool ask_section_path(const char* title, const char* extension) {
    // In project mode path_buffer already names the section's file, so there is no request.
    if (project_mode) return true;
    make_file_name(path_buffer, base_name, extension);
    if (save_request(title, path_buffer)) return true;
    show_status(" Save Aborted !");
    return false;
}

// The bytes of the section that path names (in any letter case): 1 read, 0
// after the message (missing files included).
int read_required_section(const char* path, const char* fail_text, std::vector<uint8>& bytes) {
    std::string problem;
    const int got = read_section_file(path, bytes, problem);
    // A file that reads but holds no bytes counts as a failure, like a missing one.
    if (got == SECTION_READ && !bytes.empty()) return 1;
    // A missing file is reported with ENOENT's text, an empty one with FILE_EMPTY, and any other
    // failure with the reader's own problem text.
    show_lines(fail_text, got == SECTION_MISSING ? file_fault(path, ENOENT)
                          : got == SECTION_READ  ? file_fault(path, FILE_EMPTY)
                                                 : problem);
    return 0;
}

}  // namespace

// --- PRK ---------------------------------------------------------------------------

void write_prj_info(ByteWriter& out) {
    // The layout parse_prj_info expects: version tag, three ints, three placements, HOLB and state
    // names, spare block, HOLB and option word, marker, zero word, six box doubles, padding, LITE
    // and two angles.
    out.u32(PRK_TAG_V001);
    out.s32(tile_width);
    out.s32(tile_height);
    out.s32(shade_intensity);
    write_placement(out, camera_placement);
    write_placement(out, object_view);
    write_placement(out, fit_centre);
    out.bytes(TAG_HOLB, 4);
    out.bytes(&state_name_table, STATE_NAMES_DISK_SIZE);
    store_spare_block(out);
    out.bytes(TAG_HOLB, 4);
    const PROJECT_SET_STATE& p = project_set_state;
    // One bit per flag. For example, carried_option_1 = 1, subdivide = 0, collision_off = 1 and
    // carried_option_2 = 0 give 1 | 0 | 4 | 0 = 5.
    out.s32((p.carried_option_1 & 1) | (subdivide & 1) << 1 | (collision_off & 1) << 2 | (p.carried_option_2 & 1) << 3);
    out.s32(BOX_MARKER);
    out.s32(0);
    for (double side : collide_bounds) out.f64(side);
    // The padding is what puts LITE where the parser looks, marker + PRK_MARKER_TO_LIGHT_TAG, so
    // these constants have to agree.
    out.zeros(PRK_LIGHT_TAG - PRK_ZEROS);
    out.bytes(TAG_LITE, 4);
    out.s16(light_angle_1);
    out.s16(light_angle_2);
}

int parse_prj_info(const uint8* data, size_t size, PRJ_INFO& info, std::string& problem) {
    // Starts from defaults, so a block the file lacks leaves its has_ flag false and its fields at
    // their defaults.
    info = PRJ_INFO{};
    ByteReader in(data, size);
    // The first word counts as a version tag only when it exceeds PRK_VERSION_BASE; otherwise the
    // file starts directly with the tile width. The difference is taken in 64 bits so it cannot
    // overflow.
    if (size >= 4) {
        ByteReader first(data, size);
        if (sint64(first.s32()) - sint64(PRK_VERSION_BASE) > 0) in.skip(4);
    }
    // 12 bytes for the three ints, plus three placements.
    if (in.remaining() < 12 + 3 * PLACEMENT_DISK_SIZE)
        return refuse_problem(problem, "the file ends inside its settings (%zu bytes)", size);
    info.tile_width = in.s32();
    info.tile_height = in.s32();
    info.shade_intensity = in.s32();
    read_placement(in, info.camera);
    read_placement(in, info.object_view);
    read_placement(in, info.fit_centre);

    // Tags are tested on the raw bytes at the reader's position, so an absent block consumes
    // nothing.
    if (tag_at(data, size, in.pos, TAG_HOLB)) {
        in.skip(4);
        if (in.remaining() < STATE_NAMES_DISK_SIZE)
            return refuse_problem(problem, "the file ends inside the state names (at byte %zu)", size);
        in.bytes(&info.state_names, STATE_NAMES_DISK_SIZE);
        // Each stored name is cut at its last byte, so every name ends in a zero whatever the file
        // held.
        for (auto& name : info.state_names.names) name[STATE_NAME_SIZE - 1] = 0;
        info.has_state_names = true;
    }
    if (spare_block_tag_at(in)) {
        if (!read_spare_block(in, info.spare_block))
            return refuse_problem(problem, "the file ends inside the FDLG block (at byte %zu)", size);
        info.has_spare_block = true;
    }
    if (tag_at(data, size, in.pos, TAG_HOLB)) {
        in.skip(4);
        // Only inside the second HOLB block are the option bits, box and light looked for.
        if (in.remaining() < 4) return refuse_problem(problem, "the file ends inside the option bits");
        const uint32 bits = in.u32();
        info.carried_option_1 = bits & 1;
        info.subdivide = (bits >> 1) & 1;
        info.collision_off = (bits >> 2) & 1;
        info.carried_option_2 = (bits >> 3) & 1;
        // The box and the light tag are measured from here: the position just after the option
        // word, where the marker starts.
        const size_t marker = in.pos;
        if (in.remaining() >= 4 && in.s32() == BOX_MARKER) {
            // A separate reader from the start of the data, skipped to marker + PRK_MARKER_TO_BOX;
            // the zero word written after the marker lies between.
            ByteReader box(data, size);
            box.skip(marker + PRK_MARKER_TO_BOX);
            for (double& side : info.collision_box) side = box.f64();
            // Checked once after all six reads.
            if (!box.ok()) return refuse_problem(problem, "the file ends inside the collision box");
            // The first non-finite side stops the parse, and its name goes into the problem.
            for (int side = 0; side < BOX_SIDES; side++)
                if (!check_finite(info.collision_box[side], problem, "collision box %s", box_side_names[side]))
                    return 0;
        }
        // Looked up even when the marker did not match, so a file with light but no box still
        // gives its angles.
        const size_t light = marker + PRK_MARKER_TO_LIGHT_TAG;
        if (tag_at(data, size, light, TAG_LITE)) {
            ByteReader angles(data, size);
            angles.skip(light + 4);
            info.light_angle_1 = angles.s16();
            info.light_angle_2 = angles.s16();
            if (!angles.ok()) return refuse_problem(problem, "the file ends inside the light angles");
            info.has_light = true;
        }
    }
    return 1;
}

// Writes every staged field into the live globals. The collision box is copied even when the file
// had none, so it then takes the PRJ_INFO defaults.
void commit_prj_info(const PRJ_INFO& info, bool keep_state_names) {
    tile_width = info.tile_width;
    tile_height = info.tile_height;
    shade_intensity = info.shade_intensity;
    camera_placement = info.camera;
    object_view = info.object_view;
    fit_centre = info.fit_centre;
    // An overlay keeps the current state names.
    if (info.has_state_names && !keep_state_names) state_name_table = info.state_names;
    if (info.has_spare_block) take_spare_block(info.spare_block);
    project_set_state.carried_option_1 = info.carried_option_1;
    project_set_state.carried_option_2 = info.carried_option_2;
    subdivide = info.subdivide;
    collision_off = info.collision_off;
    std::copy(std::begin(info.collision_box), std::end(info.collision_box), collide_bounds);
    if (info.has_light) {
        light_angle_1 = info.light_angle_1;
        light_angle_2 = info.light_angle_2;
        // Only a file with a LITE block moves the sliders.
        set_light_sliders();
    }
}

int save_prj_info() {
    ByteWriter out;
    try {
        write_prj_info(out);
    } catch (const std::bad_alloc&) {
        show_message("AllocFail in save_prj_info()");
        return 0;
    }
    // Writes to path_buffer as it stands, with no request; success means save_file returned more
    // than zero.
    return save_file(path_buffer, out.data(), out.size()) > 0 ? 1 : 0;
}

int load_prj_info() {
    std::vector<uint8> bytes;
    if (!read_required_section(path_buffer, "LoadFail in load_prj_info", bytes)) return 0;
    PRJ_INFO info;
    std::string problem;
    if (!parse_prj_info(bytes.data(), bytes.size(), info, problem)) {
        show_lines("LoadFail in load_prj_info", std::string(path_buffer) + ": " + problem);
        return 0;
    }
    // overlay_mode decides whether the loaded state names are kept out.
    commit_prj_info(info, overlay_mode != 0);
    return 1;
}

// --- INF ---------------------------------------------------------------------------

void write_texture_info(ByteWriter& out) {
    for (const TEXTURE_INFO& map : texture_info) {
        // A negative offset goes to disk as TEXTURE_FREE; each map takes 8 bytes.
        out.s32(map.offset < 0 ? TEXTURE_FREE : map.offset);
        out.u16(map.u_max);
        out.u16(map.v_max);
    }
}

int parse_texture_info(const uint8* data, size_t size, sint32 page_rows, INF_STAGE& stage, std::string& problem) {
    // Bytes past INF_FILE_SIZE are ignored; a shorter file is refused before anything is staged.
    if (size < size_t(INF_FILE_SIZE))
        return refuse_problem(problem, "the file holds %zu bytes, the texture table takes %d", size, INF_FILE_SIZE);
    ByteReader in(data, size);
    stage.used = 0;
    for (TEXTURE_INFO& map : stage.maps) {
        map.offset = in.s32();
        map.u_max = in.u16();
        map.v_max = in.u16();
        // used counts the entries that are not free; stage_textures relies on it to decide whether
        // a project without a TGA has a page.
        if (map.offset != TEXTURE_FREE) stage.used++;
    }
    // Maps that lie outside page_rows are freed, and their count goes into freed for the message
    // at commit.
    stage.freed = free_maps_outside(stage.maps, page_rows);
    return 1;
}

void commit_texture_info(const INF_STAGE& stage, const char* path) {
    std::memcpy(texture_info, stage.maps, sizeof texture_info);
    lend_texture_page();
    if (stage.freed) {
        // Room for the path plus the fixed words of the message.
        char text[PATH_CAPACITY + 96];
        std::snprintf(text, sizeof text, "%d texture maps of %s lie outside the texture page: freed", stage.freed,
                      path);
        show_message(text);
    }
}

int save_texture_info() {
    ByteWriter out;
    try {
        write_texture_info(out);
    } catch (const std::bad_alloc&) {
        show_message("AllocFail in save_texture_info()");
        return 0;
    }
    // Serialising comes first, so a memory failure is reported before any name is asked for.
    if (!ask_section_path("PRO SAVE TEXTURE INFO ", "INF")) return 0;
    const int saved = save_file(path_buffer, out.data(), out.size()) > 0 ? 1 : 0;
    show_status(saved ? "Texture Info Saved...." : "Texture Info Not Saved");
    return saved;
}

// The menu form discards the result and returns 0 either way.
int save_texture_info(void*) {
    save_texture_info();
    return 0;
}

int load_texture_info() {
    // The table is checked against the loaded page's height, so the page has to exist first.
    if (texture_page.texels.empty()) {
        show_message("You must load textures first....");
        return 0;
    }
    std::vector<uint8> bytes;
    if (!read_required_section(path_buffer, "LoadFail in load_texture_info", bytes)) return 0;
    std::unique_ptr<INF_STAGE> stage(new INF_STAGE);
    std::string problem;
    if (!parse_texture_info(bytes.data(), bytes.size(), texture_page.height, *stage, problem)) {
        show_lines("LoadFail in load_texture_info", std::string(path_buffer) + ": " + problem);
        return 0;
    }
    commit_texture_info(*stage, path_buffer);
    print_objects();
    return 1;
}

// --- TGA and RAW -------------------------------------------------------------------

namespace {
// The mirror's rows that hold the sheet.
sint32 mirror_rows() {
    const sint32 rows = texture_sheet.height;
    // The sheet's height when it lies within 1..mirror height, else the whole mirror. For example,
    // sheet 256 in a 512-row mirror gives 256; a sheet of 0 gives 512.
    return rows > 0 && rows <= rgb_mirror.height ? rows : rgb_mirror.height;
}

bool have_mirror() { return !rgb_mirror.rgb.empty() && rgb_mirror.width > 0 && rgb_mirror.height > 0; }
}  // namespace

int save_tga_textures() {
    // Nothing to write: this counts as success and sets no status.
    if (!have_mirror()) return 1;
    const int ok = write_tga(path_buffer, rgb_mirror.rgb.data(), rgb_mirror.width, mirror_rows());
    show_status(ok ? " TGA File Saved" : " ERROR SAVING TGA File...");
    return ok;
}

int save_raw_tpage() {
    if (texture_page.texels.empty()) {
        show_status("No texture page to save: load textures first");
        return 0;
    }
    if (!project_mode) {
        make_file_name(path_buffer, base_name, "RAW");
        if (!save_request("SAVE RAW TEXTURE", path_buffer)) {
            show_status(" Save Aborted !");
            return 0;
        }
    }
    // The page's texel bytes, texture_page_size() of them, as a raw file.
    if (save_file(path_buffer, texture_page.texels.data(), size_t(texture_page_size())) <= 0) return 0;
    show_status("Raw Textures Saved....");
    return 1;
}

int save_raw_tpage(void*) {
    save_raw_tpage();
    return 0;
}

// --- Whole sets: saving ------------------------------------------------------------

int serialise_project(PROJECT_BYTES& bytes, std::string& problem, bool show_names) {
    for (int s = 0; s < SECTIONS; s++) {
        if (show_names) show_status(section_names[s]);
        ByteWriter& out = bytes.sections[s];
        out.buf.clear();
        // Every section is present unless its case clears the flag; write_project_set skips absent
        // ones.
        bytes.present[s] = true;
        try {
            switch (s) {
            case SECTION_INF: write_texture_info(out); break;
            case SECTION_TGA:
                // Without a mirror the TGA section is left out rather than written empty.
                bytes.present[s] = have_mirror();
                if (bytes.present[s] && !encode_tga(out, rgb_mirror.rgb.data(), rgb_mirror.width, mirror_rows()))
                    return refuse_problem(problem, "the texture sheet cannot be written as a TGA");
                break;
            case SECTION_PAM:
                // Reserved to the artist file's size so the writer does not regrow while filling.
                out.buf.reserve(size_t(artist_file_size()));
                write_artist(out);
                break;
            case SECTION_PRK: write_prj_info(out); break;
            case SECTION_RNG: write_rng_info(out, anim_count); break;
            case SECTION_SPC: write_spc_info(out, anim_count); break;
            }
        } catch (const std::bad_alloc&) {
            // A memory failure names the section that was being built.
            return refuse_problem(problem, "no memory for the %s section", section_names[s]);
        }
    }
    return 1;
}

int write_project_set(const char* path, const PROJECT_BYTES& bytes, std::string& problem) {
    SAVE_STAGE stages[SECTIONS];
    char names[SECTIONS][PATH_CAPACITY];
    for (int s = 0; s < SECTIONS; s++) {
        if (!bytes.present[s]) continue;
        // Each section's name is the project path with that section's extension.
        std::snprintf(names[s], PATH_CAPACITY, "%s", path);
        if (!change_ext(names[s], section_extensions[s])) {
            problem = file_fault(path, ENAMETOOLONG);
            return 0;
        }
        const ByteWriter& out = bytes.sections[s];
        if (!stage_save(names[s], out.data(), out.size(), stages[s])) {
            problem = file_fault(names[s], errno);
            return 0;  // the stages made so far go with their destructors
        }
    }
    // commit_saves reports which stage failed, and errno at that moment gives the fault text.
    int failed = 0;
    if (!commit_saves(stages, SECTIONS, &failed)) {
        problem = file_fault(names[failed], errno);
        return 0;
    }
    return 1;
}

namespace {
// The live project to path: 1, or 0 with problem.
int save_project_to(char* path, std::string& problem) {
    // project_mode is 1 while the bytes are built and written, and is restored on either outcome.
    const sint32 saved_project_mode = project_mode;
    project_mode = 1;
    std::unique_ptr<PROJECT_BYTES> bytes(new PROJECT_BYTES);
    int ok = serialise_project(*bytes, problem, true) && write_project_set(path, *bytes, problem);
    project_mode = saved_project_mode;
    // On success the path ends in the last section's extension.
    if (ok) change_ext(path, section_extensions[SECTIONS - 1]);
    return ok;
}

// path_buffer set to the default project path: false when it cannot be.
bool default_project_path() {
    std::string problem;
    if (map_fixed_path(DEFAULT_PROJECT_PATH, path_buffer, PATH_CAPACITY, problem)) return true;
    show_message(problem.c_str());
    return false;
}
}  // namespace

int save_prk_set() {
    // The list is set to objects and all objects are turned off and on again, then the environment
    // levels are averaged, before anything is serialised.
    list_mode = LIST_OBJECTS;
    all_objects_off(nullptr);
    all_objects_on(nullptr);
    average_env_levels();
    // The request is given every section extension.
    if (!default_project_path() || !save_request("SAVE PROJECT", path_buffer, section_extensions, SECTIONS)) return 0;
    std::string problem;
    if (!save_project_to(path_buffer, problem)) {
        // Not the name of the section that was being written.
        show_status("Project Not Saved");
        show_lines("ERROR: Saving Project", problem);
        return 0;
    }
    show_status("Project Saved");
    // The base name is taken from the saved path only after a full save.
    keep_base_name(path_buffer, base_name, sizeof base_name);
    return 1;
}

int save_prk_set(void*) {
    save_prk_set();
    return 0;
}

void auto_save() {
    char saved_path[PATH_CAPACITY];
    // path_buffer is saved here and restored afterwards, so an autosave does not disturb the path
    // the user last chose.
    std::memcpy(saved_path, path_buffer, PATH_CAPACITY);
    std::string problem;
    int ok = autosave_path(path_buffer, PATH_CAPACITY, problem) && save_project_to(path_buffer, problem);
    std::memcpy(path_buffer, saved_path, PATH_CAPACITY);
    if (ok) {
        show_status(" Auto-Save completed ");
    } else {
        const std::string line = " Auto-Save failed: " + problem;
        show_status(line.c_str());
    }
}

// --- Whole sets: loading -----------------------------------------------------------

struct PROJECT_STAGE {
    // Owns everything a load reads until commit_project copies it into the live state; freeing it
    // unused leaves the project as it was.
    PROJECT_LOAD kind = LOAD_FULL;
    std::unique_ptr<STAGED_ARTIST> artist;
    PRJ_INFO prk;
    std::unique_ptr<TEXTURE_BUILD> textures;  // null: the project has no page
    INF_STAGE inf;
    char inf_path[PATH_CAPACITY] = {};
    RNG_STAGE rng;
    SPC_STAGE spc;
};

void PROJECT_STAGE_DELETER::operator()(PROJECT_STAGE* stage) const { delete stage; }

namespace {
int artist_part(PROJECT_LOAD kind) {
    // Whole and WAD loads take the full PAM, an overlay only the objects, and an import only the
    // animations.
    return kind == LOAD_FULL || kind == LOAD_WAD ? PAM_FULL : kind == LOAD_OVERLAY ? PAM_OBJECTS : PAM_ANIMS;
}

// The TGA and INF sections into the stage, the page cut with the staged
// tile sizes; a project without a TGA whose table is all free has no page.
int stage_textures(PROJECT_STAGE& stage) {
    std::vector<uint8> inf;
    change_ext(path_buffer, "INF");
    // Remembered for the freed-maps message, since path_buffer moves on to TGA.
    std::snprintf(stage.inf_path, PATH_CAPACITY, "%s", path_buffer);
    if (!read_required_section(path_buffer, "LoadFail in load_texture_info", inf)) return 0;
    std::string problem;
    // The first parse uses zero page rows and serves to learn used; the table is parsed again
    // below against the staged page.
    if (!parse_texture_info(inf.data(), inf.size(), 0, stage.inf, problem)) {
        show_lines("LoadFail in load_texture_info", std::string(path_buffer) + ": " + problem);
        return 0;
    }

    change_ext(path_buffer, "TGA");
    std::vector<uint8> tga;
    int got = read_section_file(path_buffer, tga, problem);
    // With no TGA and no used maps there is no page: textures stays null and commit clears the
    // page.
    if (got == SECTION_MISSING && stage.inf.used == 0) return 1;
    // A WAD load never builds a TGA from PCX; a missing TGA stops it.
    if (got == SECTION_MISSING && stage.kind != LOAD_WAD) {
        show_message("TGA NOT FOUND, MAKING ONE FROM PCX FOR YOU...\n");
        if (!make_tga_from_pcx(TEXTURE_LOAD_PROJECT)) {
            show_message("You must load textures first....");
            return 0;
        }
        got = read_section_file(path_buffer, tga, problem);
    }
    // An empty TGA is treated as a failed read with FILE_EMPTY.
    if (got == SECTION_READ && tga.empty()) {
        got = SECTION_FAILED;
        problem = file_fault(path_buffer, FILE_EMPTY);
    }
    if (got != SECTION_READ) {
        show_lines(" TGA File Not Loaded Correctly", got == SECTION_MISSING ? file_fault(path_buffer, ENOENT) : problem);
        return 0;
    }
    stage.textures.reset(new TEXTURE_BUILD);
    std::string refusal;
    // Cut with the staged PRK's tile sizes, since the PRK is parsed before the textures.
    if (!stage_project_textures(tga.data(), tga.size(), stage.prk.tile_width, stage.prk.tile_height,
                                *stage.textures, stage.kind == LOAD_WAD, &refusal)) {
        show_lines(" TGA File Not Loaded Correctly",
                   std::string(path_buffer) + ": " + (refusal.empty() ? "not a texture sheet this system reads" : refusal));
        return 0;
    }
    // The table again, against the staged page.
    parse_texture_info(inf.data(), inf.size(), stage.textures->page_height, stage.inf, problem);
    return 1;
}
}  // namespace

int stage_project(const char* path, PROJECT_LOAD kind, PROJECT_STAGE_PTR& result) {
    // Every early return frees the stage, leaving the live project untouched.
    PROJECT_STAGE_PTR stage(new PROJECT_STAGE);
    stage->kind = kind;
    // change_ext rewrites path_buffer's extension for each section in turn, so after a failure
    // path_buffer names the section that stopped, which load_set shows.
    if (path != path_buffer) std::snprintf(path_buffer, PATH_CAPACITY, "%s", path);
    try {
        // The PAM first: overlay and import refuse another node count before anything else.
        change_ext(path_buffer, "PAM");
        const bool whole = kind == LOAD_FULL || kind == LOAD_WAD;
        // Whole loads pass -1 for any node count; an overlay or import has to match object_count.
        stage->artist = stage_artist_file(path_buffer, artist_part(kind), whole ? -1 : object_count,
                                          kind == LOAD_OVERLAY ? "Different number of nodes in PRK"
                                                               : "ERROR: Inconsistant number of nodes");
        if (!stage->artist) return 0;

        change_ext(path_buffer, "PRK");
        std::vector<uint8> bytes;
        if (!read_required_section(path_buffer, "LoadFail in load_prj_info", bytes)) return 0;
        std::string problem;
        if (!parse_prj_info(bytes.data(), bytes.size(), stage->prk, problem)) {
            show_lines("LoadFail in load_prj_info", std::string(path_buffer) + ": " + problem);
            return 0;
        }

        // An import leaves the textures alone.
        if (kind != LOAD_IMPORT && !stage_textures(*stage)) return 0;

        // An overlay keeps the live RNG and SPC data.
        if (kind != LOAD_OVERLAY) {
            const STAGED_ARTIST& a = *stage->artist;
            change_ext(path_buffer, "RNG");
            if (!read_rng_file(path_buffer, a.anim_count, stage->rng, problem, true)) {
                show_message(problem.c_str());
                return 0;
            }
            change_ext(path_buffer, "SPC");
            if (!read_spc_file(path_buffer, a.anims, a.anim_count, stage->spc, problem, true)) {
                show_message(problem.c_str());
                return 0;
            }
        }
    } catch (const std::bad_alloc&) {
        show_lines("AllocFail in load_artist()", std::string(path_buffer) + ": no memory to stage the project");
        return 0;
    }
    result = std::move(stage);
    return 1;
}

void commit_project(PROJECT_STAGE& stage) {
    // The page is committed before the texture table, since commit_texture_info lends the page it
    // has just set.
    if (stage.kind != LOAD_IMPORT) {
        if (stage.textures)
            commit_project_textures(*stage.textures, stage.kind == LOAD_WAD);
        else
            clear_texture_page();
        commit_texture_info(stage.inf, stage.inf_path);
    }
    commit_prj_info(stage.prk, stage.kind == LOAD_OVERLAY);
    // Commits the same part of the PAM that was staged.
    commit_artist(*stage.artist, artist_part(stage.kind));
    if (stage.kind != LOAD_OVERLAY) {
        commit_rng_stage(stage.rng);
        commit_spc_stage(stage.spc);
    }
}

namespace {
// The command shared by LOAD PROJECT, OVERLAY PRK and IMPORT ANIMS.
int load_set(PROJECT_LOAD kind) {
    const bool import = kind == LOAD_IMPORT;
    if (!default_project_path() || !file_request(import ? "IMPORT ANIMS" : "LOAD PROJECT", path_buffer)) return 0;
    const sint32 saved_project_mode = project_mode;
    // Forced to 1 during staging and restored on both outcomes.
    project_mode = 1;
    show_status(import ? "Importing anims..." : "Loading Project...");
    PROJECT_STAGE_PTR stage;
    if (!stage_project(path_buffer, kind, stage)) {
        project_mode = saved_project_mode;
        show_message(import ? "ERROR: Importing anims" : "ERROR: Loading Project");
        // The path names the section that stopped the load.
        show_load_failed(path_buffer);
        return 0;
    }
    commit_project(*stage);
    // The stage is freed before the screen is redrawn.
    stage.reset();
    gen_depth_cue();
    show_object_list();
    draw_texture_page();
    print_objects();
    show_status(import ? "Anims Imported!" : "Project Loaded");
    project_mode = saved_project_mode;
    keep_base_name(path_buffer, base_name, sizeof base_name);
    return 1;
}
}  // namespace

int load_prk_set() { return load_set(overlay_mode ? LOAD_OVERLAY : LOAD_FULL); }

int load_prk_set(void*) {
    load_prk_set();
    return 0;
}

int overlay_prk_set() {
    // An overlay needs objects to lay the PRK over.
    if (object_count == 0) {
        show_message("Must load a project before overlaying");
        return 0;
    }
    // Set only around the load, and cleared again whatever the result.
    overlay_mode = 1;
    const int result = load_prk_set();
    overlay_mode = 0;
    return result;
}

int overlay_prk_set(void*) {
    overlay_prk_set();
    return 0;
}

int import_prk_anims() { return load_set(LOAD_IMPORT); }

int import_prk_anims(void*) {
    import_prk_anims();
    return 0;
}
