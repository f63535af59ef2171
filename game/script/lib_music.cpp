// The scripts' music controls (songs chosen by the kind of situation), the combat-music delay,
// the script key menu through which a mission offers its own key choices, two network functions
// that here only check their arguments, and the opcodes that take and give fixed values.
#include "game/script/lib_game.h"

#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/base/driver.h"
#include "game/ship/ship_module.h"
#include "game/sound/music.h"

// Songs 1 to 4 and 5 to 8 are two sets of explore, lose, tie, win; 0 is the quiet song.
int musicTransitionSong(int current, uint32_t kind)
{
    int base = 1;
    if (current < 5) {
        base = current == 0 ? 0 : (current == 3 ? 3 : 1);
    } else {
        base = current == 7 ? 7 : 5;
    }
    if (kind == 0) {
        return 0;
    }
    return kind <= 4 ? base + static_cast<int>(kind) - 1 : -1;
}

namespace {

void op_musictransong(ScriptProgram* p)
{
    const uint32_t kind = static_cast<uint32_t>(libPopInt(p, "Invalid arg 1 given to musictransong"));
    const int song = musicTransitionSong(musicGetSongIndex(), kind);
    if (song >= 0) {
        musicSetSongIndex(song);
    }
}

void op_musicresume(ScriptProgram*)
{
    if (musicIsOpen() != 0) {
        musicPlaySong(musicGetSongIndex());
    }
}

void op_musicstop(ScriptProgram*)
{
    musicStop();
}

void op_shipsetcombatmusicdelay(ScriptProgram* p)
{
    const uint32_t delay = static_cast<uint32_t>(libPopInt(p, "Invalid arg1 passed to shipsetcombatmusicdelay."));
    // Kept in milliseconds and back, in unsigned 32-bit arithmetic.
    shipSetCombatMusicDelay(delay * 1000u / 1000u);
}

void op_scriptkeystart(ScriptProgram* p)
{
    keyScriptMenuStart(libPopString(p, "Invalid arg1 passed to scriptkeystart."));
}

void op_scriptkeyadd(ScriptProgram* p)
{
    ScriptArg a[7];
    interpretPopArgs(p, a, 7);
    const int32_t key = libNeedInt(a[0], "Invalid arg1 passed to scriptkeyadd");
    const char* label = libNeedString(p, a[1], "Invalid arg2 passed to scriptkeyadd");
    const int32_t procedure = libNeedInt(a[2], "Invaild arg3 passed to scriptkeyadd");
    const float x = interpretArgNumber(a[4], "scriptkeyadd");
    const float y = interpretArgNumber(a[5], "scriptkeyadd");
    const float z = interpretArgNumber(a[6], "scriptkeyadd");
    interpretReturnInt(p, keyScriptAdd(key, label, p, static_cast<uint32_t>(procedure), a[3].tag, a[3].value, x, y, z));
}

void op_netEnumShips(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (!scriptArgIsString(a[0])) {
        interpretError("Invalid arg type given to netEnumShips");
    }
    interpretReturnInt(p, 0);
}

void op_netaddship(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    if (!scriptArgIsInt(a[1])) {
        interpretError("Invalid arg type given to netaddship (!int)");
    }
    if (!scriptArgIsString(a[0])) {
        interpretError("Invalid arg type given to netaddship (!string)");
    }
}

// Codes that take their arguments off unseen and give an int 0 or nothing.
template <int Args, bool Result>
void op_inert(ScriptProgram* p)
{
    if constexpr (Args > 0) {
        ScriptArg a[Args];
        interpretPopArgs(p, a, Args);
    }
    if constexpr (Result) {
        interpretReturnInt(p, 0);
    }
}

constexpr ShipLibEntry kMusicFunctions[] = {
    {0x815D, op_musictransong},      {0x8238, op_musicresume},
    {0x8240, op_musicstop},          {0x817D, op_shipsetcombatmusicdelay},
    {0x8181, op_scriptkeystart},     {0x8182, op_scriptkeyadd},
    {0x80F4, op_netEnumShips},       {0x80F5, op_netaddship},
    {0x80F0, op_inert<0, true>},     {0x80F2, op_inert<0, true>},
    {0x80F3, op_inert<0, true>},     {0x815E, op_inert<0, true>},
    {0x8186, op_inert<0, true>},     {0x8153, op_inert<1, true>},
    {0x8167, op_inert<1, true>},     {0x8172, op_inert<1, true>},
    {0x8151, op_inert<2, true>},     {0x8152, op_inert<2, true>},
    {0x8166, op_inert<2, true>},     {0x80F1, op_inert<1, false>},
    {0x813B, op_inert<1, false>},    {0x814B, op_inert<1, false>},
    {0x815B, op_inert<1, false>},    {0x815F, op_inert<1, false>},
    {0x8189, op_inert<1, false>},    {0x814C, op_inert<2, false>},
    {0x8158, op_inert<2, false>},    {0x8159, op_inert<2, false>},
    {0x815A, op_inert<2, false>},    {0x8183, op_inert<0, false>},
};

}  // namespace

ScriptOpHandler musicFunctionsHandler(uint16_t code)
{
    return libFindHandler(kMusicFunctions, code);
}
