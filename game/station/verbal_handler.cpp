// The mission's say in the verbal orders: the handler pair asked before every order, and the
// fleet commander the hail item names.
#include "game/script/interpret.h"
#include "game/station/verbal.h"
#include "game/station/verbal_tree.h"

#include <cstdio>
#include <cstring>

namespace {

// g_program alone tells whether a handler is set, and g_procedure is 0 while it is null. The
// program is held by pointer only, so programFreed must clear it before the pointer can go stale.
ScriptProgram* g_program = nullptr;
int g_procedure = 0;
char g_commanderName[32] = "";
char g_commanderLabel[32] = "Hail Fleet Commander";

void programFreed(ScriptProgram* program)
{
    // Other programs are freed too; only the handler's own drops it, after which every order runs
    // again.
    if (program != nullptr && program == g_program) {
        g_program = nullptr;
        g_procedure = 0;
    }
}

}  // namespace

void verbalSetScriptHook(ScriptProgram* program, int procedure)
{
    g_program = program;
    g_procedure = program != nullptr ? procedure : 0;
    // Registered again on every set: the registry is emptied when the interface library resets.
    interpretRemoveCleanupHook(programFreed);
    interpretAddCleanupHook(programFreed);
}

int verbalHasOrderHandler()
{
    return g_program != nullptr ? 1 : 0;
}

// Order 247 reaches the procedure as the text "247". A failed call, a result that is not an int
// and int 0 all give 0, which holds the order back.
int verbalOrderAllowed(int code)
{
    if (g_program == nullptr) {
        return 1;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", code);
    const ScriptCallArg arg{1, number, 0.0f, 0};
    ScriptCallResult result{};
    if (interpretCallWithResult(g_program, g_procedure, &result, &arg, 1) == 0) {
        return 0;
    }
    return result.kind == 3 && result.i != 0 ? 1 : 0;
}

void verbalSetFleetCommander(const char* shipName, const char* label)
{
    // Index 3 is the slot that digit key 4 picks.
    MenuItem& hail = verbalCommMenu.items[3];
    if (shipName == nullptr || label == nullptr) {
        g_commanderName[0] = '\0';
        std::snprintf(g_commanderLabel, sizeof g_commanderLabel, "%s", "Hail Fleet Commander");
        hail.kind = kMenuUnavailable;
        hail.displayState = kMenuGreyed;
    } else {
        std::snprintf(g_commanderName, sizeof g_commanderName, "%s", shipName);
        std::snprintf(g_commanderLabel, sizeof g_commanderLabel, "%s", label);
        hail.kind = kMenuOrder;
        hail.displayState = kMenuPlain;
    }
    // snprintf ended the text within the 32 bytes, so copying the whole array carries the
    // terminator along.
    std::memcpy(hail.label, g_commanderLabel, sizeof hail.label);
}

const char* verbalFleetCommanderLabel()
{
    return g_commanderLabel;
}

const char* verbalFleetCommanderTarget()
{
    // An empty name stands for no commander.
    return g_commanderName[0] != '\0' ? g_commanderName : nullptr;
}
