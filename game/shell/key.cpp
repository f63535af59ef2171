/*
 * Turns key presses into game actions by way of function numbers. A pass of keyDispatch looks up
 * held keys by scan code in the direct or shift map and the typed key code in the top set of a
 * stack; the number found selects an entry of the function table, whose first sixteen entries run
 * items of the current on-screen menu. Script key menus are tried before any of these. The
 * function table and the scan-to-code table must be set up before bindings are remapped or listed,
 * and the lists, names and script items are heap memory released at shutdown.
 */
#include "game/shell/key.h"

#include "game/base/clock.h"
#include "game/base/driver.h"
#include "game/base/eventq.h"
#include "game/shell/key_internal.h"
#include "game/base/misc.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/script/interpret.h"
#include "game/ai/motion/rmotion.h"
#include "game/station/hud.h"
#include "game/station/letterbox.h"
#include "game/base/keymap.h"
#include "game/shell/main.h"
#include "game/base/main_joystick.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/station/station.h"
#include "game/station/verbal.h"
#include "game/ui/mainmenu.h"
#include "game/ui/options.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/kb.h"
#include "zwk/text.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kMenuStackDepth = 32;
constexpr int kScanEsc = 1;
constexpr int kScanLeftShift = 42;
constexpr int kScanRightShift = 54;

// Indexed by function number, the value the sets and maps store for a key; -1 there means the key
// is unbound.
KeyFunction g_functions[kKeyFunctions] = {};
// Each level is an owned list with one function number per key code. Only the top level is looked
// up when a key is typed, so a pushed set hides the bindings below it, except for the joystick
// buttons that keyPushSet copies up.
int* g_stack[kKeyStackDepth] = {};
int g_depth = 0;
// Owned lists indexed by scan code: g_direct serves keys held without Shift as well as the
// joystick lines, g_shift keys held with it. Both stay null until maps are installed, and their
// users test for that.
int* g_direct = nullptr;
int* g_shift = nullptr;
int* g_s2a = nullptr;
// The time in milliseconds from which the next held-key pass may run.
uint32_t g_next_held = 0;
// Cleared at the start of a pass and set by keySetRotationApplied; while it is set, the pass does
// not damp the player's rotation.
bool g_rotation_applied = false;
int g_defaults_in_use = 0;

KeyMenu* g_menu = nullptr;
// The menus to go back to, innermost last. The current menu is in g_menu and not on this stack.
KeyMenu* g_menu_stack[kMenuStackDepth] = {};
int g_menu_depth = 0;
ScriptProgram* g_exit_program = nullptr;
uint32_t g_exit_procedure = 0;

struct ScriptKey {
    int key;
    char* name;
    ScriptProgram* program;
    uint32_t procedure;
    uint16_t tag;
    // The raw 32 bits of the argument; tag decides whether they are read as an integer, as a float
    // or as a reference to a string.
    uint32_t value;
    char* text;  // owned copy of a string argument
    float floats[3];
};

ScriptKey g_script_keys[kKeyScriptKeys] = {};
int g_script_key_count = 0;
char* g_script_title = nullptr;
bool g_script_active = false;
KeyClearHook g_clear_hook = nullptr;

bool is_string_tag(uint16_t tag)
{
    return tag == kTagString || tag == kTagDynString;
}

void free_script_keys()
{
    // Only the first g_script_key_count entries own memory. Resetting each one clears its
    // pointers, so it can be filled again without a stale name or text.
    for (int i = 0; i < g_script_key_count; ++i) {
        std::free(g_script_keys[i].name);
        std::free(g_script_keys[i].text);
        g_script_keys[i] = ScriptKey{};
    }
    g_script_key_count = 0;
}

// The event queued by keyCommSelect, or null when none is waiting.
TimedEvent* g_comm_event = nullptr;
// Menu items keep a pointer to their text, so the labels built at run time need storage that
// outlives the function that fills the menu.
char g_comm_texts[kKeyMenuListItems][64] = {};
char g_subtarget_texts[kKeyMenuListItems][64] = {};
// Runs parallel to the items of the subtargets menu: an item's argument is the index of its
// resource here.
void* g_subtargets[kKeyMenuListItems] = {};

int g_tweak_selected = -1;
double g_tweak_factor = 1.0;
int g_tweak_page = 0;

// The six groups that order the binding listing, by their string numbers in "oxb_".
struct FunctionGroup {
    int string;
    // The number of members in use. The places after it are 0, which is itself a valid function
    // number, so a loop has to stop at size.
    int size;
    int members[13];
};

// Functions 4 to 15 belong to no group, so keyListBindings does not move their records to a place
// of their own.
constexpr FunctionGroup kGroups[6] = {
    {0, 8, {26, 27, 28, 56, 31, 32, 33, 34}},
    {2, 8, {29, 30, 35, 36, 37, 38, 39, 40}},
    {3, 2, {57, 58}},
    {1, 11, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 53}},
    {4, 5, {41, 42, 52, 54, 55}},
    {5, 13, {43, 44, 45, 46, 47, 48, 49, 50, 51, 0, 1, 2, 3}},
};

char* g_group_names[6] = {};

void open_sub_menu(int argument);

// The fixed menus; items left without a function are filled in by the key functions.
KeyMenuItem nothing()
{
    return KeyMenuItem{nullptr, "Nothing", 0};
}

KeyMenu g_cheat_menu{"Cheat menu", {}};
KeyMenu g_main_menu{"Main menu", {}};
KeyMenu g_navigation_menu{"Navigation", {}};
KeyMenu g_weapons_menu{"Weapons", {}};
KeyMenu g_graphics_menu{"Graphics", {}};
KeyMenu g_paint_menu{"Paint menu", {}};
KeyMenu g_balance_menu{"Balance menu", {}};
KeyMenu g_tweak_menu{"Tweak menu", {}};
KeyMenu g_comm_menu{"Communications", {}};
KeyMenu g_subtargets_menu{"SubTargets", {}};

// The place of a menu here becomes the argument of the items that open it. The order is free,
// because opener looks the place up each time the menus are built, but a menu that is to be opened
// this way has to be listed.
KeyMenu* const kMenus[] = {
    &g_cheat_menu, &g_main_menu,    &g_navigation_menu, &g_weapons_menu, &g_graphics_menu,
    &g_paint_menu, &g_balance_menu, &g_tweak_menu,      &g_comm_menu,    &g_subtargets_menu,
};

void set_items(KeyMenu& menu, const char* const* texts)
{
    for (int i = 0; i < kKeyMenuItems; ++i) {
        // An item whose text already matches is left alone, so a function that other code has
        // attached to it survives a second build. A changed text drops the old function. The
        // pointer itself is kept, so texts must be permanent strings.
        if (menu.items[i].text == nullptr || std::strcmp(menu.items[i].text, texts[i]) != 0) {
            menu.items[i] = KeyMenuItem{nullptr, texts[i], 0};
        }
    }
}

// An opener item's argument is the index of its menu in kMenus.
void opener(KeyMenu& menu, int slot, KeyMenu& target)
{
    int index = 0;
    // There is no end test: the target must be in kMenus.
    while (kMenus[index] != &target) {
        ++index;
    }
    menu.items[slot].function = open_sub_menu;
    menu.items[slot].argument = index;
}

void tweak_next_page(int)
{
    if (g_tweak_page + 10 < 0) {
        g_tweak_page += 10;
    }
}

void tweak_prev_page(int)
{
    if (g_tweak_page - 10 >= 0) {
        g_tweak_page -= 10;
    }
}

void tweak_nothing(int) {}

// Doubling and halving are exact in floating point, so a finer step undoes a coarser one
// completely: 1, 2, 4, then back to 2 and 1.
void tweak_coarser(int)
{
    g_tweak_factor *= 2.0;
}

void tweak_finer(int)
{
    g_tweak_factor *= 0.5;
}

void tweak_open(int)
{
    keyTweakMenu();
}

void comm_open(int)
{
    keyCommMenu();
}

void subtargets_open(int)
{
    keySubtargetsMenu();
}

void comm_select(int n)
{
    keyCommSelect(n);
}

void subtarget_select(int index)
{
    Ship* player = shipGetPlayer();
    // The target may have changed since the menu was built.
    if (index >= 0 && index < kKeyMenuListItems && g_subtargets[index] != nullptr && player != nullptr &&
        player->targetShip != nullptr) {
        shipSetSubtarget(player, g_subtargets[index], 1);
    }
}

void comm_use(void*)
{
    // The event is already running, so the pointer is dropped first; otherwise keyCommSelect or
    // keyShutdown would later try to remove an event that has fired.
    g_comm_event = nullptr;
    Ship* player = shipGetPlayer();
    if (player != nullptr) {
        resourceUse(shipFindResource(player, "Comm"));
    }
}

// Every subtargetable resource under the list, depth first, at most max; returns the new count.
int collect_subtargets(Resource** list, int32_t count, void** resources, const char** names, int found, int max)
{
    // The limit is tested before each entry and carried through the recursion as found, so both
    // output arrays stay parallel and within max.
    for (int32_t i = 0; i < count && found < max; ++i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        if ((r->flags & kResourceSubtarget) != 0) {
            resources[found] = r;
            names[found] = r->name;
            ++found;
        }
        // Children are searched even when their parent cannot be targeted itself. A resource comes
        // before its children: A holding A1, followed by B, is listed as A, A1, B.
        found = collect_subtargets(r->subresources, r->numResources, resources, names, found, max);
    }
    return found;
}

// The player's state for the dispatch: 0 no player ship, 1 a player ship, 2 one whose AI is
// recovering from a collision (the pass is blocked).
int player_state(Ship* player)
{
    if (player == nullptr) {
        return 0;
    }
    return IsShipInCollisionRecovery(player) != 0 ? 2 : 1;
}

// The display flags while the player ship's model is in the scene and its bridge screen is
// "Fullview"; 0 otherwise.
uint32_t player_fullview_flags(Ship* player)
{
    if (player == nullptr || shipHasModel(player->model) == 0 ||
        !textSameNoCase(shipGetScreenName(player), "Fullview")) {
        return 0;
    }
    return shipGetDisplayFlags();
}

// Moves each damped component of the player's rotation toward 0 by its maximum angular
// acceleration for this frame, stopping at 0.
void damp_rotation(Ship* player)
{
    if ((player->aiFlags & 0x2) != 0) {
        return;
    }
    const float dt = static_cast<float>(mainGetFrameSeconds());
    const bool attached = (player->flags2 & kShip2GunneryView) != 0;
    // Axes 0 and 1 are left alone while the joystick is enabled, unless the player is in the
    // gunnery view with padlock off. Axis 2 is damped in either case.
    const bool turnAxes = (attached && optionsPadlockIsOn() == 0) || mainJoystickEnabled() == 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis < 2 && !turnAxes) {
            continue;
        }
        const float v = player->angularVelocity[axis];
        const float step = static_cast<float>(shipMaxAngularAccelerationIgnoringEmergencyTurns(player, axis)) * dt;
        float next = 0.0f;
        // The step never carries a component past zero. With an acceleration of 1 and a frame of
        // 0.1 seconds, 0.5 becomes 0.4, while 0.05 becomes 0 and not -0.05.
        if (v > 0.0f) {
            next = v - step > 0.0f ? v - step : 0.0f;
        } else if (v < 0.0f) {
            next = v + step < 0.0f ? v + step : 0.0f;
        }
        player->angularVelocity[axis] = next;
    }
}

void build_menus()
{
    static const char* const kCheat[16] = {"AI Cmd",        "Toggle camera",    "Next ship",     "Graphics Menu",
                                           "Pause",         "Warp target ship", "Balance Menu",  "Toggle debug",
                                           "Zoom out",      "Zoom in",          "Game Menu",     "Paint Menu",
                                           "Nuke targeted", "Tweak Menu",       "Kill resource", "Load ship"};
    static const char* const kMain[16] = {"Nothing",        "Navigation",     "Communications", "Weapons",
                                          "Nothing",        "Nothing",        "Emerg. turn",    "Emerg. stop",
                                          "Emerg. reverse", "Pursue to warp", "Cloak",          "Stop",
                                          "Accelerate",     "Decelerate",     "Tractor",        "Target Ship"};
    static const char* const kNavigation[16] = {"Nothing", "Nothing", "Nothing", "Nothing", "Nothing",      "Nothing",
                                                "Nothing", "Nothing", "Nothing", "Nothing", "Go to screen", "Nothing",
                                                "Nothing", "Nothing", "Warp",    "Nothing"};
    static const char* const kWeapons[16] = {"Manual-fire primary",
                                             "Manual-fire secondary",
                                             "Manual-fire heavy",
                                             "Auto-fire primary",
                                             "Auto-fire secondary",
                                             "Auto-fire heavy",
                                             "Gunnery Chair",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Subtargets",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing"};
    static const char* const kGraphics[16] = {
        "Mipmap on",        "Mipmap off",          "Animation",        "Screen Shot",
        "Puffs On",         "Puffs Off",           "Weapon Lights On", "Weapon Lights Off",
        "Low-res textures", "Medium-res textures", "Hi-res textures",  "Default Ambient",
        "Ambient Up",       "Ambient Down",        "Larger FOV",       "Smaller FOV"};
    static const char* const kPaint[16] = {
        "Paint mode", "Save",    "Paint all", "Unpaint all", "Boom",    "Panic Button", "Nothing", "Nothing",
        "Nothing",    "Nothing", "Nothing",   "Nothing",     "Nothing", "Nothing",      "Nothing", "Load All Ships"};
    static const char* const kBalance[16] = {"Collision on",
                                             "Collision off",
                                             "Invulnerability on",
                                             "Invulnerability off",
                                             "Set Jam Team",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing",
                                             "Nothing"};
    static const char* const kTweak[16] = {"Nothing",  "Nothing",  "Nothing", "Nothing", "Nothing",   "Nothing",
                                           "Nothing",  "Nothing",  "Nothing", "Nothing", "Next Page", "Prev Page",
                                           "Increase", "Decrease", "Coarser", "Finer"};
    set_items(g_cheat_menu, kCheat);
    set_items(g_main_menu, kMain);
    set_items(g_navigation_menu, kNavigation);
    set_items(g_weapons_menu, kWeapons);
    set_items(g_graphics_menu, kGraphics);
    set_items(g_paint_menu, kPaint);
    set_items(g_balance_menu, kBalance);
    set_items(g_tweak_menu, kTweak);
    // These two have no fixed labels; keyCommMenu and keySubtargetsMenu fill them each time they
    // are opened.
    for (KeyMenu* menu : {&g_comm_menu, &g_subtargets_menu}) {
        for (KeyMenuItem& item : menu->items) {
            item = nothing();
        }
    }
    // Functions are attached only after set_items, which clears the function of an item whose text
    // changes. The slot numbers have to agree with the label tables above: slot 3 of the cheat
    // menu is "Graphics Menu".
    opener(g_cheat_menu, 3, g_graphics_menu);
    opener(g_cheat_menu, 6, g_balance_menu);
    opener(g_cheat_menu, 10, g_main_menu);
    opener(g_cheat_menu, 11, g_paint_menu);
    g_cheat_menu.items[13].function = tweak_open;
    g_main_menu.items[2].function = comm_open;
    g_weapons_menu.items[11].function = subtargets_open;
    opener(g_main_menu, 1, g_navigation_menu);
    opener(g_main_menu, 3, g_weapons_menu);
    g_tweak_menu.items[10].function = tweak_next_page;
    g_tweak_menu.items[11].function = tweak_prev_page;
    g_tweak_menu.items[12].function = tweak_nothing;
    g_tweak_menu.items[13].function = tweak_nothing;
    g_tweak_menu.items[14].function = tweak_coarser;
    g_tweak_menu.items[15].function = tweak_finer;
}

void open_sub_menu(int argument)
{
    constexpr int kCount = static_cast<int>(sizeof(kMenus) / sizeof(kMenus[0]));
    if (argument >= 0 && argument < kCount) {
        keyOpenMenu(kMenus[argument]);
    }
}

// The copy comes from malloc and belongs to the caller. A null text or a failed allocation gives
// null.
char* copy_name(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

struct InitialFunction {
    const char* name;
    int string;  // of "oxb_" when not -1
    int kind;
};

// A row's position is its function number: "Accelerate" is row 26, which keyInstallDefaults binds
// by that number. Inserting a row would shift the later ones and break the default bindings, the
// listing groups and the number 40 used for the exit function.
constexpr InitialFunction kInitial[kKeyFunctions] = {
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 2},
    {"MenuKey", -1, 2},
    {"MenuKey", -1, 2},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"MenuKey", -1, 1},
    {"Accelerate", -1, 2},
    {"Decelerate", -1, 2},
    {"Stop", -1, 2},
    {nullptr, 430, 2},
    {nullptr, 431, 2},
    {nullptr, 436, 2},
    {nullptr, 437, 2},
    {nullptr, 438, 2},
    {nullptr, 439, 2},
    {nullptr, 448, 2},
    {nullptr, 447, 2},
    {"Fire Heavy Photon", -1, 1},
    {"Fire Heavy Disruptor", -1, 2},
    {"Fire Special Weapon", -1, 2},
    {"Exit Sub-Menu or Simulator", -1, 1},
    {"Reward AI", -1, 1},
    {"Punish AI", -1, 1},
    {"Chat Macro 1", -1, 2},
    {"Chat Macro 2", -1, 2},
    {"Chat Macro 3", -1, 2},
    {"Chat Macro 4", -1, 2},
    {"Program Chat Macro 1", -1, 2},
    {"Program Chat Macro 2", -1, 2},
    {"Program Chat Macro 3", -1, 2},
    {"Program Chat Macro 4", -1, 2},
    {"Change Chat Mode", -1, 2},
    {"Toggle ping display", -1, 2},
    {"Toggle external camera", -1, 1},
    {"Zoom external camera in", -1, 2},
    {"Zoom external camera out", -1, 2},
    {"Match Speed", -1, 1},
    {"Nearest Enemy", -1, 1},
    {"Next Target", -1, 1},
};

void free_stack()
{
    for (int i = 0; i < g_depth; ++i) {
        std::free(g_stack[i]);
        g_stack[i] = nullptr;
    }
    g_depth = 0;
}

void free_maps()
{
    // Both maps are freed, so they must be separate allocations; one list installed as both would
    // be freed twice.
    std::free(g_direct);
    std::free(g_shift);
    g_direct = nullptr;
    g_shift = nullptr;
}

// The right Alt and Ctrl keys are treated as the left ones, so a binding stored under 56 or 29
// works for either key.
int fold(int scan)
{
    if (scan == 184) {
        return 56;
    }
    if (scan == 157) {
        return 29;
    }
    return scan;
}

bool has_function(int index)
{
    return index >= 0 && index < kKeyFunctions && g_functions[index].function != nullptr;
}

// Calls a bound function, or reports the entry whose function is missing.
void call_bound(int index, int value, const char* prefix)
{
    // value and prefix serve only the message; the call depends on index alone. An index outside
    // the table is reported in the same way as an entry without a function.
    if (has_function(index)) {
        g_functions[index].function();
    } else {
        debug_print("%sCall to unassigned function %d(%c)", prefix, value, value);
    }
}

// The key-menu functions 0..15 run the current menu's items.
template <int N>
void menu_key_n()
{
    keyMenuKey(N);
}

// Bound functions take no arguments, so the item number is fixed as a template argument, with one
// instance for each of the sixteen menu items.
constexpr KeyFunctionFn kMenuKeyFunctions[16] = {
    menu_key_n<0>,  menu_key_n<1>,  menu_key_n<2>,  menu_key_n<3>,  menu_key_n<4>,  menu_key_n<5>,
    menu_key_n<6>,  menu_key_n<7>,  menu_key_n<8>,  menu_key_n<9>,  menu_key_n<10>, menu_key_n<11>,
    menu_key_n<12>, menu_key_n<13>, menu_key_n<14>, menu_key_n<15>,
};

}  // namespace

// May be called again: old names are freed before they are replaced, and functions that other code
// has registered are kept, since only entries 0 to 15 and 40 are assigned here. After keyShutdown,
// which clears the table, those functions have to be registered anew.
void keyInitFunctions()
{
    build_menus();
    g_menu = &g_cheat_menu;
    g_menu_depth = 0;
    keyBuildAsciiTable();
    for (int i = 0; i < kKeyFunctions; ++i) {
        KeyFunction& f = g_functions[i];
        std::free(f.name);
        const InitialFunction& init = kInitial[i];
        // The name is copied in either case, so keyShutdown can free each one without knowing
        // whether it came from the string table or from a literal.
        f.name = copy_name(init.string >= 0 ? stringsGet("oxb_", init.string) : init.name);
        f.kind = init.kind;
        if (i < 16) {
            f.function = kMenuKeyFunctions[i];
        }
    }
    g_functions[40].function = keyExitMenuOrSim;
    for (int g = 0; g < 6; ++g) {
        std::free(g_group_names[g]);
        g_group_names[g] = copy_name(stringsGet("oxb_", kGroups[g].string));
    }
}

void keyResetSets()
{
    // The held-key pass starts due: a next game's clock may start below the time the last game's
    // last pass left (keys held then would wait, and no rotation be damped, until it passes).
    g_next_held = 0;
    g_rotation_applied = false;
    free_stack();
    free_maps();
    // The game starts with a single set in which no key is bound and with no held-key maps at all.
    keyPushSet(keyNewList(kGameKeyCodes));
    // Removing the hook before adding it keeps it from being registered once more with each reset.
    interpretRemoveCleanupHook(keyProgramFreed);
    interpretAddCleanupHook(keyProgramFreed);
}

void keyUseDefaultBindings()
{
    free_stack();
    free_maps();
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    keyInstallDefaults(&set, &direct, &shift);
    // Ownership passes to the globals here and, for the set, to the stack below, so nothing in
    // this function frees the lists.
    g_direct = direct;
    g_shift = shift;
    keyPushSet(set);
    keyEnableGameKeys(0);
    g_defaults_in_use = 1;
}

int keyDefaultsInUse()
{
    return g_defaults_in_use;
}

void keyShutdown()
{
    // The waiting event is taken back first, so comm_use cannot run after the shutdown.
    if (g_comm_event != nullptr) {
        eventQueueRemove(g_comm_event);
        g_comm_event = nullptr;
    }
    interpretRemoveCleanupHook(keyProgramFreed);
    free_script_keys();
    std::free(g_script_title);
    g_script_title = nullptr;
    g_script_active = false;
    g_clear_hook = nullptr;
    free_stack();
    free_maps();
    keyFreeAsciiTable();
    // This clears the function pointers as well as the names, so a bound key can run nothing until
    // the table is filled again.
    for (KeyFunction& f : g_functions) {
        std::free(f.name);
        f = KeyFunction{};
    }
    for (char*& name : g_group_names) {
        std::free(name);
        name = nullptr;
    }
    g_menu = nullptr;
    g_menu_depth = 0;
    g_exit_program = nullptr;
    g_exit_procedure = 0;
    keySwitchesReset();
    g_defaults_in_use = 0;
    g_next_held = 0;
    g_tweak_selected = -1;
    g_tweak_factor = 1.0;
    g_tweak_page = 0;
}

KeyFunction* keyGetFunction(int index)
{
    if (index < 0 || index >= kKeyFunctions) {
        return nullptr;
    }
    return &g_functions[index];
}

void keySetFunction(int index, KeyFunctionFn function)
{
    if (index >= 0 && index < kKeyFunctions) {
        g_functions[index].function = function;
    }
}

void key_set_kind(int function, int kind)
{
    if (function >= 0 && function < kKeyFunctions) {
        g_functions[function].kind = kind;
    }
}

int* keyNewList(int n)
{
    // At least one element is allocated, so an empty list is still a valid pointer and null means
    // only that memory ran out. The caller owns the result and frees it with std::free.
    int* list = static_cast<int*>(std::malloc(sizeof(int) * (n > 0 ? n : 1)));
    if (list == nullptr) {
        debug_print("keyNewList: out of memory.\n");
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        list[i] = -1;
    }
    return list;
}

// index is not checked, so it must lie within the list. A null list is ignored, which lets callers
// pass on the result of a failed keyNewList.
void keyInstallBinding(int* list, int index, int function)
{
    if (list == nullptr) {
        return;
    }
    if (list[index] != -1) {
        debug_print("Key already installed %d (%c), overwriting.", index, index);
    }
    list[index] = function;
}

void keyInstallDefaults(int** set, int** direct, int** shift)
{
    keyInstallBinding(*set, '.', 56);
    keyInstallBinding(*direct, 156, 28);
    keyInstallBinding(*direct, 78, 26);
    keyInstallBinding(*direct, 74, 27);
    keyInstallBinding(*set, '*', 57);
    keyInstallBinding(*set, '/', 58);
    keyInstallBinding(*set, '0', 25);
    for (int i = 0; i < 9; ++i) {
        // The keys '1' to '9' get functions 16 to 24, and '0' above gets 25.
        keyInstallBinding(*set, '1' + i, 16 + i);
    }
    keyInstallBinding(*set, 27, 40);
    // These are the scan codes of F9 to F12. Held alone they run functions 43 to 46; with Shift,
    // through the other map, functions 47 to 50.
    constexpr int kFunctionKeys[4] = {67, 68, 87, 88};
    for (int i = 0; i < 4; ++i) {
        keyInstallBinding(*direct, kFunctionKeys[i], 43 + i);
    }
    for (int i = 0; i < 4; ++i) {
        keyInstallBinding(*shift, kFunctionKeys[i], 47 + i);
    }
    keyInstallBinding(*shift, 66, 51);
    keyInstallBinding(*set, 'p', 52);
}

void keyPushSet(int* set)
{
    if (set == nullptr) {
        return;
    }
    // A set that does not fit is not taken over by the stack. One that is pushed belongs to it and
    // is freed by keyPopSet or free_stack.
    if (g_depth >= kKeyStackDepth) {
        debug_print("KeyStack overflow!!!!!!!!!!!!!!!!!!!");
        return;
    }
    if (g_depth > 0) {
        const int* below = g_stack[g_depth - 1];
        // Joystick buttons left unbound in the new set take over the binding of the set below, so
        // they keep working in a submenu. The values are copied, so a later change to the lower
        // set does not show in this one.
        for (int code = kGameKeyJoy1; code <= kGameKeyJoy4; ++code) {
            if (set[code] == -1 && below[code] != -1) {
                set[code] = below[code];
            }
        }
    }
    g_stack[g_depth++] = set;
}

void keyPopSet()
{
    if (g_depth == 0) {
        debug_print("KeyStack underflow!!!!!!!!!!!!!!!!!");
        return;
    }
    --g_depth;
    // The set is freed here, so a pointer obtained earlier from keyTopSet is no longer valid.
    std::free(g_stack[g_depth]);
    g_stack[g_depth] = nullptr;
}

int keyStackDepth()
{
    return g_depth;
}

int* keyTopSet()
{
    return g_depth > 0 ? g_stack[g_depth - 1] : nullptr;
}

int* keyDirectMap()
{
    return g_direct;
}

int* keyShiftMap()
{
    return g_shift;
}

void key_take_maps(int* direct, int* shift)
{
    // The installed maps are freed before the new ones are stored, so the lists passed in must not
    // be the installed ones.
    free_maps();
    g_direct = direct;
    g_shift = shift;
}

void key_clear_stack_and_maps()
{
    free_stack();
    free_maps();
}

void keyInstallSets(int* set, int* direct, int* shift)
{
    // The whole stack goes, not just its top: set becomes the only level. As with the maps, the
    // lists passed in must not be among those being freed.
    free_stack();
    free_maps();
    keyPushSet(set);
    g_direct = direct;
    g_shift = shift;
}

// Moves a function to another key and gives whatever was on that key the function's old place
// where it can. kind says which list holds the function now and is updated if the move takes it to
// the other map. The lists are edited in place, and an error leaves them unchanged.
void keyRemap(int keyCode, int scan, int shifted, int function, int* kind, int* set, int* shift, int* direct)
{
    if (keyCode < 0 || keyCode >= kGameKeyCodes || scan < 0 || scan >= kScanCodes || function < 0 ||
        function >= kKeyFunctions || set == nullptr || shift == nullptr || direct == nullptr || kind == nullptr) {
        debug_print("keyRemap: key %d, scan %d or function %d out of range.\n", keyCode, scan, function);
        return;
    }
    if (*kind < kKeyKindAscii || *kind > kKeyKindShift) {
        debug_print("ERROR: invalid keylist type (%d) for remapping.", *kind);
        return;
    }
    // Shift decides which held-key map the new key is looked up in, whichever list the function
    // comes from.
    int* target = shifted != 0 ? shift : direct;
    if (*kind == kKeyKindAscii) {
        int p = -1;
        // The loop does not stop at the first hit, so a function bound to several keys gives up
        // the one with the highest code.
        for (int i = 0; i < kGameKeyCodes; ++i) {
            if (set[i] == function) {
                p = i;
            }
        }
        if (p < 0) {
            debug_print("ERROR: func(%d) missing from ASCII keylist!", function);
            return;
        }
        // The two functions trade places: moving 57 from '*' to '/', which holds 58, leaves 58 on
        // '*'. Choosing the key the function already has changes nothing.
        if (set[keyCode] != -1) {
            const int g = set[keyCode];
            set[p] = g;
            set[keyCode] = function;
        } else if (target[scan] == -1) {
            set[p] = -1;
            set[keyCode] = function;
        } else {
            // The displaced held-key function goes to the scan code of the old key, which a hat
            // code or a code without a key does not have.
            const int q = keyCodeToScan(p);
            if (q < 0 || q >= kScanCodes) {
                debug_print("keyRemap: key %d has no scan code to take function %d.\n", p, target[scan]);
                return;
            }
            // The new key has no typed binding but is in use as a held key, so the held-key
            // entries of the old and the new key are exchanged before the typed function moves in.
            const int t = target[q];
            target[q] = target[scan];
            target[scan] = t;
            set[p] = -1;
            set[keyCode] = function;
        }
        return;
    }

    int* map = *kind == kKeyKindDirect ? direct : shift;
    int* other = map == direct ? shift : direct;
    const int map_kind = *kind;
    const int other_kind = map_kind == kKeyKindDirect ? kKeyKindShift : kKeyKindDirect;
    int p = -1;
    for (int i = 0; i < kScanCodes; ++i) {
        if (map[i] == function) {
            p = i;
        }
    }
    if (p < 0) {
        debug_print(map_kind == kKeyKindDirect ? "ERROR: func(%d) missing from DIRECT keylist!"
                                               : "ERROR: func(%d) missing from SHIFT keylist!",
                    function);
        return;
    }
    // Exchanges the typed bindings of the old and the new key. The old key is known only by its
    // scan code, so s2a has to supply its key code.
    auto swap_set_entries = [&]() {
        const int r = s2a(p);
        const int t = set[r];
        set[r] = set[keyCode];
        set[keyCode] = t;
    };
    // The function stays in its own map, so its kind does not change. The order of the cases is: a
    // held function on the new key trades places, then a typed one is moved to the old key, and
    // otherwise the function just moves.
    if (target == map) {
        if (map[scan] != -1) {
            const int g = map[scan];
            map[p] = g;
            map[scan] = function;
        } else if (set[keyCode] != -1) {
            swap_set_entries();
            map[p] = -1;
            map[scan] = function;
        } else {
            map[p] = -1;
            map[scan] = function;
        }
        return;
    }
    // The functions trade places across the maps, so both kinds change. Moving 26 from direct 78
    // to shift 66, which holds 51, leaves direct[78] at 51 and shift[66] at 26.
    if (other[scan] != -1) {
        const int g = other[scan];
        map[p] = g;
        other[scan] = function;
        key_set_kind(g, map_kind);
        key_set_kind(function, other_kind);
        *kind = other_kind;
    } else if (set[keyCode] != -1) {
        swap_set_entries();
        other[scan] = function;
        map[p] = other[p];
        other[p] = -1;
        key_set_kind(function, other_kind);
        *kind = other_kind;
        if (map[p] != -1) {
            key_set_kind(map[p], map_kind);
        }
    } else {
        map[p] = -1;
        other[scan] = function;
        key_set_kind(function, other_kind);
        *kind = other_kind;
    }
}

// Writes one record per listed binding and returns the count. There is no limit on it, so records
// needs room for every key code plus every scan code of both maps.
int keyListBindings(KeyBindingRecord* records, const int* set, const int* direct, const int* shift)
{
    int count = 0;
    auto fill = [&](int key, int function, const char* key_name, const char* prefix) {
        KeyBindingRecord& r = records[count++];
        std::snprintf(r.functionName, sizeof(r.functionName), "%s", g_functions[function].name);
        const size_t prefix_length = std::strlen(prefix);
        // The prefix is copied without its terminator; the snprintf that follows writes the key
        // name right behind it and ends the string.
        std::memcpy(r.keyName, prefix, prefix_length);
        std::snprintf(r.keyName + prefix_length, sizeof(r.keyName) - prefix_length, "%.36s", key_name);
        r.kind = g_functions[function].kind;
        r.key = key;
        r.function = function;
    };
    auto named = [&](int function) {
        // This also rejects -1, so unbound keys are dropped here, and it protects fill, which
        // prints the function's name without a check.
        return function >= 0 && function < kKeyFunctions && g_functions[function].name != nullptr;
    };
    if (set != nullptr) {
        for (int code = 0; code < kGameKeyCodes; ++code) {
            const int f = set[code];
            if (!named(f) || optionsKeyExcluded(code) != 0) {
                continue;
            }
            char name[40];
            // The name is copied because keyCodeName hands out a shared buffer for printable keys.
            std::snprintf(name, sizeof(name), "%s", keyCodeName(code));
            if (std::strcmp(name, "???") == 0) {
                std::snprintf(name, sizeof(name), "%s", keyScanName(keyCodeToScan(code)));
                if (std::strcmp(name, "???") == 0) {
                    debug_print("kbl:  key(%d) keyname(%s) directname(%s)", code, keyCodeName(code), name);
                }
            }
            fill(code, f, name, "");
        }
    }
    const int* maps[2] = {direct, shift};
    for (int m = 0; m < 2; ++m) {
        if (maps[m] == nullptr) {
            continue;
        }
        for (int scan = 0; scan < kScanCodes; ++scan) {
            const int f = maps[m][scan];
            if (!named(f)) {
                continue;
            }
            char name[40];
            std::snprintf(name, sizeof(name), "%s", keyScanName(scan));
            if (std::strcmp(name, "???") == 0) {
                // A scan code without a name of its own is shown by the name of the key code that
                // s2a prefers for it.
                std::snprintf(name, sizeof(name), "%s", keyCodeName(s2a(scan)));
            }
            fill(scan, f, name, m == 1 ? "<S>" : "");
        }
    }
    // Group order: one position per member; a member's record is swapped into its position.
    int position = 0;
    for (const FunctionGroup& group : kGroups) {
        for (int i = 0; i < group.size && position < count; ++i, ++position) {
            // Earlier positions are settled, so the search starts at the current one. It takes the
            // first record of the member's function; a member without a record leaves the record
            // at its position where it is.
            for (int r = position; r < count; ++r) {
                if (records[r].function == group.members[i]) {
                    const KeyBindingRecord t = records[position];
                    records[position] = records[r];
                    records[r] = t;
                    break;
                }
            }
        }
    }
    return count;
}

const char* keyCodeName(int code)
{
    static char one[2];
    if (code >= 33 && code <= 126) {
        one[0] = static_cast<char>(code);
        one[1] = '\0';
        return one;
    }
    static const char* const kPad[] = {"PAD0", "PAD1", "PAD2", "PAD3", "PAD4", "PAD6", "PAD7", "PAD8", "PAD9",
                                       "PAD.", "PADe", "PAD+", "PAD-", "PAD*", "PAD/", "ALT",  "CTRL", "JOY1",
                                       "JOY2", "JOY3", "JOY4", "HATU", "HATR", "HATD", "HATL"};
    static const char* const kFunctionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    // The table has no PAD5, which is code 332 below, so 516 is PAD4 and 517 is PAD6.
    if (code >= 512 && code <= 536) {
        return kPad[code - 512];
    }
    if (code >= 315 && code <= 324) {
        return kFunctionKeys[code - 315];
    }
    switch (code) {
    case 1:
        return "CRLA";
    case 9:
        return "TAB";
    case 13:
        return "ENTER";
    case 26:
        return "CRLZ";
    case 27:
        return "ESC";
    case 32:
        return "SP";
    case 127:
        return "DEL";
    case 327:
        return "HOME";
    case 328:
        return "UP";
    case 329:
        return "PGUP";
    case 331:
        return "LEFT";
    case 332:
        return "PAD5";
    case 333:
        return "RGT";
    case 335:
        return "END";
    case 336:
        return "DOWN";
    case 337:
        return "PGDN";
    case 338:
        return "INS";
    case 339:
        return "DEL";
    case 389:
        return "F11";
    case 390:
        return "F12";
    default:
        return "???";
    }
}

const char* keyScanName(int scan)
{
    static const char* const kJoy[] = {"JOY1", "JOY2", "JOY3", "JOY4", "HATU", "HATR", "HATD", "HATL"};
    if (scan >= kScanJoy1 && scan <= kScanHatLeft) {
        return kJoy[scan - kScanJoy1];
    }
    switch (scan) {
    case 29:
    case 157:
        return "CTRL";
    case 55:
        return "PAD*";
    case 56:
    case 184:
        return "ALT";
    case 71:
        return "PAD7";
    case 72:
        return "PAD8";
    case 73:
        return "PAD9";
    case 74:
        return "PAD-";
    case 75:
        return "PAD4";
    case 76:
        return "PAD5";
    case 77:
        return "PAD6";
    case 78:
        return "PAD+";
    case 79:
        return "PAD1";
    case 80:
        return "PAD2";
    case 81:
        return "PAD3";
    case 82:
        return "PAD0";
    case 83:
        return "PAD.";
    case 156:
        return "PADe";
    case 181:
        return "PAD/";
    case 200:
        return "UP";
    case 203:
        return "LEFT";
    case 205:
        return "RGT";
    case 208:
        return "DOWN";
    case 210:
        return "INS";
    case 211:
        return "DEL";
    default:
        return "???";
    }
}

// Gives the scan code of the key that produces a code. The arrow codes and 512 to 532 are answered
// from fixed values, and other codes are left to keyboard_find_key.
int keyCodeToScan(int code)
{
    static constexpr int kPoller[21] = {82, 79, 80, 81,  75, 77, 71,  72,  73,  83, 156,
                                        78, 74, 55, 181, 56, 29, 256, 257, 258, 259};
    switch (code) {
    case 328:
        return 200;
    case 331:
        return 203;
    case 333:
        return 205;
    case 336:
        return 208;
    default:
        break;
    }
    if (code >= 512 && code <= 532) {
        // Codes and scan codes run in different orders, hence the table: 512 is keypad 0 with scan
        // code 82, and 529 is the first joystick button with 256.
        return kPoller[code - 512];
    }
    return keyboard_find_key(code);
}

int s2a(int scan)
{
    // 0 is the answer for a scan code out of range, for one that no key code reaches and when the
    // table has not been built, so it does not prove that a key code was found.
    const int value = (g_s2a != nullptr && scan >= 0 && scan < kScanCodes) ? g_s2a[scan] : 0;
    debug_print(" s2a(%d,%d) ", scan, value);
    return value;
}

// Several key codes can come from one physical key, and s2a may return only one of them. The
// passes below run from weakest to strongest, each overwriting the last, so a printable code from
// 32 to 126 wins over any other.
void keyBuildAsciiTable()
{
    keyFreeAsciiTable();
    g_s2a = static_cast<int*>(std::calloc(kGameKeyCodes, sizeof(int)));
    if (g_s2a == nullptr) {
        debug_print("keyBuildAsciiTable: out of memory.\n");
        return;
    }
    auto prefer = [](int code) {
        const int scan = keyCodeToScan(code);
        if (scan >= 0 && scan < kScanCodes) {
            g_s2a[scan] = code;
        }
    };
    bool taken[kScanCodes] = {};
    for (int code = 0; code < kGameKeyCodes; ++code) {
        const int scan = keyCodeToScan(code);
        // This pass only gives each scan code a first answer, the lowest key code that reaches it,
        // so keys absent from the lists below are covered too.
        if (scan >= 0 && scan < kScanCodes && !taken[scan]) {
            taken[scan] = true;
            g_s2a[scan] = code;
        }
    }
    static constexpr int kFirst[] = {3,   8,   9,   10,  10,  12,  12,  13,  13,  27,  32,  127, 338, 339, 335, 336,
                                     336, 337, 331, 332, 333, 327, 328, 329, 315, 316, 317, 318, 319, 320, 321, 322,
                                     323, 324, 389, 390, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 391, 392};
    for (int code : kFirst) {
        prefer(code);
    }
    static constexpr int kSecond[] = {10,  127, 402, 403, 373, 401, 401, 374, 371, 399, 372, 375, 397, 388, 418,
                                      419, 415, 416, 416, 417, 411, 413, 407, 408, 409, 350, 351, 352, 353, 354,
                                      355, 356, 357, 358, 359, 393, 394, 360, 361, 362, 363, 364, 365, 366, 367,
                                      368, 369, 395, 396, 286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293,
                                      294, 306, 305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
    for (int code : kSecond) {
        prefer(code);
    }
    for (int code = 0; code <= 26; ++code) {
        prefer(code);
    }
    // Within this range the higher code wins: where 'A' and 'a' share a key, 97 replaces 65.
    for (int code = 32; code <= 126; ++code) {
        prefer(code);
    }
}

void keyFreeAsciiTable()
{
    std::free(g_s2a);
    g_s2a = nullptr;
}

int keyEscapeClosesVerbalMenu(int code)
{
    // Only in flight: the in-game menu, a station screen and a paused game take Escape for
    // themselves, and there the order menu cannot really close (its render frame is not drawn),
    // so the filter would swallow every Escape they are given.
    if (code != 27 || mainMenuIsActive() != 0 || stationScreenIsUp() != 0 || mainIsPaused() != 0 ||
        keyGameKeysEnabled() == 0 || letterboxIsOn() != 0 || verbalMenuIsOpen() == 0 ||
        (player_fullview_flags(shipGetPlayer()) & 0x2000) == 0) {
        return 0;
    }
    // The result 1 says that the Escape has been used up, and keyDispatch then ends its pass so
    // that the key does not also leave a menu or the simulator.
    verbalMenuClose();
    return 1;
}

// Runs one pass for a typed code, or for none when code is -1. The first taker wins: Escape and
// Space for the letterbox, then the script menu, held keys, joystick lines and finally the typed
// binding. A key handled as held is not run again as typed.
void keyDispatch(int code)
{
    Ship* const playerShip = shipGetPlayer();
    const int player = player_state(playerShip);
    // Blocked covers both having no player ship and a ship in collision recovery. The held-key
    // loop then still lets the unshifted Escape binding through.
    const bool blocked = player != 1;

    // The host's Caps Lock cannot be switched off from here; the translator forgets it instead.
    if ((keyboard_lock_state() & kLockCaps) != 0) {
        keyboard_caps_lock_off();
    }
    if (keyGameKeysEnabled() == 0) {
        return;
    }
    const uint32_t now = timeGetMs();
    g_rotation_applied = false;
    // Held keys run at most once per millisecond: a pass at 5000 sets the next to 5001, so another
    // call at 5000 is not due.
    const bool due = now >= g_next_held;

    // Each of these uses up the Escape if it applies, in this order: the letterbox, the open
    // verbal menu, a message being spoken. If none does, the key goes on to its normal binding.
    if (code == 27) {
        if (letterboxIsOn() != 0) {
            letterboxAbort(1);
            return;
        }
        if (keyEscapeClosesVerbalMenu(27) != 0) {
            return;
        }
        const uint32_t flags = player_fullview_flags(playerShip);
        if ((flags & 0x4000000) != 0 && hudMessageSkipSpeech(1) != 0) {
            return;
        }
    } else if (code == 32) {
        if (letterboxIsOn() != 0) {
            letterboxAbort(2);
            return;
        }
    }
    // An open script key menu takes its items' keys before any binding.
    if (code >= 0 && g_script_active) {
        for (int i = 0; i < g_script_key_count; ++i) {
            if (g_script_keys[i].key == code) {
                // The pass ends here because running the item calls a script and then clears the
                // menu, so the list being searched may no longer hold the same entries.
                keyRunScriptKey(i);
                return;
            }
        }
    }

    const int down = keyboard_down_count();
    if (down > 0) {
        // Ties the typed code to its physical key, so the loops below can tell whether that key
        // has a held binding and the typed one must be skipped.
        const int code_scan = code == -1 ? -1 : keyboard_find_key(code);
        const bool shifted =
            keyboard_key_state(kScanLeftShift) != kKeyUp || keyboard_key_state(kScanRightShift) != kKeyUp;
        // Only one map is consulted: with Shift held, a key that has no entry in g_shift does not
        // fall back to g_direct.
        const int* map = shifted ? g_shift : g_direct;
        if (map != nullptr) {
            if (due) {
                g_next_held = now + 1;
                bool consumed = false;
                // Counting the keys found lets the loop stop as soon as all those held down have
                // been seen.
                int seen = 0;
                for (int scan = 0; scan < 256 && seen < down; ++scan) {
                    if (keyboard_key_state(scan) == kKeyUp) {
                        continue;
                    }
                    ++seen;
                    const int folded = fold(scan);
                    const int f = map[folded];
                    if (f == -1) {
                        continue;
                    }
                    const bool may_call = !blocked || (!shifted && folded == kScanEsc);
                    if (may_call) {
                        call_bound(f, folded, "");
                    }
                    if (folded == code_scan) {
                        // The key counts as used even when the player is blocked and the call was
                        // held back, so its typed binding cannot slip through instead.
                        consumed = true;
                    }
                }
                if (consumed) {
                    return;
                }
            } else if (code_scan >= 0) {
                // Not due means that the held pass has already run for this millisecond. The typed
                // code of a key with a working held binding is still swallowed, or the key would
                // run its typed binding as well.
                int seen = 0;
                for (int scan = 0; scan < 256 && seen < down; ++scan) {
                    if (keyboard_key_state(scan) == kKeyUp) {
                        continue;
                    }
                    ++seen;
                    const int folded = fold(scan);
                    if (folded == code_scan && has_function(map[folded])) {
                        return;
                    }
                }
            }
        }
    }

    if (!blocked && due && g_direct != nullptr) {
        // Joystick lines always use the direct map; holding Shift does not change what a button
        // does.
        for (int line = kScanJoy1; line <= kScanJoy1 + 3; ++line) {
            if (miscLineHeld(line) == 0 || g_direct[line] == -1) {
                continue;
            }
            call_bound(g_direct[line], line, "");
            if (line == kScanJoy1 + 3 && code == kGameKeyJoy4) {
                return;
            }
        }
    }

    if (g_depth == 0) {
        return;
    }
    if (code >= 0 && code < kGameKeyCodes && !blocked) {
        const int f = g_stack[g_depth - 1][code];
        if (f != -1) {
            call_bound(f, code, "");
        }
    }
    // This gets the code even when it is -1 or the player is blocked, unlike the typed binding
    // above.
    keymapDispatch(code);
    // Rotation is damped only if no function reported steering during this pass, so releasing the
    // keys lets the turn die away.
    if (g_rotation_applied || !due) {
        return;
    }
    if (playerShip != nullptr) {
        damp_rotation(playerShip);
    }
}

// Acts as if a key had been pressed, without asking the keyboard. Unlike keyDispatch it runs both
// the typed binding and the unshifted held binding of the key, and it does not test whether the
// player is blocked.
void keyDoKey(int code)
{
    if (keyGameKeysEnabled() == 0 || g_depth == 0 || code < 0 || code >= kGameKeyCodes) {
        return;
    }
    const int f = g_stack[g_depth - 1][code];
    if (f != -1) {
        call_bound(f, code, "");
    }
    const int scan = keyCodeToScan(code);
    if (g_direct != nullptr && scan >= 0 && scan < kScanCodes && g_direct[scan] != -1) {
        call_bound(g_direct[scan], scan, "keyDoDirectKey:  ");
    }
}

void keyDoDirectKey(int scan)
{
    if (keyGameKeysEnabled() == 0 || g_direct == nullptr || scan < 0 || scan >= kScanCodes) {
        return;
    }
    if (g_direct[scan] != -1) {
        call_bound(g_direct[scan], scan, "keyDoDirectKey:  ");
    }
}

// For functions that turn the player's ship: called during a pass, it keeps keyDispatch from
// damping the rotation just given. The next pass clears it, so it has to be set anew each time.
void keySetRotationApplied()
{
    g_rotation_applied = true;
}

void key_set_defaults_in_use(int value)
{
    g_defaults_in_use = value;
}

void keyOpenMenu(KeyMenu* menu)
{
    // At full depth the new menu still opens, but the one it replaces is not remembered, so Escape
    // returns to an earlier menu.
    if (g_menu_depth < kMenuStackDepth) {
        g_menu_stack[g_menu_depth++] = g_menu;
    }
    g_menu = menu;
}

KeyMenu* keyCurrentMenu()
{
    return g_menu;
}

void keyMenuKey(int n)
{
    if (g_menu == nullptr || n < 0 || n >= kKeyMenuItems) {
        return;
    }
    const KeyMenuItem& item = g_menu->items[n];
    if (item.function != nullptr) {
        // The argument is passed by value, so the function may rebuild the menu or switch to
        // another one while it runs.
        item.function(item.argument);
    }
}

void keyExitMenuOrSim()
{
    // Steps back one menu at a time; only from the outermost menu does the key go on to the exit
    // program.
    if (g_menu_depth > 0) {
        g_menu = g_menu_stack[--g_menu_depth];
        return;
    }
    keyCallExitProgram();
}

void keyRunExitProgram()
{
    if (g_exit_program != nullptr) {
        interpretInterruptCallNow(g_exit_program, static_cast<int32_t>(g_exit_procedure));
        return;
    }
    win_message_box("You're bummed.  No exit prog defined.", 160, 200, kWinColorText);
}

void keyExitSubMenu()
{
    // The bottom set holds the normal game bindings and is never popped here, so outside a submenu
    // the call does nothing, not even clear the menu.
    if (g_depth <= 1) {
        return;
    }
    keyPopSet();
    shipClearRegion(shipFindInterfaceRegion(shipGetPlayer(), 8));
    shipSetInterfaceMode("main", 1);
    keyClearMenu();
}

void keyClearScriptMenu()
{
    // Noted before anything is freed, so that the hook runs only if there was a script menu to
    // clear. Calling this with nothing open is harmless.
    const bool existed = g_script_active || g_script_key_count > 0 || g_script_title != nullptr;
    free_script_keys();
    std::free(g_script_title);
    g_script_title = nullptr;
    if (existed && g_clear_hook != nullptr) {
        // The items and the title are already gone when the hook runs, but g_script_active is
        // cleared only afterwards, so a menu that was active still counts as open inside the hook.
        g_clear_hook(0, 0, 0);
    }
    g_script_active = false;
    interpretSetKeysEnabled(1);
}

int keyStartScriptMenu(const char* title)
{
    // A script menu opens only over the bottom set and never over another script menu; 0 tells the
    // caller that nothing was started.
    if (g_depth != 1 || g_script_active) {
        debug_print("not adding key, already in a submenu");
        return 0;
    }
    free_script_keys();
    std::free(g_script_title);
    g_script_title = copy_name(title != nullptr ? title : "");
    // The counterpart is in keyClearScriptMenu, which passes 1 again, so each started menu has to
    // end there.
    interpretSetKeysEnabled(0);
    g_script_active = true;
    return 1;
}

int keyAddScriptItem(int key, const char* name, ScriptProgram* program, uint32_t procedure, uint16_t argTag,
                 uint32_t argValue, float a, float b, float c)
{
    // Items are accepted only between keyStartScriptMenu and the clearing of the menu, and only
    // while there is room; 0 means that the item was not added.
    if (g_script_key_count >= kKeyScriptKeys || g_depth != 1 || !g_script_active) {
        return 0;
    }
    ScriptKey& entry = g_script_keys[g_script_key_count++];
    entry = ScriptKey{key,      copy_name(name != nullptr ? name : ""), program, procedure, argTag, argValue, nullptr,
                      {a, b, c}};
    if (is_string_tag(argTag) && program != nullptr) {
        // The string is looked up and copied now, so running the item later does not depend on the
        // program's own string storage.
        entry.text = copy_name(interpretGetString(program, argTag, argValue));
    }
    return 1;
}

void keyRunScriptKey(int i)
{
    if (i >= 0 && i < g_script_key_count) {
        const ScriptKey& entry = g_script_keys[i];
        int kind = 0;
        if (is_string_tag(entry.tag)) {
            kind = 1;
        } else if (entry.tag == kTagFloat) {
            kind = 2;
        } else if (entry.tag == kTagInt) {
            kind = 3;
        } else {
            debug_print("Unknown arg type %d given to script key function", entry.tag);
        }
        // kind is 1 for a string, 2 for a float, 3 for an integer and 0 for an unknown tag, in
        // which case the procedure is called without an argument.
        ScriptCallArg arg{kind, entry.text, 0.0f, static_cast<int32_t>(entry.value)};
        // The same 32 bits are supplied as an integer and, copied unchanged, as a float, and kind
        // tells which one counts. 0x3F800000 is 1.0 as a float and must not be converted as a
        // number.
        std::memcpy(&arg.f, &entry.value, sizeof arg.f);
        interpretCallWithArgs(entry.program, static_cast<int32_t>(entry.procedure), &arg, kind != 0 ? 1 : 0);
    }
    keyClearMenu();
}

void keySetClearHook(KeyClearHook hook)
{
    g_clear_hook = hook;
}

int keyScriptKeyCount()
{
    return g_script_key_count;
}

const char* keyScriptMenuTitle()
{
    return g_script_title;
}

void keyCloseSubMenu()
{
    keyExitSubMenu();
    // Needed although keyExitSubMenu ends with the same call, because that function returns early
    // when only the bottom set is left.
    keyClearMenu();
}

void keyNameExitProgram(ScriptProgram* program, uint32_t procedure)
{
    g_exit_program = program;
    g_exit_procedure = procedure;
}

void keyProgramFreed(ScriptProgram* program)
{
    // Forgets the exit program when the interpreter frees it, so keyRunExitProgram cannot call
    // into a program that is gone. Other programs leave the setting alone.
    if (program != nullptr && program == g_exit_program) {
        g_exit_program = nullptr;
        g_exit_procedure = 0;
    }
}

void keyTweakMenu()
{
    g_tweak_selected = -1;
    // Only the ten list slots are emptied; slots 10 to 15 keep the paging and step commands set by
    // build_menus.
    for (int i = 0; i < 10; ++i) {
        g_tweak_menu.items[i] = nothing();
    }
    keyOpenMenu(&g_tweak_menu);
}

void keyDrawHelp()
{
    static constexpr const char* kLabels[kKeyMenuItems] = {"; ", "a ", "s ", "d ",  "f ", "g ", "h ", "j ",
                                                           "k ", "l ", ". ", "Ent", "+ ", "- ", "* ", "/ "};
    static constexpr int kColumns[3] = {180, 273, 366};
    constexpr int kTop = 350;
    Ship* const player = shipGetPlayer();
    if (g_menu == nullptr || cheatMenuIsShown() == 0 || player == nullptr) {
        return;
    }
    const int previous = font_get_current();
    font_select(8);
    const int line = font_height();
    for (int i = 0; i < kKeyMenuItems; ++i) {
        // Sixteen items fill columns of six, six and four. Item 13 is in column 2, at row 13 - 12
        // = 1.
        const int column = i < 6 ? 0 : (i < 12 ? 1 : 2);
        const int row = i - column * 6;
        const char* text = g_menu->items[i].text != nullptr ? g_menu->items[i].text : "";
        textOverlayPrintf(kColumns[column], kTop + row * line, 0x1F1F, 1.0f, "%s: %s", kLabels[i], text);
    }
    const int x = kColumns[2];
    // The last column uses only rows 0 to 3, which leaves rows 4 and 5 for the ship name or factor
    // and the Escape hint.
    int y = kTop + 4 * line;
    if (g_menu == &g_cheat_menu) {
        textOverlayPrintf(x, y, 0x1F, 1.0f, "%s", player->name);
    } else if (g_menu == &g_tweak_menu) {
        textOverlayPrintf(x, y, 0x1F, 1.0f, "Factor: %lg", g_tweak_factor);
    }
    y += line;
    if (g_menu_depth > 0) {
        textOverlayPrintf(x, y, 0x1F1F1F, 1.0f, "Esc: %s", g_menu_stack[g_menu_depth - 1]->title);
    } else {
        textOverlayPrintf(x, y, 0x1F1F1F, 1.0f, "Esc: Exit sim");
    }
    // The font is global state, so the one in use before is put back.
    font_select(previous);
}

void keyCommMenu()
{
    ShipCommEntry entries[kKeyMenuListItems] = {};
    const int count = shipGetCommList(shipGetPlayer(), entries, kKeyMenuListItems);
    // A negative count means there is no list to show, and the current menu stays open. A count of
    // 0 does open the menu, with empty items.
    if (count < 0) {
        return;
    }
    for (int i = 0; i < kKeyMenuListItems; ++i) {
        if (i >= count) {
            g_comm_menu.items[i] = nothing();
            continue;
        }
        const ShipCommEntry& e = entries[i];
        const char* text = nullptr;
        if (e.kind == 1) {
            if (e.name != nullptr && textSameNoCase(e.name, "External Camera")) {
                text = stringsGet("oxb_", 61);
            } else {
                text = (e.flags & 0x100000) != 0 ? e.name : e.className;
            }
        } else if (e.kind == 2) {
            text = e.name;
        } else {
            text = stringsGet("oxb_", 62);
        }
        // The label is copied, and cut to 63 characters, because the list entries are local to
        // this call while the menu goes on pointing to its texts.
        std::snprintf(g_comm_texts[i], sizeof(g_comm_texts[i]), "%s", text != nullptr ? text : "");
        // The argument counts from 1, as keyCommSelect expects.
        g_comm_menu.items[i] = KeyMenuItem{comm_select, g_comm_texts[i], i + 1};
    }
    keyOpenMenu(&g_comm_menu);
}

void keyCommSelect(int n)
{
    Ship* player = shipGetPlayer();
    ShipCommEntry entries[kKeyMenuListItems] = {};
    const int count = shipGetCommList(player, entries, kKeyMenuListItems);
    // The list is fetched afresh instead of being kept from the time the menu was built, so the
    // number has to be checked against the current count.
    if (count < 0 || n < 1 || n > count) {
        return;
    }
    shipSetCommSelection(player, entries[n - 1].object);
    // An earlier selection that has not run yet is withdrawn, so at most one such event is
    // waiting.
    if (g_comm_event != nullptr) {
        eventQueueRemove(g_comm_event);
        g_comm_event = nullptr;
    }
    keyExitSubMenu();
    keyClearMenu();
    g_comm_event = eventQueueAdd(comm_use, nullptr, 0, __FILE__, __LINE__);
}

void keySubtargetsMenu()
{
    const char* names[kKeyMenuListItems] = {};
    // Slots left over from a longer list are cleared, so subtarget_select finds null there and
    // does nothing.
    for (void*& resource : g_subtargets) {
        resource = nullptr;
    }
    // A target that is no ship gives an empty menu.
    Ship* player = shipGetPlayer();
    Ship* target = player != nullptr ? player->targetShip : nullptr;
    const int count = target != nullptr ? collect_subtargets(target->resources, target->resourceCount, g_subtargets,
                                                             names, 0, kKeyMenuListItems)
                                        : 0;
    for (int i = 0; i < kKeyMenuListItems; ++i) {
        if (i < count) {
            std::snprintf(g_subtarget_texts[i], sizeof(g_subtarget_texts[i]), "%s",
                          names[i] != nullptr ? names[i] : "");
            // Here the argument is the plain index into g_subtargets, counted from 0, unlike in
            // the communications menu.
            g_subtargets_menu.items[i] = KeyMenuItem{subtarget_select, g_subtarget_texts[i], i};
        } else {
            g_subtargets_menu.items[i] = nothing();
        }
    }
    keyOpenMenu(&g_subtargets_menu);
}

double keyTweakFactor()
{
    return g_tweak_factor;
}

// The title has to match exactly, including case, and must not be null. Null is returned if no
// menu has it.
KeyMenu* keyMenuByTitle(const char* title)
{
    for (KeyMenu* menu : kMenus) {
        if (std::strcmp(menu->title, title) == 0) {
            return menu;
        }
    }
    return nullptr;
}
