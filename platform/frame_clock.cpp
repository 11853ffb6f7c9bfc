// The 60 Hz frame clock, the millisecond clock and the 5 ms colour tick.
#include "platform/shell_internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#ifdef __linux__
#include <pthread.h>
#endif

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
    // Sleeps overshoot by tens of microseconds: spin only the last stretch.
    const sint64 spin_ns = 300000;
    sint64 deadline = shell.frame_stamp + shell.ticks_per_frame;
    sint64 rest = deadline - clock_now_ns() - spin_ns;
    if (rest > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(rest));
    while (frames_elapsed() == 0) {}
}

void name_this_thread(const char* name) {
#ifdef __linux__
    pthread_setname_np(pthread_self(), name);  // at most 15 characters
#else
    (void)name;
#endif
}

uint64_t elapsed_ms() { return uint64_t(clock_now_ns() / 1000000); }

namespace {
// Input events counted by the window thread; the editor remembers how many it
// had seen when its last wait ended. The colour ticker shares the lock.
struct IDLE_WAIT {
    std::mutex lock;
    std::condition_variable woken;        // the editor's wait
    uint64_t arrived = 0;
    uint64_t seen = 0;
    bool editor_blocked = false;
    std::condition_variable ticker_wake;  // the ticker's wait
    bool ticker_stopping = false;
    std::thread ticker;
};
IDLE_WAIT idle_wait;

void run_colour_ticker() {
    name_this_thread("colour tick");
    const auto tick = std::chrono::milliseconds(5);
    std::unique_lock<std::mutex> hold(idle_wait.lock);
    auto next = steady::now() + tick;
    while (!idle_wait.ticker_stopping) {
        if (idle_wait.editor_blocked) {
            idle_wait.ticker_wake.wait(hold, [] { return idle_wait.ticker_stopping || !idle_wait.editor_blocked; });
            next = steady::now() + tick;
            continue;
        }
        if (idle_wait.ticker_wake.wait_until(hold, next, [] { return idle_wait.ticker_stopping || idle_wait.editor_blocked; }))
            continue;
        timer_tick();  // missed ticks are not made up
        next += tick;
        auto now = steady::now();
        if (next <= now) next = now + tick;
    }
}
}  // namespace

void start_colour_ticker() {
    stop_colour_ticker();
    {
        std::lock_guard<std::mutex> hold(idle_wait.lock);
        idle_wait.ticker_stopping = false;
        idle_wait.editor_blocked = false;
    }
    idle_wait.ticker = std::thread(run_colour_ticker);
}

void stop_colour_ticker() {
    if (!idle_wait.ticker.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(idle_wait.lock);
        idle_wait.ticker_stopping = true;
    }
    idle_wait.ticker_wake.notify_all();
    idle_wait.ticker.join();
}

void input_arrived() {
    {
        std::lock_guard<std::mutex> hold(idle_wait.lock);
        idle_wait.arrived++;
    }
    idle_wait.woken.notify_one();
}

void idle_pause(uint64_t deadline_ms) {
    if (headless_on.load(std::memory_order_relaxed)) return;
    std::unique_lock<std::mutex> hold(idle_wait.lock);
    uint64_t now = elapsed_ms();
    if (deadline_ms > now && idle_wait.arrived == idle_wait.seen) {
        // Waits are cut to a second so a clock step never strands the editor.
        uint64_t rest = std::min<uint64_t>(deadline_ms - now, 1000);
        idle_wait.editor_blocked = true;
        idle_wait.woken.wait_for(hold, std::chrono::milliseconds(rest),
                                 [] { return idle_wait.arrived != idle_wait.seen; });
        idle_wait.editor_blocked = false;
        idle_wait.ticker_wake.notify_one();
    }
    idle_wait.seen = idle_wait.arrived;
}

void timer_tick() {
    // One writer, so load and store need not be one atomic step.
    sint32 c = shell.colour_counter.load(std::memory_order_relaxed);
    shell.colour_counter.store((c + 1) & 255, std::memory_order_relaxed);
}
