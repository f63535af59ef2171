// The default procedures a mission runs on entering or leaving a star system that has none of
// its own. A freed program's pairs go through the cleanup hook registered with them.
#include "game/script/interpret.h"
#include "game/space/galaxy.h"

#include <initializer_list>

namespace {

SystemCallback g_defaultEnter{};
SystemCallback g_defaultExit{};

void forgetProgram(ScriptProgram* program)
{
    for (SystemCallback* pair : {&g_defaultEnter, &g_defaultExit}) {
        if (program != nullptr && pair->program == program) {
            *pair = SystemCallback{};
        }
    }
}

void setPair(SystemCallback& pair, ScriptProgram* program, int32_t procedure)
{
    pair = SystemCallback{program, program != nullptr ? procedure : 0};
    // Registered again on every set: the registry is emptied when the interface library resets.
    interpretRemoveCleanupHook(forgetProgram);
    interpretAddCleanupHook(forgetProgram);
}

}  // namespace

void spaceSetDefaultEnterCall(ScriptProgram* program, int32_t procedure)
{
    setPair(g_defaultEnter, program, procedure);
}

void spaceSetDefaultExitCall(ScriptProgram* program, int32_t procedure)
{
    setPair(g_defaultExit, program, procedure);
}

SystemCallback spaceGetDefaultEnterCall()
{
    return g_defaultEnter;
}

SystemCallback spaceGetDefaultExitCall()
{
    return g_defaultExit;
}
