/*
 * Edits a private copy of the three binding lists and shows them as two columns of function and
 * key names. Opening loads the lists and builds the records from them; each rebinding or return to
 * the defaults changes the lists, then rebuilds the records and redraws. Input codes go one at a
 * time to optionsKeymapUpdate, which reports 1 once the leave flag is set by Escape or the button.
 * Closing writes the lists to disk and frees everything. All of it shares the single g_editor, so
 * one editor can be open at a time.
 */
#include "game/shell/keyedit.h"

#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/flic.h"
#include "game/base/strings.h"
#include "game/shell/key.h"
#include "game/ui/mainmenu.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "zwk/debug.h"
#include "zwk/mouse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kMouse = -2;
constexpr int kUp = 328;
constexpr int kDown = 336;
constexpr int kLeft = 331;
constexpr int kRight = 333;
constexpr const char* kWindow = "key remap";
constexpr const char* kLeaveButton = "keyeditleave";
constexpr const char* kDefaultsButton = "keyeditdefaults";
constexpr int kColumnX[2] = {58, 298};
constexpr int kColumnWidth = 236;
constexpr int kTop = 102;
constexpr int kLine = 11;
constexpr uint32_t kPulseMs = 40;
// 537 + 2 * 264 = 1065, one record for every slot of the three lists. keyListBindings is not told
// the size of the array, so this must grow with the lists.
constexpr int kMaxRecords = kGameKeyCodes + 2 * kScanCodes;

// Owns the three lists, the records and the icon. The lists are either all allocated or all null,
// and selected stays within 0..count - 1, or 0 when nothing is listed.
struct Editor {
    bool open = false;
    bool leave = false;
    int remembered = -1;
    int* set = nullptr;
    int* direct = nullptr;
    int* shift = nullptr;
    KeyBindingRecord* records = nullptr;
    int count = 0;
    int selected = 0;
    FlicAnimation* icon = nullptr;
};
Editor g_editor;

void free_lists()
{
    std::free(g_editor.set);
    std::free(g_editor.direct);
    std::free(g_editor.shift);
    g_editor.set = g_editor.direct = g_editor.shift = nullptr;
}

// The binding sets from "custom.kbf", else "default.kbf", else the built-in defaults.
void load_lists(bool defaultsOnly)
{
    free_lists();
    g_editor.set = keyNewList(kGameKeyCodes);
    g_editor.direct = keyNewList(kScanCodes);
    g_editor.shift = keyNewList(kScanCodes);
    // A partial allocation is given up completely. With set null, rebuild lists nothing and
    // keyEditorClose leaves the custom file untouched.
    if (g_editor.set == nullptr || g_editor.direct == nullptr || g_editor.shift == nullptr) {
        debug_print("Calamity!  not enough mem to malloc mey map list!!!");
        free_lists();
        return;
    }
    // With defaultsOnly the custom file is not read at all, so the lists hold the shipped bindings
    // alone.
    if ((defaultsOnly || keyReadKbf(mainResolvePath("custom.kbf"), &g_editor.set, &g_editor.direct,
                                    &g_editor.shift) == 0) &&
        keyReadKbf(mainResolvePath("default.kbf"), &g_editor.set, &g_editor.direct, &g_editor.shift) == 0) {
        debug_print("Warning2: default key bindings file not found...creating.");
        keyInstallDefaults(&g_editor.set, &g_editor.direct, &g_editor.shift);
        keyWriteKbf(mainResolvePath("default.kbf"), g_editor.set, g_editor.direct, g_editor.shift);
    }
}

// Must follow every change of the lists, since the screen and the selection work from the records.
// The selection is pulled back to the last entry if the list became shorter.
void rebuild()
{
    g_editor.count = 0;
    if (g_editor.records != nullptr && g_editor.set != nullptr) {
        g_editor.count = keyListBindings(g_editor.records, g_editor.set, g_editor.direct, g_editor.shift);
    }
    if (g_editor.selected >= g_editor.count) {
        g_editor.selected = g_editor.count > 0 ? g_editor.count - 1 : 0;
    }
}

// Rounds up so that the left column takes the odd entry: 7 entries give 4 lines, with 3 on the
// right.
int rows()
{
    return (g_editor.count + 1) / 2;
}

void entry_place(int entry, int* x, int* y)
{
    const int column = entry < rows() ? 0 : 1;
    *x = kColumnX[column];
    *y = kTop + kLine * (entry - column * rows());
}

void draw_entry(int entry, bool lit)
{
    if (entry < 0 || entry >= g_editor.count) {
        return;
    }
    int x = 0;
    int y = 0;
    entry_place(entry, &x, &y);
    // The highlight goes down first so that the text is printed over it.
    if (lit) {
        menuDrawPictureFile("optselct.gfx", x - 2, y);
    }
    const KeyBindingRecord& r = g_editor.records[entry];
    char label[48];
    std::snprintf(label, sizeof label, "%s:", r.functionName);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(label, x, y, kColumnWidth - 80, kLine, kTextAlignLeft);
    const bool unbound = std::strcmp(r.keyName, "???") == 0;
    windowSetTextColor(unbound ? 1.0f : 1.0f, unbound ? 1.0f : 0.0f, 0.0f);
    windowPrintRect(r.keyName, x + kColumnWidth - 80, y, 80, kLine, kTextAlignLeft);
}

void draw_all()
{
    const int font = windowGetFont();
    windowDisplay("customiz.gfx");
    windowSetFont(105);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    const char* title = stringsGet("oxb_", 13);
    windowPrintRect(title != nullptr ? title : "", 0, 64, 640, 24, kTextAlignCentre);
    windowSetFont(100);
    for (int i = 0; i < g_editor.count; ++i) {
        draw_entry(i, i == g_editor.selected);
    }
    windowResetTextColor();
    windowSetFont(font);
    windowDraw();
}

int leave_pressed(int, int event)
{
    // Only sets the flag. The window is still in use while its callback runs, so closing is left
    // to the caller of optionsKeymapUpdate.
    if (event == kEventRelease) {
        g_editor.leave = true;
    }
    return 0;
}

int defaults_pressed(int, int event)
{
    if (event == kEventRelease) {
        // Replaces the editor's own lists only; they reach the disk when the editor closes.
        load_lists(true);
        rebuild();
        draw_all();
    }
    return 0;
}

void make_button(const char* name, int number, int x, int y, int width, int height, int (*callback)(int, int))
{
    if (windowButtonAdd(name, x, y, width, height, 32) == 0) {
        return;
    }
    windowButtonSetCallback(name, callback, 0);
    const char* caption = stringsGet("oxb_", number);
    menuPaintTextButton(name, caption != nullptr ? caption : "", 104, x, y, width, height);
}

// The entry under the pointer, by column and line; -1 when none.
int entry_under_mouse()
{
    int mx = 0;
    int my = 0;
    mouse_get_position(&mx, &my);
    for (int column = 0; column < 2; ++column) {
        // The test against kTop has to come before the division, which rounds toward zero: a
        // pointer at y 95 would otherwise give (95 - 102) / 11 = 0 and hit the first line.
        if (mx < kColumnX[column] || mx >= kColumnX[column] + kColumnWidth || my < kTop) {
            continue;
        }
        const int entry = column * rows() + (my - kTop) / kLine;
        const int line = (my - kTop) / kLine;
        if (line < rows() && entry < g_editor.count) {
            return entry;
        }
    }
    return -1;
}

// Moves that leave the list are ignored, not wrapped. This lets the arrow keys pass any sum: with
// 7 entries, Right on entry 3 asks for entry 7 and nothing changes.
void select_entry(int entry)
{
    if (entry < 0 || entry >= g_editor.count || entry == g_editor.selected) {
        return;
    }
    g_editor.selected = entry;
    draw_all();
}

}  // namespace

// Blocks in its own input loop until a key is taken or Escape is pressed. The outputs are written
// only when the result is 1.
int getUserKeyChoice(int kind, int* code, int* scan)
{
    if (kind < kKeyKindAscii || kind > kKeyKindShift) {
        debug_print("ERROR: invalid keylist type passed to getUserKeyChoice(%d)", kind);
        return -1;
    }
    debug_print("waiting for key...");
    uint32_t next = timeGetMs();
    bool lit = false;
    for (;;) {
        const int key = windowGetInput();
        if (timeGetMs() >= next) {
            // Counted from the present time, so a slow pass delays the pulse and does not cause a
            // burst of catch-up redraws.
            next = timeGetMs() + kPulseMs;
            lit = !lit;
            const int font = windowGetFont();
            windowSetFont(100);
            draw_entry(g_editor.selected, lit);
            windowResetTextColor();
            windowSetFont(font);
            windowDraw();
        }
        // Tested before anything else, so Escape itself can never be chosen as a binding.
        if (key == kEscape) {
            return 0;
        }
        // Negative codes, such as -2 for the mouse, are not keys.
        if (key < 0 || optionsKeyExcluded(key) != 0) {
            continue;
        }
        const int keyScan = keyCodeToScan(key);
        // The direct and shift maps are indexed by scan code and need one in 0..263. The binding
        // set is indexed by key code, so for it a key without a valid scan code is still accepted.
        if (kind != kKeyKindAscii && (keyScan < 0 || keyScan >= kScanCodes)) {
            continue;
        }
        debug_print("got key(%c, %d) with scancode(%d)", key > 32 && key < 127 ? key : ' ', key, keyScan);
        *code = key;
        *scan = keyScan;
        return 1;
    }
}

void keyEditorOpen()
{
    // An editor still open is closed first, which saves its lists and frees its memory before the
    // state is overwritten.
    keyEditorClose();
    g_editor = Editor{};
    g_editor.records = static_cast<KeyBindingRecord*>(std::calloc(kMaxRecords, sizeof(KeyBindingRecord)));
    load_lists(false);
    rebuild();
    // Read before the editor's window is selected, so that closing can return to the window that
    // was current.
    g_editor.remembered = windowGetCurrent();
    windowCreate(kWindow, 0, 0, 640, 480, 0, 0);
    windowSelect(kWindow);
    windowShow();
    g_editor.icon = flicLoad("mainicon.flc");
    make_button(kLeaveButton, 218, 50, 384, 90, 26, leave_pressed);
    make_button(kDefaultsButton, 217, 144, 384, 170, 26, defaults_pressed);
    g_editor.open = true;
    draw_all();
}

int optionsKeymapUpdate(int code)
{
    if (!g_editor.open) {
        return 1;
    }
    switch (code) {
    case kEnter: {
        if (g_editor.selected < 0 || g_editor.selected >= g_editor.count) {
            break;
        }
        // A copy, because rebuild refills the records and keyRemap is given a pointer to the kind.
        KeyBindingRecord r = g_editor.records[g_editor.selected];
        int key = 0;
        int keyScan = 0;
        if (getUserKeyChoice(r.kind, &key, &keyScan) == 1) {
            // Only a binding-set entry can come here with a negative scan code, since
            // getUserKeyChoice filters the other two kinds.
            if (keyScan < 0) {
                keyScan = 0;
            }
            keyRemap(key, keyScan, r.kind == kKeyKindShift ? 1 : 0, r.function, &r.kind, g_editor.set,
                     g_editor.shift, g_editor.direct);
            rebuild();
        }
        // Also redrawn after Escape, which here ends only the key choice and leaves the editor
        // open, so that the selected entry is shown steadily lit again.
        draw_all();
        break;
    }
    case kEscape:
        debug_print("optionsKeymapUpdate:  ESC hit.");
        g_editor.leave = true;
        break;
    case kUp:
        select_entry(g_editor.selected - 1);
        break;
    case kDown:
        select_entry(g_editor.selected + 1);
        break;
    case kLeft:
        select_entry(g_editor.selected - rows());
        break;
    case kRight:
        select_entry(g_editor.selected + rows());
        break;
    case kMouse:
        if ((mouse_get_buttons() & 1) != 0) {
            select_entry(entry_under_mouse());
        }
        break;
    default:
        break;
    }
    if (g_editor.icon != nullptr) {
        const FlicImage* image = flicGetImage(g_editor.icon);
        uint8_t* pixels = windowGetBuffer();
        if (image != nullptr && pixels != nullptr && 52 + image->width <= windowGetWidth() &&
            60 + image->height <= windowGetHeight()) {
            flicNextFrame(g_editor.icon, pixels + 60 * windowGetWidth() + 52, windowGetWidth());
            windowDrawRect(52, 60, 52 + image->width, 60 + image->height);
        }
    }
    return g_editor.leave ? 1 : 0;
}

void keyEditorClose()
{
    // Makes a second close harmless; without it the custom file could be rewritten and the buttons
    // deleted twice.
    if (!g_editor.open) {
        return;
    }
    // Saved before free_lists runs.
    if (g_editor.set != nullptr) {
        keyWriteKbf(mainResolvePath("custom.kbf"), g_editor.set, g_editor.direct, g_editor.shift);
    }
    windowButtonDelete(kLeaveButton);
    windowButtonDelete(kDefaultsButton);
    if (g_editor.icon != nullptr) {
        flicClose(g_editor.icon);
    }
    // The earlier window becomes current again before the editor's own window is deleted.
    windowSelectIndex(g_editor.remembered);
    windowDelete(kWindow);
    free_lists();
    std::free(g_editor.records);
    g_editor = Editor{};
}

void keyEditorRun()
{
    keyEditorOpen();
    while (optionsKeymapUpdate(windowGetInput()) == 0) {
    }
    keyEditorClose();
}

int keyEditorCount()
{
    return g_editor.count;
}

int keyEditorSelection()
{
    return g_editor.selected;
}

// The pointer leads into the records, so its text changes with the next rebuild and it is invalid
// once the editor closes.
const char* keyEditorFunctionName(int entry)
{
    return entry >= 0 && entry < g_editor.count ? g_editor.records[entry].functionName : nullptr;
}

const char* keyEditorKeyName(int entry)
{
    return entry >= 0 && entry < g_editor.count ? g_editor.records[entry].keyName : nullptr;
}
