// libFuzzer target: arbitrary bytes as "FleeWhen" and "AttackWhen" lines, each read into one of
// the two programs of a small ship as the ship-file reader hands them over, then both programs
// evaluated, printed and freed. Bad lines must be reported and skipped: never a crash, an overrun
// of a word, a leak or a program changed after its "end". The ship's system lookup and the AI's
// random generator are the plain ones below, so that only the AI core links.
// Fuzz layers: zwk game/ai/core
#include "game/ai/core/rconditions.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/fuzz/input_lines.h"
#include "zwk/debug.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

Resource gSystems[3];
Ship gShip;

int quiet(const char*)
{
    return 0;
}

}  // namespace

Resource* shipFindResource(Ship*, const char* name)
{
    for (Resource& r : gSystems) {
        if (strcasecmp(r.name, name) == 0) {
            return &r;
        }
    }
    return nullptr;
}

double RandomUniform(int32_t)
{
    return 0.5;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    debug_set_output(quiet);
    std::strcpy(gShip.name, "Fuzz");
    const char* names[] = {"Hull", "Warp", "Life Support"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(gSystems[i].name, names[i]);
        gSystems[i].efficiency = static_cast<float>(i) * 0.5f;
    }
    // A line's first byte picks the program.
    fuzzlines::forEach(data, size, [](std::string& line) {
        if (line.empty()) {
            return;
        }
        RConditionProgram** slot = (line[0] & 1) != 0 ? &gShip.fleeWhen : &gShip.attackWhen;
        RConditionProgram* before = *slot;
        const bool finished = before != nullptr && before->stack == nullptr;
        RInstruction* root = finished ? before->root : nullptr;
        line.erase(0, 1);
        ParseConditionLine(&gShip, line.c_str(), slot);
        // Only a new "begin" replaces a finished program; nothing else may change it.
        if (finished && *slot == before && (before->stack != nullptr || before->root != root)) {
            std::abort();
        }
    });
    for (RConditionProgram* program : {gShip.fleeWhen, gShip.attackWhen}) {
        EvaluateConditionProgram(program);
        if (program != nullptr) {
            program->Print("Fuzz");
        }
    }
    FreeShipConditionPrograms(&gShip);
    return 0;
}
