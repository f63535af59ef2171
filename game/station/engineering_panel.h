// What the engineering and damage-control stations share: printing in the station colours,
// buttons cut from a station sheet (pressed faces 100 rows below the up faces) with random click
// sounds, and the macro panel (macro buttons, "Save", the list of macro names with renaming and
// the message line).
#pragma once

#include "game/station/picture.h"

struct ListDevice;
struct Ship;

// Runs a station screen on the ship: enter, a frame for each input code until the screen is left
// or the ship is gone, then leave. Nothing for a null ship.
void stationRunScreen(Ship* ship, void (*enter)(Ship*), void (*frame)(int code), void (*leave)());

constexpr float kEngAmber[3] = {243.0f / 255.0f, 179.0f / 255.0f, 51.0f / 255.0f};
constexpr float kEngTitle[3] = {0.8235f, 0.2f, 0.0f};

void engPrint(const char* text, int x, int y, int w, int h, int align, const float colour[3], int size);
void engFlush(int x, int y, int w, int h);
// The 32 x 11 power readout of a system at (x, y): "N%", or "OFF" blinking while it is on.
struct Resource;
void engReadout(const Resource* r, int x, int y);
// A button of the current window; toggle 1, latching toggle 5, push 0. Faces up at (upX, upY) of
// the sheet and down 100 rows below, when the sheet holds them.
using EngButtonFn = int (*)(int value, int event);
void engAddButton(const Picture& sheet, const char* name, int x, int y, int w, int h, int flags, int upX, int upY,
                  EngButtonFn callback, int value);
// Faces from two corners of the sheet.
void engButtonFaces(const Picture& sheet, const char* name, int w, int h, int upX, int upY, int downX, int downY);
// A black label in stationFont (10) drawn into both faces.
void engButtonLabel(const char* name, const char* text, int dx, int dy);
// Up or down without its callback.
void engSetButton(const char* name, bool down);
bool engButtonDown(const char* name);

constexpr int kMacroPanelName = 80;

struct MacroPanel {
    // Layout and kind.
    int count;          // 8 power macros, 4 damage-control macros
    const char* ext;    // "pmc" or "dmc"
    int firstKey;       // "F1" or "F9"
    int buttonX, buttonY, buttonW, buttonH, faceX, faceY;
    int saveX, saveY, saveFaceX, saveFaceY;
    int listX, listY, listW, listH;
    int msgX, msgY, msgW, msgH;
    void (*apply)(int n);                              // applies macro n and refreshes the controls
    int (*save)(Ship* ship, int n, const char* name);  // records macro n
    // State.
    Ship* ship;
    char names[8][kMacroPanelName];
    const char* items[8];
    ListDevice* list;
    int editIndex;  // 0 none, else the edited macro + 1
    char edit[32];
    int area;  // the text area of the edit, 0 none
    bool saveMode;
    bool applying;
    double saveTime;
};

// Builds the buttons and the list for the ship (names from the macro files, "<Undefined>" without).
void macroPanelOpen(MacroPanel& panel, Ship* ship, const Picture& sheet);
// The buttons' callback: macro buttons have values 0..count - 1, "Save" 101.
int macroPanelButton(int value, int event);
// The list's mouse handling.
void macroPanelUpdate(MacroPanel& panel);
// While a name is edited: Enter commits, other codes edit; false when no name is edited.
bool macroPanelKey(MacroPanel& panel, int code);
void macroPanelCommit(MacroPanel& panel);
// A manual change: unless applying, every macro button up and save mode off.
void macroPanelClearSelection(MacroPanel& panel);
// The message line of the frame.
void macroPanelMessage(MacroPanel& panel);
// Deletes the buttons, writes the names of the macros that have files and frees the list.
void macroPanelClose(MacroPanel& panel);
// The name of button k ("F1".."F12").
void macroPanelButtonName(const MacroPanel& panel, int k, char* out, int size);
