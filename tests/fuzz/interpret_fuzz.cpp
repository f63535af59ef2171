// libFuzzer target for the script loader and run loop; its seeds are the fixture programs,
// assembled into its corpus by the main build.
// Fuzz layers: zwk game/base game/shell game/script
#include "tests/fuzz/script_links.h"
#include "game/script/interpret.h"
#include "tests/game/script/fuzz_harness.h"

// The game clock's own sources of time; the harness gives the interpreter a clock of its own.
uint32_t host_tick_count()
{
    return 0;
}

uint32_t netGetTime()
{
    return 0;
}

int netIsMultiplayer()
{
    return 0;
}

// The saved-exports loader asks the managed-window input once per record.
int windowGetInput()
{
    return -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!script_fuzz::run_one(data, size)) {
        __builtin_trap();  // the decoded fast path and the opcode table disagree
    }
    return 0;
}
