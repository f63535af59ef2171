// The front end's main menu: one modal loop over a table of 29 screens on the managed window
// "fullscreen", with a column of page buttons at the right edge, the title screen's arriving
// buttons and scrolling column, and the menu button art cut from "mainb.gfx". Scripts start it
// (`mainmenu`, `mainmenubutton`); when it ends it queues a call of one of the script's five
// procedures by its exit state. One menu runs at a time; the state is this module's.
#pragma once

#include <cstdint>

struct ScriptProgram;
struct Picture;

constexpr int kMenuScreens = 29;
constexpr int kMenuPages = 6;
constexpr int kMenuSlots = 8;

// Rows of the screen table that other code names.
enum MenuRow : int {
    kMenuTitle = 0,
    kMenuNewGame = 1,
    kMenuLoad = 2,
    kMenuSave = 3,
    kMenuCrew = 4,
    kMenuOptions = 5,
    kMenuMultiplayer = 6,
    kMenuMovieTest = 7,
    kMenuQuit = 8,
    kMenuCredits = 9,
    kMenuLeave = 10,
    kMenuSimulator = 11,
    kMenuConfirmEnd = 12,
    kMenuVideoOptions = 13,
    kMenuSoundOptions = 14,
    kMenuKeys = 15,
    kMenuKeys2 = 16,
    kMenuOptionsClose = 17,
    kMenuConfirmQuit = 18,
    kMenuBuilder = 19,
    kMenuLeaveSave = 20,
    kMenuGameOptions = 21,
    kMenuAdvancedOptions = 22,
    kMenuControls = 23,
    kMenuQuickBattle = 24,
    kMenuDebrief = 25,
    kMenuStats = 26,
    kMenuObjectives = 27,
    kMenuMovieSound = 28,
};

// Handlers of a screen row. enter: nonzero asks for the window to be copied to the screen;
// frame: nonzero when it consumed the input code; leave: result ignored. Any may be null.
struct MenuScreen {
    char* label;  // owned while the menu runs; the row's button name and caption
    int enabled;
    int (*enter)();
    int (*frame)(int code);
    int (*leave)();
};

// The static tables.
int mainMenuPageRow(int page, int slot);
int mainMenuEscapeRow(int page, int slot);
MenuScreen* mainMenuScreen(int row);
// The caption of a row's button as the menu loads it: its string-table text or its literal; null
// for a row without one (the menu then names the button by the row's number).
const char* mainMenuRowText(int row);

// Runs the menu for a script program (procedures 0 = not given); returns when the menu has ended
// and its hand-over call is queued. startScreen -1 is the title.
void mainMenuRun(ScriptProgram* program, int proc1, int proc2, int proc3, int proc4, int proc5, int page,
                 int startScreen);
void mainMenuLoop(int startScreen, int page);
void mainMenuSwitchScreen(int from, int to);
// The callback of every page button (value = the button's row).
int mainMenuButtonPressed(int row, int event);
void mainMenuBuildButtons(int page);
// Deletes the current page's buttons, animations and id list.
void mainMenuDeleteButtons();
int mainMenuIsActive();
void mainMenuReturnToTitle();
void mainMenuStartNetworkGame();

// Menu state that the screens read and set.
int mainMenuCurrentScreen();
void mainMenuSetCurrentScreen(int row);
int mainMenuExitState();
void mainMenuSetExitState(int state);
int mainMenuCurrentPage();
int mainMenuSelection();
void mainMenuSetSelection(int index);
char* mainMenuNameBuffer();  // 64 characters
ScriptProgram* mainMenuProgram();
int mainMenuProc(int index);  // 1..5
// The page stack behind the option pages: push makes the page current, pop restores the saved
// one. 0 when the stack is full or empty (the current page stays).
int mainMenuPushPage(int page);
int mainMenuPopPage();
int mainMenuPageDepth();

// The background column and the title.
int menuScrollDraw();
void menuScrollPresent();
void menuScrollPause();
void menuScrollResume();
int menuScrollActive();
// The column's two pictures (176 x 452 at least; malloc'ed, owned by the menu from now on). The
// menu loads them itself from "Main2.gfx" and "Main3.gfx"; benchmarks hand them in.
void menuScrollSetPictures(uint8_t* front, int frontWidth, int frontHeight, uint8_t* back, int backWidth,
                           int backHeight);
// The column's offset at an elapsed time in seconds: 451 - (int(t * 16) mod 452), within 0..451.
int menuScrollOffset(double seconds);
// 1 until the title's button animations have played once.
int menuButtonAppearPending();
// Program start state again (buttons arrive, column stopped, pictures freed); for tests.
void mainMenuResetState();

// The menu art.
int menuArtLoad();
void menuArtFree();
const Picture* menuArtPicture();
// Faces cut from the art (default faces when the art is missing or too small): standard down,
// up, hover and the plain face, 131 x 21, and the art's row pitch.
void menuButtonFaces(const uint8_t** down, const uint8_t** up, const uint8_t** hover, const uint8_t** plain,
                     int* width, int* height, int* pitch);
void menuAddButtonFaces(const uint8_t** down, const uint8_t** up, const uint8_t** hover, int* pitch);
void menuRemoveButtonFaces(const uint8_t** down, const uint8_t** up, const uint8_t** hover, int* pitch);
// The confirm-yes faces (90 x 19); null faces when the art lacks them.
void menuConfirmFaces(int yes, const uint8_t** down, const uint8_t** up, int* pitch);
// Makes a menu button: faces standard (plain when !enabled), caption at 8, 1, 8, 1 in font 105,
// no sounds. 1, or 0 when the button could not be made.
int menuMakeButton(const char* name, const char* caption, int x, int y, int flags, int enabled,
                   int (*callback)(int, int), int value);
void menuPaintTextButton(const char* name, const char* caption, int font, int x, int y, int width, int height);
void menuPaintTextButtonNamed(const char* name, int font, int x, int y, int width, int height);
void menuFaceBevel(uint8_t* face, int width, int height);
void keyConfigButtonAdd(const char* caption, int x, int y);
void keyConfigButtonRemove();
void movieTestButtonAdd(const char* caption, int x, int y);
void movieTestButtonRemove();
void menuNoOperation();
// Back to an option page from a screen over it: the CONTROLS page (row 23) or the sound page
// (row 14) becomes current when its row is enabled, its page button (slot 3 or 0) set down.
void optionsReturnToControls();
void optionsReturnToSound();
void menuDrawPictureFile(const char* file, int x, int y);

// Availability of the simulator's missions: a flag per line of the keyboard layout's mission
// list, found by script name (compared without regard to case; null names the first line). The
// first call makes every line available; the simulator, when entered first, makes them all
// unavailable. A name not in the list reads 0. Freed by menuArtFree (simulator.cpp).
void menuSetMissionAvailable(const char* script, int available);
int menuMissionAvailable(const char* script);
// The script string arrays of the mission builder's two teams (team 1 or 2): those its last PLAY
// made, or empty ones made on first use before any; -1 for another team.
int menuBuilderTeamArray(int team);
// The builder's PLAY hands over its two new arrays; the arrays held before are freed.
void menuBuilderSetTeamArrays(int team1, int team2);
