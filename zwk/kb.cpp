/*
 * Translates a stream of keyboard scan bytes into character and function-key codes for five
 * layouts. keyboard_feed_scancode tracks which keys are down, updates the locks and buffers each
 * press with the modifiers of that moment; keyboard_next_key later takes presses out, applies Caps
 * Lock and dead keys, and looks the code up in the layout table. All of this shares the one State
 * object g. keyboard_start has to run before keyboard_next_key returns anything, while the table
 * is also built on demand for keyboard_find_key. Flushing empties the buffer and key states but
 * leaves locks and layout alone.
 */
#include "zwk/kb.h"

#include "host/host_keys.h"
#include "host/host_time.h"
#include "zwk/dinput.h"
#include "zwk/input.h"
#include "zwk/record.h"

#include <cstring>

namespace {

// Event modifier flags.
constexpr uint16_t kModCaps = 0x001;
constexpr uint16_t kModNum = 0x002;
constexpr uint16_t kModScroll = 0x004;
constexpr uint16_t kModLeftShift = 0x008;
constexpr uint16_t kModRightShift = 0x010;
constexpr uint16_t kModLeftAlt = 0x020;
constexpr uint16_t kModRightAlt = 0x040;
constexpr uint16_t kModLeftCtrl = 0x080;
constexpr uint16_t kModRightCtrl = 0x100;
constexpr uint16_t kModShift = kModLeftShift | kModRightShift;
constexpr uint16_t kModCtrl = kModLeftCtrl | kModRightCtrl;

// Key indices with a meaning of their own.
constexpr int kKeyLeftShift = 42;
constexpr int kKeyRightShift = 54;
constexpr int kKeyLeftAlt = 56;
constexpr int kKeyRightAlt = 184;
constexpr int kKeyLeftCtrl = 29;
constexpr int kKeyRightCtrl = 157;
constexpr int kKeyCapsLock = 58;
constexpr int kKeyNumLock = 69;
constexpr int kKeyScrollLock = 70;
constexpr int kKeyCtrlBreak = 198;

// One slot stays empty to tell a full buffer from an empty one, so it holds 63 presses.
constexpr int kBufferSize = 64;

// Table columns: a spare, then normal, Shift, left Alt, right Alt, Ctrl.
enum Column { kColSpare, kColNormal, kColShift, kColLeftAlt, kColRightAlt, kColCtrl, kColumns };

struct Row {
    int16_t code[kColumns];
};

// mods is taken when the key goes down, so releasing Shift before the event is read does not
// change the character.
struct KeyEvent {
    uint16_t key;
    uint16_t mods;
};

// One replacement row of a national layout: key index, then normal, Shift, left Alt, right Alt,
// Ctrl.
struct LayoutRow {
    int16_t key;
    int16_t normal;
    int16_t shift;
    int16_t left_alt;
    int16_t right_alt;
    int16_t ctrl;
};

// Marks a table cell without a code. It equals kInputNone, so input_cycle drops such a press after
// it has been taken from the buffer.
constexpr int16_t N = -1;

// Each row replaces the whole English row, Alt and Ctrl included. Letters that move keep the Alt
// code of their US position: key 16 now gives 'a' (97) with 286 = 256 + 30, since 'a' sits at 30
// on the US layout.
constexpr LayoutRow kFrench[] = {
    {2, 38, 49, N, N, N},        {3, 233, 50, N, 152, N},     {4, 34, 51, N, 35, N},   {5, 39, 52, N, 123, N},
    {6, 40, 53, N, 91, N},       {7, 150, 54, N, 166, N},     {8, 232, 55, N, 96, N},  {9, 95, 56, N, 92, N},
    {10, 231, 57, N, 136, N},    {11, 224, 48, N, 64, N},     {12, 41, 176, N, 93, N}, {13, 61, 43, N, 125, N},
    {16, 97, 65, 286, 286, 1},   {17, 122, 90, 300, 300, 26}, {26, 136, 168, N, N, N}, {27, 36, 163, N, 164, N},
    {30, 113, 81, 272, 272, 17}, {39, 109, 77, 306, 306, 13}, {40, 249, 37, N, N, N},  {41, 178, N, N, N, N},
    {43, 42, 181, N, N, N},      {44, 119, 87, 273, 273, 23}, {50, 44, 63, N, N, N},   {51, 59, 46, N, N, N},
    {52, 58, 47, N, N, N},       {53, 33, 167, N, N, N},      {86, 60, 62, N, N, N},
};

constexpr LayoutRow kGerman[] = {
    {3, 50, 34, N, 178, N},  {4, 51, 167, N, 179, N},     {7, 54, 38, N, N, N},        {8, 55, 166, N, 123, N},
    {9, 56, 40, N, 91, N},   {10, 57, 41, N, 93, N},      {11, 48, 61, N, 125, N},     {12, 223, 63, N, 92, N},
    {13, 180, 96, N, N, N},  {16, 113, 81, 272, 64, 17},  {21, 122, 90, 300, 300, 26}, {26, 252, 220, N, N, N},
    {27, 43, 42, N, 152, N}, {39, 246, 214, N, N, N},     {40, 228, 196, N, N, N},     {41, 136, 186, N, N, N},
    {43, 35, 39, N, N, N},   {44, 121, 89, 277, 277, 25}, {50, 109, 77, 306, 181, 13}, {51, 44, 59, N, N, N},
    {52, 46, 58, N, N, N},   {53, 150, 151, N, N, N},     {55, 215, 215, N, N, N},     {83, 339, 44, N, 419, 403},
    {86, 60, 62, N, 166, N}, {181, 247, 247, N, N, 3},
};

// Key 0 is a real key here and in the Spanish table: for these layouts input_build_key_table sends
// key code 41 as scan 0. Row 41 serves another key, the one with code 43.
constexpr LayoutRow kItalian[] = {
    {0, 96, 126, N, N, N},    {3, 50, 34, N, N, N},     {4, 51, 163, N, N, N},    {7, 54, 38, N, N, N},
    {8, 55, 47, N, N, N},     {9, 56, 40, N, N, N},     {10, 57, 41, N, N, N},    {11, 48, 61, N, N, N},
    {12, 39, 63, N, N, N},    {13, 236, 94, N, N, N},   {26, 232, 233, N, 91, N}, {27, 43, 42, N, 93, N},
    {39, 242, 231, N, 64, N}, {40, 224, 176, N, 35, N}, {41, 92, 124, N, N, N},   {43, 249, 167, N, N, N},
    {51, 44, 59, N, N, N},    {52, 46, 58, N, N, N},    {53, 45, 95, N, N, N},    {86, 60, 62, N, N, N},
};

constexpr LayoutRow kSpanish[] = {
    {0, 96, 126, N, N, N},     {2, 49, 33, N, 124, N},  {3, 50, 34, N, 64, N},     {4, 51, 149, N, 35, N},
    {7, 54, 38, N, 172, N},    {8, 55, 47, N, N, N},    {9, 56, 40, N, N, N},      {10, 57, 41, N, N, N},
    {11, 48, 61, N, N, N},     {12, 146, 63, N, N, N},  {13, 161, 191, N, N, N},   {26, 96, 94, N, 91, N},
    {27, 43, 42, N, 93, N},    {39, 241, 209, N, N, N}, {40, 168, 180, N, 123, N}, {41, 176, 170, N, 92, N},
    {43, 231, 199, N, 125, N}, {51, 44, 59, N, N, N},   {52, 46, 58, N, N, N},     {53, 45, 95, N, N, N},
    {86, 60, 62, N, N, N},
};

struct LayoutPatch {
    const LayoutRow* rows;
    int count;
};

constexpr LayoutPatch kPatches[kKeyboardLayouts] = {
    {nullptr, 0},
    {kFrench, static_cast<int>(sizeof(kFrench) / sizeof(kFrench[0]))},
    {kGerman, static_cast<int>(sizeof(kGerman) / sizeof(kGerman[0]))},
    {kItalian, static_cast<int>(sizeof(kItalian) / sizeof(kItalian[0]))},
    {kSpanish, static_cast<int>(sizeof(kSpanish) / sizeof(kSpanish[0]))},
};

// How Caps Lock acts: on the letter keys only (inverting Shift), or as a held Shift on all keys.
enum class CapsMode { kLetters, kAllKeys };

// Spanish keyboards shift only the letters under Caps Lock, like the US and Italian ones.
constexpr CapsMode kCapsModes[kKeyboardLayouts] = {
    CapsMode::kLetters, CapsMode::kAllKeys, CapsMode::kAllKeys, CapsMode::kLetters, CapsMode::kLetters,
};

// Accented vowels in a, e, i, o, u order (lower case; upper case is 32 less).
constexpr int16_t kCircumflex[5] = {226, 234, 238, 244, 251};
constexpr int16_t kDiaeresis[5] = {228, 235, 239, 246, 252};
constexpr int16_t kAcute[5] = {225, 233, 237, 243, 250};
constexpr int16_t kGrave[5] = {224, 232, 236, 242, 249};

// A key that joins with the following vowel. Each accent array is indexed by vowel_index, so its
// order must stay a, e, i, o, u.
struct DeadKey {
    int layout;
    int key;
    const int16_t* plain;    // accent without Shift
    const int16_t* shifted;  // accent with Shift; null: not a dead key with Shift
};

constexpr DeadKey kDeadKeys[] = {
    {1, 26, kCircumflex, kDiaeresis}, {2, 13, kAcute, kGrave},     {2, 41, kCircumflex, nullptr},
    {4, 26, kGrave, kCircumflex},     {4, 40, kAcute, kDiaeresis},
};

struct State {
    bool started = false;
    bool table_built = false;
    uint8_t keys[256] = {};
    // The keys pressed and not yet released, which a flush that keeps held keys does not forget.
    bool pressed[256] = {};
    // Counts the entries of keys that are not up; whoever changes keys has to keep it in step.
    int down_count = 0;
    int locks = 0;
    // 128 between a 224 byte and the byte after it, otherwise 0, so a two-byte key may arrive over
    // two calls.
    int prefix = 0;
    KeyEvent buffer[kBufferSize] = {};
    int write = 0;
    int read = 0;
    Row table[256] = {};
    int layout = 0;
    bool letter_key[256] = {};
    int vowel_index[256] = {};  // 0..4 for the keys carrying a, e, i, o, u; -1 otherwise
    bool suspended = false;
    bool keypad_disabled = false;
    bool numlock_ignored = false;
    uint32_t last_key_time = 0;
};

State g;

void set_row(int key, int16_t normal, int16_t shift, int16_t left_alt, int16_t right_alt, int16_t ctrl)
{
    Row& row = g.table[key];
    row.code[kColSpare] = -1;
    row.code[kColNormal] = normal;
    row.code[kColShift] = shift;
    row.code[kColLeftAlt] = left_alt;
    row.code[kColRightAlt] = right_alt;
    row.code[kColCtrl] = ctrl;
}

void build_english_table()
{
    for (int k = 0; k < 256; ++k) {
        set_row(k, N, N, N, N, N);
    }

    // Letters, by the US positions.
    constexpr const char* kLetterRows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr int kLetterStarts[3] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; kLetterRows[r][i] != '\0'; ++i) {
            const int k = kLetterStarts[r] + i;
            const int16_t c = static_cast<int16_t>(kLetterRows[r][i]);
            const int16_t alt = static_cast<int16_t>(256 + k);
            // 'q' is first in the row starting at 16, so key 16 gets 113, Shift 81, both Alts 256
            // + 16 = 272, and Ctrl 17, its place in the alphabet.
            set_row(k, c, static_cast<int16_t>(c - 32), alt, alt, static_cast<int16_t>(c - 'a' + 1));
        }
    }

    // Digit row and punctuation.
    struct Punct {
        int key;
        char normal;
        char shift;
    };
    constexpr Punct kPunct[] = {
        {2, '1', '!'},  {3, '2', '@'},  {4, '3', '#'},  {5, '4', '$'},   {6, '5', '%'},  {7, '6', '^'},
        {8, '7', '&'},  {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'},  {12, '-', '_'}, {13, '=', '+'},
        {26, '[', '{'}, {27, ']', '}'}, {39, ';', ':'}, {40, '\'', '"'}, {41, '`', '~'}, {43, '\\', '|'},
        {51, ',', '<'}, {52, '.', '>'}, {53, '/', '?'},
    };
    for (const Punct& p : kPunct) {
        set_row(p.key, p.normal, p.shift, N, N, N);
    }
    g.table[43].code[kColCtrl] = 192;

    set_row(1, 27, 27, 27, 27, 27);
    set_row(15, 9, 9, 9, 9, 9);
    set_row(57, 32, 32, 32, 32, 32);
    set_row(14, 8, 8, 8, 8, 127);
    set_row(28, 13, 13, 13, 13, 10);

    for (int i = 0; i < 10; ++i) {
        const int16_t alt = static_cast<int16_t>(360 + i);
        set_row(59 + i, static_cast<int16_t>(315 + i), static_cast<int16_t>(340 + i), alt, alt,
                static_cast<int16_t>(350 + i));
    }
    set_row(87, 389, 391, 395, 395, 393);
    set_row(88, 390, 392, 396, 396, 394);

    // Grey navigation keys and the keypad keys that share their codes.
    struct Nav {
        int grey;
        int pad;
        int16_t code;
        int16_t ctrl;
        char digit;
    };
    constexpr Nav kNav[] = {
        {199, 71, 327, 375, '7'}, {200, 72, 328, 397, '8'}, {201, 73, 329, 388, '9'}, {203, 75, 331, 371, '4'},
        {205, 77, 333, 372, '6'}, {207, 79, 335, 373, '1'}, {208, 80, 336, 401, '2'}, {209, 81, 337, 374, '3'},
        {210, 82, 338, 402, '0'}, {211, 83, 339, 403, '.'},
    };
    for (const Nav& n : kNav) {
        // Alt codes lie 80 above the plain ones, so 327 becomes 407. The pad key differs from its
        // grey twin in the Shift column, which holds the digit; Num Lock reaches it by inverting
        // Shift.
        const int16_t alt = static_cast<int16_t>(n.code + 80);
        set_row(n.grey, n.code, n.code, alt, alt, n.ctrl);
        set_row(n.pad, n.code, n.digit, alt, alt, n.ctrl);
    }
    set_row(76, 332, '5', kKeyAltPad5, kKeyAltPad5, 399);
    g.table[83].code[kColLeftAlt] = N;

    set_row(55, 42, 42, N, N, N);
    set_row(74, 45, 45, N, N, N);
    set_row(78, 43, 43, N, N, N);
    set_row(156, 13, 13, N, N, N);
    set_row(181, 47, 47, N, N, 3);
}

// Starting from the English table clears what the previous layout's rows left behind. Letters and
// vowels are found after patching, so they follow the layout: in French key 16 counts as the vowel
// 'a'. layout must lie within kPatches; keyboard_set_layout checks that.
void build_table(int layout)
{
    build_english_table();
    const LayoutPatch& patch = kPatches[layout];
    for (int i = 0; i < patch.count; ++i) {
        const LayoutRow& r = patch.rows[i];
        set_row(r.key, r.normal, r.shift, r.left_alt, r.right_alt, r.ctrl);
    }
    constexpr char kVowels[] = "aeiou";
    for (int k = 0; k < 256; ++k) {
        const int16_t normal = g.table[k].code[kColNormal];
        g.letter_key[k] = normal >= 'a' && normal <= 'z';
        g.vowel_index[k] = -1;
        for (int v = 0; v < 5; ++v) {
            if (normal == kVowels[v]) {
                g.vowel_index[k] = v;
            }
        }
    }
    g.layout = layout;
    g.table_built = true;
}

int buffer_count()
{
    // The added size keeps the difference from going negative: write 2 and read 60 give (2 - 60 +
    // 64) % 64 = 6.
    return (g.write - g.read + kBufferSize) % kBufferSize;
}

const KeyEvent& buffer_at(int offset)
{
    return g.buffer[(g.read + offset) % kBufferSize];
}

void buffer_take(int count)
{
    g.read = (g.read + count) % kBufferSize;
}

// pressed is left alone, because keyboard_flush_keep_held rebuilds keys from it afterwards. The
// memset relies on kKeyUp being zero.
void clear_state()
{
    std::memset(g.keys, 0, sizeof(g.keys));
    g.down_count = 0;
    g.write = 0;
    g.read = 0;
}

bool is_down(int key)
{
    return g.keys[key] != kKeyUp;
}

uint16_t snapshot_mods()
{
    uint16_t mods = 0;
    if ((g.locks & kLockCaps) != 0) {
        mods |= kModCaps;
    }
    if ((g.locks & kLockNum) != 0 && !g.numlock_ignored) {
        mods |= kModNum;
    }
    if ((g.locks & kLockScroll) != 0) {
        mods |= kModScroll;
    }
    if (is_down(kKeyLeftShift)) {
        mods |= kModLeftShift;
    }
    if (is_down(kKeyRightShift)) {
        mods |= kModRightShift;
    }
    if (is_down(kKeyLeftAlt)) {
        mods |= kModLeftAlt;
    }
    if (is_down(kKeyRightAlt)) {
        mods |= kModRightAlt;
    }
    if (is_down(kKeyLeftCtrl)) {
        mods |= kModLeftCtrl;
    }
    if (is_down(kKeyRightCtrl)) {
        mods |= kModRightCtrl;
    }
    return mods;
}

uint16_t invert_shift(uint16_t mods)
{
    if ((mods & kModShift) != 0) {
        return static_cast<uint16_t>(mods & ~kModShift);
    }
    return static_cast<uint16_t>(mods | kModLeftShift);
}

uint16_t apply_caps(int key, uint16_t mods)
{
    if ((mods & kModCaps) == 0) {
        return mods;
    }
    // This mode sets Shift and does not invert it, so a shifted key stays shifted under Caps Lock.
    // The letter mode inverts it: Shift with a letter gives lower case.
    if (kCapsModes[g.layout] == CapsMode::kAllKeys) {
        return static_cast<uint16_t>(mods | kModLeftShift);
    }
    return g.letter_key[key] ? invert_shift(mods) : mods;
}

bool is_keypad_key(int key)
{
    switch (key) {
    case 181:
    case 55:
    case 74:
    case 78:
    case 156:
    case 71:
    case 72:
    case 73:
    case 75:
    case 76:
    case 77:
    case 79:
    case 80:
    case 81:
    case 82:
    case 83:
        return true;
    default:
        return false;
    }
}

bool is_keypad_digit(int key)
{
    return (key >= 71 && key <= 83) && key != 74 && key != 78;
}

// Picks one column, with Ctrl before left Alt, right Alt and Shift, so Ctrl+Shift gives the Ctrl
// code. A key of a disabled keypad gives kKeyNone, though its event is already used up.
int translate(int key, uint16_t mods)
{
    if (g.keypad_disabled && is_keypad_key(key)) {
        return kKeyNone;
    }
    // With Num Lock on, key 71 alone reads the Shift column and gives '7'; with Shift held it
    // gives 327.
    if (is_keypad_digit(key) && (mods & kModNum) != 0 && (mods & (kModLeftAlt | kModRightAlt)) == 0) {
        mods = invert_shift(mods);
    }
    Column col = kColNormal;
    if ((mods & kModCtrl) != 0) {
        col = kColCtrl;
    } else if ((mods & kModLeftAlt) != 0) {
        col = kColLeftAlt;
    } else if ((mods & kModRightAlt) != 0) {
        col = kColRightAlt;
    } else if ((mods & kModShift) != 0) {
        col = kColShift;
    }
    return g.table[key].code[col];
}

const DeadKey* find_dead_key(int key, uint16_t mods)
{
    for (const DeadKey& d : kDeadKeys) {
        if (d.layout == g.layout && d.key == key) {
            if ((mods & kModShift) != 0 && d.shifted == nullptr) {
                return nullptr;
            }
            return &d;
        }
    }
    return nullptr;
}

}  // namespace

// Returns -1 if already started. The lock bits are copied from the host once here; afterwards they
// follow the key presses seen by keyboard_feed_scancode. The layout goes back to 0, so a national
// layout has to be set again after each start.
int keyboard_start()
{
    if (g.started) {
        return -1;
    }
    clear_state();
    keyboard_forget_pressed();
    g.prefix = 0;
    dinput_flush_keys();
    input_clear_key_repeat();
    const uint32_t host = host_lock_key_state();
    g.locks = 0;
    if ((host & kHostNumLock) != 0) {
        g.locks |= kLockNum;
    }
    if ((host & kHostCapsLock) != 0) {
        g.locks |= kLockCaps;
    }
    if ((host & kHostScrollLock) != 0) {
        g.locks |= kLockScroll;
    }
    build_table(0);
    g.last_key_time = host_tick_count();
    g.started = true;
    return 0;
}

void keyboard_stop()
{
    g.started = false;
}

// Forgets held keys as well. A key still held down counts as up until another press of it arrives,
// and its release then changes nothing.
void keyboard_flush()
{
    if (g.started) {
        clear_state();
    }
    keyboard_forget_pressed();
    dinput_flush_keys();
    input_clear_key_repeat();
}

void keyboard_flush_keep_held()
{
    // A playback of a recording made when flushes forgot every key flushes as that recording did.
    if (!g.started || (input_is_playing() && !input_playback_keeps_held_keys())) {
        keyboard_flush();
        return;
    }
    // Key events still waiting for the pump reach the translator first, the keyboard suspended or
    // not: a key pressed during a pause is held as much as one pressed before, and one released
    // during it is up. An inactive program cannot read them (a release among them would be lost):
    // every key is forgotten then.
    if (!input_pump_keys(true)) {
        keyboard_flush();
        return;
    }
    // The pump has just brought pressed up to date, so the buffer and states can be wiped and the
    // held keys put back. They return as held and not as newly down, and with their repeat slots
    // cleared they send no repeats until pressed again.
    clear_state();
    dinput_flush_keys();
    input_clear_key_repeat();
    for (int k = 0; k < 256; ++k) {
        if (g.pressed[k]) {
            g.keys[k] = kKeyHeld;
            ++g.down_count;
        }
    }
}

void keyboard_forget_pressed()
{
    std::memset(g.pressed, 0, sizeof(g.pressed));
}

// The first flush makes a key that is already down not count; the second keeps the awaited key
// from being read as input later. The keyboard must not be suspended, since the pump then reads no
// keys.
void keyboard_wait_key()
{
    if (!g.started) {
        return;
    }
    keyboard_flush();
    while (g.down_count == 0) {
        input_pump_messages();
    }
    keyboard_flush();
}

// Takes one byte at a time. 224 only sets the prefix; then 72 means key 72 + 128 = 200 went down,
// and 72 with the top bit set means it went up. A recording receives the raw bytes, prefixes
// included.
void keyboard_feed_scancode(uint8_t scan)
{
    if (input_is_recording()) {
        input_record_key(scan);
    }
    g.last_key_time = input_last_run_time();
    if (scan == 224) {
        g.prefix = 128;
    } else {
        const bool released = (scan & 0x80) != 0;
        const int k = (scan & 0x7F) + g.prefix;
        g.pressed[k] = !released;
        uint8_t state = kKeyUp;
        if (!released) {
            state = is_down(k) ? kKeyHeld : kKeyDown;
        }
        // A repeated press turns down into held without touching the count, and the release of a
        // key already up is ignored, so the count cannot drift.
        if (state != g.keys[k]) {
            if (state == kKeyDown) {
                ++g.down_count;
            } else if (state == kKeyUp) {
                --g.down_count;
            }
            g.keys[k] = state;
        }
        // Presses alone are buffered, auto-repeats and the Shift keys among them;
        // keyboard_next_key uses buffered Shift presses to capitalize accented vowels.
        if (!released) {
            const bool ctrl = is_down(kKeyLeftCtrl) || is_down(kKeyRightCtrl);
            // Outside layout 0, Caps Lock is a shift lock: its own key sets it and a press of
            // either Shift clears it. Layout 0 toggles it.
            if ((k == kKeyLeftShift || k == kKeyRightShift) && g.layout != 0) {
                g.locks &= ~kLockCaps;
            } else if (k == kKeyCapsLock && !ctrl) {
                if (g.layout == 0) {
                    g.locks ^= kLockCaps;
                } else {
                    g.locks |= kLockCaps;
                }
            } else if (k == kKeyNumLock && !ctrl) {
                g.locks ^= kLockNum;
            } else if (k == kKeyScrollLock && !ctrl) {
                g.locks ^= kLockScroll;
            }
            // Full when the write index is one behind the read index: the press is dropped.
            const int next = (g.write + 1) % kBufferSize;
            if (next != g.read) {
                // The snapshot follows the state and lock updates, so a Caps Lock or Shift press
                // already carries its own effect.
                g.buffer[g.write] = {static_cast<uint16_t>(k), snapshot_mods()};
                g.write = next;
            }
        }
        g.prefix = 0;
    }
    if (is_down(kKeyCtrlBreak)) {
        keyboard_flush();
    }
}

// Returns one code per call, or kKeyNone when there is nothing to give. A dead key at the front
// with no further key but Shift behind it stays in the buffer, so later calls try it again.
int keyboard_next_key()
{
    if (!g.started || buffer_count() == 0) {
        return kKeyNone;
    }
    const KeyEvent& first = buffer_at(0);
    const int key = first.key;
    const uint16_t mods = apply_caps(key, first.mods);

    if (const DeadKey* dead = find_dead_key(key, mods)) {
        const int count = buffer_count();
        int shifts = 0;
        int i = 1;
        while (i < count && (buffer_at(i).key == kKeyLeftShift || buffer_at(i).key == kKeyRightShift)) {
            ++shifts;
            ++i;
        }
        // The dead key waits for its vowel; a buffer filled with nothing else must not stall it.
        if (i == count && count < kBufferSize - 1) {
            return kKeyNone;
        }
        if (i < count) {
            const int vowel = g.vowel_index[buffer_at(i).key];
            if (vowel >= 0) {
                // On the German layout, key 13 followed by 'e' (key 18) gives kAcute[1] = 233. A
                // Shift press between the two makes it 233 - 32 = 201. The dead key, the Shift
                // presses and the vowel are taken together.
                const int16_t* accents = (mods & kModShift) != 0 ? dead->shifted : dead->plain;
                buffer_take(i + 1);
                return shifts > 0 ? accents[vowel] - 32 : accents[vowel];
            }
        }
    }

    // Also reached by a dead key that is followed by no vowel or stuck in a full buffer. It then
    // gives its own code from the table, and the next key is translated by a later call.
    buffer_take(1);
    return translate(key, mods);
}

// A number out of range leaves the layout as it was. Presses already buffered are key indices, so
// they are translated with the new table.
void keyboard_set_layout(int layout)
{
    if (layout < 0 || layout >= kKeyboardLayouts) {
        return;
    }
    build_table(layout);
}

int keyboard_get_layout()
{
    return g.layout;
}

// Returns the lowest key index that carries the code in any column. On layout 0, '+' gives 13, the
// Shift side of the '=' key, and not the keypad's 78.
int keyboard_find_key(int code)
{
    if (code == kKeyNone) {
        return -1;
    }
    if (!g.table_built) {
        build_table(0);
    }
    for (int k = 0; k < 256; ++k) {
        for (int c = kColNormal; c < kColumns; ++c) {
            if (g.table[k].code[c] == code) {
                return k;
            }
        }
    }
    return -1;
}

// Sets a flag that the pump checks before it reads the device. Keys pressed meanwhile are not
// translated until the pump runs after a resume, or until keyboard_flush_keep_held reads them
// regardless.
void keyboard_suspend()
{
    g.suspended = true;
}

void keyboard_resume()
{
    g.suspended = false;
}

int keyboard_is_suspended()
{
    return g.suspended ? 1 : 0;
}

// Takes effect on translation, so presses already buffered are silenced too.
void keyboard_disable_keypad()
{
    g.keypad_disabled = true;
}

void keyboard_enable_keypad()
{
    g.keypad_disabled = false;
}

int keyboard_keypad_disabled()
{
    return g.keypad_disabled ? 1 : 0;
}

// Takes effect when a press is buffered, so earlier presses keep their Num Lock state. The lock
// bit itself goes on toggling.
void keyboard_ignore_numlock()
{
    g.numlock_ignored = true;
}

void keyboard_use_numlock()
{
    g.numlock_ignored = false;
}

int keyboard_numlock_ignored()
{
    return g.numlock_ignored ? 1 : 0;
}

// Unsigned subtraction stays correct when the tick counter wraps once.
uint32_t keyboard_idle_ms()
{
    return host_tick_count() - g.last_key_time;
}

void keyboard_reset_idle()
{
    g.last_key_time = host_tick_count();
}

uint8_t keyboard_key_state(int index)
{
    if (index < 0 || index > 255) {
        return kKeyUp;
    }
    return g.keys[index];
}

int keyboard_down_count()
{
    return g.down_count;
}

int keyboard_lock_state()
{
    return g.locks;
}

// Clears the translator's own bit, not the host's lock. Presses already buffered keep Caps Lock in
// their modifiers.
void keyboard_caps_lock_off()
{
    g.locks &= ~kLockCaps;
}
