/*
 * Runs two menu screens: a mission list cut down to the lines that are flagged and whose script
 * exists, and a quick battle set-up where ships are added to two teams. Each has an enter, a frame
 * and a leave call, which build, step and free its devices around one static state object. Both
 * hand over their result the same way, with a script name in the menu's name buffer and exit state
 * 2. The mission flags live apart from the screens and last until they are freed explicitly.
 */
#include "game/ui/simulator.h"

#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/station/hud_timers.h"
#include "game/station/list.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/ui/loadsave.h"
#include "game/ui/mainmenu.h"
#include "game/ui/mainmenu_internal.h"
#include "game/ui/quickbattle.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "zwk/win.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kEscape = 27;
constexpr const char* kQuickScript = "quick.int";
// Indexed by keyboard layout; the first entry also serves a layout out of range.
constexpr const char* kMissionLists[kKeyboardLayouts] = {"missions.mfl", "miss_fr.mfl", "miss_ge.mfl",
                                                        "miss_it.mfl", "miss_sp.mfl"};

// ---- Mission availability: one byte per line of the mission list ----

uint8_t* g_flags = nullptr;
// The length the flags were made for. The list read for the current layout may be longer, so
// readers check a line against this before using its flag.
int g_flagCount = 0;

// Flags for a list of count lines: made with every line set to initial, or resized to count
// when the list has another length now (a new layout's list): the lines kept keep their flags,
// new ones get initial. False when memory runs out (the flags stay as they were).
bool ensure_flags(int count, uint8_t initial)
{
    if (g_flags != nullptr && count == g_flagCount) {
        return true;
    }
    // Noted before the realloc, because it decides where filling starts. Going from 10 to 12 lines
    // fills only 10 and 11; going down to 8 fills nothing.
    const bool made = g_flags != nullptr;
    // At least one byte is asked for, since a realloc to size 0 may free the block and return
    // null, which would look like a failure.
    auto* flags = static_cast<uint8_t*>(std::realloc(g_flags, static_cast<size_t>(count > 0 ? count : 1)));
    if (flags == nullptr) {
        return false;
    }
    for (int i = made ? g_flagCount : 0; i < count; ++i) {
        flags[i] = initial;
    }
    g_flags = flags;
    g_flagCount = count;
    return true;
}

bool script_present(const char* script)
{
    DbEntry info{};
    return db_file_info(mainResolvePath(script), &info) != -1;
}

// ---- The simulator (row 11) ----

struct Simulator {
    char** names = nullptr;    // display names, as listed
    char** scripts = nullptr;  // script files, aligned with names
    int count = 0;             // lines listed
    // True while the play button exists, so that leaving deletes it only if it was made.
    bool button = false;
};
Simulator g_sim;

// The caption is also the button's name: simulatorEnter creates the button with it and
// simulatorLeave deletes it by it, so both calls must get the same text.
const char* play_caption()
{
    const char* text = stringsGet("oxb_", 254);
    return text != nullptr ? text : "PLAY";
}

void simulator_free_lists()
{
    // Dropped lines were freed when they were dropped: the first count are left.
    colonListFree(g_sim.names, g_sim.count);
    colonListFree(g_sim.scripts, g_sim.count);
    // Null pointers and a zero count make a second call harmless; both entering and leaving the
    // screen call this.
    g_sim.names = nullptr;
    g_sim.scripts = nullptr;
    g_sim.count = 0;
}

void simulator_select(int index)
{
    if (index < 0 || index >= g_sim.count) {
        return;
    }
    listButtonSetFaces(play_caption(), play_caption(), 1);
    // Stores the script, not the display name, cut to 63 characters and the terminator.
    // simulator_play reads it back from this buffer.
    std::snprintf(mainMenuNameBuffer(), 64, "%s", g_sim.scripts[index]);
    mainMenuSetSelection(index);
    windowDrawRect(132, 370, 263, 391);
}

// The argument is ignored: the list box calls this with a value of its own, and play_button passes
// 0.
void simulator_play(int)
{
    // Without a selection the name buffer may still be empty, as simulatorEnter left it.
    if (mainMenuSelection() == -1) {
        return;
    }
    uiPlayClickSound();
    // The quick battle's script does not leave the menu at once. It opens the set-up screen, which
    // writes the same name again when its own play button succeeds.
    if (strcasecmp(mainMenuNameBuffer(), kQuickScript) == 0) {
        mainMenuSetCurrentScreen(kMenuQuickBattle);
        return;
    }
    mainMenuSetExitState(2);
    loadRequestSet();
}

int play_button(int, int event)
{
    if (event == kEventRelease) {
        simulator_play(0);
    }
    return 0;
}

// Keeps the lines whose flag is set and whose script exists, in order.
void simulator_drop_unlisted()
{
    int kept = 0;
    for (int i = 0; i < g_sim.count; ++i) {
        const bool listed = i < g_flagCount && g_flags[i] != 0 && script_present(g_sim.scripts[i]);
        if (!listed) {
            std::free(g_sim.names[i]);
            std::free(g_sim.scripts[i]);
            continue;
        }
        g_sim.names[kept] = g_sim.names[i];
        g_sim.scripts[kept] = g_sim.scripts[i];
        ++kept;
    }
    g_sim.count = kept;
}

// ---- The quick battle (row 24) ----

constexpr const char* kQuickWindow = "quickb";
constexpr const char* kShipsFile = "scripts\\qbships.txt";
constexpr const char* kSystemsFile = "scripts\\qbsys.txt";

// One line of a choices file. Both strings are owned here and freed by choices_free.
struct Choice {
    char* display = nullptr;  // shown in the list
    char* value = nullptr;    // the ship name, or the system name
    float numbers[kQuickBattleValues] = {};
};

// shown[i] is the same pointer as items[i].display, so only the items' strings are freed. Both
// arrays can move while choices are added.
struct ChoiceList {
    Choice* items = nullptr;
    const char** shown = nullptr;  // the display names, for the list device
    int count = 0;
};

// Entries are packed from slot 0. names owns the strings and shown repeats the pointers; index is
// the entry's place in the ship choices, or -1 in an empty slot. The three arrays must change
// together.
struct Team {
    const char* shown[kQuickBattleSlots] = {};  // display names, for the list device
    char* names[kQuickBattleSlots] = {};
    int index[kQuickBattleSlots] = {-1, -1, -1, -1};
    int count = 0;
};

// The state of the open screen. lists is addressed by fixed position: team number 1 or 2 is at 1 +
// team.
struct QuickBattle {
    bool open = false;
    // The window that was current before this screen opened, selected again on leaving.
    int remembered = -1;
    uint8_t* back = nullptr;  // "quickb.gfx", redrawn beneath the devices
    int backWidth = 0;
    int backHeight = 0;
    ChoiceList ships;
    ChoiceList systems;
    Team teams[2];
    ListDevice* lists[4] = {};  // ships, systems, team 1, team 2
    ScrollDevice* shipScroll = nullptr;
    ScrollDevice* systemScroll = nullptr;
};
QuickBattle g_qb;

void choices_free(ChoiceList& list)
{
    for (int i = 0; i < list.count; ++i) {
        std::free(list.items[i].display);
        std::free(list.items[i].value);
    }
    std::free(list.items);
    std::free(list.shown);
    list = ChoiceList{};
}

void trim_right(char* text)
{
    size_t n = std::strlen(text);
    // The cast matters because isspace is undefined for a negative char, which accented letters
    // can be.
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])) != 0) {
        text[--n] = '\0';
    }
}

char* skip_space(char* text)
{
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)) != 0) {
        ++text;
    }
    return text;
}

// Appends copies of both strings. On failure the count is unchanged, so the list stays usable as
// it was. Null numbers leave zeros.
bool choices_add(ChoiceList& list, const char* display, const char* value, const float* numbers)
{
    auto* items = static_cast<Choice*>(std::realloc(list.items, sizeof(Choice) * static_cast<size_t>(list.count + 1)));
    if (items == nullptr) {
        return false;
    }
    // Stored at once, because the old block may already be gone even if the next realloc fails.
    // The spare element lies beyond count and is ignored.
    list.items = items;
    auto* shown =
        static_cast<const char**>(std::realloc(list.shown, sizeof(char*) * static_cast<size_t>(list.count + 1)));
    if (shown == nullptr) {
        return false;
    }
    list.shown = shown;
    Choice& c = list.items[list.count];
    // Memory grown by realloc is uninitialised, so the element is reset before its fields are
    // used.
    c = Choice{};
    c.display = strdup(display);
    c.value = strdup(value);
    if (c.display == nullptr || c.value == nullptr) {
        std::free(c.display);
        std::free(c.value);
        return false;
    }
    for (int i = 0; numbers != nullptr && i < kQuickBattleValues; ++i) {
        c.numbers[i] = numbers[i];
    }
    list.shown[list.count] = c.display;
    ++list.count;
    return true;
}

// "display = value" lines; systems cut the value again at '=' into the name and six numbers.
void choices_read(ChoiceList& list, const char* file, bool system)
{
    choices_free(list);
    DbFile* in = trackedDbOpen(file, "r", __FILE__, __LINE__);
    if (in == nullptr) {
        debugPrintf("Unable to open file %s for read.\n", file);
        return;
    }
    char line[256];
    // A blank line still holds its newline and so does not end the loop; it is skipped below for
    // having no '='.
    while (db_fgets(line, sizeof line, in) != nullptr && line[0] != '\0') {
        line[std::strcspn(line, "\n")] = '\0';
        line[std::strcspn(line, "\r")] = '\0';
        // For a system, "Alpha = alpha = 1 2" gives the display name "Alpha", the value "alpha"
        // and the numbers 1, 2, 0, 0, 0, 0. For a ship, everything after the first '=' and its
        // spaces is the value.
        char* equals = std::strchr(line, '=');
        if (equals == nullptr) {
            continue;
        }
        *equals = '\0';
        trim_right(line);
        char* value = skip_space(equals + 1);
        float numbers[kQuickBattleValues] = {};
        if (system) {
            char* second = std::strchr(value, '=');
            if (second != nullptr) {
                *second = '\0';
                // Missing numbers stay 0.
                std::sscanf(skip_space(second + 1), "%f %f %f %f %f %f", &numbers[0], &numbers[1], &numbers[2],
                            &numbers[3], &numbers[4], &numbers[5]);
            }
            trim_right(value);
        }
        // Out of memory ends the reading, and the choices added so far are kept.
        if (!choices_add(list, line, value, numbers)) {
            break;
        }
    }
    trackedDbClose(in);
}

// Only names is freed, as shown holds the same pointers. Freeing an empty slot's null is allowed,
// so this also works on a team that was never filled.
void team_clear(Team& team)
{
    for (int i = 0; i < kQuickBattleSlots; ++i) {
        std::free(team.names[i]);
        team.names[i] = nullptr;
        team.shown[i] = nullptr;
        team.index[i] = -1;
    }
    team.count = 0;
}

// t counts from 0 here, unlike the buttons' team numbers. The items are handed over again because
// the device was given a count that has since changed.
void team_show(int t)
{
    ListDevice* list = g_qb.lists[2 + t];
    if (list == nullptr) {
        return;
    }
    const int colour = color_index_of_rgb555(31u << 10) | kTextTransparent;
    const int highlight = color_index_of_rgb555((31u << 10) | (31u << 5) | 11u) | kTextTransparent;
    listSetItems(list, g_qb.teams[t].shown, g_qb.teams[t].count, 101, 0, colour, highlight);
    listSetTop(list, 0);
    listRedraw(list);
}

// The devices redraw from the screen's own picture beneath them, black where it has none.
void quick_erase(int x, int y, int width, int height)
{
    eraseFromPicture(g_qb.back, g_qb.backWidth, g_qb.backHeight, 0, 0, x, y, width, height);
}

// The ship list and its bar follow each other through this function and ship_top_moved. Comparing
// first stops a move from coming back as another one.
void ship_scrolled(int position)
{
    if (g_qb.lists[0] != nullptr && listGetTop(g_qb.lists[0]) != position) {
        listSetTop(g_qb.lists[0], position);
    }
}

void ship_top_moved(int top)
{
    // The bar is made after the list, so a move reported while the list is being set up finds no
    // bar yet and is ignored.
    if (g_qb.shipScroll != nullptr && g_qb.shipScroll->position != top) {
        scrollSetValue(g_qb.shipScroll, top);
    }
}

// The same exchange for the system list and its bar, through list 1.
void system_scrolled(int position)
{
    if (g_qb.lists[1] != nullptr && listGetTop(g_qb.lists[1]) != position) {
        listSetTop(g_qb.lists[1], position);
    }
}

void system_top_moved(int top)
{
    if (g_qb.systemScroll != nullptr && g_qb.systemScroll->position != top) {
        scrollSetValue(g_qb.systemScroll, top);
    }
}

// Null when the menu art is not loaded or the rectangle runs past it.
const uint8_t* art_face(int x, int y, int width, int height)
{
    const Picture* art = menuArtPicture();
    if (art == nullptr || x + width > art->width || y + height > art->height) {
        return nullptr;
    }
    return picturePixelAddress(art, x, y);
}

// topMoved is null for the team lists, which have no scroll bar. The items array must outlive the
// device or be replaced through listSetItems.
ListDevice* make_list(int x, int y, int width, int height, const char* const* items, int count,
                      ListIndexFn topMoved)
{
    ListDevice* list = listNew();
    if (list == nullptr) {
        return nullptr;
    }
    listSetBox(list, x, y, width, height);
    listSetStyle(list, 0);
    listSetCallbacks(list, nullptr, quick_erase, nullptr);
    listSetScrollCallback(list, topMoved);
    const int colour = color_index_of_rgb555(31u << 10) | kTextTransparent;
    const int highlight = color_index_of_rgb555((31u << 10) | (31u << 5) | 11u) | kTextTransparent;
    listSetItems(list, items, count, 101, 0, colour, highlight);
    listSetTop(list, 0);
    return list;
}

// A scroll bar with the menu art's arrows and thumb, its range fitted to the list.
ScrollDevice* make_scroll(int boxX, int boxY, int boxH, int upX, int upY, int downX, int downY, ListDevice* list,
                          int count, ScrollChangeFn moved)
{
    ScrollDevice* scroll = scrollNew();
    if (scroll == nullptr) {
        return nullptr;
    }
    const Picture* art = menuArtPicture();
    // Without the art the faces are null as well, so a pitch of 0 goes with them.
    const int pitch = art != nullptr ? art->pitch : 0;
    scrollSetBox(scroll, boxX, boxY, 14, boxH);
    scrollSetUpArrow(scroll, art_face(0, 116, 14, 16), art_face(0, 134, 14, 16), upX, upY, 14, 16, pitch);
    scrollSetDownArrow(scroll, art_face(16, 116, 14, 16), art_face(16, 134, 14, 16), downX, downY, 14, 16, pitch);
    scrollSetThumb(scroll, art_face(0, 152, 14, 9), 14, 9, pitch);
    scrollSetFlags(scroll, kScrollVertical | kScrollTransparent);
    scrollSetCallbacks(scroll, moved, quick_erase, nullptr);
    scrollDrawArrow(scroll, 0, 0);
    // Without a list nothing counts as visible, and the range becomes the whole count.
    const int visible = list != nullptr ? listFitItems(list) : 0;
    scrollSetRange(scroll, count > visible ? count - visible : 0, visible);
    scrollSetValue(scroll, 0);
    return scroll;
}

void clear_choice()
{
    quickBattleClear();
}

// team is the button's value, 1 or 2. Adds the ship selected in the ship list; a full team or no
// selection changes nothing. The same ship may be added again, and each entry owns its own copy of
// the name, so removing one leaves the others intact.
int add_button(int team, int event)
{
    if (event != kEventRelease || team < 1 || team > 2) {
        return 0;
    }
    const int ship = g_qb.lists[0] != nullptr ? listGetSelected(g_qb.lists[0]) : -1;
    Team& t = g_qb.teams[team - 1];
    if (ship < 0 || ship >= g_qb.ships.count || t.count >= kQuickBattleSlots) {
        return 0;
    }
    char* name = strdup(g_qb.ships.items[ship].display);
    if (name == nullptr) {
        return 0;
    }
    t.names[t.count] = name;
    t.shown[t.count] = name;
    // Kept so that play_quick_battle can find the ship's value; the entry itself holds only the
    // display name.
    t.index[t.count] = ship;
    ++t.count;
    team_show(team - 1);
    return 0;
}

int remove_button(int team, int event)
{
    if (event != kEventRelease || team < 1 || team > 2) {
        return 0;
    }
    Team& t = g_qb.teams[team - 1];
    const int entry = g_qb.lists[1 + team] != nullptr ? listGetSelected(g_qb.lists[1 + team]) : -1;
    if (entry < 0 || entry >= t.count) {
        return 0;
    }
    std::free(t.names[entry]);
    // Closes the gap in all three arrays: removing entry 1 of three moves entry 2 to 1 and leaves
    // a count of 2.
    for (int i = entry; i + 1 < t.count; ++i) {
        t.names[i] = t.names[i + 1];
        t.shown[i] = t.shown[i + 1];
        t.index[i] = t.index[i + 1];
    }
    --t.count;
    // Cleared without freeing: this pointer either moved down a slot or was the entry freed above.
    t.names[t.count] = nullptr;
    t.shown[t.count] = nullptr;
    t.index[t.count] = -1;
    // The list cannot be null here, since a null one gives entry -1 and returns earlier. Dropping
    // the selection keeps a second click from removing the entry that moved up.
    listClearSelection(g_qb.lists[1 + team]);
    team_show(team - 1);
    return 0;
}

void play_quick_battle()
{
    // Starts from nothing, so a choice left from an earlier attempt cannot pass the check below.
    clear_choice();
    const int system = g_qb.lists[1] != nullptr ? listGetSelected(g_qb.lists[1]) : -1;
    if (system >= 0 && system < g_qb.systems.count) {
        quickBattleSetSystem(g_qb.systems.items[system].value, g_qb.systems.items[system].numbers);
    }
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < g_qb.teams[t].count; ++i) {
            const int ship = g_qb.teams[t].index[i];
            if (ship >= 0 && ship < g_qb.ships.count) {
                // Slots and teams count from 1 in the stored choice and from 0 in g_qb, so team
                // 0's first entry becomes slot 1 of team 1.
                quickBattleSetShip(i + 1, t + 1, g_qb.ships.items[ship].value);
            }
        }
    }
    // Teams are packed from the front, so a filled slot 1 is enough to show that a team has a
    // ship. If either team or the system is missing, the partial choice is cleared again and the
    // screen stays open.
    if (quickBattleShip(1, 1)[0] != '\0' && quickBattleShip(1, 2)[0] != '\0' && quickBattleSystemName()[0] != '\0') {
        std::snprintf(mainMenuNameBuffer(), 64, "%s", kQuickScript);
        mainMenuSetExitState(2);
        return;
    }
    clear_choice();
    debugPrintf("Haven't selected everything yet!\n");
}

int play_or_cancel(int value, int event)
{
    if (event != kEventRelease) {
        return 0;
    }
    // Value 1 is the play button; the cancel button passes 2 and takes the path below.
    if (value == 1) {
        play_quick_battle();
        return 0;
    }
    clear_choice();
    const MenuScreen* simulator = mainMenuScreen(kMenuSimulator);
    // The mission screen is returned to only when its row is enabled.
    if (simulator != nullptr && simulator->enabled != 0) {
        mainMenuSetCurrentScreen(kMenuSimulator);
    }
    const int row = mainMenuPageRow(mainMenuCurrentPage(), 2);
    const MenuScreen* button = row >= 0 ? mainMenuScreen(row) : nullptr;
    // The id stays -1 unless the page's row, its label and its window button are all found, so a
    // page without that button skips the state change.
    const int id = button != nullptr && button->label != nullptr ? windowButtonGetId(button->label) : -1;
    if (id >= 0) {
        win_set_button_state(id, 1, 0);
    }
    return 0;
}

// add picks both the faces and the callback; value is the team number that the callback receives.
void small_button(const char* name, const char* caption, int x, int y, bool add, int value)
{
    if (windowButtonAdd(name, x, y, 93, 21, 32) == 0) {
        return;
    }
    const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr;
    int pitch = 0;
    if (add) {
        menuAddButtonFaces(&down, &up, &hover, &pitch);
    } else {
        menuRemoveButtonFaces(&down, &up, &hover, &pitch);
    }
    windowButtonSetPictures(name, down, up, hover, 93, 21, pitch);
    windowButtonSetCallback(name, add ? add_button : remove_button, value);
    windowButtonSetText(name, caption, 1, 1, 1, 1);
}

// Must name each button that quickBattleEnter makes, since quickBattleLeave deletes by this table.
constexpr const char* kQuickButtons[] = {"qbplay", "qbcancel", "add1", "add2", "rem1", "rem2"};

// A blinking prompt over an empty team's list.
void prompt(const char* text, int y, float red)
{
    // Erased first because the prompt is printed each frame in a changing red, and transparent
    // text would otherwise pile up on the last print.
    quick_erase(376, y, 206, 16);
    windowSetTextColor(red, 0.0f, 0.0f);
    windowPrintRect(text, 376, y, 206, 16, kTextAlignCentre);
    windowDrawRect(376, y, 582, y + 16);
}

}  // namespace

const char* simulatorMissionList(int layout)
{
    return layout >= 0 && layout < kKeyboardLayouts ? kMissionLists[layout] : kMissionLists[0];
}

void menuSetMissionAvailable(const char* script, int available)
{
    char** keys = nullptr;
    int count = 0;
    colonListRead(mainResolvePath(simulatorMissionList(keyboard_get_layout())), nullptr, &keys, &count, 0);
    // Flags made here start at 1, while simulatorEnter makes them with 0. Whichever runs first
    // therefore decides the state of the lines nobody has set.
    if (count > 0 && ensure_flags(count, 1)) {
        int line = script == nullptr ? 0 : -1;
        for (int i = 0; line < 0 && i < count; ++i) {
            if (strcasecmp(keys[i], script) == 0) {
                line = i;
            }
        }
        if (line >= 0) {
            g_flags[line] = available != 0 ? 1 : 0;
        }
    }
    colonListFree(keys, count);
}

int menuMissionAvailable(const char* script)
{
    char** keys = nullptr;
    int count = 0;
    colonListRead(mainResolvePath(simulatorMissionList(keyboard_get_layout())), nullptr, &keys, &count, 0);
    int available = 0;
    // Only reads the flags and never makes them, so the answer is 0 until they exist, and also for
    // a null or unlisted script.
    for (int i = 0; script != nullptr && i < count; ++i) {
        if (strcasecmp(keys[i], script) == 0) {
            available = i < g_flagCount && g_flags[i] != 0 ? 1 : 0;
            break;
        }
    }
    colonListFree(keys, count);
    return available;
}

int simulatorMissionFlagCount()
{
    return g_flagCount;
}

// A line outside the flags reads as 0, the same as an unavailable one.
int simulatorMissionFlag(int line)
{
    return line >= 0 && line < g_flagCount ? g_flags[line] : 0;
}

// After this the next ensure_flags starts afresh, filling all lines with its caller's initial
// value.
void simulatorFreeMissionFlags()
{
    std::free(g_flags);
    g_flags = nullptr;
    g_flagCount = 0;
}

int simulatorEnter()
{
    menuShowBackground();
    listBackgroundLoad();
    // Clears the previous choice before the list appears, so no old script name is left to be
    // played.
    mainMenuNameBuffer()[0] = '\0';
    loadRequestClear();
    simulator_free_lists();
    int count = 0;
    colonListRead(mainResolvePath(simulatorMissionList(keyboard_get_layout())), &g_sim.names, &g_sim.scripts, &count, 0);
    g_sim.count = count;
    // Flags already set by menuSetMissionAvailable are kept. If none were made, all lines start at
    // 0 and the filter below drops the whole list.
    if (count > 0 && ensure_flags(count, 0)) {
        const int font = windowGetFont();
        windowSetFont(105);
        windowSetTextFlags(kTextTransparent);
        windowSetTextColor(0.0f, 0.0f, 0.0f);
        g_sim.button = menuMakeButton(play_caption(), play_caption(), 132, 370, 32, 1, play_button, 0) != 0;
        windowResetTextColor();
        windowSetFont(font);
        listButtonSetFaces(play_caption(), play_caption(), 0);
        // Needs the count and the flags set above. The button is made before this, so it is there
        // even when no line survives and no list box follows.
        simulator_drop_unlisted();
        if (g_sim.count > 0) {
            saveListBoxCreate(g_sim.names, g_sim.count, nullptr, simulator_select, nullptr, simulator_play);
        }
    }
    windowDraw();
    return 1;
}

int simulatorFrame(int code)
{
    const int used = saveListBoxKeys(code);
    // Escape exits with state 2 only while a load request is pending. Otherwise the code is just
    // reported as used or not by the list box.
    if (loadRequestFlag() != 0 && code == kEscape) {
        mainMenuSetExitState(2);
    }
    return used | loadRequestFlag();
}

int simulatorLeave()
{
    if (g_sim.button) {
        windowButtonDelete(play_caption());
        g_sim.button = false;
    }
    // The list box goes before the names it was created with.
    saveListBoxFree();
    simulator_free_lists();
    listBackgroundFree();
    return 1;
}

int simulatorListedCount()
{
    return g_sim.count;
}

const char* simulatorListedScript(int index)
{
    return index >= 0 && index < g_sim.count ? g_sim.scripts[index] : nullptr;
}

int quickBattleEnter()
{
    menuScrollPause();
    // Read before windowCreate and windowSelect, which change the current window.
    g_qb.remembered = windowGetCurrent();
    windowCreate(kQuickWindow, 0, 0, 640, 480, color_index_of_rgb555(0), 20);
    windowSelect(kQuickWindow);
    windowDisplay("quickb.gfx");
    // Releases a picture left from an earlier entry; freeing null is allowed.
    std::free(g_qb.back);
    g_qb.back = imageLoadRemapped("quickb.gfx", &g_qb.backWidth, &g_qb.backHeight);
    g_qb.open = true;

    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextFlags(kTextTransparent);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    menuMakeButton("qbplay", "PLAY", 212, 442, 32, 1, play_or_cancel, 1);
    menuMakeButton("qbcancel", "CANCEL", 352, 442, 32, 1, play_or_cancel, 2);
    small_button("add1", "ADD", 246, 180, true, 1);
    small_button("add2", "ADD", 246, 326, true, 2);
    small_button("rem1", "REM", 246, 206, false, 1);
    small_button("rem2", "REM", 246, 352, false, 2);
    windowResetTextColor();
    windowSetFont(font);

    team_clear(g_qb.teams[0]);
    team_clear(g_qb.teams[1]);
    clear_choice();
    // These arrays are members of g_qb, so their address stays the same while entries come and go.
    g_qb.lists[2] = make_list(376, 158, 206, 106, g_qb.teams[0].shown, 0, nullptr);
    g_qb.lists[3] = make_list(376, 304, 206, 106, g_qb.teams[1].shown, 0, nullptr);

    // Read completely before the list is made, because shown can move as choices are added. The
    // bar comes last, since its range depends on how many items the list fits.
    choices_read(g_qb.ships, kShipsFile, false);
    g_qb.lists[0] = make_list(42, 154, 166, 250, g_qb.ships.shown, g_qb.ships.count, ship_top_moved);
    g_qb.shipScroll = make_scroll(214, 174, 201, 214, 157, 214, 376, g_qb.lists[0], g_qb.ships.count, ship_scrolled);
    choices_read(g_qb.systems, kSystemsFile, true);
    g_qb.lists[1] = make_list(204, 59, 218, 42, g_qb.systems.shown, g_qb.systems.count, system_top_moved);
    g_qb.systemScroll =
        make_scroll(432, 55, 47, 431, 35, 431, 106, g_qb.lists[1], g_qb.systems.count, system_scrolled);
    // The first ship and the first system start selected, so ADD works at once and a battle needs
    // only ships in both teams. An empty list gets no selection.
    for (int i = 0; i < 2; ++i) {
        if (g_qb.lists[i] != nullptr && (i == 0 ? g_qb.ships.count : g_qb.systems.count) > 0) {
            listSetSelection(g_qb.lists[i], 0);
        }
    }
    for (ListDevice* list : g_qb.lists) {
        if (list != nullptr) {
            listRedraw(list);
        }
    }
    windowDraw();
    return 1;
}

int quickBattleFrame(int code)
{
    for (ListDevice* list : g_qb.lists) {
        if (list != nullptr) {
            listUpdate(list);
        }
    }
    // Page and end keys go to the ship bar, arrows and typing to the ship list below. The system
    // list is given no keys here.
    if (g_qb.shipScroll != nullptr) {
        scrollUpdate(g_qb.shipScroll);
        scrollKey(g_qb.shipScroll, code, kScrollKeyPages | kScrollKeyEnds);
    }
    if (g_qb.systemScroll != nullptr) {
        scrollUpdate(g_qb.systemScroll);
    }
    if (g_qb.lists[0] != nullptr) {
        textRegionKey(g_qb.lists[0], code, kTextKeyArrows | kTextKeyTyping);
    }
    const int font = windowGetFont();
    windowSetFont(101);
    // Blinks by switching the red between full and 0.4.
    const float red = hudBlink(1) != 0 ? 1.0f : 0.4f;
    if (g_qb.teams[0].count == 0) {
        prompt("ADD SHIPS TO YOUR TEAM", 178, red);
    }
    if (g_qb.teams[1].count == 0) {
        prompt("ADD SHIPS TO ENEMY TEAM", 324, red);
    }
    windowResetTextColor();
    windowSetFont(font);
    // Every code counts as used: the escape table does not act here.
    return code;
}

int quickBattleLeave()
{
    // The buttons go while their window still exists. The remembered window is then selected
    // before this one is deleted, so the deleted window is not left current.
    for (const char* name : kQuickButtons) {
        windowButtonDelete(name);
    }
    windowSelectIndex(g_qb.remembered);
    windowDelete(kQuickWindow);
    // The devices are freed before the choices and teams, whose strings they show. The system and
    // ships stored by play_quick_battle are not cleared here, so they outlast the screen.
    for (ListDevice*& list : g_qb.lists) {
        listFree(list);
        list = nullptr;
    }
    scrollFree(g_qb.shipScroll);
    scrollFree(g_qb.systemScroll);
    g_qb.shipScroll = nullptr;
    g_qb.systemScroll = nullptr;
    choices_free(g_qb.ships);
    choices_free(g_qb.systems);
    std::free(g_qb.back);
    g_qb.back = nullptr;
    team_clear(g_qb.teams[0]);
    team_clear(g_qb.teams[1]);
    g_qb.open = false;
    menuScrollResume();
    return 1;
}

int quickBattleShipChoices()
{
    return g_qb.ships.count;
}

int quickBattleSystemChoices()
{
    return g_qb.systems.count;
}

// Teams count from 1; another number gives 0.
int quickBattleTeamCount(int team)
{
    return team == 1 || team == 2 ? g_qb.teams[team - 1].count : 0;
}

// The string belongs to the team and is valid only until the entry is removed or the team cleared.
const char* quickBattleTeamEntry(int team, int index)
{
    if ((team != 1 && team != 2) || index < 0 || index >= g_qb.teams[team - 1].count) {
        return nullptr;
    }
    return g_qb.teams[team - 1].names[index];
}

// 0 is the ships, 1 the systems, 2 and 3 the teams. Null while the screen is closed.
ListDevice* quickBattleList(int which)
{
    return g_qb.open && which >= 0 && which < 4 ? g_qb.lists[which] : nullptr;
}
