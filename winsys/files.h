// Whole-file load and save, the file error box, Alloc, file names and
// the spare block carried by project files.
//
// Every program linking this module ignores SIGXFSZ from start-up, so a
// write past a file-size limit fails with EFBIG instead of ending it.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

#include "platform/byte_io.h"
#include "platform/platform.h"

enum { FDLG_SIZE = 2968, SPARE_TEXT_SIZE = 80, SPARE_TABLE_SIZE = 2880 };

struct FILES_STATE {
    sint32 last_io_size;    // bytes of the last whole file loaded or saved
    // spare block fields: only the project reader and writer touch them
    uint8 spare_text[SPARE_TEXT_SIZE];
    uint8 spare_table[SPARE_TABLE_SIZE];
    sint32 spare_value;
    // The request being made writes the chosen file (save_request, for its
    // one request): the selector asks before replacing.
    bool request_saves;
    const char* const* request_extensions;
    sint32 request_extension_count;
    bool request_exact_names;   // the extensions' names are asked about exactly as written
};
extern FILES_STATE files_state;
void reset_files_state();

inline sint32& last_io_size = files_state.last_io_size;

// Zero-filled memory, or null after an "Alloc() Failed" box. Release with free.
void* Alloc(size_t size);

// Asks for a file: 1 chosen (path filled), 0 cancelled. path holds PATH_CAPACITY bytes.
int file_request(const char* title, char* path);
// file_request for a command that writes the chosen file: the selector asks
// before it replaces a file that exists, and a No keeps it open. A command
// that writes the chosen name with other extensions in place of its own
// (change_ext: a project's sections) names them; the question then comes
// when any of those files exists, in any letter case, as loads find them.
int save_request(const char* title, char* path, const char* const* extensions = nullptr, int extension_count = 0);
// save_request for a command that writes the chosen name with its extension
// replaced by extension (change_ext): the question names exactly that file,
// the one written, in the letter case written.
int save_request_as(const char* title, char* path, const char* extension);
// "name.extension" into destination (capacity bytes): 1, or 0 when it would
// not fit (destination unchanged).
int make_file_name(char* destination, const char* name, const char* extension,
                   size_t capacity = PATH_CAPACITY);

// Error number for a path that is neither a regular file nor a folder (a
// FIFO, device or socket); outside the system's own numbers.
enum { FILE_NOT_REGULAR = 0x10000 };
// Error number for a load of a file that holds no bytes.
enum { FILE_EMPTY = 0x10001 };

// Opens an existing file to read, never waiting on it (the name's case
// resolved as resolve_path_case does): a descriptor for a regular file, else
// -1 with errno set (EISDIR for a folder, FILE_NOT_REGULAR for a FIFO,
// device or socket). The file's size goes to *size when asked for.
int open_regular_file(const char* path, sint64* size = nullptr);

// A file opened for reading as load_file opens it: the descriptor and its
// size (1 to 2 GiB - 1 bytes), or -1 after one error box.
int open_file_for_load(const char* path, sint64* size);
// n bytes from the descriptor; false when fewer came (errno set, or 0 at the end).
bool read_exactly(int fd, void* data, size_t n);
// The whole file, read-only. Without a buffer one is allocated (release with
// free); with one, a file larger than capacity is refused. Null on failure,
// after one error box.
uint8* load_file(const char* path, void* buffer = nullptr, size_t capacity = 0);
// size on success, 0 on failure (after one error box). The bytes go to a
// temporary beside the target that is synced and renamed over it, so the
// target holds the old or the new content whatever happens; a target that
// cannot be opened for writing, or is no regular file, is refused untouched.
sint32 save_file(const char* path, const void* data, size_t size);
// The next piece of a streamed save: *piece and its length, 0 when all is
// given, negative to give up (errno says why).
typedef sint64 (*SAVE_PIECE_HANDLER)(void* context, const uint8** piece);
// save_file of size bytes that come in pieces, each written before the next
// is asked for (no block of the whole file). Fewer or more bytes than size
// fail the save, the old file kept.
sint32 save_file_pieces(const char* path, size_t size, SAVE_PIECE_HANDLER next, void* context);

// Where a write lands, resolved once, part by part, from a descriptor
// (resolve_landing): the folder it lands in, held open, its last component
// there and the path as the user knows it, for messages.
struct LANDING {
    int folder = -1;
    struct stat folder_stat = {};
    std::string name;
    std::string path;
    LANDING() = default;
    LANDING(const LANDING&) = delete;
    LANDING& operator=(const LANDING&) = delete;
    ~LANDING();
    void clear();
};
// Walks path from the current folder (or "/") one component at a time,
// never letting the system follow a link: each link is read and followed
// here. In a folder other users can write (open to group or others, or
// owned by another user) a link is followed only when this user or root
// owns it; any other is refused, at any part of the path: 0 with errno
// EACCES and landing_refusal() naming the link and its owner. A last
// component that is a link to nothing lands on the link itself, which a
// save then replaces. 1 with landing set, or 0 with errno.
int resolve_landing(const char* path, LANDING& landing);
// Why the last resolve_landing on this thread refused a link; empty when it did not.
const std::string& landing_refusal();
// A second landing of the same folder and name (the descriptor duplicated).
int copy_landing(const LANDING& from, LANDING& to);

// save_file in two steps, so several files can be written before any is
// replaced: stage_save writes the bytes to a synced, locked temporary beside
// the target (1), commit_save renames it over the target (1). Both are quiet:
// 0 leaves errno set and no temporary behind. A stage dropped without commit
// is discarded.
//
// Where the file system offers it the temporary has no name (O_TMPFILE)
// until the commit, so a save killed while writing leaves nothing behind;
// elsewhere it is a named temporary from the start. The commit links it
// straight under a target that does not exist; over one that does it links
// it under a fresh temporary name and renames that over the target, both in
// a forked helper that does only that, so a kill of the program between the
// two calls leaves no name behind (here, where no helper can be made).
struct SAVE_STAGE {
    std::string target;     // as the user knows it
    std::string temporary;  // the temporary's name in the landing's folder
    std::string pattern;   // the name the commit links an unnamed temporary under, "XXXXXX" last
    LANDING at;            // the folder written through and the target's name in it
    bool bound = false;    // at was given (bind_stage): every save of this stage lands there
    bool unnamed = false;  // fd is an O_TMPFILE file; temporary is empty until the commit
    int fd = -1;
    size_t size = 0;
    SAVE_STAGE() = default;
    SAVE_STAGE(const SAVE_STAGE&) = delete;
    SAVE_STAGE& operator=(const SAVE_STAGE&) = delete;
    ~SAVE_STAGE();
};
// Makes every later stage_save of stage land at a copy of at, whatever path
// it is given: writes that were resolved once stay where they were resolved.
int bind_stage(SAVE_STAGE& stage, const LANDING& at);
int stage_save(const char* path, const void* data, size_t size, SAVE_STAGE& stage);
// stage_save of bytes that come in pieces, as save_file_pieces takes them.
int stage_save_pieces(const char* path, size_t size, SAVE_PIECE_HANDLER next, void* context, SAVE_STAGE& stage);
int commit_save(SAVE_STAGE& stage);
// commit_save of every stage in use (fd >= 0) in order, each folder synced
// once after its last rename: 1, or 0 with errno and *failed the stage (the
// stages before it are in place, the ones after it still staged).
int commit_saves(SAVE_STAGE* stages, int count, int* failed);
void discard_save(SAVE_STAGE& stage);
// Gives a staged file a lasting name beside its target: the temporary's stem,
// six random characters and suffix. Not a temporary's name, so no clean-up of
// stale temporaries takes it; the stage stays locked and now names it, so a
// commit renames it and a discard removes it. 1, or 0 with errno (the stage
// as it was).
int name_stage(SAVE_STAGE& stage, const char* suffix);
// True for the names save_file gives its temporaries.
bool is_save_temporary(const char* name);
// Users other than this one can write the folder: it is open to group or
// others, or owned by another user.
bool others_can_write(const struct stat& folder);
// The name of the user uid, "" when there is none.
std::string user_name(uid_t uid);
// Random letters in the last six characters of name (length long): names
// another user cannot foresee, for files taken with O_EXCL or a link.
void fill_random_suffix(char* name, size_t length);
// The folder of a path ("." without one, "/" for the root) and its last component.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// Removes from folder the files matches takes that are regular files of this
// user and that nobody holds locked: what killed writers left.
void remove_unlocked_files(const char* folder, bool (*matches)(const char* name, const void* context),
                           const void* context);
void remove_unlocked_files_at(int folder, bool (*matches)(const char* name, const void* context),
                              const void* context);
// Removes from folder the temporaries of saves that are no longer running
// (this program's naming pattern only, regular files of this user that no
// save holds locked). Saves do it before writing; the program at start-up.
void remove_stale_save_temporaries(const char* folder);
// The start of every temporary name of saves of a target whose last
// component is name; six characters of mkostemp follow it.
std::string save_temporary_stem(const std::string& name);
// A folder used through its descriptor as "/proc/self/fd/N" (so that a
// rename or a link put in its place later changes nothing) is shown in
// every message by the path the user knows: name_folder_descriptor records
// it (an empty path forgets fd); shown_paths gives text with each such
// descriptor path replaced.
void name_folder_descriptor(int fd, const std::string& path);
std::string shown_paths(const char* text);
// The error box for errno and the path.
void show_file_error(const char* path);
// show_file_error for a failed write: a link the resolution refused is named
// with its owner.
void show_save_error(const char* path);
// Text for an error number: the program's table, else the C library's
// words; null only for a number neither knows.
const char* file_error_text(int error);

// The path as it exists, each component found by its exact name, else by a
// case-insensitive match in its folder; from the first component found
// neither way the rest is kept as given.
std::string resolve_path_case(const char* path);

// Spare block: 2968 bytes, tag "FDLG" first.
int store_spare_block(uint8* destination);
void store_spare_block(ByteWriter& out);
// The position after the block when the source begins with a whole tagged
// block, else the source unchanged (nothing read).
const uint8* fetch_spare_block(const uint8* source, size_t remaining);
bool fetch_spare_block(ByteReader& in);
// The block's fields, read without touching the live ones: true when the
// reader stands on a whole tagged block (then past it).
struct SPARE_BLOCK {
    uint8 text[SPARE_TEXT_SIZE];
    uint8 table[SPARE_TABLE_SIZE];
    sint32 value;
};
bool read_spare_block(ByteReader& in, SPARE_BLOCK& block);
// The tag stands at the reader's place (whether the block is whole or not).
bool spare_block_tag_at(const ByteReader& in);
void take_spare_block(const SPARE_BLOCK& block);
