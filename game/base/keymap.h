// The key map: a fixed table of 79 assignable keys, the key-function items read from
// "keyfuncs.dat" (labels and assignable functions with their places on the controls screen), and
// the assignment of items to keys in ".kmf" files. Start-up reads "keyfuncs.dat", "default.kmf"
// and "custom.kmf" in that order; the key dispatch runs the assigned items each pass
// (`keymapDispatch`); the controls screen edits, writes and reloads the assignments.
#pragma once

#include <cstdint>

constexpr int kKeymapKeys = 79;
constexpr uint32_t kKeymapHeld = 0x80000000u;
constexpr int kKeymapComment = 0;
constexpr int kKeymapFunction = 1;

struct KeymapKey {
    char name[16];
    int32_t keyCode;  // selects non-held items; 0 for keys without a character
    int32_t scan;     // tested for held items
    int32_t item;     // -1 none
};

using KeymapItemFn = void (*)(int argument);

struct KeymapItem {
    char* name;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t key;
    uint32_t type;  // 0 comment, 1 function, with kKeymapHeld for held items
    KeymapItemFn function;
    int32_t argument;
};

// An identifier that key-map items may name: a key function of the driver.
constexpr uint32_t kKeyIdentifierHeld = 0x80000000u;
struct KeyIdentifier {
    const char* name;
    void (*function)();
    uint32_t flags;
};
// The driver's identifiers and its verbal-order function, which "keyfuncs.dat" items name;
// start-up registers them before the key map is read.
void keymapSetFunctions(const KeyIdentifier* identifiers, int count, KeymapItemFn verbal_order);

int keymapReadFunctions(const char* path);
int keymapRead(const char* path);
int keymapWrite(const char* path);
int keymapFindKey(const char* name);
int keymapFindItem(const char* identifier);
// Binds key index key (0..78) to item entry: the item's old key and every other item holding the
// key let go. A key without a character takes only held items (else a debug line, no binding).
// Out-of-range indices do nothing. 1 when bound.
int keymapBindKey(int key, int entry);
void keymapCallIdentifier(int index);
void keyListAvailableFunctions();

KeymapKey* keymapKeys();
int keymapItemCount();
KeymapItem* keymapGetItem(int index);
// Runs the assigned items for this pass: held ones while their key is down, the others when the
// arriving code selects their key.
void keymapDispatch(int code);
// Frees the items and clears every assignment.
void keymapShutdown();

// The key dispatch's switches: game keys (bindings and the direct map) and firing. Suspending the
// game keys leaves the key map's own items; disabling input also suspends the keyboard.
void keyEnableGameKeys(int suspend);
void keyEnableInput(int enable);
int keyGameKeysEnabled();
void keySetFireEnabled(int enabled);
int keyFireEnabled();
// Both switches on, as at start.
void keySwitchesReset();
