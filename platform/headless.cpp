// Headless backend: no window; input from direct calls or from a script
// consumed by the editor's own polls, virtual clocks, scripted dialog answers
// and a log of what was presented.
#include "platform/shell_internal.h"

#include <deque>

// By kind, a holds a scan code, a and b hold pointer coordinates, and c holds the tap's button
// bits.
enum STEP_KIND { STEP_KEY, STEP_KEY_DOWN, STEP_KEY_UP, STEP_POINTER, STEP_BUTTONS, STEP_TAP, STEP_IDLE };
struct SCRIPT_STEP { STEP_KIND kind; int a, b, c; };
struct DIALOG_ANSWER { bool chosen; std::string path; };

struct HEADLESS_STATE {
    std::deque<SCRIPT_STEP> script;
    // Stays true after the script drains, so a later poll throws instead of silently doing
    // nothing.
    bool script_armed = false;       // a step was scripted since the start
    bool throw_when_empty = true;
    // The clock that clock_now_ns reads while headless; only frame passes and headless_advance_ms
    // move it.
    sint64 virtual_ns = 0;
    std::deque<DIALOG_ANSWER> answers;
    std::vector<PRESENTED_RECT> presented;
    int close_requests = 0;
};
static HEADLESS_STATE headless;

std::atomic<bool> headless_on{false};
extern std::atomic<bool> unattended_run;

// The flag goes on first so clock reads turn virtual. init_frame_clock comes last, after the
// reset, so the frame stamp is virtual time 0.
void headless_start() {
    headless_on.store(true);
    present_wakeup.store(nullptr);
    unattended_run.store(false);
    reset_shell_state();
    reset_presentation();
    headless = HEADLESS_STATE();
    init_frame_clock();
}

void headless_stop() { headless_on.store(false); }

bool headless_active() { return headless_on.load(std::memory_order_relaxed); }

void headless_set_unattended(bool on) { unattended_run.store(on); }

// --- Direct input ---
void headless_key_down(uint8 scan) { key_message(scan, true); }
void headless_key_up(uint8 scan) { key_message(scan, false); }
// A press is two key messages, down and then up, each taking its own snapshot.
void headless_press_key(uint8 scan) {
    key_message(scan, true);
    key_message(scan, false);
}
void headless_pointer(int x, int y) {
    shell.pointer_x.store(x, std::memory_order_relaxed);
    shell.pointer_y.store(y, std::memory_order_relaxed);
}
// Only bits 1 and 2 whose state differs get a message. For example, with 1 held and bits = 2, 1 is
// released and 2 is pressed.
void headless_buttons(int bits) {
    int held = shell.button_bits.load(std::memory_order_relaxed);
    for (int bit = 1; bit <= 2; bit <<= 1)
        if ((held ^ bits) & bit) button_message(bit, (bits & bit) != 0);
}

// --- Script ---
static void add_step(STEP_KIND kind, int a = 0, int b = 0, int c = 0) {
    headless.script.push_back(SCRIPT_STEP{kind, a, b, c});
    headless.script_armed = true;
}

void headless_script_key(uint8 scan) { add_step(STEP_KEY, scan); }
void headless_script_keys(const char* scans, int count) {
    for (int i = 0; i < count; i++) add_step(STEP_KEY, uint8(scans[i]));
}
void headless_script_key_down(uint8 scan) { add_step(STEP_KEY_DOWN, scan); }
void headless_script_key_up(uint8 scan) { add_step(STEP_KEY_UP, scan); }
void headless_script_pointer(int x, int y) { add_step(STEP_POINTER, x, y); }
// Adds polls steps of the held bits and then a release step; a polls value of 0 or less adds
// nothing.
void headless_script_hold(int bits, int polls) {
    if (polls <= 0) return;
    for (int i = 0; i < polls; i++) add_step(STEP_BUTTONS, bits & 3);
    add_step(STEP_BUTTONS, 0);
}
// Makes four steps: a pointer move, two held polls and a release.
void headless_script_click(int x, int y, int bits) {
    headless_script_pointer(x, y);
    headless_script_hold(bits, 2);
}
// Presses and releases within one poll; the latch set by button_message keeps the press visible to
// read_mouse.
void headless_script_tap(int x, int y, int bits) { add_step(STEP_TAP, x, y, bits & 3); }
void headless_script_idle(int polls) {
    for (int i = 0; i < polls; i++) add_step(STEP_IDLE);
}
void headless_script_throw_when_empty(bool on) { headless.throw_when_empty = on; }
size_t headless_script_remaining() { return headless.script.size(); }

// Runs one step per call, from read_mouse and from each frame pass.
void headless_poll() {
    if (headless.script.empty()) {
        // Throws only once something was scripted and throwing is on; otherwise an empty script is
        // a no-op.
        if (headless.script_armed && headless.throw_when_empty) throw ScriptExhausted();
        return;
    }
    SCRIPT_STEP step = headless.script.front();
    headless.script.pop_front();
    switch (step.kind) {
    case STEP_KEY: headless_press_key(uint8(step.a)); break;
    case STEP_KEY_DOWN: key_message(uint8(step.a), true); break;
    case STEP_KEY_UP: key_message(uint8(step.a), false); break;
    case STEP_POINTER: headless_pointer(step.a, step.b); break;
    case STEP_BUTTONS: headless_buttons(step.a); break;
    case STEP_TAP:
        headless_pointer(step.a, step.b);
        headless_buttons(step.c);
        headless_buttons(0);
        break;
    case STEP_IDLE: break;
    }
}

// --- Clocks ---
sint64 headless_virtual_ns() { return headless.virtual_ns; }

// Polls before advancing, so each frame waited consumes exactly one step.
void headless_frame_passed() {
    headless_poll();
    headless.virtual_ns += shell.ticks_per_frame;
}

// Converts to nanoseconds: 16 ms adds 16000000.
void headless_advance_ms(uint64_t ms) { headless.virtual_ns += sint64(ms) * 1000000; }

void headless_set_colour_counter(int value) { shell.colour_counter.store(value & 255, std::memory_order_relaxed); }

// --- File dialog ---
void headless_dialog_answer(const char* path) { headless.answers.push_back(DIALOG_ANSWER{true, path ? path : ""}); }
void headless_dialog_cancel() { headless.answers.push_back(DIALOG_ANSWER{false, std::string()}); }

// First in, first out. Returns false when none is queued, so open_file_dialog falls back to the
// provider.
bool headless_take_dialog_answer(bool& chosen, std::string& answer) {
    if (headless.answers.empty()) return false;
    chosen = headless.answers.front().chosen;
    answer = headless.answers.front().path;
    headless.answers.pop_front();
    return true;
}

// --- Presentation log and the rest ---
void headless_log_presented(int x, int y, int width, int height) {
    headless.presented.push_back(PRESENTED_RECT{x, y, width, height});
}
const std::vector<PRESENTED_RECT>& headless_presented() { return headless.presented; }
void headless_clear_presented() { headless.presented.clear(); }

// Counts a close request in place of closing anything.
void headless_count_close() { headless.close_requests++; }
int headless_close_requests() { return headless.close_requests; }
