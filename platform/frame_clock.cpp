// The 60 Hz frame clock, the millisecond clock and the 5 ms colour tick.
#include "platform/shell_internal.h"

#include <chrono>
#include <thread>

typedef std::chrono::steady_clock steady;

static const steady::time_point process_start = steady::now();
static const sint64 NS_PER_SECOND = 1000000000;

sint64 clock_now_ns() {
    if (headless_on.load(std::memory_order_relaxed)) return headless_virtual_ns();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now() - process_start).count();
}

// steady_clock always exists, so the counter is always there.
int init_frame_clock() {
    shell.ticks_per_frame = NS_PER_SECOND / 60;
    stamp_frame_clock();
    return 1;
}

void stamp_frame_clock() { shell.frame_stamp = clock_now_ns(); }

int frames_elapsed() {
    sint64 n = (clock_now_ns() - shell.frame_stamp) / shell.ticks_per_frame;
    shell.frame_stamp += n * shell.ticks_per_frame;
    return int(n);
}

// Sleeps most of the frame, then spins the last stretch for an exact edge.
void wait_frame() {
    init_frame_clock();
    if (headless_on.load(std::memory_order_relaxed)) {
        headless_frame_passed();
        frames_elapsed();
        return;
    }
    const sint64 spin_ns = 1500000;
    sint64 deadline = shell.frame_stamp + shell.ticks_per_frame;
    sint64 rest = deadline - clock_now_ns() - spin_ns;
    if (rest > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(rest));
    while (frames_elapsed() == 0) {}
}

uint64_t elapsed_ms() { return uint64_t(clock_now_ns() / 1000000); }

void idle_pause() {
    if (headless_on.load(std::memory_order_relaxed)) return;
    std::this_thread::sleep_for(std::chrono::microseconds(900));
}

void timer_tick() {
    // One writer, so load and store need not be one atomic step.
    sint32 c = shell.colour_counter.load(std::memory_order_relaxed);
    shell.colour_counter.store((c + 1) & 255, std::memory_order_relaxed);
}
