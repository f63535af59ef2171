// The scripts' sound functions over the 32 slots.
#include "game/script/interpret_sounds.h"

#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"

namespace {

// A null entry marks a free slot. interpretSoundPlay fills an entry, and slot_freed and free_slot
// empty it again.
Sound* g_slots[kScriptSoundSlots] = {};

// Runs as the delete callback of each sound started here; value is the slot index given at
// registration. An index outside the table is ignored.
void slot_freed(intptr_t value)
{
    if (value >= 0 && value < kScriptSoundSlots) {
        g_slots[value] = nullptr;
    }
}

// Does nothing for an empty slot, so interpretFreeSounds can call it for the whole table. The
// index itself is not checked, so callers must pass 0 to 31.
void free_slot(int index)
{
    Sound* sound = g_slots[index];
    if (sound == nullptr) {
        return;
    }
    soundStop(sound, 0);
    // The delete callback empties the slot.
    soundDelete(sound);
    g_slots[index] = nullptr;
}

// A memory sound is stopped, any other paused where it is; the playing count drops either way.
void pause_sound(Sound* sound)
{
    if (soundGetTypeFlags(sound, SOUND_TYPE_MEMORY) != 0) {
        sfxStop(sound, 0);
    } else {
        sfxPause(sound, 1);
    }
}

// Pops the single handle argument and looks up its sound. A non-integer is an error, but a stale
// or malformed handle gives null, and the callers then quietly do nothing.
Sound* handle_arg(ScriptProgram* p, const char* message)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    return interpretSoundOf(libNeedInt(a[0], message));
}

// Codes from SOUND_NO_DEVICE to SOUND_ERROR inclusive count as failure, and any result outside
// that range as a start.
bool started(int result)
{
    return result < SOUND_NO_DEVICE || result > SOUND_ERROR;
}

void op_soundplay(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int flags = libNeedInt(a[1], "Invalid arg 2 given to soundplay");
    const char* file = libNeedFileName(p, a[0], "Invalid arg 1 given to soundplay");
    interpretReturnInt(p, interpretSoundPlay(file, flags));
}

void op_soundpause(ScriptProgram* p)
{
    if (Sound* s = handle_arg(p, "Invalid arg 1 given to soundpause")) {
        pause_sound(s);
    }
}

void op_soundstop(ScriptProgram* p)
{
    if (Sound* s = handle_arg(p, "Invalid arg 1 given to soundstop")) {
        pause_sound(s);
    }
}

void op_soundresume(ScriptProgram* p)
{
    if (Sound* s = handle_arg(p, "Invalid arg 1 given to soundresume")) {
        // Mirrors pause_sound: a memory sound was stopped there, so it has to be started again,
        // while any other only has its pause lifted.
        if (soundGetTypeFlags(s, SOUND_TYPE_MEMORY) != 0) {
            sfxStartLimited(s, 0, -1);
        } else {
            sfxPause(s, 0);
        }
    }
}

void op_soundrewind(ScriptProgram* p)
{
    if (Sound* s = handle_arg(p, "Invalid arg 1 given to soundrewind")) {
        // A sound that is not playing is left alone, so rewinding never starts a stopped one.
        if (soundIsPlaying(s) != 0) {
            sfxStop(s, 0);
            soundRewind(s);
            sfxStartLimited(s, 0, -1);
        }
    }
}

void op_sounddelete(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int32_t handle = libNeedInt(a[0], "Invalid arg 1 given to sounddelete");
    if (interpretSoundOf(handle) != nullptr) {
        // The mask strips the handle bits, so 0xA0000003 gives slot 3. The index is in range
        // because interpretSoundOf has just accepted the handle.
        free_slot(static_cast<int>(static_cast<uint32_t>(handle) & 0x5FFFFFFFu));
    }
}

struct Entry {
    uint16_t code;
    ScriptOpHandler handler;
};

constexpr Entry kSoundFunctions[] = {
    {0x8098, op_soundplay},  {0x8099, op_soundpause},  {0x809A, op_soundresume},
    {0x809B, op_soundstop},  {0x809C, op_soundrewind}, {0x809D, op_sounddelete},
};

}  // namespace

int32_t interpretSoundPlay(const char* file, int flags)
{
    int index = 0;
    while (index < kScriptSoundSlots && g_slots[index] != nullptr) {
        ++index;
    }
    if (index == kScriptSoundSlots || file == nullptr) {
        return -1;
    }
    // Flags 0x100 and 0x200 override the type chosen here, and 0x200 wins when both are given
    // because it is applied last. For flags 0x202, type goes from 5 to 4 to 6 and mode is 8.
    uint32_t type = (flags & 0x1) != 0 ? 1u : 5u;
    uint32_t mode = (flags & 0x1) != 0 ? 0x20u : 0u;
    mode |= (flags & 0x2) != 0 ? 8u : 0x10u;
    if ((flags & 0x100) != 0) {
        type = (type & ~2u) | 1u;
    }
    if ((flags & 0x200) != 0) {
        type = (type & ~1u) | 2u;
    }
    Sound* sound = soundAllocate(type, mode);
    if (sound == nullptr) {
        return -1;
    }
    // The slot is filled before loading so that a failed load or start can be undone with
    // free_slot.
    g_slots[index] = sound;
    soundSetDeleteCallback(sound, slot_freed, index);
    if ((flags & 0x1000) != 0) {
        soundSetChannels(sound, 2);
    }
    if ((flags & 0x2000) != 0) {
        soundSetChannels(sound, 3);
    }
    soundSetLooping(sound, (flags & 0x1) != 0 ? 0xFFFF : 0);
    const char* path = interpretResolvePath(file);
    // An unresolved path falls back to the name as given. When the load fails, the start is not
    // attempted.
    if (soundLoad(sound, path != nullptr ? path : file) != 0 || !started(sfxStartLimited(sound, 0, -1))) {
        free_slot(index);
        return -1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(index) | kScriptSoundBits);
}

Sound* interpretSoundOf(int32_t handle)
{
    const auto h = static_cast<uint32_t>(handle);
    if (handle == -1 || (h & 0xA0000000u) == 0) {
        return nullptr;
    }
    // The mask leaves bit 30 in place, so a handle with that bit set gives a huge index and is
    // rejected by the range test.
    const uint32_t index = h & 0x5FFFFFFFu;
    return index < static_cast<uint32_t>(kScriptSoundSlots) ? g_slots[index] : nullptr;
}

void interpretFreeSounds()
{
    for (int i = 0; i < kScriptSoundSlots; ++i) {
        free_slot(i);
    }
}

ScriptOpHandler interpretSoundHandler(uint16_t code)
{
    for (const Entry& e : kSoundFunctions) {
        if (e.code == code) {
            return e.handler;
        }
    }
    return nullptr;
}
