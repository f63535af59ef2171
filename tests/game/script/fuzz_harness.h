// One fuzz input: load the bytes as a compiled script (twice, so that exports and imports meet
// another program) and run both for a bounded number of passes. Critical sections are turned off
// so that every run is bounded by its budget. The input runs twice, once with the decoded fast
// path and once with every opcode through the opcode table, and the two must leave the programs
// in the same state after every run. Shared by the libFuzzer target (tests/fuzz/interpret_fuzz.cpp)
// and the smoke test that runs it over mutated programs in every test run.
#pragma once

#include "game/base/driver.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"
#include "game/script/opcodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace script_fuzz {

inline ScriptOpHandler* originals()
{
    static ScriptOpHandler table[kScriptCoreOpCount];
    return table;
}

template <int I>
void passthrough(ScriptProgram* p)
{
    originals()[I](p);
}

inline void no_critical(ScriptProgram*) {}

// The star date counts wall-clock ticks; a run that straddles a tick would differ from its twin.
inline void fixed_star_date(ScriptProgram* p)
{
    interpretReturnInt(p, 0);
}

inline void call_without_critical(ScriptProgram* p)
{
    originals()[0x05](p);
    for (ScriptProgram* q = interpretFirstProgram(); q != nullptr; q = q->list_next) {
        q->flags &= static_cast<uint16_t>(~kProgCritical);
    }
}

template <int... I>
void install(bool fast, std::integer_sequence<int, I...>)
{
    ((originals()[I] = interpretCoreHandler(kScriptCoreOps[I].code) != nullptr
                           ? interpretCoreHandler(kScriptCoreOps[I].code)
                           : interpretOperatorHandler(kScriptCoreOps[I].code)),
     ...);
    if (!fast) {
        // A handler that is not the core one keeps its opcode off the fast path.
        (interpretAddOpcode(kScriptCoreOps[I].code, passthrough<I>), ...);
    }
    interpretAddOpcode(0x8002, no_critical);
    interpretAddOpcode(0x804A, no_critical);
    interpretAddOpcode(0x8005, call_without_critical);
    interpretAddOpcode(0x80C4, fixed_star_date);
}

inline uint32_t& clock_now()
{
    static uint32_t now = 0;
    return now;
}

// Steps far ahead on every reading, so waits end after a few polls.
inline uint32_t racing_clock()
{
    clock_now() += 1u << 22;
    return clock_now();
}

inline const char* no_files(const char*)
{
    return "";
}

inline int quiet(const char*)
{
    return 1;
}

inline void snapshot(const ScriptProgram* p, std::vector<uint8_t>& out)
{
    auto put = [&out](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    put(&p->pc, 4);
    put(&p->flags, 2);
    put(&p->frame_base, 4);
    put(&p->global_base, 4);
    put(&p->data_top, 4);
    put(&p->return_top, 4);
    put(&p->cleaned_up, 4);
    put(p->data_stack, p->data_top);
    put(p->return_stack, p->return_top);
    put(p->image + 42, p->code_start > 42 ? p->code_start - 42 : 0);
    if (p->dynamic_strings != nullptr) {
        uint32_t used;
        std::memcpy(&used, p->dynamic_strings, 4);
        put(p->dynamic_strings, 4 + used);
    }
}

// Runs the input in one mode and returns the programs' states after every run.
inline std::vector<uint8_t> run_mode(const uint8_t* data, size_t size, bool fast)
{
    interpretShutdown();
    exportReset();
    interpretInit();
    install(fast, std::make_integer_sequence<int, kScriptCoreOpCount>{});
    clock_now() = 0;
    interpretSetTimeSource(racing_clock, 1000);
    interpretSetPathHook(no_files);
    interpretSetOutputHook(quiet);
    std::vector<uint8_t> states;
    ScriptProgram* p = interpretLoadProgramFromBuffer("fuzz.int", data, static_cast<uint32_t>(size));
    if (p != nullptr) {
        interpretAddProgram(p);
        ScriptProgram* q = interpretLoadProgramFromBuffer("fuzz2.int", data, static_cast<uint32_t>(size));
        interpretAddProgram(q);
        for (int round = 0; round < 8; ++round) {
            interpret(p, 7 + round * 11);
            interpret(q, 50);
            snapshot(p, states);
            snapshot(q, states);
        }
    }
    interpretFreeAll();
    interpretShutdown();
    exportReset();
    // A program may have paused the game (its pause opcode): the game goes on for what runs next.
    if (mainIsPaused() != 0) {
        mainPauseGame(0);
    }
    return states;
}

// True when the fast path and the opcode table agree.
inline bool run_one(const uint8_t* data, size_t size)
{
    return run_mode(data, size, true) == run_mode(data, size, false);
}

}  // namespace script_fuzz
