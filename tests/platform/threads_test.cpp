// The window thread's side and the editor's side running at once (run under
// ThreadSanitizer too).
#include "platform/platform.h"
#include "platform/shell_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace {

std::atomic<bool> wake_flag{false};
void raise_wake_flag() { wake_flag.store(true); }

TEST(ShellThreads, KeysTicksAndPresentationAcrossTwoThreads) {
    headless_start();
    headless_stop();  // real clocks, like a real run
    uint8* pixels = create_screen_dib(1024, 768);
    ASSERT_NE(pixels, nullptr);
    uint8 palette[768];
    // 768 bytes: three components for each of 256 colours, each kept within 0..63.
    for (int i = 0; i < 768; i++) palette[i] = uint8(i % 64);
    present_wakeup.store(raise_wake_flag);

    const int presses = 3000;
    std::atomic<bool> editor_done{false};
    uint64_t shown = 0;
    std::thread window([&] {
        for (int i = 0; i < presses; i++) {
            for (;;) {  // wait for room so no press is dropped
                // The lock is retaken on every spin, so each check sees key_count as it stands
                // under key_lock.
                std::lock_guard<std::mutex> hold(shell.key_lock);
                if (shell.key_count < KEY_QUEUE_SIZE) break;
            }
            // A press and a release per loop; the editor side counts only pops that return 0x1E.
            key_message(0x1E, true);
            key_message(0x1E, false);
            timer_tick();
            shell.button_bits.store(i & 3, std::memory_order_relaxed);
            // Presentation work runs only after a wakeup was raised, and shown exists only so the
            // pixel read is used.
            if (wake_flag.exchange(false)) {
                present_wakeup_done();
                std::lock_guard<std::mutex> hold(presentation_lock());
                RECT32 r;
                if (take_dirty_rect(r)) shown += window_image()[size_t(r.top) * CLIENT_WIDTH + r.left];
            }
        }
        while (!editor_done.load()) std::this_thread::yield();
    });

    int popped = 0;
    int frame = 0;
    while (popped < presses) {
        if (pop_key() == 0x1E) popped++;
        read_mouse();
        read_qualifiers();
        int c = colour_counter.load(std::memory_order_relaxed);
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 256);
        // Rows cycle with frame % 768, so each blit covers one 16 by 1 strip of a row the loop
        // just wrote.
        pixels[(frame % 768) * 1024] = uint8(frame);
        blit_rect(0, frame % 768, 16, 1, palette);
        frame++;
    }
    editor_done.store(true);
    window.join();
    // Clears the hook so nothing later calls this test's function.
    present_wakeup.store(nullptr);
    EXPECT_EQ(popped, presses);
    EXPECT_EQ(pop_key(), 0);
    // After join, every window iteration has run; the test expects presses modulo 256, which is
    // 184 for 3000.
    EXPECT_EQ(colour_counter.load(), presses % 256);
    (void)shown;
}

}  // namespace
