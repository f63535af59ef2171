/*
 * Keeps click sounds ready in two sets of slots, plus one shared click chosen by the player's
 * race. Loading fills the sets, and the play functions hand a slot's address and its effect id to
 * sfxPlay. The button table wraps the same play functions, so buttons and direct callers share the
 * slots. Freeing empties all the pointers, after which loading can run again.
 */
#include "game/ui/uisound.h"

#include "game/ship/ship.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"

namespace {

Sound* g_computer[kClickSlots] = {};
Sound* g_mechanical[kClickSlots] = {};
Sound* g_click = nullptr;

void load_set(Sound** slots, int id)
{
    if (sfxVariantCount(id) == 0) {
        return;
    }
    for (int i = 0; i < kClickSlots; ++i) {
        // Each slot keeps the variant it drew, so one button always sounds the same while
        // different buttons vary. Streamed files load as kind 3, others as kind 1.
        sfxLoadId(&slots[i], id, 1, 8, 0);
    }
}

// Takes the slot's address so that it can null it; a second free then does nothing.
void free_slot(Sound** slot)
{
    if (*slot != nullptr) {
        soundDelete(*slot);
        *slot = nullptr;
    }
}

// A button callback receives just a button id and a code, so the set and slot are fixed at compile
// time, giving one function per slot.
template <int Set, int Slot>
void button_sound(int, int)
{
    if (Set == 0) {
        uiPlayComputerClick(Slot);
    } else {
        uiPlayMechanicalClick(Slot);
    }
}

// The index is set times 4 plus slot: index 5 is set 1, slot 1, a mechanical click.
constexpr UiButtonSoundFn kButtonSounds[kUiButtonSounds] = {
    button_sound<0, 0>, button_sound<0, 1>, button_sound<0, 2>, button_sound<0, 3>,
    button_sound<1, 0>, button_sound<1, 1>, button_sound<1, 2>, button_sound<1, 3>,
};

}  // namespace

void uiSoundsLoad()
{
    load_set(g_computer, kSfxComputerClick);
    load_set(g_mechanical, kSfxMechanicalClick);
}

void uiSoundsFree()
{
    for (int i = 0; i < kClickSlots; ++i) {
        free_slot(&g_computer[i]);
        free_slot(&g_mechanical[i]);
    }
    // The race-matched click is not filled by uiSoundsLoad, but sfxPlay gets its address, so it is
    // released here too.
    free_slot(&g_click);
}

Sound* uiComputerClickSlot(int slot)
{
    return slot >= 0 && slot < kClickSlots ? g_computer[slot] : nullptr;
}

Sound* uiMechanicalClickSlot(int slot)
{
    return slot >= 0 && slot < kClickSlots ? g_mechanical[slot] : nullptr;
}

int uiClickSoundId()
{
    const Ship* player = shipGetPlayer();
    // Worked out anew for every click, so a change of player ship takes effect at the next one.
    // Having no player ship gives the computer click.
    return player != nullptr && player->race == 'T' ? kSfxMechanicalClick : kSfxComputerClick;
}

void uiPlayClickSound()
{
    sfxPlay(&g_click, uiClickSoundId(), 5, 8, 0, 0, 0, 0);
}

void uiPlayClickSoundOptions()
{
    uiPlayClickSound();
}

void uiPlayClickSoundShip()
{
    uiPlayClickSound();
}

void uiPlayComputerClick(int slot)
{
    if (slot >= 0 && slot < kClickSlots) {
        sfxPlay(&g_computer[slot], kSfxComputerClick, 1, 8, 0, 0, 0, 0);
    }
}

void uiPlayMechanicalClick(int slot)
{
    if (slot >= 0 && slot < kClickSlots) {
        sfxPlay(&g_mechanical[slot], kSfxMechanicalClick, 1, 8, 0, 0, 0, 0);
    }
}

UiButtonSoundFn uiButtonSound(int index)
{
    return index >= 0 && index < kUiButtonSounds ? kButtonSounds[index] : nullptr;
}

int raceIndexOfShip(const Ship* ship)
{
    if (ship == nullptr) {
        return 1;
    }
    switch (ship->race) {
    case 'O':
    case 'o':
        return 0;
    case 'S':
    case 's':
        return 2;
    case 'Q':
    case 'q':
        return 3;
    case 'P':
    case 'p':
        return 4;
    case 'V':
    case 'v':
        return 5;
    // Race 'T' has no case of its own and lands here, together with unknown letters.
    default:
        return 1;
    }
}

void uiSoundReferenceDeleted(Sound** reference, int event)
{
    if (reference != nullptr && event == 1) {
        *reference = nullptr;
    }
}

void uiSoundRecordDeleted(void* record)
{
    // The record must be the address of a Sound pointer, since the cast cannot check it.
    if (record != nullptr) {
        *static_cast<Sound**>(record) = nullptr;
    }
}
