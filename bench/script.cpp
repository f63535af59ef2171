// The script interpreter's inner loop against Lua 5.4 running the same loop written the same way
// (while i < n do i = i + 1 end). Items per second = loop iterations.
#include <benchmark/benchmark.h>

#include "game/script/interpret.h"
#include "game/script/scriptasm.h"

#include <lua.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kLoopCount = 1000000;

// i and n are the procedure's two frame slots; one iteration is fetch, compare, conditional
// jump, add, store and jump.
const char* kLoop = R"(
.proc main 0
    push 0
    push 1000000
    push 2
    push_base
loop:
    push @done
    push 0
    fetch
    push 1
    fetch
    op_less_than
    jump_if_zero
    push 0
    fetch
    push 1
    op_add
    push 0
    store
    push @loop
    jmp
done:
    halt
)";

void BM_ScriptLoop(benchmark::State& state)
{
    interpretInit();
    std::vector<uint8_t> image;
    std::string error;
    if (!scriptAssemble(kLoop, &image, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScriptProgram* p = interpretLoadProgramFromBuffer("loop.int", image.data(), static_cast<uint32_t>(image.size()));
    for (auto _ : state) {
        p->pc = 0;
        p->flags = 0;
        p->data_top = 0;
        p->return_top = 0;
        p->frame_base = -1;
        interpret(p, -1);
        benchmark::DoNotOptimize(p->data_stack[3]);
    }
    if (p->data_stack[3] != (kLoopCount & 0xFF) || !(p->flags & kProgHalted)) {
        state.SkipWithError("the loop did not count to the end");
    }
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    interpretFreeProgram(p);
    interpretShutdown();
}
BENCHMARK(BM_ScriptLoop);

void BM_LuaLoop(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    const std::string chunk =
        "local n = " + std::to_string(kLoopCount) + "\nlocal i = 0\nwhile i < n do i = i + 1 end\nreturn i\n";
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
        state.SkipWithError("lua chunk did not compile");
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kLoopCount);
    lua_close(L);
}
BENCHMARK(BM_LuaLoop);

}  // namespace
