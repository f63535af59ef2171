/*
 * Runs the main menu: a table of screens that share one window and one block of state, g_menu.
 * mainMenuRun stores the script program with its procedures and enters mainMenuLoop, which builds
 * the page's buttons and then, turn by turn, calls the current screen's frame handler until
 * exit_state is no longer -1. Buttons and screens do not switch anything themselves: they write
 * current or exit_state, and the loop carries the change out. On the way out the loop tears down
 * what it built, and hand_over queues the script call that matches the exit state. The remaining
 * functions supply the title's opening animation, the scrolling column and button faces, which
 * come from one art picture or from drawn defaults.
 */
#include "game/ui/mainmenu.h"

#include "engine/viewport.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/session.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"
#include "game/base/bmp.h"
#include "game/base/clock.h"
#include "game/base/flic.h"
#include "game/base/frame.h"
#include "game/base/keymap.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/base/driver.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/sound/mousemgr.h"
#include "game/sound/music.h"
#include "game/station/picture.h"
#include "game/station/station.h"
#include "game/ui/mainmenu_internal.h"
#include "game/ui/simulator.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "game/ui/window_region.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kEscape = 27;
constexpr int kMaxAnims = 16;
// The title's song in the song list.
constexpr int kTitleSong = 26;
constexpr int kFaceWidth = 131;
constexpr int kFaceHeight = 21;
// The background column's rectangle in the window.
constexpr int kColumnX = 455;
constexpr int kColumnY = 19;
constexpr int kColumnWidth = 176;
constexpr int kColumnHeight = 452;

// Label of each row: a string-table number, or a literal, or neither.
struct RowLabel {
    // A number of 0 or more wins over the literal. A row with -1 and no literal has no text at
    // all, and load_labels then names it after its row number.
    int number;
    const char* literal;
};

constexpr RowLabel kRowLabels[kMenuScreens] = {
    {228, nullptr}, {231, nullptr}, {232, nullptr}, {233, nullptr}, {234, nullptr},
    {-1, "OPTIONS"}, {-1, "MULTIPLAYER"}, {238, nullptr}, {239, nullptr}, {247, nullptr},
    {245, nullptr}, {-1, "SIMULATOR"}, {255, nullptr}, {188, nullptr}, {189, nullptr},
    {191, nullptr}, {192, nullptr}, {193, nullptr}, {241, nullptr}, {-1, nullptr},
    {246, nullptr}, {-1, "GAME SETTINGS"}, {-1, "HUD OPTIONS"}, {-1, "CONTROLS"}, {-1, "QUICK BATTLE"},
    {-1, "DEBRIEF"}, {-1, "STATS"}, {-1, "OBJECTIVES"}, {-1, nullptr},
};

// Rows shown on each page, from top to bottom, with -1 for an empty slot: page 1 shows rows 5, 10,
// 12 and 18. The rows index the screen table without a further check, so they must stay below
// kMenuScreens. Slots correspond one to one with kEscapes, so moving a row here means moving its
// entry there too.
constexpr int kPages[kMenuPages][kMenuSlots] = {
    {1, 2, 11, 6, 5, 7, 9, 8},       {5, 10, 12, 18, -1, -1, -1, -1}, {25, 26, 27, 3, 10, 8, 10, -1},
    {14, 13, 21, 23, 22, 17, -1, -1}, {25, 26, 27, 3, 10, 8, 20, -1}, {5, 10, 18, -1, -1, -1, -1, -1},
};

// Escape on any of the five option pages closes them (the HUD options page as the others).
constexpr int kEscapes[kMenuPages][kMenuSlots] = {
    {8, 8, 8, 0, 8, -1, 8, -1},          {10, 10, 10, -1, 10, 10, -1, -1}, {10, 10, 10, 10, 10, 10, -1, 10},
    {17, 17, 17, 17, 17, -1, -1, -1},    {10, 10, 10, 10, 10, 10, -1, 10}, {10, 10, 10, -1, 10, 10, -1, -1},
};

struct Anim {
    FlicAnimation* flic;
    int x;
    int y;
};

// The scroll position is worked out afresh from start at each draw, so a slow frame makes the
// column jump ahead instead of falling behind. paused_at has a meaning only between a pause and
// the resume after it. Both pixel buffers belong to this struct and are released with imageFree.
struct Column {
    int active = 0;
    double start = 0.0;
    double paused_at = 0.0;
    int offset = 0;
    uint8_t* front = nullptr;  // "Main2.gfx", drawn over the back with colour 0 transparent
    uint8_t* back = nullptr;   // "Main3.gfx"
    int front_w = 0, front_h = 0, back_w = 0, back_h = 0;
};

struct Menu {
    MenuScreen screens[kMenuScreens]{};
    bool bound = false;
    // current is the screen that is wanted and previous the one that was entered last. They differ
    // from the moment a change is asked for until the loop carries it out.
    int current = -1;
    int previous = -1;
    // -1 keeps the loop running; another value ends it and selects the case in hand_over.
    int exit_state = -1;
    int selection = -1;
    char name[64]{};
    ScriptProgram* program = nullptr;
    // Entry 0 stays 0, and entries 1 to 5 hold the script's procedures. A 0 there means that none
    // was given, and nothing is queued for it.
    int procs[6]{};
    int page = 0;
    int* ids = nullptr;  // button ids of the current page
    int id_count = 0;
    bool buttons_built = false;
    int escape_row = 8;
    int active = 0;
    // Nonzero until the opening animation is over. It keeps its 0 from one run of the menu to the
    // next, so later runs make their buttons at once until mainMenuResetState sets it back to 1.
    int appear = 1;
    Anim anims[kMaxAnims]{};
    int anim_count = 0;
    Column column;
};

Menu g_menu;
// The program the last network mission was handed to (exit state 6), until that game ends.
ScriptProgram* g_networkProgram = nullptr;

// The art and the faces cut from it; default faces stand in for missing cut-outs.
struct Art {
    Picture picture{};
    uint8_t defaults[4][kFaceWidth * kFaceHeight]{};  // down, up, hover, plain
    bool defaults_made = false;
};

Art g_art;

// Fills the table on first use, so callers need no set-up call. Go through this function rather
// than g_menu.screens, which has no handlers before the first call.
MenuScreen* table()
{
    if (!g_menu.bound) {
        // Set before the binding, so that a call back into table() from there would return at once
        // instead of starting over.
        g_menu.bound = true;
        for (int row = 0; row < kMenuScreens; ++row) {
            g_menu.screens[row].enabled = row == kMenuBuilder ? 0 : 1;
        }
        g_menu.screens[kMenuTitle].enter = menuTitleEnter;
        g_menu.screens[kMenuTitle].frame = menuTitleFrame;
        g_menu.screens[kMenuTitle].leave = menuTitleLeave;
        mainMenuBindScreens(g_menu.screens);
    }
    return g_menu.screens;
}

// Gives each row its own copy of its text, because the fallback number lives in a local buffer.
// Rows 19 and 28 have neither a string number nor a literal, so they become "19" and "28". Labels
// from an earlier run are freed first.
void load_labels()
{
    for (int row = 0; row < kMenuScreens; ++row) {
        const char* text = mainMenuRowText(row);
        char number[16];
        if (text == nullptr || text[0] == '\0') {
            // A row never goes without a name: buttons are found by it.
            std::snprintf(number, sizeof number, "%d", row);
            text = number;
        }
        std::free(table()[row].label);
        table()[row].label = strdup(text);
    }
}

void free_labels()
{
    for (int row = 0; row < kMenuScreens; ++row) {
        std::free(table()[row].label);
        table()[row].label = nullptr;
    }
}

// Tells whether a rectangle lies inside the loaded art. Only the right and bottom edges are
// tested, so x and y must not be negative. Without art the answer is false, which sends callers to
// the default faces.
bool art_has(int x, int y, int w, int h)
{
    const Picture& p = g_art.picture;
    return p.pixels != nullptr && x + w <= p.width && y + h <= p.height;
}

void make_default_faces()
{
    if (g_art.defaults_made) {
        return;
    }
    g_art.defaults_made = true;
    // The arguments go in the order up, down, hover, while the array is ordered down, up, hover,
    // plain; hence the indices 1, 0, 2. The plain face is a copy of the up face.
    windowDrawDefaultFaces(kFaceWidth, kFaceHeight, g_art.defaults[1], g_art.defaults[0], g_art.defaults[2]);
    std::memcpy(g_art.defaults[3], g_art.defaults[1], sizeof g_art.defaults[3]);
}

// Returns an address inside the art, to be read with the art's pitch, or a default face, whose
// pitch is kFaceWidth. The caller has to know which of the two it got. A negative fallback asks
// for null instead of a default face.
const uint8_t* cut(int x, int y, int w, int h, int fallback)
{
    if (art_has(x, y, w, h)) {
        return picturePixelAddress(&g_art.picture, x, y);
    }
    make_default_faces();
    return fallback >= 0 ? g_art.defaults[fallback] : nullptr;
}

bool art_pitch_usable()
{
    return g_art.picture.pixels != nullptr;
}

void close_anims()
{
    for (int i = 0; i < g_menu.anim_count; ++i) {
        flicClose(g_menu.anims[i].flic);
        g_menu.anims[i].flic = nullptr;
    }
    g_menu.anim_count = 0;
}

// Presses or releases the button that belongs to a screen, so that the open screen's button stays
// down. A row that is not on the current page changes nothing.
void set_page_buttons(int row, int down)
{
    if (row < 0 || g_menu.ids == nullptr) {
        return;
    }
    // Index into ids, which has no entry for an empty slot, so it advances over filled slots only.
    // The test against id_count keeps the lookup in bounds while no buttons exist, as during the
    // opening animation, when id_count is 0.
    int n = 0;
    for (int slot = 0; slot < kMenuSlots; ++slot) {
        const int r = kPages[g_menu.page][slot];
        if (r == -1) {
            continue;
        }
        if (r == row && n < g_menu.id_count) {
            win_set_button_state(g_menu.ids[n], down, 0);
        }
        ++n;
    }
}

void free_pictures()
{
    imageFree(g_menu.column.front);
    imageFree(g_menu.column.back);
    g_menu.column.front = nullptr;
    g_menu.column.back = nullptr;
}

// Both pictures must cover the whole 176 by 452 rectangle, since the blits take that size from
// them and would otherwise read past their end. Check this before drawing the column.
bool column_pictures_usable()
{
    const Column& c = g_menu.column;
    return c.front != nullptr && c.back != nullptr && c.front_w >= kColumnWidth && c.front_h >= kColumnHeight &&
           c.back_w >= kColumnWidth && c.back_h >= kColumnHeight;
}

void queue_int(int proc, int value)
{
    if (proc == 0 || g_menu.program == nullptr) {
        return;
    }
    ScriptCallArg arg{3, nullptr, 0.0f, value};
    interpretQueueCall(g_menu.program, proc, &arg, 1);
}

// Turns the exit state into at most one queued script call. States 0, 4 and 5 share procedure 4
// and differ in the argument: 1, 0 and 2. States 1 and 3 pass the selection to procedure 1; the
// new game button sets it to -1 first, so that procedure receives -1. It must run while program
// and procs are still set.
void hand_over(int state)
{
    // The script waited on the menu; it must not still be waiting once the call returns.
    if (g_menu.program != nullptr) {
        interpretSetBusy(g_menu.program, false);
    }
    switch (state) {
    case 0:
        if (netIsMultiplayer() != 0) {
            // Cleared along with the session, so that mainMenuRun does not take a later network
            // game for the one this program started.
            g_networkProgram = nullptr;
            netEndGame();
        }
        dialogSetActive(0);
        queue_int(g_menu.procs[4], 1);
        break;
    case 1:
        debugPrintf("Loading saved game\n");
        queue_int(g_menu.procs[1], g_menu.selection);
        break;
    case 3:
        queue_int(g_menu.procs[1], g_menu.selection);
        break;
    case 2:
    case 6:
        if (state == 6) {
            netStartGame();
            g_networkProgram = g_menu.program;
        }
        if (g_menu.program != nullptr && g_menu.procs[state == 2 ? 2 : 5] != 0) {
            // A network start hands over the agreed scenario's start script.
            ScriptCallArg arg{1, state == 2 ? g_menu.name : lobbyGetStartScript(), 0.0f, 0};
            interpretQueueCall(g_menu.program, g_menu.procs[state == 2 ? 2 : 5], &arg, 1);
        }
        break;
    case 4:
        queue_int(g_menu.procs[4], 0);
        break;
    case 5:
        queue_int(g_menu.procs[4], 2);
        break;
    default:
        break;
    }
}

// A menu button's caption as the menu draws every caption: font 105, black, transparent, 8
// pixels in; the caller's font comes back and the text colour goes back to its start value.
void caption_button(const char* name, const char* caption)
{
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    windowSetTextFlags(kTextTransparent);
    windowButtonSetText(name, caption, 8, 1, 8, 1);
    windowResetTextColor();
    windowSetFont(font);
}

void ensure_fullscreen()
{
    if (windowSelect("fullscreen") < 0) {
        // The front-end script normally makes it; the menu cannot run without it.
        const int slot = windowCreate("fullscreen", 0, 0, windowScreenWidth(), windowScreenHeight(), 0, 0);
        if (slot >= 0) {
            windowSelectIndex(slot);
        }
    }
}

// The flight's other windows (the mission script's, the ship's name) stand above "fullscreen",
// which never rises: the in-game menu puts away those that show while it owns the screen, and
// shows them again, in the same order, when it ends.
struct PutAway {
    int ids[16];
    int count = 0;
};
PutAway g_putAway;

// Hides the visible windows except keep and notes their ids in slot order. Windows that were
// hidden already are not noted, so bring_back_windows leaves them hidden. At most 16 slots are
// visited, which is also the size of ids.
void put_away_windows(int keep)
{
    g_putAway.count = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const int id = windowGetId(slot);
        const WinWindow* w = id >= 0 && id != keep ? win_find_window(id) : nullptr;
        if (w != nullptr && (w->flags & WIN_HIDDEN) == 0) {
            win_hide_window(id);
            g_putAway.ids[g_putAway.count++] = id;
        }
    }
}

void bring_back_windows()
{
    for (int i = 0; i < g_putAway.count; ++i) {
        // A window deleted meanwhile (its script ended) is not found any more.
        if (win_find_window(g_putAway.ids[i]) != nullptr) {
            win_show_window(g_putAway.ids[i]);
        }
    }
    g_putAway.count = 0;
}

}  // namespace

// Looks the text up anew at each call, and gives null for a row outside the table or one without a
// text.
const char* mainMenuRowText(int row)
{
    if (row < 0 || row >= kMenuScreens) {
        return nullptr;
    }
    const RowLabel& l = kRowLabels[row];
    return l.number >= 0 ? stringsGet("oxb_", l.number) : l.literal;
}

int mainMenuPageRow(int page, int slot)
{
    if (page < 0 || page >= kMenuPages || slot < 0 || slot >= kMenuSlots) {
        return -1;
    }
    return kPages[page][slot];
}

int mainMenuEscapeRow(int page, int slot)
{
    if (page < 0 || page >= kMenuPages || slot < 0 || slot >= kMenuSlots) {
        return -1;
    }
    return kEscapes[page][slot];
}

// Gives the live table entry, not a copy, so handlers and flags can be changed through it. A row
// out of range gives null.
MenuScreen* mainMenuScreen(int row)
{
    return row >= 0 && row < kMenuScreens ? &table()[row] : nullptr;
}

int mainMenuIsActive()
{
    return g_menu.active;
}

void mainMenuReturnToTitle()
{
    g_menu.current = kMenuTitle;
}

// Only sets the state: the loop ends at its next test, and the game is started from hand_over
// after the menu has been torn down.
void mainMenuStartNetworkGame()
{
    g_menu.exit_state = 6;
}

int mainMenuCurrentScreen()
{
    return g_menu.current;
}

// Records the wish without running a handler. The loop sees on its next turn that current and
// previous differ, and then calls leave and enter.
void mainMenuSetCurrentScreen(int row)
{
    g_menu.current = row;
}

int mainMenuExitState()
{
    return g_menu.exit_state;
}

void mainMenuSetExitState(int state)
{
    g_menu.exit_state = state;
}

int mainMenuCurrentPage()
{
    return g_menu.page;
}

int mainMenuSelection()
{
    return g_menu.selection;
}

void mainMenuSetSelection(int index)
{
    g_menu.selection = index;
}

// The caller writes straight into the menu's 64 bytes, so a name may have at most 63 characters
// and its terminator. Exit state 2 passes it to procedure 2. mainMenuLoop empties it when it
// starts.
char* mainMenuNameBuffer()
{
    return g_menu.name;
}

ScriptProgram* mainMenuProgram()
{
    return g_menu.program;
}

// An index outside 1 to 5 gives 0, the same answer as for a procedure that was not supplied.
int mainMenuProc(int index)
{
    return index >= 1 && index <= 5 ? g_menu.procs[index] : 0;
}

int menuButtonAppearPending()
{
    return g_menu.appear;
}

// Puts the menu back to its starting state, including the opening animation, as appear becomes 1
// again. Everything g_menu owns is released first, because assigning a fresh Menu overwrites the
// pointers.
void mainMenuResetState()
{
    close_anims();
    free_pictures();
    std::free(g_menu.ids);
    free_labels();
    // Copied after free_labels, so the saved rows carry null labels and not pointers to freed
    // memory.
    MenuScreen saved[kMenuScreens];
    std::memcpy(saved, g_menu.screens, sizeof saved);
    const bool bound = g_menu.bound;
    g_menu = Menu{};
    g_networkProgram = nullptr;
    // The handlers stay bound; only the enabled flags go back to the table's.
    if (bound) {
        std::memcpy(g_menu.screens, saved, sizeof saved);
        g_menu.bound = true;
        for (int row = 0; row < kMenuScreens; ++row) {
            g_menu.screens[row].enabled = row == kMenuBuilder ? 0 : 1;
        }
    }
    mainMenuClearPageStack();
}

// Entry point for the script. It keeps the procedures for hand_over, disables the screens whose
// procedure is missing, and returns when the menu has ended. Exit states only queue script calls,
// so the chosen procedure has not been run by the loop itself.
void mainMenuRun(ScriptProgram* program, int proc1, int proc2, int proc3, int proc4, int proc5, int page,
                 int startScreen)
{
    // The program that was handed a network mission shows the menu again only once the mission
    // is over: the network game ends there (a game started from the command line ends the
    // program with it), else the session would stay in its game for good.
    if (program != nullptr && program == g_networkProgram && netIsMultiplayer() != 0) {
        g_networkProgram = nullptr;
        netEndGame();
        if (mainQuitRequested() != 0) {
            return;
        }
    }
    g_menu.program = program;
    const int procs[6] = {0, proc1, proc2, proc3, proc4, proc5};
    std::memcpy(g_menu.procs, procs, sizeof procs);
    // The flags have to be right before the loop starts, because mainMenuBuildButtons reads them
    // when it picks each button's faces.
    table()[kMenuNewGame].enabled = proc1 != 0 ? 1 : 0;
    table()[kMenuSimulator].enabled = proc2 != 0 ? 1 : 0;
    table()[kMenuConfirmQuit].enabled = proc4 != 0 ? 1 : 0;
    if (startScreen == -1) {
        startScreen = kMenuTitle;
    }
    // Page 5 is page 1 without row 12: rows 5, 10 and 18 remain while a network game is on.
    if (page == 1 && netIsMultiplayer() != 0) {
        page = 5;
    }
    mainMenuLoop(startScreen, page);
}

// Leaves one screen and enters another, in that order; -1 on either side means no screen, as at
// the loop's start and end. An enter handler that returns nonzero has the window drawn. The
// buttons follow the change, the old one up and the new one down.
void mainMenuSwitchScreen(int from, int to)
{
    if (from >= 0 && from < kMenuScreens) {
        if (table()[from].leave != nullptr) {
            table()[from].leave();
        }
        set_page_buttons(from, 0);
    }
    if (to >= 0 && to < kMenuScreens) {
        windowResetTextColor();
        if (table()[to].enter != nullptr && table()[to].enter() != 0) {
            windowDraw();
        }
        set_page_buttons(to, 1);
    }
}

// Shared callback of the page buttons, with the row as its value. It only records what is wanted,
// as a new current screen or an exit state, so the screens are not swapped in the middle of input
// handling. Presses on disabled rows are ignored.
int mainMenuButtonPressed(int row, int event)
{
    if (event != kEventPress) {
        return 0;
    }
    if (row >= 0 && row < kMenuScreens && table()[row].enabled == 0) {
        return 0;
    }
    switch (row) {
    case kMenuNewGame:
        g_menu.selection = -1;
        g_menu.name[0] = '\0';
        g_menu.exit_state = 3;
        break;
    case kMenuLeave:
        g_menu.exit_state = 4;
        break;
    case kMenuLeaveSave:
        g_menu.exit_state = 5;
        break;
    default:
        // The title and the builder are not reached through buttons, and a row past the table must
        // not become current.
        if (row <= kMenuTitle || row == kMenuBuilder || row >= kMenuScreens) {
            debugPrintf("No button code for %d\n", row);
        } else {
            g_menu.current = row;
        }
        break;
    }
    return 0;
}

// Works in two stages. While appear is set, it loads one animation per filled slot and makes no
// buttons; menuTitleFrame calls it again when the animations are over, and then the real buttons
// are made. The caller's font is restored at the end.
void mainMenuBuildButtons(int page)
{
    if (page < 0 || page >= kMenuPages) {
        return;
    }
    g_menu.page = page;
    std::free(g_menu.ids);
    g_menu.ids = static_cast<int*>(std::calloc(kMenuSlots, sizeof(int)));
    g_menu.id_count = 0;
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    windowSetTextFlags(kTextTransparent);
    for (int slot = 0; slot < kMenuSlots; ++slot) {
        const int row = kPages[page][slot];
        if (row == -1) {
            continue;
        }
        // Rows are 29 pixels apart and an empty slot still takes up its place: slot 0 is at 101,
        // slot 3 at 188.
        const int y = 101 + 29 * slot;
        if (g_menu.appear == 0) {
            const MenuScreen& s = table()[row];
            const char* name = s.label != nullptr ? s.label : "";
            if (menuMakeButton(name, name, 454, y, 37, s.enabled, mainMenuButtonPressed, row) != 0 &&
                g_menu.ids != nullptr) {
                g_menu.ids[g_menu.id_count++] = windowButtonGetId(name);
            }
        } else if (g_menu.anim_count < kMaxAnims) {
            FlicAnimation* flic = flicLoad("banim.flc");
            if (flic != nullptr) {
                flicSetFlags(flic, kFlicTransparent);
                flicClearFlags(flic, kFlicLoop);
                // Two pixels up and to the left of the button at 454, y that will replace it.
                g_menu.anims[g_menu.anim_count++] = Anim{flic, 452, y - 2};
            }
        }
    }
    // Grouped after all ids are known; the group is what makes the buttons of a page exclude one
    // another.
    if (g_menu.appear == 0 && g_menu.id_count > 0) {
        win_make_exclusive_group(g_menu.id_count, g_menu.ids);
    }
    g_menu.buttons_built = true;
    windowSetFont(font);
}

// Finds the buttons by their labels, so it has to run before free_labels and while page is still
// the one they were built for.
void mainMenuDeleteButtons()
{
    if (g_menu.page >= 0 && g_menu.page < kMenuPages) {
        for (int slot = 0; slot < kMenuSlots; ++slot) {
            const int row = kPages[g_menu.page][slot];
            if (row != -1 && table()[row].label != nullptr) {
                windowButtonDelete(table()[row].label);
            }
        }
    }
    close_anims();
    std::free(g_menu.ids);
    g_menu.ids = nullptr;
    g_menu.id_count = 0;
    g_menu.buttons_built = false;
}

// Runs the menu from set-up to hand-over and returns when it has ended. In flight it also opens a
// station session and takes over the ship's interface; at the front end it only needs the
// "fullscreen" window. What is changed at the start, such as palette, window, font, pointer and
// pause, is dealt with again at the end.
void mainMenuLoop(int startScreen, int page)
{
    load_labels();
    g_menu.escape_row = page == 1 || page == 5 ? kMenuLeave : kMenuQuit;
    g_menu.page = page >= 0 && page < kMenuPages ? page : 0;
    const bool in_game = mainInSpace() != 0;
    Ship* const player = shipGetPlayer();
    // The in-game menu works on the player's ship, so without one it gives back the labels and
    // leaves before anything else has been changed.
    if (in_game && player == nullptr) {
        free_labels();
        return;
    }
    g_menu.active = 1;
    const int font = windowGetFont();
    windowSetTextFlags(kTextTransparent);
    g_menu.selection = -1;
    g_menu.name[0] = '\0';
    g_menu.exit_state = -1;
    g_menu.current = startScreen;
    const bool network = netIsMultiplayer() != 0;
    if (!network) {
        mainPauseGame(1);
    }
    // Taken before "fullscreen" is selected, so that the caller's window can be selected again at
    // the end.
    const int remembered = windowGetCurrent();
    mouseLoadPointer("default.mdf");
    mouseUpdatePointer();
    mouseShow();
    if (in_game) {
        ensure_fullscreen();
        // ensure_fullscreen has just selected the menu's window, so the current id is the one to
        // keep. In the other order the menu could hide its own window.
        put_away_windows(windowGetCurrentId());
        mainSetGameDrawHooks();
        shipPushInterface(player, -1, 0, 0, 0, 0);
        stationSessionOpen(player);
        keySetFireEnabled(0);
        mainCreate3DView(0, 0, 0, 0);
        viewportSetCurrent(nullptr);
        windowRegionDelete(nullptr);
        color_push_palette();
        windowDisplay("main.gfx");
    } else {
        // Back at the front end after a game (the flight stopped the music), the title's song
        // starts again; the program's first title starts it once its buttons have arrived.
        if (g_menu.appear == 0 && musicGetSongIndex() == -1) {
            musicSetSongIndex(kTitleSong);
        }
        color_push_palette();
        ensure_fullscreen();
        windowDisplay("main.gfx");
        const uint8_t* palette = imageGetLastPalette();
        if (palette != nullptr) {
            color_build_table_from_palette(palette, nullptr);
        }
    }

    windowSetFont(107);
    windowSetTextColor(0.22f, 1.0f, 0.22f);
    mainMenuBuildButtons(g_menu.page);
    Column& c = g_menu.column;
    // Loads only what is not there yet, so pictures given through menuScrollSetPictures before the
    // menu started are kept.
    if (c.front == nullptr) {
        c.front = imageLoadRemapped("Main2.gfx", &c.front_w, &c.front_h);
    }
    if (c.back == nullptr) {
        c.back = imageLoadRemapped("Main3.gfx", &c.back_w, &c.back_h);
    }
    windowResetTextColor();
    windowSetFont(font);

    mainMenuSwitchScreen(-1, g_menu.current);
    // Marks the first screen as entered; otherwise the loop's first turn would leave and enter it
    // again.
    g_menu.previous = g_menu.current;
    // A program started for a network game goes straight to the lobby.
    if (IsNetGameFromCommandLine() != 0 && netIsMultiplayer() == 0 && g_menu.current != kMenuMultiplayer) {
        g_menu.current = kMenuMultiplayer;
        mainMenuSwitchScreen(g_menu.previous, kMenuMultiplayer);
        g_menu.previous = g_menu.current;
    }
    windowShow();
    windowDraw();
    mouseUpdatePointer();
    stationClearShipLost();

    bool ship_deleted = false;
    while (g_menu.exit_state == -1) {
        const int code = windowGetInput();
        if (in_game) {
            // Losing the ship ends the menu as the leave button does, with exit state 4. The
            // deleted flag is kept because player must not be used any more in that case.
            const int lost = stationShipLost();
            if (lost != 0) {
                ship_deleted = (lost & kStationShipDeleted) != 0;
                g_menu.exit_state = 4;
                break;
            }
        }
        if (g_menu.current != g_menu.previous) {
            // Input still queued was meant for the old screen and is thrown away before the new
            // one opens.
            while (input_next_event() != -1) {
            }
            mainMenuSwitchScreen(g_menu.previous, g_menu.current);
            g_menu.previous = g_menu.current;
        }
        if (g_menu.current >= 0 && g_menu.current < kMenuScreens) {
            const MenuScreen& s = table()[g_menu.current];
            const int consumed = s.frame != nullptr ? s.frame(code) : 0;
            // The frame handler has the first say; only an Escape it did not use is looked up in
            // the page's table. On page 1, row 12 sits in slot 2, whose entry is 10, so Escape
            // there opens row 10. An entry of -1 stays put. The title's frame returns 0 even after
            // setting current, so the lookup then works on the row it has just chosen.
            if (consumed == 0 && code == kEscape) {
                for (int slot = 0; slot < kMenuSlots; ++slot) {
                    if (kPages[g_menu.page][slot] == g_menu.current && kEscapes[g_menu.page][slot] != -1) {
                        g_menu.current = kEscapes[g_menu.page][slot];
                        break;
                    }
                }
            }
        }
        if (c.active != 0 && column_pictures_usable()) {
            menuScrollDraw();
            menuScrollPresent();
        }
    }

    stationClearShipLost();
    // The last screen's leave handler runs while its buttons, pictures and labels still exist, so
    // the tear-down has to follow this call.
    mainMenuSwitchScreen(g_menu.current, -1);
    color_restore_palette();
    if (g_menu.buttons_built) {
        mainMenuDeleteButtons();
    }
    free_pictures();
    mainMenuClearPageStack();
    if (in_game) {
        if (!ship_deleted) {
            color_pop_palette();
        }
        stationSessionClose();
        // The flight's own bridge screen comes back with its 3D view.
        if (!ship_deleted) {
            shipPopInterface(player);
            shipShowBridgeScreenDefault(player);
        }
        keySetFireEnabled(1);
        bring_back_windows();
        windowSelectIndex(remembered);
    } else {
        color_pop_palette();
        windowSelectIndex(remembered);
        windowFill(0.0f, 0.0f, 0.0f);
        windowDraw();
        // What the front end hands over starts a game: it starts from the clocks the program's
        // first game started from, whatever games ran before it.
        if (!network) {
            timeRestartPaused();
        }
    }
    mainPauseGame(0);
    mouseLoadPointer("farlight.mdf");
    mouseUpdatePointer();
    // Comes after the tear-down but before program and procs are cleared, since it reads both.
    hand_over(g_menu.exit_state);
    g_menu.program = nullptr;
    std::memset(g_menu.procs, 0, sizeof g_menu.procs);
    windowSetFont(font);
    g_menu.active = 0;
    windowResetTextColor();
    // Last, because mainMenuDeleteButtons needed the labels as button names.
    free_labels();
}

// ---- The title screen ----

void menuShowBackground()
{
    windowDisplay("main.gfx");
    if (g_menu.column.active != 0 && column_pictures_usable()) {
        menuScrollDraw();
    } else if (g_menu.column.front != nullptr && column_pictures_usable()) {
        windowBlitTransparent(g_menu.column.front, g_menu.column.front_w, kColumnX, kColumnY, kColumnWidth,
                              kColumnHeight);
    }
}

int menuTitleEnter()
{
    menuShowBackground();
    windowDraw();
    return 1;
}

// Advances the opening animations and, as soon as one of them has ended, swaps them all for the
// real buttons and starts the column and the music. It returns 0 for every key, so the loop still
// sees Escape.
int menuTitleFrame(int code)
{
    bool finished = false;
    const uint8_t* buffer = windowGetBuffer();
    for (int i = 0; i < g_menu.anim_count; ++i) {
        const Anim& a = g_menu.anims[i];
        const int rc = flicNextFrame(a.flic, nullptr, 0);
        if (rc == kFlicEnded) {
            finished = true;
        } else if (rc == kFlicShown && buffer != nullptr) {
            const FlicImage* image = flicGetImage(a.flic);
            if (image != nullptr && image->pixels != nullptr) {
                windowBlitTransparent(image->pixels, image->pitch, a.x, a.y, image->width, image->height);
                windowDrawRect(a.x, a.y, a.x + 135, a.y + 25);
            }
        }
    }
    if (g_menu.appear != 0 && (finished || g_menu.anim_count == 0)) {
        // Without the animation file the buttons arrive at once.
        close_anims();
        // Must be cleared before mainMenuBuildButtons is called, which would load the animations
        // again otherwise.
        g_menu.appear = 0;
        g_menu.column.active = 1;
        g_menu.column.start = timeGetSystemSeconds();
        mainMenuBuildButtons(g_menu.page);
        menuShowBackground();
        windowDraw();
        musicSetSongIndex(kTitleSong);
    }
    // Escape does nothing until the buttons are there.
    if (code == kEscape && g_menu.appear == 0) {
        g_menu.current = g_menu.escape_row;
    }
    return 0;
}

int menuTitleLeave()
{
    return 1;
}

// ---- The background column ----

int menuScrollOffset(double seconds)
{
    const long e = static_cast<long>(seconds * 16.0) % kColumnHeight;
    int offset = static_cast<int>(451 - e);
    if (offset < 0) {
        offset = 451;
    } else if (offset >= kColumnHeight) {
        offset = 0;
    }
    return offset;
}

// Draws the back and then the front in two pieces, so that it wraps around. With an offset of 435,
// the front's first 17 rows go to the bottom of the column and rows 17 to 451 above them; as the
// offset shrinks, the picture moves up. It returns 0 when nothing was drawn, and menuScrollPresent
// has to follow to show the result.
int menuScrollDraw()
{
    Column& c = g_menu.column;
    if (c.active == 0 || !column_pictures_usable()) {
        return 0;
    }
    c.offset = menuScrollOffset(timeGetSystemSeconds() - c.start);
    const int offset = c.offset;
    windowBlit(c.back, c.back_w, kColumnX, kColumnY, kColumnWidth, kColumnHeight);
    if (kColumnHeight - offset > 0) {
        windowBlitTransparent(c.front, c.front_w, kColumnX, kColumnY + offset, kColumnWidth, kColumnHeight - offset);
    }
    if (offset > 0) {
        windowBlitTransparent(c.front + static_cast<size_t>(kColumnHeight - offset) * c.front_w, c.front_w, kColumnX,
                              kColumnY, kColumnWidth, offset);
    }
    return 1;
}

void menuScrollPresent()
{
    windowDrawRect(kColumnX, kColumnY, kColumnX + kColumnWidth, kColumnY + kColumnHeight);
}

void menuScrollPause()
{
    g_menu.column.active = 0;
    g_menu.column.paused_at = timeGetSystemSeconds();
}

// Moves start forward by the length of the pause, so the column goes on from where it stood.
// Paused at 10 seconds and resumed at 25, start grows by 15. It relies on menuScrollPause having
// been called just before.
void menuScrollResume()
{
    g_menu.column.active = 1;
    g_menu.column.start += timeGetSystemSeconds() - g_menu.column.paused_at;
}

// Takes over both buffers, which are later released with imageFree, and frees the ones held so
// far. The new buffers must therefore not be those already in use.
void menuScrollSetPictures(uint8_t* front, int frontWidth, int frontHeight, uint8_t* back, int backWidth,
                           int backHeight)
{
    free_pictures();
    Column& c = g_menu.column;
    c.front = front;
    c.front_w = frontWidth;
    c.front_h = frontHeight;
    c.back = back;
    c.back_w = backWidth;
    c.back_h = backHeight;
}

int menuScrollActive()
{
    return g_menu.column.active;
}

// ---- The art ----

int menuArtLoad()
{
    if (g_art.picture.pixels != nullptr) {
        return 1;
    }
    return pictureLoad("mainb.gfx", &g_art.picture) != nullptr ? 1 : 0;
}

// Addresses handed out by the face functions point into this picture, so they must not be used
// after this call. Later requests get default faces until the art is loaded again.
void menuArtFree()
{
    pictureFree(&g_art.picture);
    g_art.picture = Picture{};
    simulatorFreeMissionFlags();
}

const Picture* menuArtPicture()
{
    return g_art.picture.pixels != nullptr ? &g_art.picture : nullptr;
}

// Hands out addresses, not copies, and one pitch for all four faces. The art must be at least 131
// wide and 303 high, as the plain face covers rows 282 to 302.
void menuButtonFaces(const uint8_t** down, const uint8_t** up, const uint8_t** hover, const uint8_t** plain,
                     int* width, int* height, int* pitch)
{
    // The faces come from the art only when every standard cut-out fits; a mix of cut-outs and
    // default faces would need two pitches.
    const bool art = art_has(0, 0, kFaceWidth, 66) && art_has(0, 282, kFaceWidth, kFaceHeight);
    if (art) {
        *down = cut(0, 44, kFaceWidth, kFaceHeight, 0);
        *up = cut(0, 0, kFaceWidth, kFaceHeight, 1);
        *hover = cut(0, 22, kFaceWidth, kFaceHeight, 2);
        *plain = cut(0, 282, kFaceWidth, kFaceHeight, 3);
        *pitch = g_art.picture.pitch;
    } else {
        // These faces are packed without gaps, so their pitch is their width.
        make_default_faces();
        *down = g_art.defaults[0];
        *up = g_art.defaults[1];
        *hover = g_art.defaults[2];
        *plain = g_art.defaults[3];
        *pitch = kFaceWidth;
    }
    *width = kFaceWidth;
    *height = kFaceHeight;
}

namespace {

// Supplies faces of 93 by 21 with the pitch to read them. If the art is too small, all three come
// from the larger default faces, so a caller that reads 93 columns stays inside them. The hover
// face at row 0 needs no test of its own, because it lies above the two that were tested.
void small_faces(int downY, int upY, const uint8_t** down, const uint8_t** up, const uint8_t** hover, int* pitch)
{
    if (art_has(0, downY, 93, kFaceHeight) && art_has(0, upY, 93, kFaceHeight) && art_pitch_usable()) {
        *down = picturePixelAddress(&g_art.picture, 0, downY);
        *up = picturePixelAddress(&g_art.picture, 0, upY);
        *hover = picturePixelAddress(&g_art.picture, 0, 0);
        *pitch = g_art.picture.pitch;
        return;
    }
    make_default_faces();
    *down = g_art.defaults[0];
    *up = g_art.defaults[1];
    *hover = g_art.defaults[2];
    *pitch = kFaceWidth;
}

}  // namespace

void menuAddButtonFaces(const uint8_t** down, const uint8_t** up, const uint8_t** hover, int* pitch)
{
    small_faces(234, 186, down, up, hover, pitch);
}

void menuRemoveButtonFaces(const uint8_t** down, const uint8_t** up, const uint8_t** hover, int* pitch)
{
    small_faces(258, 210, down, up, hover, pitch);
}

// Picks the pair for yes, down at row 330 and up at 306, or for no, at 378 and 354. These faces
// are 90 by 19, and the default faces used without art are larger in both directions.
void menuConfirmFaces(int yes, const uint8_t** down, const uint8_t** up, int* pitch)
{
    const int downY = yes != 0 ? 330 : 378;
    const int upY = yes != 0 ? 306 : 354;
    if (art_has(0, downY, 90, 19) && art_has(0, upY, 90, 19)) {
        *down = picturePixelAddress(&g_art.picture, 0, downY);
        *up = picturePixelAddress(&g_art.picture, 0, upY);
        *pitch = g_art.picture.pitch;
        return;
    }
    make_default_faces();
    *down = g_art.defaults[0];
    *up = g_art.defaults[1];
    *pitch = kFaceWidth;
}

// Adds a button of standard size, with its faces, callback and caption, and returns 0 if the
// button could not be added. A disabled button gets the plain face for both states and no hover
// face. The caption is drawn with whatever font and colour are set, so the caller chooses them
// first.
int menuMakeButton(const char* name, const char* caption, int x, int y, int flags, int enabled,
                   int (*callback)(int, int), int value)
{
    if (windowButtonAdd(name, x, y, kFaceWidth, kFaceHeight, flags) == 0) {
        return 0;
    }
    const uint8_t* down = nullptr;
    const uint8_t* up = nullptr;
    const uint8_t* hover = nullptr;
    const uint8_t* plain = nullptr;
    int w = 0, h = 0, pitch = 0;
    menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
    if (enabled != 0) {
        windowButtonSetPictures(name, down, up, hover, w, h, pitch);
    } else {
        windowButtonSetPictures(name, plain, plain, nullptr, w, h, pitch);
        windowButtonSetEnabled(name, 0);
    }
    windowButtonSetCallback(name, callback, value);
    if (caption != nullptr) {
        windowButtonSetText(name, caption, 8, 1, 8, 1);
    }
    return 1;
}

// Rounds off a face in place: the four corner pixels become colour 0, and the two neighbours of
// each corner are replaced through the intensity table, or by 0 without one. In a 131 by 21 face,
// the corner at (130, 20) has the neighbours (129, 20) and (130, 19).
void menuFaceBevel(uint8_t* face, int width, int height)
{
    // With a side shorter than 2, w - 2 or h - 2 would be negative and point outside the face.
    if (face == nullptr || width < 2 || height < 2) {
        return;
    }
    const uint8_t* intensity = color_intensity_table();
    auto at = [&](int x, int y) -> uint8_t& { return face[static_cast<size_t>(y) * width + x]; };
    const int w = width;
    const int h = height;
    at(0, 0) = 0;
    at(w - 1, 0) = 0;
    at(0, h - 1) = 0;
    at(w - 1, h - 1) = 0;
    const int edges[8][2] = {{1, 0}, {0, 1}, {w - 2, 0}, {w - 1, 1}, {1, h - 1}, {0, h - 2}, {w - 2, h - 1}, {w - 1, h - 2}};
    for (const auto& e : edges) {
        uint8_t& p = at(e[0], e[1]);
        p = intensity != nullptr ? intensity[p * 256 + 64] : 0;
    }
}

// Gives an existing button plain red faces and a caption; it does not create the button. The
// position plays no part here. If memory for either face is lacking, the button stays as it was.
void menuPaintTextButton(const char* name, const char* caption, int font, int, int, int width, int height)
{
    if (name == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t* down = static_cast<uint8_t*>(std::malloc(n));
    uint8_t* up = static_cast<uint8_t*>(std::malloc(n));
    if (down != nullptr && up != nullptr) {
        // In RGB555 red occupies the top five bits, so the pressed face gets full red, 31 of 31,
        // and the raised one a darker 18 of 31.
        std::memset(down, color_index_of_rgb555(31u << 10), n);
        std::memset(up, color_index_of_rgb555(18u << 10), n);
        menuFaceBevel(down, width, height);
        menuFaceBevel(up, width, height);
        windowButtonSetPictures(name, down, up, nullptr, width, height, width);
        const int saved = windowGetFont();
        windowSetFont(font);
        windowSetTextColor(0.0f, 0.0f, 0.0f);
        windowSetTextFlags(kTextTransparent);
        windowButtonSetText(name, caption, 1, 1, 1, 1);
        windowSetFont(saved);
    }
    // Also right when only one allocation succeeded, since free accepts null.
    std::free(down);
    std::free(up);
}

void menuPaintTextButtonNamed(const char* name, int font, int x, int y, int width, int height)
{
    menuPaintTextButton(name, name, font, x, y, width, height);
}

namespace {

// Acts like a press on the keys row of a page, so the same rules apply: events other than a press,
// and a disabled row, do nothing.
int key_config_pressed(int, int event)
{
    return mainMenuButtonPressed(kMenuKeys, event);
}

int movie_test_pressed(int, int)
{
    return 0;
}

}  // namespace

void keyConfigButtonAdd(const char* caption, int x, int y)
{
    if (windowButtonAdd("keyconfig", x, y, kFaceWidth, kFaceHeight, 33) == 0) {
        return;
    }
    const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr, *plain = nullptr;
    int w = 0, h = 0, pitch = 0;
    menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
    windowButtonSetPictures("keyconfig", down, up, nullptr, w, h, pitch);
    windowButtonSetCallback("keyconfig", key_config_pressed, kMenuKeys);
    caption_button("keyconfig", caption);
}

void keyConfigButtonRemove()
{
    windowButtonDelete("keyconfig");
}

void movieTestButtonAdd(const char* caption, int x, int y)
{
    if (windowButtonAdd("movietest", x, y, kFaceWidth, kFaceHeight, 33) == 0) {
        return;
    }
    const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr, *plain = nullptr;
    int w = 0, h = 0, pitch = 0;
    menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
    windowButtonSetPictures("movietest", plain, plain, nullptr, w, h, pitch);
    windowButtonSetCallback("movietest", movie_test_pressed, 0);
    caption_button("movietest", caption);
}

void movieTestButtonRemove()
{
    windowButtonDelete("movietest");
}

void menuNoOperation() {}

// Loads the file, draws it at its full size and frees it again at each call, so it suits single
// draws more than every frame. If the file cannot be loaded, the window is left unchanged.
void menuDrawPictureFile(const char* file, int x, int y)
{
    int w = 0, h = 0;
    uint8_t* pixels = imageLoad(file, &w, &h);
    if (pixels == nullptr) {
        return;
    }
    windowBlit(pixels, w, x, y, w, h);
    imageFree(pixels);
}

namespace {

// Array handles of teams 1 and 2, at index 0 and 1; a negative value means that there is none yet.
int g_team_arrays[2] = {-1, -1};

}  // namespace

// Makes the team's array on first request and returns the same handle afterwards. A team other
// than 1 or 2 gives -1.
int menuBuilderTeamArray(int team)
{
    if (team != 1 && team != 2) {
        return -1;
    }
    // A reference, so that the new handle is stored in the table and not just in a local.
    int& handle = g_team_arrays[team - 1];
    if (handle < 0) {
        handle = arrayNew();
    }
    return handle;
}

// Replaces both handles and frees the arrays they stood for, so old handles must not be used
// afterwards. A handle that is set again for the same team is kept, and -1 drops an array without
// a successor.
void menuBuilderSetTeamArrays(int team1, int team2)
{
    const int made[2] = {team1, team2};
    for (int t = 0; t < 2; ++t) {
        if (g_team_arrays[t] >= 0 && g_team_arrays[t] != made[t]) {
            arrayFree(g_team_arrays[t]);
        }
        g_team_arrays[t] = made[t];
    }
}
