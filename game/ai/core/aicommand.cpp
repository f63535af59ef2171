/*
 * Collects AI commands that arrive piece by piece and offers a few debugging aids for ship AI. A
 * command comes as a start call with its word, then one call per argument slot, then an execute
 * call, which copies the pending record to the last one; only that finished copy is handed out.
 * The rest works on a ship directly: typed words are looked up in a table of resource dumps, the
 * root plan is named while the AI is on, and the model's orientation is written as text.
 */
#include "game/ai/core/aicommand.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/rpower.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

AICommandRecord g_pending;
AICommandRecord g_last;

uint64_t bits_of(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

void processAICommand(ScriptProgram*, int slot, uint16_t tag, uintptr_t value)
{
    if (slot == kAICommandSlotStart) {
        // Clearing here keeps arguments of an earlier command from leaking into this one.
        g_pending = AICommandRecord{};
        const char* text = reinterpret_cast<const char*>(value);
        std::snprintf(g_pending.word, sizeof g_pending.word, "%s", text != nullptr ? text : "");
        return;
    }
    if (slot == kAICommandSlotExecute) {
        debug_print("processAICommand: %s with %d arguments\n", g_pending.word, static_cast<int>(g_pending.count));
        g_last = g_pending;
        return;
    }
    // Arguments are numbered from 1, so entry 0 of the arrays is not written here.
    if (slot < 1 || slot > kAICommandMaxArgs) {
        return;
    }
    g_pending.tags[slot] = tag;
    g_pending.values[slot] = static_cast<uint32_t>(value);
    // The count is the highest slot seen, not the number of calls: slots 1 and 3 give 3, with slot
    // 2 left at its reset value.
    if (slot > g_pending.count) {
        g_pending.count = slot;
    }
}

const AICommandRecord& aiLastCommand()
{
    return g_last;
}

void aiCommandReset()
{
    g_pending = AICommandRecord{};
    g_last = AICommandRecord{};
}

namespace {

// Null fills unused names; ofTarget sends the dump to the ship's target instead of the ship.
struct TextCommand {
    const char* names[3];
    void (*dump)(Ship* ship);
    bool ofTarget;
};

constexpr TextCommand kTextCommands[] = {
    {{"DumpResourceTreePowerUsage", "drtpu", "dp"}, DumpResourceTreePowerUsage, false},
    {{"DumpResourceTreePowerUsageMyTarget", "drtpumt", "dpmt"}, DumpResourceTreePowerUsage, true},
    {{"DumpResourceTreeDamageInfo", "drtdi", "dd"}, DumpResourceTreeDamageInfo, false},
    {{"DumpResourceTreeDamageInfoMyTarget", "drtdimt", "ddmt"}, DumpResourceTreeDamageInfo, true},
    {{"DumpResourceTreeResourceParams", "drtrp", "drp"}, DumpResourceTreeResourceParams, false},
    {{"DumpResourceTreeCharge", "dc", nullptr}, DumpResourceTreeCharge, false},
};

}  // namespace

int ShipAITextCommand(Ship* ship, const char* text)
{
    if (ship == nullptr || text == nullptr) {
        return 0;
    }
    while (*text == ' ') {
        ++text;
    }
    const size_t length = std::strcspn(text, " \t\r\n");
    for (const TextCommand& c : kTextCommands) {
        for (const char* name : c.names) {
            // Comparing lengths first demands a whole word, so "dpmt" is not taken for "dp". Case
            // is ignored.
            if (name == nullptr || std::strlen(name) != length || strncasecmp(name, text, length) != 0) {
                continue;
            }
            Ship* subject = c.ofTarget ? ship->targetShip : ship;
            if (subject != nullptr) {
                c.dump(subject);
            }
            // A known word counts as handled even when there is no target to dump.
            return 1;
        }
    }
    return 0;
}

const char* aiGetCurrentPlanName(Ship* ship)
{
    if (ship == nullptr || ship->ai == nullptr || (ship->aiFlags & kShipAIOn) == 0) {
        return nullptr;
    }
    return ship->ai->RootPlanName();
}

// Turns the rotation matrix into axis times angle. A quarter turn about z has trace 1, so c is 0,
// the angle pi/2 and v[2] = pi/4 * 2 = pi/2. The buffer must hold 256 bytes.
void aiOrientationText(const Ship* ship, char* buffer)
{
    if (ship == nullptr || ship->model == nullptr || buffer == nullptr) {
        return;
    }
    const float (*m)[3] = ship->model->orientation.m;
    const double c = (static_cast<double>(m[0][0]) + m[1][1] + m[2][2] - 1.0) / 2.0;
    // Rounding can push c slightly past 1 or -1, where acos would give NaN.
    const double angle = c > 1.0 ? 0.0 : (c < -1.0 ? M_PI : std::acos(c));
    double v[3] = {0.0, 0.0, 0.0};
    const double twoSin = 2.0 * std::sin(angle);
    if (twoSin != 0.0) {
        const double k = angle / twoSin;
        v[0] = k * (static_cast<double>(m[2][1]) - m[1][2]);
        v[1] = k * (static_cast<double>(m[0][2]) - m[2][0]);
        v[2] = k * (static_cast<double>(m[1][0]) - m[0][1]);
    }
    // Writing the raw bits in hex loses no precision; 1.0 appears as 3ff0000000000000.
    std::snprintf(buffer, 256, "%" PRIx64 " %" PRIx64 " %" PRIx64, bits_of(v[0]), bits_of(v[1]), bits_of(v[2]));
}
