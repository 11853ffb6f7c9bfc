// The one placeholder behind every command whose feature is not built yet.
#include "editor/editor.h"

int not_available_yet(void*) {
    show_status("Not available yet");
    return 0;
}

void not_available_yet() {
    show_status("Not available yet");
}
