// The interface's click sounds: four loaded copies each of the computer click (effect 27) and
// the mechanical click (28, the Tarvesh race's), the button sound table that platform buttons take
// as press and release sounds, the click that matches the player's race, and the race index that
// station screens choose their art by. Start-up loads the slots; shut-down frees them.
#pragma once

struct Ship;
struct Sound;

constexpr int kSfxComputerClick = 27;
constexpr int kSfxMechanicalClick = 28;
constexpr int kClickSlots = 4;

// Fills the eight slots; an id without variants, a variant above the detail setting or a file
// that does not load leaves its slot empty.
void uiSoundsLoad();
void uiSoundsFree();
// The loaded sound of a slot (null when empty); for tests.
Sound* uiComputerClickSlot(int slot);
Sound* uiMechanicalClickSlot(int slot);
// The race-matched click: mechanical only for a player ship of race 'T' (upper case).
void uiPlayClickSound();
void uiPlayClickSoundOptions();
void uiPlayClickSoundShip();
// The effect id the race-matched click plays now.
int uiClickSoundId();
void uiPlayComputerClick(int slot);
void uiPlayMechanicalClick(int slot);
// The button sound table: computer slots 0..3, then mechanical slots 0..3; (button id, code).
using UiButtonSoundFn = void (*)(int buttonId, int code);
constexpr int kUiButtonSounds = 8;
UiButtonSoundFn uiButtonSound(int index);
// O 0, T 1, S 2, Q 3, P 4, V 5 (either case); anything else and no ship give 1.
int raceIndexOfShip(const Ship* ship);
// Sound delete callbacks that empty a reference: the first acts only for event 1.
void uiSoundReferenceDeleted(Sound** reference, int event);
void uiSoundRecordDeleted(void* record);
