// The option group panels: controls, sound and graphics, each a column of toggle buttons (the
// sound and graphics panels with two sliders, the graphics panel with three difficulty choices)
// and two animations added to the current managed window. A change applies at once and writes
// its "options.cfg" line. One panel is open at a time; no front-end screen opens one.
#pragma once

struct ScrollDevice;

enum OptionGroupPanel : int {
    kGroupControls = 0,
    kGroupSound = 1,
    kGroupGraphics = 2,
};

// Builds the panel into the current window (closing any open one first).
void optionGroupOpen(int panel);
// Writes what the panel writes on closing, then frees its sliders, animations and buttons.
void optionGroupClose();
// The open panel, -1 for none.
int optionGroupCurrent();
// What closing the option pages frees: the panels' label texts and a pending joystick message.
void optionGroupFreeLabels();

// The panels' button callbacks: position is the button's place in its panel (0, 1, ...), event 0
// a press and 1 a release.
int controlGroupDispatch(int position, int event);
int soundGroupDispatch(int position, int event);
int graphicsGroupDispatch(int position, int event);

// A panel slider of 0..99: its label centred above it, arrows either side, the bar filled with
// "opt_fill.gfx". moved gets the position; the device is the caller's to free.
ScrollDevice* optionSliderCreate(const char* label, int x, int y, void (*moved)(int position));

// The information speed the graphics panel sets (0.5 at least; 1.0 until set).
float optionsInfoSpeed();
// Scales a coordinate of the 640 x 480 frame to the screen mode's width or height.
int optionGroupScaleX(int v);
int optionGroupScaleY(int v);
