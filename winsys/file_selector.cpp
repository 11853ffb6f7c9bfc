#include "winsys/file_selector.h"

void register_file_selector() { set_file_dialog_provider(file_selector); }
int file_selector(const char*, char*) { return 0; }
