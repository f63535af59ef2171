// The science station (station 8): the target turning in the object viewer, the two hemispheric
// sensor displays, the target's shield facings and system conditions, the probes left and an
// information list; the target filter, stepping, locking and scanning the target, launching
// probes, and the Scanners and ECM systems switched, powered and made the focus system. Then the
// second science screen with the star map of the system, the scan panels and the star-system
// editor inside it, which the switcher does not enter.
#pragma once

struct Resource;
struct Ship;
struct WorldObject;

// ---- The science station ----

void scienceScreen(Ship* ship);
// The screen's devices without the backdrop and the viewer (the screen builds them; tests too),
// and their tear-down.
void scienceOpenControls(Ship* ship);
void scienceCloseControls();
// The button callback: code (6 Next, 7 Prev, 8 Zero, 9 Scan, 10..14 the filters, 22 Probe, 23
// ScanOn, 24 ScanPr, 25 EcmOn, 26 EcmPr), state 0 down, 1 up.
int scienceButton(int code, int state);
// The power sliders' value and erase functions and the list scroll bar's value function.
void scienceSliderMoved(int value);
void scienceSliderErase(int x, int y, int width, int height);
void scienceListScroll(int value);
// The Scanners (0) or ECM (1) slider; null when the ship lacks the system or the screen is closed.
struct ScrollDevice;
ScrollDevice* scienceSlider(int which);
// The slider value of a system's desired output: 0 at or below powerLow or when half the total
// generation G is not above it, 100 at G/2.
int scienceSliderValue(const Resource* system, double generation);
// One pass's keeping of the viewed object: the ship itself, or its ship target.
Ship* scienceViewed();
void scienceFollowTarget(Ship* ship);
// The displays.
void scienceDrawDetails(Ship* ship, Ship* target);
void scienceDrawProbeCount(Ship* ship);
void scienceDrawSensorDisplays(Ship* ship);
// Where another ship shows on the sensor displays of the ship: 1 when it lies within range, with
// the display (1 fore, 0 aft) and the offset from that display's centre.
int scienceBlip(const Ship* ship, const Ship* other, float range, int* fore, int* dx, int* dy);
// The number of system rows the last detail panel drew; -1 when it showed "No Details".
int scienceDetailRows();

// ---- The science system screen ----

void scienceSystemScreen(Ship* ship);
// Redraws the scan panel (and the systems column) for the ship's target; the star-system editor
// calls it after every edit.
void scienceSystemRefresh(Ship* ship);
// Makes a ship (kind 32) or body (128, 256, 512, 1024) the scanned object.
void scienceSystemSelect(void* object, int kind);
int scienceSystemButton(int code, int state);
// A key of the screen: "[" and "]" step the target, every other key goes to the star-system
// editor.
void scienceSystemKey(int key);
// The screen's state on the ship without drawing anything (the screen runs inside them; tests
// too), and its end.
void scienceSystemOpen(Ship* ship);
void scienceSystemClose();
// One step of typing a body's details (at most one character every 125 ms); 1 while it goes on.
// The characters of detail line n (0..4) typed so far.
int scienceSystemTypingStep(double nowMs);
int scienceSystemTyped(int line);
// The scanned object and its kind; the message last shown (a string number, 0 for none).
void* scienceSystemScanned(int* kind);
int scienceSystemMessage();
