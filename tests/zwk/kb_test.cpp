/*
 * Feeds raw scan codes to the keyboard module and checks the codes, key states and lock flags that
 * result. Presses are queued as they arrive and translated when keyboard_next_key reads them, so
 * most tests follow a cycle of press, release and read. A modifier press takes a place in the
 * queue but yields kKeyNone; helpers drain it so that the next read belongs to the key under test.
 * Layout, locks and flags are module state, which is why tests set or undo them explicitly.
 */
#include "zwk/kb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Scan codes of a press; the release is the same number with bit 7 set, so 42 is released by 170.
constexpr uint8_t kLShift = 42;
constexpr uint8_t kRShift = 54;
constexpr uint8_t kLCtrl = 29;
constexpr uint8_t kLAlt = 56;
constexpr uint8_t kCaps = 58;
constexpr uint8_t kNum = 69;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // keyboard_start returns -1 if the keyboard is already running, so a stop has to come
        // first.
        keyboard_stop();
        keyboard_resume();
        keyboard_enable_keypad();
        keyboard_use_numlock();
        ASSERT_EQ(keyboard_start(), 0);
        // Start from all locks off whatever the host says.
        const int locks = keyboard_lock_state();
        if (locks & kLockNum) {
            // A tap toggles a lock, so only locks reported as on are tapped; the drain at the end
            // removes these presses from the queue.
            tap(kNum);
        }
        if (locks & kLockCaps) {
            tap(kCaps);
        }
        if (locks & kLockScroll) {
            tap(70);
        }
        drain();
    }
    void TearDown() override { keyboard_stop(); }

    static void press(uint8_t scan) { keyboard_feed_scancode(scan); }
    static void release(uint8_t scan) { keyboard_feed_scancode(static_cast<uint8_t>(scan | 0x80)); }
    static void tap(uint8_t scan)
    {
        press(scan);
        release(scan);
    }
    static void press_extended(uint8_t scan)
    {
        // The prefix 224 applies to one following byte, so the release needs a prefix of its own.
        keyboard_feed_scancode(224);
        keyboard_feed_scancode(scan);
    }
    static void release_extended(uint8_t scan)
    {
        keyboard_feed_scancode(224);
        keyboard_feed_scancode(static_cast<uint8_t>(scan | 0x80));
    }
    // Takes everything queued; presses without a code (Shift, Ctrl) give -1 as they go.
    static void drain()
    {
        // A fixed number of reads, because kKeyNone may come from a Shift press with more keys
        // behind it. 64 reads are enough for a queue that holds 63 presses.
        for (int i = 0; i < 64; ++i) {
            keyboard_next_key();
        }
    }
    // The next code other than -1.
    static int next()
    {
        for (int i = 0; i < 64; ++i) {
            const int code = keyboard_next_key();
            if (code != kKeyNone) {
                return code;
            }
        }
        return kKeyNone;
    }
    // The code of one key pressed with the given modifier keys held.
    static int code_with(std::initializer_list<uint8_t> mods, uint8_t scan)
    {
        for (uint8_t m : mods) {
            press(m);
        }
        // With the modifier presses gone, the single read below returns the code of scan itself.
        drain();
        tap(scan);
        const int code = keyboard_next_key();
        for (uint8_t m : mods) {
            release(m);
        }
        drain();
        return code;
    }
};

TEST_F(KeyboardTest, NotStartedGivesNothing)
{
    keyboard_stop();
    // A code fed while stopped is dropped, not kept for the next start.
    keyboard_feed_scancode(30);
    EXPECT_EQ(keyboard_next_key(), kKeyNone);
    EXPECT_EQ(keyboard_start(), 0);
    EXPECT_EQ(keyboard_start(), -1);
}

// A modifier of 184 stands for the extended key 56, the right Alt. It needs this special value
// because feeding 184 as it is would mean the release of key 56.
struct CodeCase {
    int layout;
    std::vector<uint8_t> mods;
    uint8_t scan;
    int expected;
};

TEST_F(KeyboardTest, TranslatesThroughTheLayoutTables)
{
    // Some expected values can be derived: Alt with scan 16 gives 256 + 16 = 272, the unmodified
    // function key 59 gives 256 + 59 = 315, and Ctrl with 'z', the 26th letter, gives 26.
    const CodeCase cases[] = {
        // English by rule.
        {0, {}, 30, 'a'},
        {0, {kLShift}, 30, 'A'},
        {0, {kLAlt}, 16, 272},
        {0, {kLAlt}, 44, 300},
        {0, {kLCtrl}, 44, 26},
        {0, {}, 59, 315},
        {0, {kLShift}, 68, 349},
        {0, {kLCtrl}, 59, 350},
        {0, {kLAlt}, 88, 396},
        {0, {kLCtrl}, 14, 127},
        {0, {kLCtrl}, 28, 10},
        {0, {kLAlt}, 76, kKeyAltPad5},
        {0, {kLCtrl}, 76, 399},
        {0, {kLAlt}, 83, kKeyNone},
        {0, {kLCtrl}, 43, 192},
        {0, {kLShift}, 3, '@'},
        {0, {}, 56, kKeyNone},
        {0, {}, 0, kKeyNone},
        {0, {}, 86, kKeyNone},
        // French rows that differ.
        {1, {}, 16, 'a'},
        {1, {kLShift}, 2, '1'},
        {1, {}, 2, '&'},
        {1, {}, 3, 233},
        {1, {184}, 3, 152},
        {1, {}, 50, ','},
        {1, {kLCtrl}, 39, 13},
        {1, {}, 86, '<'},
        // German.
        {2, {}, 21, 'z'},
        {2, {}, 44, 'y'},
        {2, {184}, 16, '@'},
        {2, {}, 12, 223},
        {2, {kLShift}, 83, ','},
        {2, {}, 55, 215},
        {2, {}, 0, kKeyNone},
        // Italian.
        {3, {}, 26, 232},
        {3, {184}, 39, '@'},
        {3, {}, 0, '`'},
        {3, {kLShift}, 0, '~'},
        // Spanish.
        {4, {}, 39, 241},
        {4, {kLShift}, 39, 209},
        {4, {}, 13, 161},
        {4, {kLShift}, 0, '~'},
    };
    for (const CodeCase& c : cases) {
        keyboard_set_layout(c.layout);
        std::vector<uint8_t> mods = c.mods;
        for (uint8_t m : mods) {
            if (m == 184) {
                press_extended(56);
            } else {
                press(m);
            }
        }
        // Removes the presses of the modifiers, which are still held, so the read below sees the
        // tested key.
        drain();
        tap(c.scan);
        EXPECT_EQ(keyboard_next_key(), c.expected) << "layout " << c.layout << " scan " << int(c.scan);
        for (uint8_t m : mods) {
            if (m == 184) {
                release_extended(56);
            } else {
                release(m);
            }
        }
        drain();
    }
}

TEST_F(KeyboardTest, ExtendedAndKeypadKeysFollowNumLock)
{
    press_extended(72);
    // Extended keys have their own state slot at scan + 128, here 72 + 128 = 200, apart from
    // keypad key 72.
    EXPECT_EQ(keyboard_key_state(200), kKeyDown);
    release_extended(72);
    EXPECT_EQ(keyboard_next_key(), 328);
    // With Num Lock off, keypad 72 gives the same 256 + 72 = 328 as the extended key. With it on,
    // the key gives '8', and Shift turns it back to 328.
    EXPECT_EQ(code_with({}, 72), 328);
    tap(kNum);
    drain();
    EXPECT_EQ(code_with({}, 72), '8');
    EXPECT_EQ(code_with({kLShift}, 72), 328);
    EXPECT_EQ(code_with({kLAlt}, 72), 408);
    keyboard_ignore_numlock();
    // Num Lock is still on here; ignoring it makes the keypad act as if it were off.
    EXPECT_EQ(code_with({}, 72), 328);
    keyboard_use_numlock();
    keyboard_disable_keypad();
    EXPECT_EQ(code_with({}, 72), kKeyNone);
    // Disabling the keypad silences its operator keys as well as its digits.
    EXPECT_EQ(code_with({}, 78), kKeyNone);
    keyboard_enable_keypad();
    EXPECT_EQ(code_with({}, 78), '+');
}

TEST_F(KeyboardTest, CapsLockPerLayout)
{
    tap(kCaps);
    drain();
    EXPECT_EQ(keyboard_lock_state() & kLockCaps, kLockCaps);
    EXPECT_EQ(code_with({}, 30), 'A');
    // Shift and Caps Lock cancel out for letters, while the digit row below follows Shift alone.
    EXPECT_EQ(code_with({kLShift}, 30), 'a');
    EXPECT_EQ(code_with({}, 2), '1');
    EXPECT_EQ(code_with({kRShift}, 2), '!');
    tap(kCaps);
    drain();
    EXPECT_EQ(keyboard_lock_state() & kLockCaps, 0);

    // French: Caps Lock is a held Shift for every key.
    keyboard_set_layout(1);
    tap(kCaps);
    drain();
    EXPECT_EQ(code_with({}, 2), '1');
    // The second press does not switch the lock off in this layout: scan 16 still gives 'A'.
    tap(kCaps);
    drain();
    EXPECT_EQ(code_with({}, 16), 'A');

    // German: a second Caps Lock press leaves it on; Shift turns it off.
    keyboard_set_layout(2);
    // On a layout that toggles, two taps would cancel each other; here the lock must still be on.
    tap(kCaps);
    tap(kCaps);
    drain();
    EXPECT_EQ(keyboard_lock_state() & kLockCaps, kLockCaps);
    tap(kRShift);
    drain();
    EXPECT_EQ(keyboard_lock_state() & kLockCaps, 0);

    // Caps Lock with Ctrl down does nothing; the translator can be told to drop it.
    keyboard_set_layout(0);
    press(kLCtrl);
    tap(kCaps);
    release(kLCtrl);
    drain();
    EXPECT_EQ(keyboard_lock_state() & kLockCaps, 0);
    tap(kCaps);
    keyboard_caps_lock_off();
    drain();
    EXPECT_EQ(code_with({}, 30), 'a');

    // Spanish: letters only.
    keyboard_set_layout(4);
    tap(kCaps);
    drain();
    EXPECT_EQ(code_with({}, 30), 'A');
    EXPECT_EQ(code_with({}, 2), '1');
}

TEST_F(KeyboardTest, DeadKeysCompose)
{
    keyboard_set_layout(1);
    // Scan 26 is the circumflex. A read before the vowel returns kKeyNone without losing the
    // accent, and scan 16, 'a', then completes it as 226.
    tap(26);
    EXPECT_EQ(keyboard_next_key(), kKeyNone) << "the dead key waits for its vowel";
    tap(16);
    EXPECT_EQ(keyboard_next_key(), 226);
    EXPECT_EQ(keyboard_next_key(), kKeyNone);

    tap(26);
    // A Shift tap in between does not end the wait. The result is 194, the capital form, and one
    // code stands for the whole sequence.
    tap(kLShift);
    EXPECT_EQ(keyboard_next_key(), kKeyNone);
    tap(16);
    EXPECT_EQ(keyboard_next_key(), 194);
    EXPECT_EQ(keyboard_next_key(), kKeyNone);

    // 'x' takes no circumflex, so the accent's own code 136 comes first and the letter follows on
    // the next read.
    tap(26);
    tap(45);
    EXPECT_EQ(keyboard_next_key(), 136);
    EXPECT_EQ(keyboard_next_key(), 'x');

    // Shifted French dead key: diaeresis.
    press(kLShift);
    tap(26);
    // Shift is up again before the vowel arrives, so the diaeresis belongs to the moment the dead
    // key was pressed. next() skips the empty code of the Shift press.
    release(kLShift);
    tap(18);
    EXPECT_EQ(next(), 235);

    // German acute, grave; the circumflex key with Shift is no dead key.
    keyboard_set_layout(2);
    tap(13);
    tap(22);
    EXPECT_EQ(keyboard_next_key(), 250);
    press(kLShift);
    tap(13);
    release(kLShift);
    tap(24);
    EXPECT_EQ(next(), 242);
    press(kLShift);
    tap(41);
    release(kLShift);
    EXPECT_EQ(next(), 186);

    // Spanish: both dead keys.
    keyboard_set_layout(4);
    tap(40);
    tap(23);
    EXPECT_EQ(keyboard_next_key(), 237);
    tap(26);
    tap(18);
    EXPECT_EQ(keyboard_next_key(), 232);

    // No dead keys in English or Italian.
    keyboard_set_layout(3);
    // The same scan code 26 that waits for a vowel in the French layout gives its letter at once
    // here.
    tap(26);
    EXPECT_EQ(keyboard_next_key(), 232);
}

TEST_F(KeyboardTest, DeadKeyFollowedOnlyByShiftsDoesNotStallAFullBuffer)
{
    keyboard_set_layout(1);
    tap(26);
    // 1 + 70 presses are more than the 63 places, so a vowel could no longer get in. The accent
    // must then come out alone instead of waiting for ever.
    for (int i = 0; i < 70; ++i) {
        tap(kLShift);
    }
    EXPECT_EQ(keyboard_next_key(), 136);
    EXPECT_EQ(keyboard_next_key(), kKeyNone) << "the Shift presses translate to nothing";
}

TEST_F(KeyboardTest, BufferHoldsSixtyThreePresses)
{
    for (int i = 0; i < 64; ++i) {
        // The first 63 taps are 'a' and the last is 's', so a final 'a' shows that the extra press
        // was dropped. The 64 releases take no places in the queue.
        tap(i < 63 ? 30 : 31);
    }
    int count = 0;
    int last = 0;
    for (int code = keyboard_next_key(); code != kKeyNone; code = keyboard_next_key()) {
        ++count;
        last = code;
    }
    EXPECT_EQ(count, 63);
    EXPECT_EQ(last, 'a');
}

TEST_F(KeyboardTest, KeyStatesAndDownCount)
{
    press(30);
    // A press with no release in between is auto-repeat: the state becomes held, and the key still
    // counts once as down.
    press(30);
    EXPECT_EQ(keyboard_key_state(30), kKeyHeld);
    press(31);
    EXPECT_EQ(keyboard_down_count(), 2);
    release(30);
    EXPECT_EQ(keyboard_key_state(30), kKeyUp);
    EXPECT_EQ(keyboard_down_count(), 1);
    // 255 is the release of key 127, 0 an ordinary press.
    keyboard_feed_scancode(255);
    EXPECT_EQ(keyboard_down_count(), 1);
    keyboard_feed_scancode(0);
    EXPECT_EQ(keyboard_key_state(0), kKeyDown);
    EXPECT_EQ(keyboard_down_count(), 2);
}

TEST_F(KeyboardTest, CtrlBreakFlushesEverything)
{
    tap(30);
    press(31);
    // Extended 70 is Break. It clears the queued 'a', the held key 31 and its own press, so no key
    // is left down.
    press_extended(70);
    EXPECT_EQ(keyboard_down_count(), 0);
    EXPECT_EQ(keyboard_key_state(31), kKeyUp);
    EXPECT_EQ(keyboard_next_key(), kKeyNone);
}

TEST_F(KeyboardTest, FindKeyAndLayoutChoice)
{
    // The lookup runs the current layout backwards, from code to scan code, so 'a' moves from 30
    // to 16 in the French layout.
    EXPECT_EQ(keyboard_find_key('a'), 30);
    EXPECT_EQ(keyboard_find_key(kKeyNone), -1);
    EXPECT_EQ(keyboard_find_key(328), 72);
    keyboard_set_layout(1);
    EXPECT_EQ(keyboard_find_key('a'), 16);
    // Layouts outside 0 to 4 are ignored, and layout 1 stays in force.
    keyboard_set_layout(5);
    keyboard_set_layout(-1);
    EXPECT_EQ(keyboard_get_layout(), 1);
    keyboard_set_layout(3);
    // 0 is a valid scan code here, so a failed search has to be told by -1.
    EXPECT_EQ(keyboard_find_key('`'), 0);
}

TEST_F(KeyboardTest, Flags)
{
    keyboard_suspend();
    EXPECT_EQ(keyboard_is_suspended(), 1);
    keyboard_resume();
    EXPECT_EQ(keyboard_is_suspended(), 0);
    keyboard_disable_keypad();
    EXPECT_EQ(keyboard_keypad_disabled(), 1);
    keyboard_enable_keypad();
    keyboard_ignore_numlock();
    EXPECT_EQ(keyboard_numlock_ignored(), 1);
    keyboard_use_numlock();
    EXPECT_EQ(keyboard_numlock_ignored(), 0);
}

}  // namespace
