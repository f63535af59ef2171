// Option pages: ".oef" page files read into a list of items and built into the current managed
// window (buttons, sliders and checkboxes bound to option-map rows, texts, pictures, statistic
// lines, the key-remap button and the joystick calibration box). A page applies every change at
// once through its row; the front end writes the option map when the pages close.
#pragma once

#include <cstdint>

enum OptionItemKind : int {
    kItemButton = 0,
    kItemSlider = 1,
    kItemCheckbox = 2,
    kItemListbox = 3,
    kItemComment = 4,
    kItemTextinput = 5,
    kItemGfx = 6,
    kItemAnim = 7,
    kItemKeyconfig = 8,
    kItemJoyconfig = 9,
    kItemStatistic = 10,
    kItemMovieSoundTest = 11,
};

// One item of the current page; the row's functions are copied from the option map (null for
// "Comment", "Gfx" and "Anim").
struct OptionItem {
    char* label;
    int32_t kind;
    int32_t x, y;
    int32_t a, b;
    int32_t (*get)();
    void (*set)(int32_t value);
    int (*available)();
    int32_t maximum;
    int32_t step;
};

// Reads the page file into the item list; a file that does not open keeps the previous list.
void optionPageParse(const char* fileName);
// The current item list (valid until the next parse).
const OptionItem* optionPageItems(int* count);
// Parses the page and builds its items in the current managed window.
void optionPageOpen(const char* fileName);
// Per-frame work of the open page: sliders, the calibration box.
void optionPageStep();
struct ScrollDevice;
// The open page's n-th slider in page order (null past the last), for tests.
ScrollDevice* optionPageSlider(int n);
// Removes what optionPageOpen built; the item list stays.
void optionPageClose();
// Frees the item list too and forgets a calibration asked for; for tests and shut-down.
void optionPageReset();

// Starts the joystick calibration of the open page (nothing while one runs).
void optionCalibrationStart();
// The calibration step: 0 idle, 1 upper-left corner, 2 lower-right corner, 3 centre.
int optionCalibrationStep();

// The button callbacks of the page's controls, and the slider device's functions.
int optionButtonCallback(int item, int event);
int optionCheckboxCallback(int item, int event);
void optionSliderMoved(int position);
void optionSliderDraw(int x, int y, int width, int height);

// The five option pages' screen functions (front-end rows 13 video, 14 audio, 21 game,
// 22 advanced, 23 controls), bound by the front end.
int optionAudioEnter();
int optionAudioFrame(int code);
int optionVideoEnter();
int optionGameEnter();
int optionControlsEnter();
int optionAdvancedEnter();
int optionPageFrame(int code);
int optionPageLeave();
