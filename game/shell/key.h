// Key bindings and dispatch: the table of the 59 bindable key functions, the binding set by game
// key code with the stack of sets, the direct and shift maps of held keys by scan code, the
// developer key menus, the ".kbf" binding files, and `keyDispatch`, which the main loop calls
// once a pass with the polled code. It calls the ship, AI, script and HUD modules it needs
// directly.
#pragma once

#include "game/base/driver.h"
#include "game/base/keymap.h"

#include <cstdint>

struct ScriptProgram;

constexpr int kKeyFunctions = 59;
constexpr int kGameKeyCodes = 537;  // 0..536
constexpr int kScanCodes = 264;     // 0..263
constexpr int kKeyStackDepth = 10;
constexpr int kKeyMenuItems = 16;

// Kinds of key function: the list it is bound in.
constexpr int kKeyKindAscii = 1;
constexpr int kKeyKindDirect = 2;
constexpr int kKeyKindShift = 3;

// Game key codes the input poller adds to the translator's codes.
constexpr int kGameKeyPad0 = 512;
constexpr int kGameKeyAlt = 527;
constexpr int kGameKeyCtrl = 528;
constexpr int kGameKeyJoy1 = 529;
constexpr int kGameKeyJoy4 = 532;
constexpr int kGameKeyHatUp = 533;
constexpr int kGameKeyHatLeft = 536;
// Scan codes of the joystick lines JOY1..JOY4, HATU, HATR, HATD, HATL.
constexpr int kScanJoy1 = 256;
constexpr int kScanHatLeft = 263;

using KeyFunctionFn = void (*)();

struct KeyFunction {
    KeyFunctionFn function;
    char* name;  // owned; null keeps the function out of the listing
    int kind;
};

using KeyMenuFn = void (*)(int argument);

struct KeyMenuItem {
    KeyMenuFn function;
    const char* text;
    int argument;
};

struct KeyMenu {
    const char* title;
    KeyMenuItem items[kKeyMenuItems];
};

struct KeyBindingRecord {
    char functionName[40];
    char keyName[40];
    int kind;
    int key;
    int function;
};

constexpr int kKeyMenuListItems = 10;

// Start-up, space and shut-down.
void keyInitFunctions();
void keyResetSets();
void keyLoadBindings();
void keyUseDefaultBindings();
int keyDefaultsInUse();
void keyShutdown();

// The function table: the key-function module fills in the functions.
KeyFunction* keyGetFunction(int index);
void keySetFunction(int index, KeyFunctionFn function);

// Binding lists.
int* keyNewList(int n);
void keyInstallBinding(int* list, int index, int function);
void keyInstallDefaults(int** set, int** direct, int** shift);
void keyPushSet(int* set);
void keyPopSet();
int keyStackDepth();
int* keyTopSet();
int* keyDirectMap();
int* keyShiftMap();
void keyInstallSets(int* set, int* direct, int* shift);
int keyReadKbf(const char* path, int** set, int** direct, int** shift);
int keyWriteKbf(const char* path, const int* set, const int* direct, const int* shift);
void keyRemap(int keyCode, int scan, int shifted, int function, int* kind, int* set, int* shift, int* direct);
int keyListBindings(KeyBindingRecord* records, const int* set, const int* direct, const int* shift);
const char* keyCodeName(int code);
const char* keyScanName(int scan);
int keyCodeToScan(int code);
int s2a(int scan);
void keyBuildAsciiTable();
void keyFreeAsciiTable();

// Dispatch and switches.
// Escape while an order menu is open over the flown view closes the menu and is used up, before a
// script's own Escape key sees it (an input filter of the window layer); 0 for any other code, and
// for every code while the in-game menu or a station screen is up or the game is paused.
int keyEscapeClosesVerbalMenu(int code);
void keyDispatch(int code);
void keyDoKey(int code);
void keyDoDirectKey(int scan);
// Set by the turn, pitch and roll functions so that the pass does not damp the rotation.
void keySetRotationApplied();

// Key menus.
void keyOpenMenu(KeyMenu* menu);
KeyMenu* keyCurrentMenu();
void keyMenuKey(int n);
void keyExitMenuOrSim();
void keyExitSubMenu();
// The subsystems reach these three as keyClearMenu, keySetExitProgram and keyCallExitProgram
// (game/base/driver.h).
void keyClearScriptMenu();
void keyCloseSubMenu();
void keyNameExitProgram(ScriptProgram* program, uint32_t procedure);
// Runs the exit program's procedure, or tells the player there is none (station screens).
void keyRunExitProgram();
void keyProgramFreed(ScriptProgram* program);

// The script key list (at most 10 entries, only at the base binding set).
constexpr int kKeyScriptKeys = 10;
using KeyClearHook = void (*)(int, int, int);
int keyStartScriptMenu(const char* title);
int keyAddScriptItem(int key, const char* name, ScriptProgram* program, uint32_t procedure, uint16_t argTag,
                 uint32_t argValue, float a, float b, float c);
void keyRunScriptKey(int i);
void keySetClearHook(KeyClearHook hook);
int keyScriptKeyCount();
const char* keyScriptMenuTitle();
void keyTweakMenu();
void keyCommMenu();
void keyCommSelect(int n);
void keySubtargetsMenu();
// The help text of the current menu over the next frame, while the cheat menu is shown.
void keyDrawHelp();
double keyTweakFactor();

// The fixed menus, for the key functions that fill in their items.
KeyMenu* keyMenuByTitle(const char* title);
