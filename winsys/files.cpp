#include "winsys/files.h"

#include <cstdlib>

FILES_STATE files_state;

void reset_files_state() { files_state = FILES_STATE(); }
void* Alloc(size_t size) { return std::calloc(size ? size : 1, 1); }
int file_request(const char* title, char* path) { return open_file_dialog(title, path); }
int make_file_name(char*, const char*, const char*, size_t) { return 0; }
uint8* load_file(const char*, void*, size_t) { return nullptr; }
sint32 save_file(const char*, const void*, size_t) { return 0; }
void show_file_error(const char*) {}
const char* file_error_text(int) { return nullptr; }
std::string resolve_path_case(const char* path) { return path; }
int store_spare_block(uint8*) { return FDLG_SIZE; }
void store_spare_block(ByteWriter&) {}
const uint8* fetch_spare_block(const uint8* source, size_t) { return source; }
bool fetch_spare_block(ByteReader&) { return false; }
