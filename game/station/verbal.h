// The verbal-order menus of the bridge: the number keys walk the menu tree (verbal_tree.h) one
// level at a time from the nine officers of the top menu and give orders, which the officer
// acknowledges aloud; a whole order may also be given as a digit code. Owns the menu state (one
// set for the run), the script hook that may veto orders and the drawing of the HUD's verbal bar
// and menu lines. Called by the shell's key functions and the bridge-screen drawing pass.
#pragma once

#include <cstdint>

struct Menu;
struct ScriptProgram;

// Number key 1..9 of the menu; 10 (the key 0) closes the menu at the next update. Keys do nothing
// without a player ship, while it recovers from a collision, or when its bridge screen has no
// verbal bar region (type 0x2000).
void verbalMenuKey(int digit);
// Executes an order given as decimal digits, one a menu level from the top menu (84 Nearest
// Enemy, 87 Next Target, 247 Match Speed With Target). Only in space; nothing is spoken; an open
// menu closes at the next update.
void verbalOrderExecute(int code);
// The per-frame time-out: the menu closes 2 s after an order, 16 s after the last key otherwise.
void verbalMenuUpdate();
// 1 while a submenu, a report page or an order's path is shown (the current menu is not the top).
int verbalMenuIsOpen();
// Closes the menu at the next update.
void verbalMenuClose();
// The bar (region type 0x2000): the nine officers while the menu is closed, else the path of
// labels chosen. The buffer is the region's own 8-bit buffer, unused here (null is fine): the
// texts go to the back buffer at (x, y) of the view. The caller holds the render lock.
void verbalMenuDraw(uint8_t* buffer, int x, int y, int width, int height);
// The open menu's lines (region type 0x4000), bottom-aligned in the region; the region buffer,
// when given, is cleared first (width x height bytes).
void verbalMenuDrawLines(uint8_t* buffer, int x, int y, int width, int height);

// The menu state as the drawing and the tests read it. The current menu is the top menu while
// closed, null after an order. Phase 0 choosing, 1 an order was issued, 2 a report page is shown.
Menu* verbalMenuCurrent();
const char* verbalMenuPath();
int verbalMenuCode();
int verbalMenuPhase();
// Back to the start: closed, no time, font 110, no speaker or acknowledgement (tests, new game).
void verbalMenuReset();

// The mission's say over orders: the procedure is called to its end with the order's code so far
// as a decimal string, and the order runs only when it answers an int other than 0. A null
// program removes the hook; the hook of a freed program goes with it.
void verbalSetScriptHook(ScriptProgram* program, int procedure);
int verbalHasOrderHandler();
// 1 when the order may run (no hook, or the hook allowed it).
int verbalOrderAllowed(int code);

// The fleet commander the script names (setFleetCommander): with a ship name and a label, the
// Comm menu's "Hail Fleet Commander" slot becomes an order under that label (31 characters at
// most); null for either forgets the commander and greys the slot as "Hail Fleet Commander".
void verbalSetFleetCommander(const char* shipName, const char* label);
const char* verbalFleetCommanderLabel();
// The commander's ship name, or null.
const char* verbalFleetCommanderTarget();

// The officer who answers the order being given (a crew-position bit: CAPTAIN 1, FIRSTOFFICER 2,
// WEAPONS 4, SECURITY 8, HELM 16, COMM 32, SCIENCE 64, ENGINEER 128, MEDICAL 256, COMPUTER 512),
// set by the officer's menu handler, and the acknowledgement clip the order's handler chose
// ("vweap03", ...; null for a silent order). The key path speaks it after the handler returns and
// clears both. The clip name must outlive the call (a literal).
void verbalSetSpeaker(int crewPosition);
int verbalGetSpeaker();
void verbalSetAcknowledgement(const char* clip);
const char* verbalGetAcknowledgement();
