// The scripts' AI commands with 1 to 16 arguments: one routine for sixteen opcodes that hands
// the command word and the arguments, tags and raw values as the script pushed them, to the AI's
// command interpreter, and has it carried out before the script goes on.
#include "game/script/lib_ships.h"

#include "game/ai/core/rcommands.h"
#include "game/script/interpret_args.h"
#include "zwk/debug.h"

namespace {

constexpr int kMaxArgs = 16;
constexpr uint16_t kFirstCode = 0x8197;

void op_AICommandWithNArg(ScriptProgram* p, int n)
{
    if (n > kMaxArgs) {
        debug_print("Too many arguments (%d) in op_AICommandWithNArg!\n", n);
        return;
    }
    ScriptArg a[kMaxArgs + 1];
    interpretPopArgs(p, a, n + 1);
    const ScriptArg& command = a[0];
    if (!scriptArgIsString(command)) {
        interpretError("Error: Command in op_AICommandWith%dArg not a string!", n);
    }
    const char* word = interpretGetString(p, command.tag, command.value);
    processAICommand(p, kAICommandSetWord, 0, reinterpret_cast<uintptr_t>(word));
    for (int i = 1; i <= n; ++i) {
        processAICommand(p, i, a[i].tag, a[i].value);
    }
    processAICommand(p, kAICommandExecute, 0, 0);
}

template <int N>
void op_AICommand(ScriptProgram* p)
{
    op_AICommandWithNArg(p, N);
}

template <int... N>
struct Family {
    static constexpr ShipLibEntry table[] = {{static_cast<uint16_t>(kFirstCode + N - 1), op_AICommand<N>}...};
};

using AICommands = Family<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>;

}  // namespace

ScriptOpHandler aiCommandHandler(uint16_t code)
{
    return libFindHandler(AICommands::table, code);
}
