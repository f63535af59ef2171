// The scripts' functions for whole-screen fades to and from a colour, the status (progress) bar
// and the ship's bridge screens and view rectangle.
#include "game/script/lib_game.h"

#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_screen.h"
#include "game/script/lib_ships.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ui/statusbar.h"
#include "game/ui/window.h"
#include "zwk/color.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPaletteBytes = 768;

// red, green, blue (0 to 1), time (ms): a palette of one colour, every component x 31 truncated
// (the palette's 6-bit range is not reached: white is 31, 31, 31).
int colour_palette(ScriptProgram* p, const char* name, uint8_t palette[kPaletteBytes])
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    if (!scriptArgIsInt(a[3])) {
        interpretError("invalid arg 4 given to %s", name);
    }
    const float r = interpretArgNumber(a[0], name);
    const float g = interpretArgNumber(a[1], name);
    const float b = interpretArgNumber(a[2], name);
    const uint8_t rgb[3] = {static_cast<uint8_t>(static_cast<int>(r * 31.0f)),
                            static_cast<uint8_t>(static_cast<int>(g * 31.0f)),
                            static_cast<uint8_t>(static_cast<int>(b * 31.0f))};
    for (int i = 0; i < kPaletteBytes; ++i) {
        palette[i] = rgb[i % 3];
    }
    return scriptArgInt(a[3]);
}

void op_fadetocolor(ScriptProgram* p)
{
    uint8_t target[kPaletteBytes];
    const int time = colour_palette(p, "fadetocolor", target);
    uint8_t current[kPaletteBytes];
    std::memcpy(current, color_get_palette(), sizeof current);
    interpretSetBusy(p, true);
    interpretFadePaletteFlag(current, target, static_cast<float>(time), 1);
    interpretSetBusy(p, false);
}

void op_fadefromcolor(ScriptProgram* p)
{
    uint8_t source[kPaletteBytes];
    const int time = colour_palette(p, "fadefromcolor", source);
    uint8_t current[kPaletteBytes];
    std::memcpy(current, color_get_palette(), sizeof current);
    interpretSetBusy(p, true);
    color_set_palette(source);
    interpretFadePaletteFlag(source, current, static_cast<float>(time), 1);
    interpretSetBusy(p, false);
}

void op_setstatusbar(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const int32_t x = libNeedInt(a[3], "Invalid arg 4 given to setstatusbar");
    const int32_t y = libNeedInt(a[4], "Invalid arg 5 given to setstatusbar");
    const char* full = libNeedFileName(p, a[2], "Invalid arg 3 given to setstatusbar");
    const char* empty = libNeedFileName(p, a[1], "Invalid arg 2 given to setstatusbar");
    // The name is checked and not used: there is one bar at a time.
    libNeedString(p, a[0], "Invalid arg 1 given to setstatusbar");
    win_status_bar_create(p->current_window, full, empty, x, y);
}

void op_updatestatusbar(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const float target = interpretArgNumber(a[2], "updatestatusbar");
    const float value = interpretArgNumber(a[1], "updatestatusbar");
    libNeedString(p, a[0], "Invalid arg 1 given to updatestatusbar");
    // Value and target as fractions of the bar's width: its two fill positions.
    win_status_bar_range_fraction(value, target);
}

void op_deletestatusbar(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    libNeedString(p, a[0], "Invalid arg 1 given to deletestatusbar");
    win_status_bar_free();
}

void op_shipsetbridgeview(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* screen = libNeedString(p, a[1], "Invalid arg 2 to shipsetbridgeview\n");
    Ship* ship = libShipArg(a[0], "Invalid arg 1 to shipsetbridgeview\n", nullptr);
    if (ship == nullptr) {
        return;
    }
    // A name the ship's list lacks leaves the current screen, which is shown again.
    shipSelectScreen(ship, screen);
    shipShowBridgeScreen(ship, color_get_palette());
}

// A value of the 640 x 480 frame, whatever its tag, held inside the frame before it is scaled.
uint32_t frame_value(const ScriptArg& arg, int32_t extent)
{
    return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(arg.value), 0, extent));
}

void op_setbridgeviewrect(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    // The values are not type-checked, so each is clipped to the frame: the view never leaves
    // the screen and the scaling cannot overflow.
    const int left = libScriptX(frame_value(a[0], 640));
    const int top = libScriptY(frame_value(a[1], 480));
    const int right = libScriptX(frame_value(a[2], 640));
    const int bottom = libScriptY(frame_value(a[3], 480));
    shipSetViewRect(player, left, top, right, bottom);
    shipShowBridgeScreenDefault(player);
}

constexpr ShipLibEntry kEffectFunctions[] = {
    {0x8128, op_fadetocolor},     {0x8127, op_fadefromcolor},    {0x8113, op_setstatusbar},
    {0x8114, op_updatestatusbar}, {0x8115, op_deletestatusbar},  {0x818A, op_shipsetbridgeview},
    {0x80B7, op_setbridgeviewrect},
};

}  // namespace

ScriptOpHandler effectFunctionsHandler(uint16_t code)
{
    return libFindHandler(kEffectFunctions, code);
}
