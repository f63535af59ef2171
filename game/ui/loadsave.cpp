#include "game/ui/loadsave.h"

#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/debrief.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/station/list.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/ui/mainmenu.h"
#include "game/ui/mainmenu_internal.h"
#include "game/ui/uisound.h"
#include "game/ui/widget.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool append(char*** list, int count, const char* text)
{
    void* bigger = std::realloc(*list, sizeof(char*) * static_cast<size_t>(count + 1));
    if (bigger == nullptr) {
        return false;
    }
    *list = static_cast<char**>(bigger);
    (*list)[count] = strdup(text);
    return (*list)[count] != nullptr;
}

}  // namespace

int colonListRead(const char* fileName, char*** values, char*** keys, int* count, int checkFiles)
{
    if (values != nullptr) {
        *values = nullptr;
    }
    if (keys != nullptr) {
        *keys = nullptr;
    }
    int taken = 0;
    int keyCount = 0;
    int valueCount = 0;
    DbFile* file = fileName != nullptr ? trackedDbOpen(fileName, "r", __FILE__, __LINE__) : nullptr;
    if (file != nullptr) {
        char line[128];
        while (db_fgets(line, sizeof line, file) != nullptr && line[0] != '\0') {
            line[std::strcspn(line, "\n")] = '\0';
            line[std::strcspn(line, "\r")] = '\0';
            char* colon = std::strchr(line, ':');
            if (colon == nullptr) {
                debugPrintf("bad line in mission file '%s'\n", line);
                continue;
            }
            *colon = '\0';
            if (keys != nullptr) {
                DbEntry info{};
                if (checkFiles != 0 && db_file_info(mainResolvePath(line), &info) == -1) {
                    continue;
                }
                if (!append(keys, keyCount, line)) {
                    break;
                }
                ++keyCount;
            }
            if (values != nullptr) {
                if (!append(values, valueCount, colon + 1)) {
                    break;
                }
                ++valueCount;
            }
            ++taken;
        }
        trackedDbClose(file);
    }
    // A copy that failed leaves the arrays of equal length: the shorter one counts.
    if (keys != nullptr && keyCount < taken) {
        taken = keyCount;
    }
    if (values != nullptr && valueCount < taken) {
        taken = valueCount;
    }
    if (count != nullptr) {
        *count = taken;
    }
    return taken;
}

void colonListFree(char** list, int count)
{
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i]);
    }
    std::free(list);
}

// ---- The load and save screens ----

namespace {

constexpr int kEscape = 27;
constexpr int kEnter = 13;
constexpr int kSlots = 48;
constexpr const char* kIndexFile = "savegame.sav";
constexpr const char* kDeleteQuestion = "Are you sure you wish to delete?";
constexpr const char* kOverwriteQuestion = "Are you sure you wish to overwrite?";
constexpr const char* kSaveFailed = "The game could not be saved: its file could not be written.";
constexpr const char* kSavedUnnamed = "Saved, but the list of saves could not be written.";
constexpr const char* kListFailed = "The list of saved games could not be written.";
constexpr const char* kNoSave = "There is no saved game in this slot.";
constexpr const char* kNoAutosave = "There is no autosave yet: a mission saves itself as it goes.";
constexpr const char* kBadSave = "This saved game is damaged and cannot be loaded.";
constexpr const char* kNamesLost = "Saved games that lost their names are listed by number.";
// The confirmation box's mode for a notice with one button, which stands low enough in the box
// to leave the message three lines.
constexpr int kNotice = 3;
constexpr const char* kNoticeCaption = "OK";
constexpr int kNoticeButtonY = 197;
// The list box's place and the background picture's corner.
constexpr int kListX = 68;
constexpr int kListY = 106;
constexpr int kListWidth = 248;
constexpr int kListHeight = 238;
constexpr int kBackX = 0;
constexpr int kBackY = 53;
constexpr int kBackWidth = 364;
constexpr int kBackHeight = 316;
constexpr int kFirstButtonX = 60;
constexpr int kSecondButtonX = 200;
constexpr int kButtonY = 370;
constexpr int kButtonWidth = 131;
constexpr int kButtonHeight = 21;

int g_request = 0;

struct Confirm {
    int up = 0;
    int mode = 0;
    int answer = 0;
    char message[256] = {};
};
Confirm g_confirm;

struct Background {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};
Background g_back;

struct ListBox {
    ListDevice* list = nullptr;
    ScrollDevice* scroll = nullptr;
    SaveListFn scrollMoved = nullptr;
    SaveListFn topMoved = nullptr;
};
ListBox g_box;

// The open screen's slot names (owned copies) and its naming state.
struct Slots {
    char** items = nullptr;
    int count = 0;
    int editing = 0;  // the slot being named + 1
    int area = 0;     // the naming text box, 0 for none
    bool load = false;
};
Slots g_slots;

const char* empty_text()
{
    const char* text = stringsGet("oxb_", 259);
    return text != nullptr ? text : "<Empty Slot>";
}

const char* load_caption()
{
    const char* text = stringsGet("oxb_", 254);
    return text != nullptr ? text : "LOAD";
}

bool is_empty(int index)
{
    return index >= 0 && index < g_slots.count && std::strcmp(g_slots.items[index], empty_text()) == 0;
}

bool exists(int index)
{
    return index >= 0 && index < g_slots.count;
}

void set_item(int index, const char* text)
{
    char* copy = strdup(text);
    if (copy != nullptr) {
        std::free(g_slots.items[index]);
        g_slots.items[index] = copy;
    }
}

void free_items()
{
    colonListFree(g_slots.items, g_slots.count);
    g_slots.items = nullptr;
    g_slots.count = 0;
}

// Grows the list with copies of text up to count items; false when memory runs out.
bool extend_items(const char* text, int count)
{
    if (g_slots.count >= count) {
        return true;
    }
    void* bigger = std::realloc(g_slots.items, sizeof(char*) * static_cast<size_t>(count));
    if (bigger == nullptr) {
        return false;
    }
    g_slots.items = static_cast<char**>(bigger);
    while (g_slots.count < count) {
        g_slots.items[g_slots.count] = strdup(text);
        if (g_slots.items[g_slots.count] == nullptr) {
            return false;
        }
        ++g_slots.count;
    }
    return true;
}

// The index file: 48 lines "%d:%s", line i from item i + first (the empty-slot text past the end).
// Written aside and renamed over the old one, so a failure leaves the old list whole; false then.
bool write_index(int first)
{
    const std::string path = mainResolvePath(kIndexFile);
    const std::string aside = path + ".tmp";
    DbFile* file = path.empty() ? nullptr : trackedDbOpen(aside.c_str(), "w", __FILE__, __LINE__);
    if (file == nullptr) {
        debugPrintf("Couldn't open savegame for write\n");
        return false;
    }
    bool written = true;
    char line[160];
    for (int i = 0; i < kSlots; ++i) {
        const int index = i + first;
        std::snprintf(line, sizeof line, "%d:%s\n", i, exists(index) ? g_slots.items[index] : empty_text());
        written = db_fwrite(line, 1, std::strlen(line), file) == std::strlen(line) && written;
    }
    written = trackedDbClose(file) == 0 && written;
    if (!written || db_rename(aside.c_str(), path.c_str()) != 0) {
        debugPrintf("Couldn't write savegame\n");
        return false;
    }
    return true;
}

// The saved game of load-list item k (0 the autosave): "saveg%02d.sav".
std::string saved_game_path(int k)
{
    char name[32];
    std::snprintf(name, sizeof name, "saveg%02d.sav", k);
    return mainResolvePath(name);
}

bool saved_game_exists(int k)
{
    DbEntry info{};
    return db_file_info(saved_game_path(k).c_str(), &info) != -1;
}

// A saved game that is there and reads through whole; else the notice that says why not.
const char* saved_game_fault(int k)
{
    DbFile* file = trackedDbOpen(saved_game_path(k).c_str(), "rb", __FILE__, __LINE__);
    if (file == nullptr) {
        return kNoSave;
    }
    const int damaged = exportCheckVariables(file);
    trackedDbClose(file);
    return damaged != 0 ? kBadSave : nullptr;
}

// Saved games whose line of the index file is missing (a damaged or lost index file) are listed
// by number rather than hidden: items from first on came from no line of the file; item i is saved
// game i + offset. A slot emptied by DELETE keeps its line and stays empty. True when one was found.
bool recover_names(int first, int offset)
{
    bool found = false;
    for (int k = 1; k <= kSlots; ++k) {
        const int i = k - offset;
        if (i < first || (exists(i) && !is_empty(i)) || !saved_game_exists(k)) {
            continue;
        }
        if (!extend_items(empty_text(), i + 1)) {
            break;
        }
        char name[32];
        std::snprintf(name, sizeof name, "Saved game %d", k);
        set_item(i, name);
        found = true;
    }
    return found;
}

// A name read from the index file that is no text (control bytes, bytes past ASCII: a damaged
// file) or nothing at all (an empty or blank line, which no save writes) is replaced: by the
// number of the saved game when there is one, else by the empty-slot text. Items first..count-1
// are checked; item i is saved game i + offset. True when one was.
bool replace_garbled_names(int first, int offset)
{
    bool found = false;
    for (int i = first; i < g_slots.count; ++i) {
        bool garbled = false;
        bool blank = true;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(g_slots.items[i]); *c != 0; ++c) {
            garbled = garbled || *c < 0x20 || *c > 0x7e;
            blank = blank && *c == ' ';
        }
        if (!garbled && !blank) {
            continue;
        }
        found = true;
        const int k = i + offset;
        if (k >= 1 && k <= kSlots && saved_game_exists(k)) {
            char name[32];
            std::snprintf(name, sizeof name, "Saved game %d", k);
            set_item(i, name);
        } else {
            set_item(i, empty_text());
        }
    }
    return found;
}

}  // namespace

void listBackgroundLoad()
{
    g_back.pixels = imageLoadRemapped("MainS.gfx", &g_back.width, &g_back.height);
    if (g_back.pixels != nullptr) {
        const int w = g_back.width < kBackWidth ? g_back.width : kBackWidth;
        const int h = g_back.height < kBackHeight ? g_back.height : kBackHeight;
        windowBlitTransparent(g_back.pixels, g_back.width, kBackX, kBackY, w, h);
    }
}

void listBackgroundFree()
{
    std::free(g_back.pixels);
    g_back = Background{};
}

void eraseFromPicture(const uint8_t* pixels, int width, int height, int left, int top, int x, int y, int w, int h)
{
    if (x < left || y < top) {
        return;
    }
    windowFillRect(x, y, w, h, 0.0f, 0.0f, 0.0f);
    const int px = x - left;
    const int py = y - top;
    if (pixels == nullptr || px >= width || py >= height) {
        return;
    }
    windowBlit(pixels + static_cast<size_t>(py) * static_cast<size_t>(width) + px, width, x, y,
               std::min(w, width - px), std::min(h, height - py));
}

namespace {

// The list box's erase: the background picture under the rectangle, black where it has none.
void erase_from_background(int x, int y, int width, int height)
{
    eraseFromPicture(g_back.pixels, g_back.width, g_back.height, kBackX, kBackY, x, y, width, height);
}

void box_scroll_changed(int position)
{
    if (g_box.list != nullptr && listGetTop(g_box.list) != position) {
        listSetTop(g_box.list, position);
    }
    if (g_box.scrollMoved != nullptr) {
        g_box.scrollMoved(position);
    }
}

void box_top_changed(int top)
{
    if (g_box.scroll != nullptr && g_box.scroll->position != top) {
        scrollSetValue(g_box.scroll, top);
    }
    if (g_box.topMoved != nullptr) {
        g_box.topMoved(top);
    }
}

// A face cut from the menu art, null when the art lacks it.
const uint8_t* art_face(int x, int y, int width, int height)
{
    const Picture* art = menuArtPicture();
    if (art == nullptr || x + width > art->width || y + height > art->height) {
        return nullptr;
    }
    return picturePixelAddress(art, x, y);
}

int art_pitch()
{
    const Picture* art = menuArtPicture();
    return art != nullptr ? art->pitch : 0;
}

void redraw_box()
{
    if (g_box.scroll != nullptr) {
        scrollDrawArrow(g_box.scroll, 0, 0);
        scrollRedraw(g_box.scroll);
    }
    if (g_box.list != nullptr) {
        listRedraw(g_box.list);
    }
}

}  // namespace

void listButtonSetFaces(const char* name, const char* caption, int standard)
{
    const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr, *plain = nullptr;
    int w = 0, h = 0, pitch = 0;
    menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
    if (standard) {
        windowButtonSetPictures(name, down, up, nullptr, w, h, pitch);
    } else {
        windowButtonSetPictures(name, plain, plain, nullptr, w, h, pitch);
    }
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextFlags(kTextTransparent);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    windowButtonSetText(name, caption, 8, 1, 8, 1);
    windowResetTextColor();
    windowSetFont(font);
}

namespace {

void present_buttons()
{
    windowDrawRect(kFirstButtonX, kButtonY, kFirstButtonX + kButtonWidth, kButtonY + kButtonHeight);
    windowDrawRect(kSecondButtonX, kButtonY, kSecondButtonX + kButtonWidth, kButtonY + kButtonHeight);
}

// Two plain-faced buttons under the list, captioned in font 105.
void make_buttons(const char* first, int (*firstFn)(int, int), int (*secondFn)(int, int))
{
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextFlags(kTextTransparent);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    menuMakeButton(first, first, kFirstButtonX, kButtonY, 32, 1, firstFn, 0);
    menuMakeButton("DELETE", "DELETE", kSecondButtonX, kButtonY, 32, 1, secondFn, 0);
    windowResetTextColor();
    windowSetFont(font);
    listButtonSetFaces(first, first, false);
    listButtonSetFaces("DELETE", "DELETE", false);
}

int confirm_answered(int value, int event)
{
    if (event == kEventRelease) {
        g_confirm.answer = value;
    }
    return 0;
}

void confirm_draw()
{
    const int font = windowGetFont();
    windowSetFont(101);
    windowSetTextColor(1.0f, 0.0f, 0.0f);
    windowFillRect(80, 120, 224, 100, 0.0f, 0.0f, 0.0f);
    windowFillRect(82, 122, 220, 96, 1.0f, 0.0f, 0.0f);
    windowFillRect(83, 123, 218, 94, 0.0f, 0.0f, 0.0f);
    windowPrintRect(g_confirm.message, 90, 140, 204, 60, kTextAlignCentre);
    windowDrawRect(80, 120, 304, 220);
    windowResetTextColor();
    windowSetFont(font);
}

// A notice over the list: the message and one button; the button, Enter or Escape closes it.
void notice_open(const char* message)
{
    confirmClose();
    g_confirm.up = 1;
    if (windowButtonAdd("Confirm1", 147, kNoticeButtonY, 90, 19, 32) != 0) {
        const uint8_t* down = nullptr;
        const uint8_t* up = nullptr;
        int pitch = 0;
        menuConfirmFaces(1, &down, &up, &pitch);
        windowButtonSetPictures("Confirm1", down, up, nullptr, 90, 19, pitch);
        windowButtonSetCallback("Confirm1", confirm_answered, 2);
        // The faces carry no word: the notice's one button says what it does.
        const int font = windowGetFont();
        windowSetFont(105);
        windowSetTextFlags(kTextTransparent);
        windowSetTextColor(0.0f, 0.0f, 0.0f);
        windowButtonSetText("Confirm1", kNoticeCaption, 1, 1, 0, 0);
        windowResetTextColor();
        windowSetFont(font);
    }
    g_confirm.mode = kNotice;
    std::snprintf(g_confirm.message, sizeof g_confirm.message, "%s", message);
}

// The notice's pass: drawn, and closed on its button, Enter or Escape. True while it is up.
bool notice_frame(int code)
{
    if (g_confirm.up == 0 || g_confirm.mode != kNotice) {
        return false;
    }
    confirm_draw();
    if (g_confirm.answer != 0 || code == kEnter || code == kEscape) {
        confirmClose();
        redraw_box();
    }
    return true;
}

void queue_save(int slot)
{
    ScriptProgram* program = mainMenuProgram();
    const int proc = mainMenuProc(3);
    if (program != nullptr && proc != 0) {
        ScriptCallArg arg{3, nullptr, 0.0f, slot};
        interpretQueueCall(program, proc, &arg, 1);
    }
}

// ---- Load screen ----

void load_select(int index)
{
    mainMenuSetSelection(index);
    const char* caption = load_caption();
    if (is_empty(index)) {
        listButtonSetFaces(caption, caption, false);
        listButtonSetFaces("DELETE", "DELETE", false);
    } else {
        listButtonSetFaces(caption, caption, true);
        listButtonSetFaces("DELETE", "DELETE", index != 0);
    }
    present_buttons();
}

// The load button, Enter and a double click: a slot that holds a game ends the menu with it.
void load_request(int)
{
    const int selection = mainMenuSelection();
    if (selection == -1) {
        return;
    }
    uiPlayClickSound();
    if (!exists(selection)) {
        return;
    }
    // An empty line says so rather than doing nothing.
    if (is_empty(selection)) {
        notice_open(selection == 0 ? kNoAutosave : kNoSave);
        return;
    }
    // A game that does not read is refused here, while the list is still up.
    const char* fault = saved_game_fault(selection);
    if (fault != nullptr) {
        notice_open(fault);
        return;
    }
    mainMenuSetExitState(1);
    g_request = 1;
}

bool deletable_on_load(int index)
{
    return index > 0 && exists(index) && !is_empty(index);
}

int load_button(int, int event)
{
    if (event == kEventRelease) {
        load_request(0);
    }
    return 0;
}

int load_delete_button(int, int event)
{
    if (event == kEventRelease && deletable_on_load(mainMenuSelection())) {
        confirmOpen(2, kDeleteQuestion);
    }
    return 0;
}

// ---- Save screen ----

void save_select(int index)
{
    mainMenuSetSelection(index);
    listButtonSetFaces("SAVE", "SAVE", true);
    listButtonSetFaces("DELETE", "DELETE", !is_empty(index));
    present_buttons();
}

void stop_naming()
{
    if (win_text_entry_active() != 0) {
        win_text_entry_end();
    }
    if (g_slots.area != 0) {
        windowTextAreaFree(g_slots.area);
        g_slots.area = 0;
    }
    g_slots.editing = 0;
}

void start_naming(int index)
{
    if (index == -1 || !exists(index)) {
        return;
    }
    if (g_slots.editing != 0) {
        stop_naming();
    }
    char* name = mainMenuNameBuffer();
    std::memset(name, 0, 64);
    const char* from = is_empty(index) ? mainGetDebriefTitle() : g_slots.items[index];
    std::snprintf(name, 64, "%s", from != nullptr ? from : "");
    const int font = windowGetFont();
    windowSetFont(101);
    const int top = g_box.list != nullptr && g_box.list->top > 0 ? g_box.list->top : 0;
    const int y = (index - top) * (font_height() + 1) + kListY;
    // Red text on a dark red box; the colour word holds the palette index and the text flags.
    g_slots.area = windowTextAreaCreate(kListX, y, kListWidth, 101, kTextAlignLeft,
                                        color_index_of_rgb555(31u << 10) | kTextTransparent,
                                        color_index_of_rgb555(5u << 10));
    windowSetFont(font);
    if (g_slots.area > 0) {
        // The buffer holds 64 bytes: 63 characters and the terminator.
        win_text_entry_start(g_slots.area, name, 63, nullptr, 0);
    }
    g_slots.editing = index + 1;
}

void save_now()
{
    if (g_confirm.up != 0) {
        confirmClose();
    }
    const int i = g_slots.editing - 1;
    stop_naming();
    // The game goes into its slot's file first (saved game i + 1; 0 is the autosave's): where it
    // cannot be written the list keeps what it held, and the player is told at once.
    if (exists(i) && exportSaveSlot(i + 1) != 0) {
        const int selection = mainMenuSelection();
        if (g_box.list != nullptr && exists(selection)) {
            listSetSelection(g_box.list, selection);
        }
        save_select(selection);
        notice_open(kSaveFailed);
        return;
    }
    std::string before;
    if (exists(i)) {
        before = g_slots.items[i];
        set_item(i, mainMenuNameBuffer());
    }
    // The game is in its file: a list that cannot be written keeps the slot's old name, and the
    // game is listed by number next time.
    const bool written = write_index(0);
    if (!written && exists(i)) {
        set_item(i, before.c_str());
    }
    const int selection = mainMenuSelection();
    if (g_box.list != nullptr && exists(selection)) {
        listSetSelection(g_box.list, selection);
    }
    save_select(selection);
    queue_save(selection);
    if (!written) {
        notice_open(kSavedUnnamed);
    }
}

// Escape while naming: the entry ends and the selection is shown again.
void cancel_naming()
{
    stop_naming();
    const int selection = mainMenuSelection();
    if (g_box.list != nullptr && exists(selection)) {
        listSetSelection(g_box.list, selection);
    }
    redraw_box();
}

void save_enter_key()
{
    if (g_slots.editing != 0) {
        if (!is_empty(g_slots.editing - 1)) {
            confirmOpen(1, kOverwriteQuestion);
        } else {
            save_now();
        }
    } else if (mainMenuSelection() != -1) {
        start_naming(mainMenuSelection());
    }
}

int save_button(int, int event)
{
    if (event == kEventRelease) {
        save_enter_key();
    }
    return 0;
}

int save_delete_button(int, int event)
{
    const int selection = mainMenuSelection();
    if (event == kEventRelease && selection != -1 && exists(selection) && !is_empty(selection)) {
        confirmOpen(2, kDeleteQuestion);
    }
    return 0;
}

// The list box and the buttons with the slot list read; the save list holds 48 slots.
int screen_enter(bool load)
{
    menuShowBackground();
    confirmClose();
    stop_naming();
    free_items();
    g_slots.load = load;
    listBackgroundLoad();
    char** values = nullptr;
    int count = 0;
    colonListRead(mainResolvePath(kIndexFile), &values, nullptr, &count, 0);
    if (load) {
        g_request = 0;
        g_slots.items = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<size_t>(count + 1)));
        if (g_slots.items != nullptr) {
            g_slots.items[0] = strdup("[AUTOSAVE]");
            for (int i = 0; i < count; ++i) {
                g_slots.items[i + 1] = values[i];
            }
            g_slots.count = count + 1;
            std::free(values);
        } else {
            colonListFree(values, count);
        }
        // The autosave's line is listed when its game exists; otherwise it shows as empty.
        if (g_slots.items != nullptr && !saved_game_exists(0)) {
            set_item(0, empty_text());
        }
        const bool garbled = g_slots.items != nullptr && replace_garbled_names(1, 0);
        const bool recovered = (g_slots.items != nullptr && recover_names(count + 1, 0)) || garbled;
        // An index file holds the 48 slots: one that lost names or lines (damaged, cut short, gone
        // while games remain) still lists all of them after the autosave, as the save screen does,
        // rather than as many as it gave up to the last game found.
        if (g_slots.items != nullptr && recovered) {
            extend_items(empty_text(), kSlots + 1);
        }
        make_buttons(load_caption(), load_button, load_delete_button);
        saveListBoxCreate(g_slots.items, g_slots.count, nullptr, load_select, nullptr, load_request);
        if (recovered) {
            notice_open(kNamesLost);
        }
    } else {
        mainMenuNameBuffer()[0] = '\0';
        g_slots.items = values;
        g_slots.count = count;
        extend_items(empty_text(), kSlots);
        const bool garbled = replace_garbled_names(0, 1);
        const bool recovered = recover_names(count, 1) || garbled;
        make_buttons("SAVE", save_button, save_delete_button);
        saveListBoxCreate(g_slots.items, g_slots.count, nullptr, save_select, nullptr, start_naming);
        if (recovered) {
            notice_open(kNamesLost);
        }
    }
    windowDraw();
    return 1;
}

int screen_leave(const char* first)
{
    windowButtonDelete(first);
    windowButtonDelete("DELETE");
    confirmClose();
    saveListBoxFree();
    stop_naming();
    free_items();
    listBackgroundFree();
    return 1;
}

}  // namespace

int saveListBoxKeys(int code)
{
    int used = 0;
    if (g_box.scroll != nullptr) {
        scrollUpdate(g_box.scroll);
        used |= scrollKey(g_box.scroll, code, kScrollKeyPages | kScrollKeyEnds);
    }
    if (g_box.list != nullptr) {
        listUpdate(g_box.list);
        used |= textRegionKey(g_box.list, code, kTextKeyArrows);
    }
    return used;
}

int loadRequestFlag()
{
    return g_request;
}

void loadRequestClear()
{
    g_request = 0;
}

void loadRequestSet()
{
    g_request = 1;
}

void confirmOpen(int mode, const char* message)
{
    if (g_confirm.up != 0) {
        return;
    }
    g_confirm.up = 1;
    for (int yes = 1; yes >= 0; --yes) {
        const char* name = yes != 0 ? "Confirm1" : "Confirm2";
        if (windowButtonAdd(name, yes != 0 ? 96 : 200, 184, 90, 19, 32) != 0) {
            const uint8_t* down = nullptr;
            const uint8_t* up = nullptr;
            int pitch = 0;
            menuConfirmFaces(yes, &down, &up, &pitch);
            windowButtonSetPictures(name, down, up, nullptr, 90, 19, pitch);
            windowButtonSetCallback(name, confirm_answered, yes != 0 ? 2 : 1);
            // The faces carry no word: each button says its answer.
            const int font = windowGetFont();
            windowSetFont(105);
            windowSetTextFlags(kTextTransparent);
            windowSetTextColor(0.0f, 0.0f, 0.0f);
            windowButtonSetText(name, yes != 0 ? "YES" : "NO", 1, 1, 0, 0);
            windowResetTextColor();
            windowSetFont(font);
        }
    }
    g_confirm.mode = mode;
    std::snprintf(g_confirm.message, sizeof g_confirm.message, "%s", message != nullptr ? message : "");
}

int confirmIsUp()
{
    return g_confirm.up;
}

int confirmMode()
{
    return g_confirm.mode;
}

int confirmAnswer()
{
    return g_confirm.answer;
}

void confirmClose()
{
    windowButtonDelete("Confirm1");
    windowButtonDelete("Confirm2");
    g_confirm.up = 0;
    g_confirm.mode = 0;
    g_confirm.answer = 0;
}

void saveListBoxCreate(const char* const* items, int count, SaveListFn scrollMoved, SaveListFn select,
                       SaveListFn topMoved, SaveListFn doubleClick)
{
    saveListBoxFree();
    g_box.scrollMoved = scrollMoved;
    g_box.topMoved = topMoved;
    g_box.list = listNew();
    g_box.scroll = scrollNew();
    if (g_box.list == nullptr || g_box.scroll == nullptr) {
        saveListBoxFree();
        return;
    }
    ListDevice* list = g_box.list;
    listSetBox(list, kListX, kListY, kListWidth, kListHeight);
    listSetStyle(list, 0);
    listSetCallbacks(list, select, erase_from_background, nullptr);
    listSetDoubleClickCallback(list, doubleClick);
    listSetScrollCallback(list, box_top_changed);
    const int colour = color_index_of_rgb555(31u << 10) | kTextTransparent;
    const int highlight = color_index_of_rgb555((31u << 10) | (31u << 5) | 11u) | kTextTransparent;
    listSetItems(list, items, count, 101, 0, colour, highlight);

    ScrollDevice* scroll = g_box.scroll;
    scrollSetBox(scroll, 325, 122, 14, 185);
    const int pitch = art_pitch();
    scrollSetUpArrow(scroll, art_face(0, 116, 14, 16), art_face(0, 134, 14, 16), 325, 105, 14, 16, pitch);
    scrollSetDownArrow(scroll, art_face(16, 116, 14, 16), art_face(16, 134, 14, 16), 325, 308, 14, 16, pitch);
    scrollSetThumb(scroll, art_face(0, 152, 14, 9), 14, 9, pitch);
    scrollSetFlags(scroll, kScrollVertical | kScrollTransparent);
    scrollSetCallbacks(scroll, box_scroll_changed, erase_from_background, nullptr);

    scrollDrawArrow(scroll, 0, 0);
    listSetTop(list, 0);
    const int visible = listFitItems(list);
    scrollSetRange(scroll, count > visible ? count - visible : 0, visible);
    scrollSetValue(scroll, 0);
}

void saveListBoxFree()
{
    listFree(g_box.list);
    scrollFree(g_box.scroll);
    g_box = ListBox{};
}

ListDevice* saveListBoxList()
{
    return g_box.list;
}

ScrollDevice* saveListBoxScroll()
{
    return g_box.scroll;
}

int loadScreenEnter()
{
    return screen_enter(true);
}

int loadScreenFrame(int code)
{
    if (notice_frame(code)) {
        return 1;
    }
    if (g_confirm.up != 0) {
        confirm_draw();
        if (g_confirm.answer == 2 && g_confirm.mode == 2) {
            const int selection = mainMenuSelection();
            bool written = true;
            if (deletable_on_load(selection)) {
                const std::string before = g_slots.items[selection];
                set_item(selection, empty_text());
                written = write_index(1);
                if (!written) {
                    set_item(selection, before.c_str());
                }
                if (g_box.list != nullptr) {
                    listSelect(g_box.list, selection);
                }
            }
            confirmClose();
            redraw_box();
            if (!written) {
                notice_open(kListFailed);
            }
        } else if (g_confirm.answer != 0) {
            confirmClose();
            redraw_box();
        }
        return g_request;
    }
    int used = saveListBoxKeys(code);
    if (g_request != 0 && code == kEscape) {
        mainMenuSetExitState(1);
    }
    if (code == kEnter) {
        load_request(0);
        used = 1;
    }
    return used | g_request;
}

int loadScreenLeave()
{
    return screen_leave(load_caption());
}

int saveScreenEnter()
{
    return screen_enter(false);
}

int saveScreenFrame(int code)
{
    if (notice_frame(code)) {
        return 1;
    }
    if (g_confirm.up != 0) {
        confirm_draw();
        if (g_confirm.answer == 2 && g_confirm.mode == 1) {
            save_now();
            redraw_box();
        } else if (g_confirm.answer == 2 && g_confirm.mode == 2) {
            const int selection = mainMenuSelection();
            bool written = true;
            if (exists(selection) && !is_empty(selection)) {
                const std::string before = g_slots.items[selection];
                set_item(selection, empty_text());
                written = write_index(0);
                if (!written) {
                    set_item(selection, before.c_str());
                }
                if (g_box.list != nullptr) {
                    listSetSelection(g_box.list, selection);
                }
                save_select(selection);
            }
            confirmClose();
            if (g_slots.editing != 0) {
                cancel_naming();
            }
            redraw_box();
            if (!written) {
                notice_open(kListFailed);
            }
        } else if (g_confirm.answer != 0) {
            confirmClose();
            if (g_slots.editing != 0) {
                cancel_naming();
            }
            redraw_box();
        }
        return 1;
    }
    if (g_slots.editing != 0) {
        if (code == kEscape) {
            cancel_naming();
        } else if (code == kEnter) {
            save_enter_key();
        } else if (code != -1) {
            win_text_entry_key(code);
        }
        return 1;
    }
    int used = saveListBoxKeys(code);
    if (code == kEnter && mainMenuSelection() != -1) {
        start_naming(mainMenuSelection());
        used = 1;
    }
    return used;
}

int saveScreenLeave()
{
    return screen_leave("SAVE");
}

int saveScreenItemCount()
{
    return g_slots.count;
}

const char* saveScreenItem(int index)
{
    return exists(index) ? g_slots.items[index] : nullptr;
}

int saveScreenEditing()
{
    return g_slots.editing;
}
