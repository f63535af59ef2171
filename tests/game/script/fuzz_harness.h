// One fuzz input: load the bytes as a compiled script and run it for a bounded number of
// opcodes. Shared by the libFuzzer target (fuzz_interpret.cpp) and the smoke test that runs it
// over mutated programs in every test run.
#pragma once

#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/opcodes.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace script_fuzz {

constexpr int kOpcodeLimit = 4000;

inline int& executed()
{
    static int count = 0;
    return count;
}

inline ScriptOpHandler* originals()
{
    static ScriptOpHandler table[kScriptCoreOpCount];
    return table;
}

// Every core opcode goes through a counter; past the limit the program is ended, so that a
// critical loop cannot run forever.
template <int I>
void counted(ScriptProgram* p)
{
    if (++executed() > kOpcodeLimit) {
        p->flags |= kProgExit;
        p->flags &= static_cast<uint16_t>(~kProgCritical);
        return;
    }
    originals()[I](p);
}

template <int... I>
void install_counters(std::integer_sequence<int, I...>)
{
    ((originals()[I] = interpretCoreHandler(kScriptCoreOps[I].code) != nullptr
                           ? interpretCoreHandler(kScriptCoreOps[I].code)
                           : interpretOperatorHandler(kScriptCoreOps[I].code)),
     ...);
    (interpretAddOpcode(kScriptCoreOps[I].code, counted<I>), ...);
}

// Steps far ahead on every reading, so waits end after a few polls.
inline uint32_t racing_clock()
{
    static uint32_t now = 0;
    now += 1u << 22;
    return now;
}

inline const char* no_files(const char*)
{
    return "";
}

inline int quiet(const char*)
{
    return 1;
}

inline int run_one(const uint8_t* data, size_t size)
{
    interpretShutdown();
    exportReset();
    interpretInit();
    install_counters(std::make_integer_sequence<int, kScriptCoreOpCount>{});
    interpretSetTimeSource(racing_clock, 1000);
    interpretSetPathHook(no_files);
    interpretSetOutputHook(quiet);
    executed() = 0;
    ScriptProgram* p = interpretLoadProgramFromBuffer("fuzz.int", data, static_cast<uint32_t>(size));
    if (p == nullptr) {
        return 0;
    }
    interpretAddProgram(p);
    // The same image twice, so that exports and imports meet another program.
    ScriptProgram* q = interpretLoadProgramFromBuffer("fuzz2.int", data, static_cast<uint32_t>(size));
    interpretAddProgram(q);
    for (int round = 0; round < 8 && executed() < kOpcodeLimit; ++round) {
        interpret(p, 50);
        interpret(q, 50);
    }
    interpretFreeAll();
    interpretShutdown();
    exportReset();
    return 0;
}

}  // namespace script_fuzz
