// Shell odds and ends: the current mission number and its data files, big-endian readers for
// database files, the input poller that turns the keypad, Alt, Ctrl and joystick 0's buttons and
// hat into game key codes with auto-repeat, and the animated pointer's hooks.
#pragma once

#include <cstdint>

// Missions.
int miscSetCurrentMission(int n);
int miscGetCurrentMission();
void miscClearMission();

// The 3D view's rectangle (the view rectangle of the shell). Rectangles are inclusive.
struct Rect32;
int miscRectInView(const Rect32* rect);
// Clips the rectangle to the view; 0 (unchanged) without a view or when nothing is left.
int miscClipRectToView(Rect32* rect);

// Input.
constexpr int kMiscInputLines = 26;
constexpr int kMiscQueueSize = 32;
constexpr uint32_t kMiscRepeatMs = 500;
int miscPollInput(int code);
int miscLineHeld(int scan);
// Back to all lines up and an empty queue.
void miscResetInput();

// The animated pointer's hooks: file name, timer rate and timer.
const char* miscPointerFileName(const char* name);
int miscPointerTimerRate();
uint32_t miscPointerTimer();

// Mission data: the current mission's sound and data files copied into the working folder,
// and the mission's own database.
void miscUpdateMissionData();
int miscCopyMissionFiles(const char* pattern);
void miscRemoveMissionData();
void miscSelectDataPath(int mission);

// Big-endian readers of an open database file. At the end of the file they report it on the
// debug output and give -1 (byte, short) or 0 (int, float).
struct DbFile;
int fileReadByte(DbFile* file);
int fileReadShort(DbFile* file);
int32_t fileReadInt(DbFile* file);
float fileReadFloat(DbFile* file);

// The credits screen (creditsRun), run to its end.
void miscShowCredits();

// Front-end helpers: a text box printed word-wrapped in its own font, and a list with a scroll
// bar at its right cut from the picture "mainbtns.gfx".
struct MiscTextBox {
    int32_t x, y, width, height, font;
};
struct ScrollDevice;
struct ListDevice;
void miscSetTextBox(MiscTextBox* box, int x, int y, int width, int height, int font);
void miscDrawTextBox(const MiscTextBox* box, const char* text, int colour);
void miscClearTextBox(const MiscTextBox* box);
// Builds both devices (null in both when either cannot be had), shows the list's top and puts
// the scroll bar at 0. scrollMoved, listDraw (the list's background), listSelect and
// listDoubleClick may be null.
void miscListBuild(ScrollDevice** scroll, ListDevice** list, int x, int y, int width, int height,
                   const char* const* items, int count, void (*scrollMoved)(int position),
                   void (*listDraw)(int x, int y, int width, int height), void (*listSelect)(int index),
                   void (*listDoubleClick)(int index), int font, int wrap);
void miscListFree(ScrollDevice** scroll, ListDevice** list);
// A vertical bar with the faces of "mainbtns.gfx" (arrows 14 x 17, thumb 14 x 14): the up arrow
// at (x, upY), the track at (x, trackY) trackHeight high, the down arrow at (x, downY).
void miscScrollBarFaces(ScrollDevice* bar, int x, int upY, int trackY, int trackHeight, int downY);
void miscListSetItems(ScrollDevice* scroll, ListDevice* list, const char* const* items, int count, int top, int font);
void miscListSelect(ListDevice* list, int index);

// Plays an in-memory compressed sound file as a stream: the sound in *out and 0, or null and 32.
// A lead-in block marked "OXBD" replaces the first bytes decoded.
struct Sound;
int miscLoadStreamedSound(Sound** out, const char* name, uint32_t flags, int rate, int stereo);
