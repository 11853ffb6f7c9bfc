// The shell's state and the way out of the editor thread.
#include "screen/shell.h"

EDITOR_SHELL editor_shell;

void reset_editor_shell() { editor_shell = EDITOR_SHELL{}; }

void my_exit(int status) {
    write_log("exit(status)");
    close_main_window();
    // The editor thread does no further work: unwind to letsgo.
    throw EditorExit{status};
}
