/*
 * Runs a screen of three lists, two teams and the ships to pick from, with its whole state in the
 * one global g_b. Selecting a row decides whether the ADD or the REMOVE buttons are on show;
 * button_pressed turns a button's value into a change to a team, and team_show then gives the list
 * its new contents. builderEnter comes first and builderLeave last, with builderFrame in between
 * to update the devices and enable the action button. Once g_b.locked is set, teams cannot change
 * and the next action press goes to play.
 */
#include "game/ui/builder.h"

#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/ui/loadsave.h"
#include "game/ui/mainmenu.h"
#include "game/ui/scrolllist.h"
#include "game/ui/window.h"
#include "zwk/color.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFont = 100;
// Also the size of each team's arrays, so one team may take all eight places and an index below
// this limit fits.
constexpr int kTeamShips = 8;  // both teams together
constexpr const char* kShipList = "cship.int";
constexpr const char* kBattleScript = "m30x.int";

// Button values: add to team 1 or 2, remove from team 1 or 2, unlock, lock or play.
constexpr int kAdd1 = 1;
// Values must stay consecutive within a pair: show_pair builds them as kAdd1 + t or kRemove1 + t,
// and button_pressed subtracts to get the team back, so 4 - 3 gives index 1.
constexpr int kAdd2 = 2;
constexpr int kRemove1 = 3;
constexpr int kRemove2 = 4;
constexpr int kUnlock = 5;
constexpr int kAction = 6;

constexpr const char* kAddNames[2] = {"bldadd1", "bldadd2"};
constexpr const char* kRemoveNames[2] = {"bldrem1", "bldrem2"};
constexpr const char* kActionName = "bldplay";
constexpr const char* kUnlockName = "bldedit";

// The builder's texts by string number, with the words used when the string table lacks them.
struct Text {
    int number;
    const char* fallback;
};
constexpr Text kLocked{272, "Teams set: PLAY to launch, EDIT to change."};
constexpr Text kHelp{273, "Pick a ship and ADD it to a team."};
constexpr Text kTeam1Label{274, "TEAM 1"};
constexpr Text kTeam2Label{275, "TEAM 2"};
constexpr Text kAddTexts[2] = {{276, "ADD"}, {277, "ADD"}};
constexpr Text kRemoveTexts[2] = {{278, "REMOVE"}, {279, "REMOVE"}};
constexpr Text kActionText{280, "PLAY"};
constexpr Text kUnlockText{281, "EDIT"};
constexpr Text kFull{282, "No room: 8 ships at most."};

// A null result and an empty string both fall back to the built-in words.
const char* text_of(const Text& t)
{
    const char* s = stringsGet("oxb_", t.number);
    return s != nullptr && s[0] != '\0' ? s : t.fallback;
}

enum Pair { kNoPair, kAddPair, kRemovePair };

// names owns the copies and shown holds the same pointers, so both arrays must shift and clear
// together and only names is freed.
struct Team {
    char* names[kTeamShips] = {};
    const char* shown[kTeamShips] = {};  // the names, for the list device
    int count = 0;
};

struct Builder {
    bool open = false;
    char** ships = nullptr;  // the ship list's names
    int shipCount = 0;
    Team teams[2];
    ListDevice* lists[3] = {};  // team 1, team 2, ships
    ScrollDevice* scrolls[3] = {};
    TextBox labels[2]{};
    TextBox message{};
    char shown[256] = {};  // the message box's text
    bool locked = false;
    Pair pair = kNoPair;
    bool unlockShown = false;
    int actionEnabled = -1;  // as last set; -1 before the first frame
};

Builder g_b;

int ship_count_together()
{
    return g_b.teams[0].count + g_b.teams[1].count;
}

void show_message(const Text& t)
{
    // This copy, cut at 255 characters, is both what the box is given and what builderMessage
    // returns.
    std::snprintf(g_b.shown, sizeof g_b.shown, "%s", text_of(t));
    textBoxShow(&g_b.message, g_b.shown, color_index_of_rgb555((31u << 10) | (31u << 5) | 31u));
}

int button_pressed(int value, int event);

// A button with painted red faces and its caption in the font.
void text_button(const char* name, const Text& caption, int x, int y, int width, int height, int font, int value)
{
    if (windowButtonAdd(name, x, y, width, height, 32) == 0) {
        return;
    }
    menuPaintTextButton(name, text_of(caption), font, x, y, width, height);
    windowButtonSetCallback(name, button_pressed, value);
}

void delete_pair(Pair pair)
{
    const char* const* names = pair == kAddPair ? kAddNames : kRemoveNames;
    // kNoPair picks the remove names above, but the loop condition then keeps it from deleting any
    // button.
    for (int t = 0; t < 2 && pair != kNoPair; ++t) {
        windowButtonDelete(names[t]);
    }
}

// Showing one pair deletes the other.
void show_pair(Pair pair)
{
    // Selecting another row of the same kind arrives here with the pair already up; returning
    // keeps the buttons from being added twice.
    if (g_b.pair == pair) {
        return;
    }
    delete_pair(g_b.pair);
    g_b.pair = pair;
    for (int t = 0; t < 2 && pair != kNoPair; ++t) {
        const bool add = pair == kAddPair;
        // The y positions follow the team boxes in builderEnter: team 1's box ends at 118 + 86 =
        // 204 and its button sits at 209, team 2's ends at 325 with the button at 329.
        text_button(add ? kAddNames[t] : kRemoveNames[t], add ? kAddTexts[t] : kRemoveTexts[t], 141, t == 0 ? 209 : 329,
                    70, 15, kFont, add ? kAdd1 + t : kRemove1 + t);
    }
    windowDraw();
}

void show_unlock(bool on)
{
    if (on == g_b.unlockShown) {
        return;
    }
    g_b.unlockShown = on;
    if (on) {
        text_button(kUnlockName, kUnlockText, 289, 392, 116, 20, 104, kUnlock);
    } else {
        windowButtonDelete(kUnlockName);
    }
    windowDraw();
}

// Needed after each change to a team, since this is what gives the list the new count.
void team_show(int t)
{
    Team& team = g_b.teams[t];
    scrollListSetItems(g_b.scrolls[t], g_b.lists[t], team.shown, team.count, 0, kFont);
}

// Locking hides the ships by passing a count of 0 while g_b.ships stays loaded, so unlocking needs
// no second read of the file.
void ships_show(bool listed)
{
    scrollListSetItems(g_b.scrolls[2], g_b.lists[2], g_b.ships, listed ? g_b.shipCount : 0, 0, kFont);
    if (listed && g_b.shipCount > 0) {
        listSetSelection(g_b.lists[2], 0);
    }
}

// A negative selection means none, so only lists with a selected row are cleared and redrawn.
void clear_others(int kept)
{
    for (int i = 0; i < 3; ++i) {
        if (i != kept && g_b.lists[i] != nullptr && listGetSelected(g_b.lists[i]) >= 0) {
            listClearSelection(g_b.lists[i]);
            listRedraw(g_b.lists[i]);
        }
    }
}

void team_selected(int t)
{
    // Comes before the lock test, so a locked screen still drops the highlight in the other lists.
    clear_others(t);
    if (g_b.locked) {
        return;
    }
    show_pair(kRemovePair);
    // When the REMOVE pair is already up, show_pair does nothing and these two calls alone move
    // the enabled button to the other team.
    windowButtonSetEnabled(kRemoveNames[t], 1);
    windowButtonSetEnabled(kRemoveNames[1 - t], 0);
}

void team1_selected(int)
{
    team_selected(0);
}

void team2_selected(int)
{
    team_selected(1);
}

void ship_selected(int)
{
    clear_others(2);
    show_pair(kAddPair);
}

void add_ship(int t)
{
    const int ship = g_b.lists[2] != nullptr ? listGetSelected(g_b.lists[2]) : -1;
    if (g_b.locked || ship < 0 || ship >= g_b.shipCount) {
        return;
    }
    // With 5 and 3 ships the sum is 8 and a ninth is refused, which also keeps team.count a valid
    // index below.
    if (ship_count_together() >= kTeamShips) {
        show_message(kFull);
        return;
    }
    Team& team = g_b.teams[t];
    // Each entry is its own copy, so the same ship can be added repeatedly and every entry freed
    // separately.
    char* name = strdup(g_b.ships[ship]);
    if (name == nullptr) {
        return;
    }
    team.names[team.count] = name;
    team.shown[team.count] = name;
    ++team.count;
    team_show(t);
}

void remove_ship(int t)
{
    Team& team = g_b.teams[t];
    const int entry = g_b.lists[t] != nullptr ? listGetSelected(g_b.lists[t]) : -1;
    if (g_b.locked || entry < 0 || entry >= team.count) {
        return;
    }
    std::free(team.names[entry]);
    // Closes the gap in both arrays: removing entry 1 of A, B, C moves C to index 1, then index 2
    // is set to null. The list is refreshed only after the freed pointer has left shown.
    for (int i = entry; i + 1 < team.count; ++i) {
        team.names[i] = team.names[i + 1];
        team.shown[i] = team.shown[i + 1];
    }
    --team.count;
    team.names[team.count] = nullptr;
    team.shown[team.count] = nullptr;
    team_show(t);
}

// Besides taking the buttons away, the flag is tested in add_ship and remove_ship themselves, so
// no callback can change a locked team.
void lock()
{
    g_b.locked = true;
    ships_show(false);
    show_message(kLocked);
    show_unlock(true);
    show_pair(kNoPair);
}

// The teams stay as they were. No ADD or REMOVE pair is put back here; the selection callbacks do
// that through show_pair.
void unlock()
{
    if (!g_b.locked) {
        return;
    }
    g_b.locked = false;
    ships_show(true);
    show_message(kHelp);
    show_unlock(false);
}

// Each team's ship names, then the selection of its list in decimal, into a new script array.
int team_array(int t)
{
    // A team of two ships with the second selected gives three entries: both names, then "1". The
    // last entry is therefore never a ship, and it is "-1" when there is no list.
    const int handle = arrayNew();
    const Team& team = g_b.teams[t];
    for (int i = 0; i < team.count; ++i) {
        arrayAdd(handle, team.names[i]);
    }
    char selection[16];
    std::snprintf(selection, sizeof selection, "%d", g_b.lists[t] != nullptr ? listGetSelected(g_b.lists[t]) : -1);
    arrayAdd(handle, selection);
    return handle;
}

void play()
{
    const int team1 = team_array(0);
    const int team2 = team_array(1);
    menuBuilderSetTeamArrays(team1, team2);
    debugPrintf("Team1Handle %d Team2Handle %d\n", team1, team2);
    std::snprintf(mainMenuNameBuffer(), 64, "%s", kBattleScript);
    mainMenuSetExitState(2);
}

int button_pressed(int value, int event)
{
    // Acting on the release alone keeps one click from counting more than once.
    if (event != kEventRelease) {
        return 0;
    }
    switch (value) {
    case kAdd1:
    case kAdd2:
        add_ship(value - kAdd1);
        break;
    case kRemove1:
    case kRemove2:
        remove_ship(value - kRemove1);
        break;
    case kAction:
        // The first press locks and a later one plays. The counts are tested here as well because
        // builderFrame updates the button's enabled state only once a frame.
        if (g_b.locked) {
            play();
        } else if (g_b.teams[0].count > 0 && g_b.teams[1].count > 0) {
            lock();
        }
        break;
    case kUnlock:
        unlock();
        break;
    default:
        break;
    }
    return 0;
}

void free_teams()
{
    for (Team& team : g_b.teams) {
        for (int i = 0; i < team.count; ++i) {
            std::free(team.names[i]);
        }
        team = Team{};
    }
}

}  // namespace

int builderEnter()
{
    // Closes a screen that is still open, so entering twice leaks neither lists nor names.
    builderLeave();
    g_b.open = true;
    mainMenuNameBuffer()[0] = '\0';
    // The builder's own panel, over the title's lettering.
    menuDrawPictureFile("pagebg.gfx", 30, 70);
    colonListRead(mainResolvePath(kShipList), &g_b.ships, nullptr, &g_b.shipCount, 0);
    // Each row is x, y, width and height, in the order of g_b.lists.
    const int boxes[3][4] = {{56, 118, 158, 86}, {56, 239, 158, 86}, {243, 118, 145, 207}};
    const ListIndexFn selected[3] = {team1_selected, team2_selected, ship_selected};
    for (int i = 0; i < 3; ++i) {
        const char* const* items = i == 2 ? g_b.ships : g_b.teams[i].shown;
        const int count = i == 2 ? g_b.shipCount : 0;
        scrollListCreate(&g_b.scrolls[i], &g_b.lists[i], boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3], items,
                         count, nullptr, nullptr, selected[i], nullptr, kFont, 0);
    }
    if (g_b.lists[2] != nullptr && g_b.shipCount > 0) {
        listSetSelection(g_b.lists[2], 0);
    }
    for (ListDevice* list : g_b.lists) {
        listRedraw(list);
    }
    text_button(kActionName, kActionText, 289, 367, 116, 20, 104, kAction);
    // If selecting the first ship has already run ship_selected, the pair is up and this returns
    // at once.
    show_pair(kAddPair);
    // Five bits per component: full red and green with blue at 11 of 31 give a pale yellow,
    // against the white of show_message.
    const int labelColour = color_index_of_rgb555((31u << 10) | (31u << 5) | 11u);
    textBoxSet(&g_b.labels[0], 54, 97, 66, 17, 105);
    textBoxSet(&g_b.labels[1], 54, 219, 66, 17, 105);
    textBoxShow(&g_b.labels[0], text_of(kTeam1Label), labelColour);
    textBoxShow(&g_b.labels[1], text_of(kTeam2Label), labelColour);
    textBoxSet(&g_b.message, 59, 367, 212, 55, kFont);
    show_message(kHelp);
    return 1;
}

int builderFrame(int)
{
    for (int i = 0; i < 3; ++i) {
        listUpdate(g_b.lists[i]);
        scrollUpdate(g_b.scrolls[i]);
    }
    const int ready = g_b.teams[0].count > 0 && g_b.teams[1].count > 0 ? 1 : 0;
    // The starting value -1 equals neither 0 nor 1, so the first frame sets the button; after that
    // only a change does.
    if (ready != g_b.actionEnabled) {
        g_b.actionEnabled = ready;
        windowButtonSetEnabled(kActionName, ready);
    }
    return 0;
}

int builderLeave()
{
    if (!g_b.open) {
        return 1;
    }
    // The lists go before the names they were given to show, and g_b is reset last because
    // g_b.pair tells delete_pair which buttons exist.
    for (int i = 0; i < 3; ++i) {
        scrollListFree(g_b.scrolls[i], g_b.lists[i]);
    }
    windowButtonDelete(kActionName);
    windowButtonDelete(kUnlockName);
    delete_pair(g_b.pair);
    free_teams();
    colonListFree(g_b.ships, g_b.shipCount);
    g_b = Builder{};
    return 1;
}

// Lists count from 0 here, while builderTeamCount and builderTeamShip number the teams 1 and 2.
ListDevice* builderList(int which)
{
    return g_b.open && which >= 0 && which < 3 ? g_b.lists[which] : nullptr;
}

int builderTeamCount(int team)
{
    return team == 1 || team == 2 ? g_b.teams[team - 1].count : 0;
}

const char* builderTeamShip(int team, int index)
{
    if ((team != 1 && team != 2) || index < 0 || index >= g_b.teams[team - 1].count) {
        return nullptr;
    }
    // The team still owns this string; it is gone after the ship is removed or the screen is left.
    return g_b.teams[team - 1].names[index];
}

bool builderLocked()
{
    return g_b.locked;
}

const char* builderMessage()
{
    return g_b.shown;
}
