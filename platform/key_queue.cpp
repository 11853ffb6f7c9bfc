// Keyboard snapshot, key queue and qualifier word.
#include "platform/shell_internal.h"

#include <cstring>

static const std::memory_order relaxed = std::memory_order_relaxed;

// Shift, Ctrl and Alt bits of the qualifier word from key_state.
static uint8 held_qualifiers() {
    auto held = [](int code) { return shell.key_state[code].load(relaxed) != 0; };
    uint8 bits = 0;
    if (held(SC_RSHIFT)) bits |= 0x01;
    if (held(SC_LSHIFT)) bits |= 0x02;
    if (held(SC_LCTRL)) bits |= 0x04;
    if (held(SC_LALT)) bits |= 0x08;
    return bits;
}

static bool is_qualifier_key(int code) {
    return code == SC_LSHIFT || code == SC_RSHIFT || code == SC_LCTRL || code == SC_RCTRL || code == SC_LALT ||
           code == SC_RALT;
}

// The snapshot rebuilds key_state from the keys held per key message, so a
// mirrored left-hand modifier never outlives its right-hand key. Each code
// queued keeps the qualifiers of this moment, so a chord let go before the
// editor polls still reads as the chord; pressed (or -1) marks the key whose
// press took the snapshot. A Shift, Ctrl or Alt message queues no copies of
// the other held keys: letting Alt go before O (as a fast chord often does)
// would queue O again without Alt, and its plain command would run after the
// chord's.
static void take_snapshot(int message_key, int pressed) {
    for (int i = 0; i < 256; i++) shell.key_state[i].store(shell.device_state[i], relaxed);

    std::lock_guard<std::mutex> hold(shell.key_lock);
    if (shell.key_count >= KEY_QUEUE_SIZE) return;  // full: nothing queued, nothing mirrored

    static const uint8 mirrors[3][2] = {{SC_RCTRL, SC_LCTRL}, {SC_RSHIFT, SC_LSHIFT}, {SC_RALT, SC_LALT}};
    for (const auto& m : mirrors) {
        uint8 right = shell.key_state[m[0]].load(relaxed);
        if (right) shell.key_state[m[1]].store(right, relaxed);
    }

    const uint8 qualifiers = held_qualifiers();
    for (int code = 0; code < 256; code++) {
        if (code == SC_LCTRL || code == SC_LSHIFT || code == SC_LALT) continue;
        if (!shell.key_state[code].load(relaxed)) continue;
        if (is_qualifier_key(message_key) && code != pressed) continue;
        if (shell.key_count < KEY_QUEUE_SIZE) {
            shell.key_flags[shell.key_count] = uint8(qualifiers | (code == pressed ? KEY_PRESSED : 0));
            shell.key_queue[shell.key_count++] = uint8(code);
        }
    }
}

void read_keyboard() { take_snapshot(-1, -1); }

void key_message(uint8 scan, bool down) {
    shell.device_state[scan] = down ? 0x80 : 0;
    take_snapshot(scan, down ? scan : -1);
}

// Removes the oldest entry (key_lock held).
static uint8 take_first(uint8* flags) {
    uint8 code = shell.key_queue[0];
    if (flags) *flags = shell.key_flags[0];
    std::memmove(shell.key_queue, shell.key_queue + 1, KEY_QUEUE_SIZE - 1);
    std::memmove(shell.key_flags, shell.key_flags + 1, KEY_QUEUE_SIZE - 1);
    shell.key_queue[KEY_QUEUE_SIZE - 1] = 0;
    shell.key_flags[KEY_QUEUE_SIZE - 1] = 0;
    shell.key_count--;
    return code;
}

uint8 pop_key_entry(uint8* flags) {
    std::lock_guard<std::mutex> hold(shell.key_lock);
    if (flags) *flags = 0;
    if (shell.key_count == 0) return 0;
    return take_first(flags);
}

uint8 pop_key() { return pop_key_entry(nullptr); }

uint8 pop_key_press(uint8* flags) {
    std::lock_guard<std::mutex> hold(shell.key_lock);
    if (flags) *flags = 0;
    while (shell.key_count > 0) {
        uint8 entry_flags = 0;
        uint8 code = take_first(&entry_flags);
        if (entry_flags & KEY_PRESSED) {
            if (flags) *flags = entry_flags;
            return code;
        }
    }
    return 0;
}

void flush_key_queue() {
    std::lock_guard<std::mutex> hold(shell.key_lock);
    std::memset(shell.key_queue, 0, sizeof shell.key_queue);
    std::memset(shell.key_flags, 0, sizeof shell.key_flags);
    shell.key_count = 0;
}

int read_qualifiers() {
    auto held = [](int code) { return shell.key_state[code].load(relaxed) != 0; };
    if (held(SC_SCROLLLOCK)) shell.lock_toggles ^= 0x10;
    if (held(SC_NUMLOCK)) shell.lock_toggles ^= 0x20;
    if (held(SC_CAPSLOCK)) shell.lock_toggles ^= 0x40;
    if (held(SC_INSERT)) shell.lock_toggles ^= 0x80;
    return (shell.lock_toggles & 0xF0) | held_qualifiers();
}
