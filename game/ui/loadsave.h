// The load and save screens: the colon-list reader of "savegame.sav" and the mission lists
// ("key:value" lines), the slot lists of rows 2 and 3 of the main menu with their list box and
// confirmation box. The slot list lives from a screen's enter to its leave; the saved game proper
// is the front-end script's (it calls saveexports and loadexports with the slot handed over).
#pragma once

#include <cstdint>

// Reads the file's "key:value" lines in order: values (the text after the first colon) and keys
// (the text before it) into arrays of separate copies, either output may be null. With checkFiles
// a line whose key names no file is skipped. Lines without a colon are skipped with a debug line.
// Returns the count; a file that does not open gives null arrays and 0.
int colonListRead(const char* fileName, char*** values, char*** keys, int* count, int checkFiles);
// Frees an array colonListRead made.
void colonListFree(char** list, int count);

// ---- The load and save screens (rows 2 and 3 of the main menu) ----

// The shared request flag of the load screen and the mission simulator: set by a load request
// that ends the menu, cleared on entering either screen.
int loadRequestFlag();
void loadRequestClear();
void loadRequestSet();

// The confirmation box of the load and save screens: mode 1 overwrite, 2 delete; the message is
// copied (at most 255 characters). Nothing while a box is up.
void confirmOpen(int mode, const char* message);
// 1 while the box is up; its mode and answer (0 none, 1 no, 2 yes).
int confirmIsUp();
int confirmMode();
int confirmAnswer();
// Takes the box down (both buttons deleted, state back to 0).
void confirmClose();

struct ListDevice;
struct ScrollDevice;
using SaveListFn = void (*)(int index);
// The list box of the save-slot lists and the mission simulator: a list at (68, 106) 248 x 238 in
// font 101 and its scroll bar at (325, 122), each moving the other; both redraw what lies under
// them from "MainS.gfx". The items are the caller's. Replaces the box made before.
void saveListBoxCreate(const char* const* items, int count, SaveListFn scrollMoved, SaveListFn select,
                       SaveListFn topMoved, SaveListFn doubleClick);
void saveListBoxFree();
// The box's key handling (scroll device, then the list); nonzero when a device used the code.
int saveListBoxKeys(int code);
// Fills the rectangle of the current window black, then copies into it what lies beneath it of a
// picture of width x height pixels whose corner stands at (left, top) of the window. The list
// screens' devices erase themselves so.
void eraseFromPicture(const uint8_t* pixels, int width, int height, int left, int top, int x, int y, int w, int h);
// "MainS.gfx" at (0, 53) of the current window, kept to redraw beneath the list box; freed by
// listBackgroundFree.
void listBackgroundLoad();
void listBackgroundFree();
// Standard (nonzero) or plain faces for a button of the list screens, its caption drawn again in
// font 105, black.
void listButtonSetFaces(const char* name, const char* caption, int standard);
ListDevice* saveListBoxList();
ScrollDevice* saveListBoxScroll();

// Screen handlers.
int loadScreenEnter();
int loadScreenFrame(int code);
int loadScreenLeave();
int saveScreenEnter();
int saveScreenFrame(int code);
int saveScreenLeave();
// The slot names the open screen lists (load: "[AUTOSAVE]" first), for tests.
int saveScreenItemCount();
const char* saveScreenItem(int index);
// 0 when not naming, else the slot being named + 1.
int saveScreenEditing();
