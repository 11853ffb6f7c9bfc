#include "platform/platform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const uint8 SC_A = 0x1E, SC_B = 0x30;

class KeyQueue : public ::testing::Test {
protected:
    void SetUp() override { headless_start(); }
    static std::vector<int> drain() {
        std::vector<int> codes;
        while (uint8 c = pop_key()) codes.push_back(c);
        return codes;
    }
    static void fill_queue() {
        key_message(SC_A, true);
        while (key_count < KEY_QUEUE_SIZE) key_message(SC_A, true);  // key repeat
        key_message(SC_A, false);
    }
};

TEST_F(KeyQueue, KeyRepeatQueuesTheHeldKeyAgain) {
    key_message(SC_A, true);
    key_message(SC_A, true);
    key_message(SC_A, true);
    key_message(SC_A, false);
    EXPECT_EQ(drain(), (std::vector<int>{SC_A, SC_A, SC_A}));
}

TEST_F(KeyQueue, HeldKeyIsQueuedAtEveryOtherKeyMessageInCodeOrder) {
    key_message(SC_B, true);   // held first, but the snapshot walks codes upwards
    key_message(SC_A, true);
    key_message(SC_A, false);
    key_message(SC_B, false);
    EXPECT_EQ(drain(), (std::vector<int>{SC_B, SC_A, SC_B, SC_B}));

    key_message(SC_A, true);
    key_message(SC_B, true);
    key_message(SC_B, false);
    EXPECT_EQ(drain(), (std::vector<int>{SC_A, SC_A, SC_B, SC_A}));
}

struct ModifierCase { uint8 scan; bool queued; int qualifiers; };

TEST_F(KeyQueue, LeftModifiersAreNeverQueuedRightOnesAreQueuedAndMirrored) {
    const ModifierCase cases[] = {
        {SC_LSHIFT, false, 0x02}, {SC_RSHIFT, true, 0x03},
        {SC_LCTRL, false, 0x04},  {SC_RCTRL, true, 0x04},
        {SC_LALT, false, 0x08},   {SC_RALT, true, 0x08},
    };
    for (const ModifierCase& c : cases) {
        SCOPED_TRACE(int(c.scan));
        headless_start();
        key_message(c.scan, true);
        EXPECT_EQ(read_qualifiers(), 0x80 | c.qualifiers);
        key_message(c.scan, false);
        EXPECT_EQ(read_qualifiers(), 0x80);
        EXPECT_EQ(drain(), c.queued ? std::vector<int>{c.scan} : std::vector<int>{});
    }
}

TEST_F(KeyQueue, QualifierMessagesQueueNoCopiesOfHeldKeys) {
    // A held key is queued again at other keys' messages, but not when Shift,
    // Ctrl or Alt goes down or up: a chord whose qualifier is let go first
    // must not leave the plain key behind it.
    for (uint8 modifier : {SC_LSHIFT, SC_RSHIFT, SC_LCTRL, SC_RCTRL, SC_LALT, SC_RALT}) {
        SCOPED_TRACE(int(modifier));
        headless_start();
        const bool right_hand = modifier == SC_RSHIFT || modifier == SC_RCTRL || modifier == SC_RALT;
        key_message(modifier, true);
        key_message(SC_A, true);
        key_message(modifier, false);  // let go first
        key_message(SC_A, false);
        std::vector<int> want;
        if (right_hand) want = {modifier, SC_A, modifier};  // its press, then A's in code order
        else want = {SC_A};
        EXPECT_EQ(drain(), want);

        key_message(SC_A, true);
        key_message(modifier, true);   // pressed while A is held
        key_message(modifier, false);
        key_message(SC_A, false);
        want = right_hand ? std::vector<int>{SC_A, modifier} : std::vector<int>{SC_A};
        EXPECT_EQ(drain(), want);
    }
}

TEST_F(KeyQueue, MirroredModifierDoesNotOutliveItsRightHandKey) {
    key_message(SC_RCTRL, true);
    key_message(SC_A, true);
    EXPECT_NE(key_state[SC_LCTRL].load(), 0);
    key_message(SC_RCTRL, false);
    EXPECT_EQ(key_state[SC_LCTRL].load(), 0);
    EXPECT_EQ(read_qualifiers(), 0x80);
    // With both Ctrl keys held, letting go of the right one keeps the left.
    key_message(SC_LCTRL, true);
    key_message(SC_RCTRL, true);
    key_message(SC_RCTRL, false);
    EXPECT_EQ(read_qualifiers() & 0x04, 0x04);
}

TEST_F(KeyQueue, LockTogglesFlipAtEveryCallWhileTheirKeyIsHeld) {
    const struct { uint8 scan; int bit; } cases[] = {
        {SC_INSERT, 0x80}, {SC_CAPSLOCK, 0x40}, {SC_NUMLOCK, 0x20}, {SC_SCROLLLOCK, 0x10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.scan));
        headless_start();
        int before = read_qualifiers() & c.bit;
        EXPECT_EQ(before, c.bit == 0x80 ? 0x80 : 0);  // insert starts on
        key_message(c.scan, true);
        EXPECT_EQ(read_qualifiers() & c.bit, before ^ c.bit);
        EXPECT_EQ(read_qualifiers() & c.bit, before);  // held across two calls: back again
        EXPECT_EQ(read_qualifiers() & c.bit, before ^ c.bit);
        key_message(c.scan, false);
        EXPECT_EQ(read_qualifiers() & c.bit, before ^ c.bit);
        EXPECT_EQ(read_qualifiers() & c.bit, before ^ c.bit);
        EXPECT_EQ(read_qualifiers() & 0xF0 & ~c.bit, c.bit == 0x80 ? 0 : 0x80);  // the others stay
    }
}

TEST_F(KeyQueue, FullQueueDropsCodesUntilOneIsPopped) {
    key_message(SC_A, true);
    for (int i = 0; i < 70; i++) key_message(SC_A, true);
    EXPECT_EQ(key_count, KEY_QUEUE_SIZE);
    EXPECT_EQ(pop_key(), SC_A);
    EXPECT_EQ(key_queue[KEY_QUEUE_SIZE - 1], 0);  // the last place is cleared by the shift
    key_message(SC_B, true);  // room for one of the two held keys: the lower code wins
    EXPECT_EQ(key_count, KEY_QUEUE_SIZE);
    EXPECT_EQ(key_queue[KEY_QUEUE_SIZE - 1], SC_A);
}

TEST_F(KeyQueue, NothingIsMirroredWhileTheQueueIsFull) {
    fill_queue();
    key_message(SC_RSHIFT, true);
    EXPECT_EQ(key_count, KEY_QUEUE_SIZE);
    EXPECT_EQ(read_qualifiers(), 0x80 | 0x01);  // right Shift seen, not mirrored into left
    pop_key();
    key_message(SC_RSHIFT, true);
    EXPECT_EQ(read_qualifiers(), 0x80 | 0x03);
}

TEST_F(KeyQueue, PopOnEmptyQueueGivesZeroAndKeepsTheCount) {
    EXPECT_EQ(pop_key(), 0);
    EXPECT_EQ(key_count, 0);
    key_message(SC_A, true);
    key_message(SC_A, false);
    EXPECT_EQ(pop_key(), SC_A);
    EXPECT_EQ(pop_key(), 0);
    EXPECT_EQ(key_count, 0);
}

TEST_F(KeyQueue, FlushDiscardsWaitingKeys) {
    fill_queue();
    flush_key_queue();
    EXPECT_EQ(key_count, 0);
    EXPECT_EQ(pop_key(), 0);
    key_message(SC_B, true);
    EXPECT_EQ(drain(), std::vector<int>{SC_B});
}

}  // namespace
