// The option map: every adjustable option as one named row with its getter and setter, read and
// written by name from the option-map files ("defoptns.kmf", "options.kmf") and bound to the
// controls of the option pages. Also the game-settings flag word's functions, the AI difficulty,
// the movie volume, the padlock setting, the volume test sounds and the statistic texts.
#pragma once

#include <cstdint>

// One row: where an option's value lives. available null counts as available.
struct OptionRow {
    const char* name;
    int32_t (*get)();
    void (*set)(int32_t value);
    int (*available)();
    int32_t maximum;
    int32_t step;
};

constexpr int kOptionRows = 53;
// The rows in file order.
const OptionRow* optionMap();
// The row named exactly so (case counts), -1 when none.
int optionMapFind(const char* name);
// The scale that percentage rows compute with; n <= 0 stores 100.
void optionMapSetScale(int32_t n);
int32_t optionMapGetScale();
// Reads one option-map file and applies every row it names.
void optionMapLoad(const char* fileName);
// Writes every row, "%s = %d" a line.
void optionMapSave(const char* fileName);
// The map's own values back to their start (scale, gamma, padlock, test sounds); for tests.
void optionMapReset();

// The game-settings word (gameSettings, game/base/config.h). IsSet: 1 when every bit of the mask
// is set. Toggle: clears them all when all are set, else sets them all; returns the new word.
int optionsFlagIsSet(uint32_t mask);
uint32_t optionsFlagToggle(uint32_t mask);
void optionsFlagSet(uint32_t mask);
void optionsFlagClear(uint32_t mask);
uint32_t optionsFlagGet();
// Replaces the three difficulty bits by the mask and sets the AI difficulty to match (0x400 is 1,
// 0x800 is 2, anything else 0).
void optionsSetDifficulty(uint32_t mask);
// Applies what the configuration reader read and the option word does not hold: the difficulty
// (to the AI) and the movie volume. Start-up calls it after reading "options.cfg".
void optionsApplyConfig();
// Writes the music switch and the difficulty of the option word into options.cfg, so that the file
// agrees with options.kmf.
void optionsWriteConfigSettings();

// The `Padlock` setting: non-zero padlock view, 0 dual control (1 at start).
int optionsPadlockIsOn();
// The movie volume that "options.cfg" keeps under "efxvolume": stored and handed to the movie
// player.
void optionsSetMovieVolume(int volume);
int optionsGetMovieVolume();
// 1 when the key code may not be bound and the binding listing leaves it out: the digits, F1..F8
// (315..322), their Alt codes (340..347), the first two joystick buttons (529, 530) and what Shift
// with the digit keys gives on the current keyboard layout.
int optionsKeyExcluded(int code);
// Ends the first running volume test (effects, music, voice in that order) while the left mouse
// button is neither down nor held; the audio page calls it every frame.
void optionsVolumeTestStep();
// The option group panels' volume test: "phaser.sfx" in the volume tests' slot at the volume (0..
// 32767), or that volume given to it while it plays.
void optionsPlayTestSound(int volume);

// The seven statistics texts of the debriefing's statistics page.
constexpr int kStatTexts = 7;
// All seven back to "<Undefined>".
void statResetTexts();
// At most 63 characters into the slot; slots outside 0..6 are ignored.
void statSetText(int slot, const char* text);
// The slot's text, "<Undefined>" outside 0..6.
const char* statGetText(int slot);
