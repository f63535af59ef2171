// The small screens of the main menu: the confirmation dialogs, the rows that end the menu, new
// game, the option-page stack, the movie test, the credits row and the crew ranking; the table
// binds the load and save, option-page, simulator, quick-battle, key-remap and debriefing screens
// of their own modules. The mission builder shows the menu picture and nothing else; the
// multiplayer row opens the network lobby.
#include "game/qvnet/lobby.h"
#include "game/qvnet/session.h"
#include "game/script/dialog.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/base/flic.h"
#include "game/base/misc.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/sound/moviespr.h"
#include "game/sound/music.h"
#include "game/ui/builder.h"
#include "game/ui/credits.h"
#include "game/ui/debriefscreen.h"
#include "game/ui/keyremap.h"
#include "game/ui/loadsave.h"
#include "game/ui/mainmenu.h"
#include "game/ui/mainmenu_internal.h"
#include "game/ui/optiongroup.h"
#include "game/ui/optionpage.h"
#include "game/ui/options.h"
#include "game/ui/simulator.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/win.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kEscape = 27;
constexpr int kStackDepth = 8;
constexpr const char* kQuitQuestion = "Quit the game?";
constexpr const char* kEndQuestion = "End the mission?";

int g_stack[kStackDepth];
int g_depth = 0;

// ---- Confirmation dialogs (rows 8, 12, 18) ----

// Each asks its question over the menu picture; its first button answers yes (ends the menu with
// the row's exit state), its second, and Escape, go back to the menu's first screen.
constexpr int kConfirmY = 400;
constexpr int kConfirmYesX = 136;
constexpr int kConfirmBackX = 290;

int confirm_released(int value, int event)
{
    if (event == kEventRelease) {
        mainMenuSetExitState(value);
    }
    return 0;
}

int back_released(int, int event)
{
    if (event == kEventRelease) {
        mainMenuReturnToTitle();
    }
    return 0;
}

void confirm_button(const char* name, int x, const char* caption, int (*callback)(int, int), int value)
{
    if (windowButtonAdd(name, x, kConfirmY, 131, 21, 32) != 0) {
        const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr, *plain = nullptr;
        int w = 0, h = 0, pitch = 0;
        menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
        windowButtonSetPictures(name, down, up, nullptr, w, h, pitch);
        windowButtonSetCallback(name, callback, value);
        windowButtonSetText(name, caption, 8, 1, 8, 1);
    }
}

int confirm_enter(int exitState, const char* question)
{
    menuShowBackground();
    const int font = windowGetFont();
    windowSetFont(106);
    windowSetTextFlags(kTextTransparent);
    windowSetTextColor(1.0f, 0.22f, 0.22f);
    windowPrintRect(question, 40, 350, 380, 40, kTextAlignCentre);
    windowSetFont(105);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    const char* caption = stringsGet("oxb_", 257);
    confirm_button("YesButton", kConfirmYesX, caption != nullptr ? caption : "YES", confirm_released, exitState);
    const char* back = stringsGet("oxb_", 245);
    confirm_button("NoButton", kConfirmBackX, back != nullptr ? back : "BACK", back_released, 0);
    windowResetTextColor();
    windowSetFont(font);
    windowDraw();
    return 1;
}

int quit_enter()
{
    return confirm_enter(0, kQuitQuestion);
}

int end_enter()
{
    return confirm_enter(5, kEndQuestion);
}

// Escape dismisses the question: back to the first screen.
int confirm_frame(int code, int exitState)
{
    if (code == kEscape) {
        mainMenuReturnToTitle();
        return 1;
    }
    if (exitState >= 0 && (code == 'c' || code == 'C')) {
        mainMenuSetExitState(exitState);
        return 1;
    }
    return 0;
}

int quit_frame(int code)
{
    return confirm_frame(code, 0);
}

int end_frame(int code)
{
    return confirm_frame(code, 5);
}

// Row 18 takes no key of its own but Escape.
int quit_game_frame(int code)
{
    return confirm_frame(code, -1);
}

int confirm_leave()
{
    windowButtonDelete("YesButton");
    windowButtonDelete("NoButton");
    return 1;
}

int quit_leave()
{
    // The music fades when the game is quit, not when the question is dismissed.
    if (mainMenuExitState() == 0) {
        musicFadeOut(500);
    }
    return confirm_leave();
}

// ---- Rows that end the menu (10, 20) and new game (1) ----

int nothing_enter()
{
    return 0;
}

int nothing_leave()
{
    return 0;
}

int leave_frame(int)
{
    mainMenuSetExitState(4);
    return 0;
}

// ---- The option-page stack (rows 5 and 17) ----

int options_enter()
{
    mainMenuPushPage(3);
    mainMenuSetCurrentScreen(kMenuSoundOptions);
    mainMenuSwitchScreen(-1, kMenuSoundOptions);
    // The loop takes the sound page as entered: row 5's leave never runs.
    const int first = mainMenuPageRow(mainMenuCurrentPage(), 0);
    if (first >= 0) {
        const MenuScreen* s = mainMenuScreen(first);
        const int id = s != nullptr && s->label != nullptr ? windowButtonGetId(s->label) : -1;
        if (id >= 0) {
            win_set_button_state(id, 1, 2);
        }
    }
    windowDraw();
    return 0;
}

int options_leave()
{
    return 1;
}

int options_close_enter()
{
    optionMapSave("options.kmf");
    optionsWriteConfigSettings();
    optionGroupFreeLabels();
    mainMenuPopPage();
    return 0;
}

int to_title_frame(int)
{
    mainMenuSetCurrentScreen(kMenuTitle);
    return 0;
}

int options_close_leave()
{
    return 1;
}

// ---- Movie test (row 7) ----

// The test movie's caption is read from across the room: the full-size face, not the small one
// that the shell gives the subtitles of movies shown in a mission window.
constexpr int kMovieTestCaptionFont = 107;

int movie_enter()
{
    dialogSetActive(1);
    const MovieScreen screen = movieScreenOpen();
    const int subtitleFont = movieGetSubtitleFont();
    if (screen.slot >= 0) {
        movieSetSubtitleFont(kMovieTestCaptionFont);
        movieSetFlags(4 | 8);
        if (movieStartInWindow(windowGetId(screen.slot), "movies\\test.mve") >= 0) {
            while (movieIsPlaying() != 0) {
                const int code = windowGetInput();
                if (code == kEscape || code == ' ') {
                    break;
                }
            }
        }
    }
    movieScreenClose(screen);
    movieSetSubtitleFont(subtitleFont);
    return 0;
}

// ---- Movie sound test of the option pages (row 28) ----

MovieScreen g_soundTest{-1, -1, false};

int sound_test_enter()
{
    dialogSetLineText(0);
    menuScrollPause();
    g_soundTest = movieScreenOpen();
    if (g_soundTest.slot >= 0) {
        dialogSetMediaWindow("movie window");
        movieSetFlags(4);
        if (movieStartInWindow(windowGetId(g_soundTest.slot), "movies\\test.mve") >= 0) {
            while (movieIsPlaying() != 0) {
                const int code = windowGetInput();
                if (code == kEscape || code == ' ') {
                    break;
                }
            }
        }
    }
    return 0;
}

int sound_test_frame(int)
{
    optionsReturnToSound();
    return 0;
}

int sound_test_leave()
{
    // A null name puts the default window for dialog media back.
    dialogSetMediaWindow(nullptr);
    movieScreenClose(g_soundTest);
    g_soundTest = MovieScreen{-1, -1, false};
    menuScrollResume();
    return 1;
}

// ---- Credits (row 9) ----

int credits_enter()
{
    miscShowCredits();
    return 0;
}

// ---- Crew ranking (row 4) ----

struct CrewRole {
    const char* role;
    const char* score;
    const char* prefix;
    const char* absent;
    float r, g, b;
    int y;
};

constexpr CrewRole kCrew[] = {
    {"captain", "captinScore", "Captain ", "No Captain", 0.22f, 1.0f, 0.22f, 126},
    {"scienceofficer", "scienceofficerScore", "Sci Officer ", "No Science Officer", 1.0f, 0.22f, 0.22f, 168},
    {"engineer", "engineerScore", "Engineer ", "No Engineer", 0.66f, 0.22f, 0.22f, 210},
    {"weaponsofficer", "weaponsOfficerScore", "Weap Officer ", "No Weap Officer", 0.66f, 1.0f, 0.66f, 252},
    {"helmsman", "helmsmanScore", "Helmsman ", "No Helmsman", 1.0f, 0.22f, 1.0f, 294},
    {"commofficer", "commofficerScore", "Comm Officer ", "No Comm Officer", 1.0f, 0.66f, 0.22f, 336},
};

int crew_enter()
{
    menuShowBackground();
    // The ranking stands on a plain panel, clear of the title's lettering.
    menuDrawPictureFile("pagebg.gfx", 30, 70);
    const int font = windowGetFont();
    windowSetFont(105);
    char line[160];
    for (const CrewRole& c : kCrew) {
        uint16_t tag = 0;
        uint32_t value = 0;
        const char* text = nullptr;
        // A role variable that holds no text shows as absent.
        if (exportFindVariable(c.role, &tag, &value, &text) != 0 && text != nullptr) {
            std::snprintf(line, sizeof line, "%s%s", c.prefix, text);
        } else {
            std::snprintf(line, sizeof line, "%s", c.absent);
        }
        windowSetTextColor(c.r, c.g, c.b);
        windowPrintRect(line, 51, c.y, 362, 100, 0);
        text = nullptr;
        if (exportFindVariable(c.score, &tag, &value, &text) != 0) {
            std::snprintf(line, sizeof line, "%u%%", static_cast<unsigned>(value & 0xFFFFu));
        } else {
            std::snprintf(line, sizeof line, "Not Found!");
        }
        windowPrintRect(line, 291, c.y, 362, 100, 0);
    }
    windowSetFont(107);
    windowSetTextColor(0.22f, 0.22f, 1.0f);
    const char* footer = stringsGet("oxb_", 262);
    windowPrintRect(footer != nullptr ? footer : "", 43, 408, 362, 100, 1);
    windowSetFont(font);
    return 1;
}

int crew_leave()
{
    return 1;
}

void set(MenuScreen* t, int row, int (*enter)(), int (*frame)(int), int (*leave)())
{
    t[row].enter = enter;
    t[row].frame = frame;
    t[row].leave = leave;
}

void push_current_and_build(int page)
{
    const int current = mainMenuCurrentPage();
    g_stack[g_depth++] = current;
    mainMenuDeleteButtons();
    mainMenuBuildButtons(page);
}

}  // namespace

void mainMenuBindScreens(MenuScreen* t)
{
    set(t, kMenuNewGame, nothing_enter, nullptr, nothing_leave);
    set(t, kMenuMultiplayer, netLobbyEnter, lobbyFrame, netLobbyLeave);
    set(t, kMenuCrew, crew_enter, nullptr, crew_leave);
    set(t, kMenuLoad, loadScreenEnter, loadScreenFrame, loadScreenLeave);
    set(t, kMenuSave, saveScreenEnter, saveScreenFrame, saveScreenLeave);
    set(t, kMenuOptions, options_enter, nullptr, options_leave);
    set(t, kMenuMovieTest, movie_enter, to_title_frame, nothing_leave);
    set(t, kMenuQuit, quit_enter, quit_frame, quit_leave);
    set(t, kMenuCredits, credits_enter, to_title_frame, nothing_leave);
    set(t, kMenuLeave, nothing_enter, leave_frame, nothing_leave);
    set(t, kMenuConfirmEnd, end_enter, end_frame, confirm_leave);
    set(t, kMenuOptionsClose, options_close_enter, to_title_frame, options_close_leave);
    set(t, kMenuConfirmQuit, quit_enter, quit_game_frame, confirm_leave);
    set(t, kMenuSoundOptions, optionAudioEnter, optionAudioFrame, optionPageLeave);
    set(t, kMenuVideoOptions, optionVideoEnter, optionPageFrame, optionPageLeave);
    set(t, kMenuGameOptions, optionGameEnter, optionPageFrame, optionPageLeave);
    set(t, kMenuAdvancedOptions, optionAdvancedEnter, optionPageFrame, optionPageLeave);
    set(t, kMenuControls, optionControlsEnter, optionPageFrame, optionPageLeave);
    set(t, kMenuLeaveSave, nothing_enter, leave_frame, nothing_leave);
    set(t, kMenuKeys, keyRemapEnter, keyRemapFrame, keyRemapLeave);
    set(t, kMenuKeys2, keyRemapEnter, keyRemapFrame, keyRemapLeave);
    set(t, kMenuMovieSound, sound_test_enter, sound_test_frame, sound_test_leave);
    set(t, kMenuSimulator, simulatorEnter, simulatorFrame, simulatorLeave);
    set(t, kMenuQuickBattle, quickBattleEnter, quickBattleFrame, quickBattleLeave);
    set(t, kMenuBuilder, builderEnter, builderFrame, builderLeave);
    set(t, kMenuDebrief, debriefScreenEnter, debriefScreenFrame, debriefScreenLeave);
    set(t, kMenuStats, statsScreenEnter, statsScreenFrame, statsScreenLeave);
    set(t, kMenuObjectives, objectivesScreenEnter, objectivesScreenFrame, objectivesScreenLeave);
}

namespace {

// The row becomes current and the page button of the slot is set down, not redrawn.
void return_to(int row, int slot)
{
    const MenuScreen* screen = mainMenuScreen(row);
    if (screen == nullptr || screen->enabled == 0) {
        return;
    }
    mainMenuSetCurrentScreen(row);
    const int slotRow = mainMenuPageRow(mainMenuCurrentPage(), slot);
    const MenuScreen* button = slotRow >= 0 ? mainMenuScreen(slotRow) : nullptr;
    const int id = button != nullptr && button->label != nullptr ? windowButtonGetId(button->label) : -1;
    if (id >= 0) {
        win_set_button_state(id, 1, 0);
    }
}

}  // namespace

void optionsReturnToControls()
{
    return_to(kMenuControls, 3);
}

void optionsReturnToSound()
{
    return_to(kMenuSoundOptions, 0);
}

void mainMenuClearPageStack()
{
    g_depth = 0;
}

int mainMenuPageDepth()
{
    return g_depth;
}

int mainMenuPushPage(int page)
{
    if (g_depth >= kStackDepth) {
        debugPrintf("Button Stack overflow!\n");
        return 0;
    }
    push_current_and_build(page);
    return 1;
}

int mainMenuPopPage()
{
    if (g_depth <= 0) {
        debugPrintf("Button Stack Underflow!\n");
        return 0;
    }
    --g_depth;
    mainMenuDeleteButtons();
    mainMenuBuildButtons(g_stack[g_depth]);
    return 1;
}
