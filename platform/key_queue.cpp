// Keyboard snapshot, key queue and qualifier word.
#include "platform/shell_internal.h"

#include <cstring>

static const std::memory_order relaxed = std::memory_order_relaxed;

// The snapshot rebuilds key_state from the keys held per key message, so a
// mirrored left-hand modifier never outlives its right-hand key.
void read_keyboard() {
    for (int i = 0; i < 256; i++) shell.key_state[i].store(shell.device_state[i], relaxed);

    std::lock_guard<std::mutex> hold(shell.key_lock);
    if (shell.key_count >= KEY_QUEUE_SIZE) return;  // full: nothing queued, nothing mirrored

    static const uint8 mirrors[3][2] = {{SC_RCTRL, SC_LCTRL}, {SC_RSHIFT, SC_LSHIFT}, {SC_RALT, SC_LALT}};
    for (const auto& m : mirrors) {
        uint8 right = shell.key_state[m[0]].load(relaxed);
        if (right) shell.key_state[m[1]].store(right, relaxed);
    }

    for (int code = 0; code < 256; code++) {
        if (code == SC_LCTRL || code == SC_LSHIFT || code == SC_LALT) continue;
        if (!shell.key_state[code].load(relaxed)) continue;
        if (shell.key_count < KEY_QUEUE_SIZE) shell.key_queue[shell.key_count++] = uint8(code);
    }
}

void key_message(uint8 scan, bool down) {
    shell.device_state[scan] = down ? 0x80 : 0;
    read_keyboard();
}

uint8 pop_key() {
    std::lock_guard<std::mutex> hold(shell.key_lock);
    if (shell.key_count == 0) return 0;
    uint8 code = shell.key_queue[0];
    std::memmove(shell.key_queue, shell.key_queue + 1, KEY_QUEUE_SIZE - 1);
    shell.key_queue[KEY_QUEUE_SIZE - 1] = 0;
    shell.key_count--;
    return code;
}

void flush_key_queue() {
    std::lock_guard<std::mutex> hold(shell.key_lock);
    std::memset(shell.key_queue, 0, sizeof shell.key_queue);
    shell.key_count = 0;
}

int read_qualifiers() {
    auto held = [](int code) { return shell.key_state[code].load(relaxed) != 0; };
    if (held(SC_SCROLLLOCK)) shell.lock_toggles ^= 0x10;
    if (held(SC_NUMLOCK)) shell.lock_toggles ^= 0x20;
    if (held(SC_CAPSLOCK)) shell.lock_toggles ^= 0x40;
    if (held(SC_INSERT)) shell.lock_toggles ^= 0x80;

    int word = shell.lock_toggles & 0xF0;
    if (held(SC_RSHIFT)) word |= 0x01;
    if (held(SC_LSHIFT)) word |= 0x02;
    if (held(SC_LCTRL)) word |= 0x04;
    if (held(SC_LALT)) word |= 0x08;
    return word;
}
