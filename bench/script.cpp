// The script interpreter's inner loop against Lua 5.4 running the same loop written the same way
// (while i < n do i = i + 1 end), and a loop that calls a library function (the mission score)
// and a script procedure of one argument each iteration against the same work in Lua, whose
// library function is a C function returning a number. Items per
// second = loop iterations. Also one scheduler pass over
// many programs, each with armed timed procedures, the lookup of a ship's script handle, and the
// range search over ships and world objects that missions poll every frame (goal at 1,000 ships:
// under 2 % of a 60 fps frame, 0.33 ms).
#include <benchmark/benchmark.h>

#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/shipops.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/ship/ship.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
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

// Runs an assembled program from its start to its halt each iteration; its loop counter is the
// first slot of its frame and must reach count.
void time_script(benchmark::State& state, const char* source, const char* name, int count)
{
    interpretInit();
    std::vector<uint8_t> image;
    std::string error;
    if (!scriptAssemble(source, &image, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScriptProgram* p = interpretLoadProgramFromBuffer(name, image.data(), static_cast<uint32_t>(image.size()));
    for (auto _ : state) {
        p->pc = 0;
        p->flags = 0;
        p->data_top = 0;
        p->return_top = 0;
        p->frame_base = -1;
        interpret(p, -1);
        benchmark::DoNotOptimize(p->data_stack[3]);
    }
    if (bytes_be32(p->data_stack) != static_cast<uint32_t>(count) || !(p->flags & kProgHalted) ||
        (p->flags & kProgError)) {
        state.SkipWithError("the program did not count to the end");
    }
    state.SetItemsProcessed(state.iterations() * count);
    interpretFreeProgram(p);
    interpretShutdown();
}

// Runs a Lua chunk each iteration in a state that setup has prepared.
void time_lua(benchmark::State& state, const std::string& chunk, int count, void (*setup)(lua_State*))
{
    lua_State* L = luaL_newstate();
    setup(L);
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
    state.SetItemsProcessed(state.iterations() * count);
    lua_close(L);
}

void BM_ScriptLoop(benchmark::State& state)
{
    time_script(state, kLoop, "loop.int", kLoopCount);
}
BENCHMARK(BM_ScriptLoop);

void BM_LuaLoop(benchmark::State& state)
{
    time_lua(state,
             "local n = " + std::to_string(kLoopCount) + "\nlocal i = 0\nwhile i < n do i = i + 1 end\nreturn i\n",
             kLoopCount, [](lua_State*) {});
}
BENCHMARK(BM_LuaLoop);

constexpr int kCallCount = 100000;

// Each iteration: getscore() and twice(i), both results dropped, then i = i + 1.
const char* kCalls = R"(
.proc main 0
    push 0
    push 100000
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
    getscore
    pop
    push 0
    fetch
    push 1
    callproc twice
    pop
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
.proc twice 1
    push_base
    push 0
    fetch
    push 0
    fetch
    op_add
    leave
)";

void BM_ScriptCalls(benchmark::State& state)
{
    time_script(state, kCalls, "calls.int", kCallCount);
}
BENCHMARK(BM_ScriptCalls);

int lua_getscore(lua_State* L)
{
    lua_pushinteger(L, 0);
    return 1;
}

void BM_LuaCalls(benchmark::State& state)
{
    time_lua(
        state,
        "local getscore = getscore\nlocal function twice(x) return x + x end\nlocal n = " + std::to_string(kCallCount) +
            "\nlocal i = 0\nwhile i < n do\n  local a = getscore()\n  local b = twice(i)\n  i = i + 1\nend\nreturn i\n",
        kCallCount, [](lua_State* L) { lua_register(L, "getscore", lua_getscore); });
}
BENCHMARK(BM_LuaCalls);

}  // namespace

namespace {

uint32_t g_bench_clock = 1000;

uint32_t bench_clock()
{
    return g_bench_clock;
}

// Ten procedures armed a day ahead, so every pass checks them all and none fires, then a short
// loop that uses the whole budget.
std::string armed_program()
{
    std::string text = ".entry\n";
    for (int i = 0; i < 10; ++i) {
        text += "    push 86400\n    push %p" + std::to_string(i) + "\n    call_at\n";
    }
    text += "    push 0\nloop:\n    push 1\n    op_add\n    push @loop\n    jmp\n";
    for (int i = 0; i < 10; ++i) {
        text += ".proc p" + std::to_string(i) + " 0\n    push_base\n    push 0\n    leave\n";
    }
    return text;
}

void BM_SchedulerPass(benchmark::State& state)
{
    interpretInit();
    interpretSetTimeSource(bench_clock, 1000);
    std::vector<uint8_t> image;
    std::string error;
    if (!scriptAssemble(armed_program(), &image, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int64_t i = 0; i < state.range(0); ++i) {
        ScriptProgram* p =
            interpretLoadProgramFromBuffer("armed.int", image.data(), static_cast<uint32_t>(image.size()));
        interpretAddProgram(p);
        interpret(p, 40);  // the entry code arms the ten procedures, then the loop goes on
    }
    for (auto _ : state) {
        interpretRunAll();
    }
    const ScriptProgram* first = interpretFirstProgram();
    if (first == nullptr || interpretProcFlags(first, 1) != kProcTimed || (first->flags & kProgStopMask) != 0 ||
        first->data_top < 6) {
        char why[96];
        std::snprintf(why, sizeof why, "armed %u flags %x stack %u", first ? interpretProcFlags(first, 1) : 0u,
                      first ? first->flags : 0u, first ? first->data_top : 0u);
        state.SkipWithError(why);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    interpretShutdown();
}
BENCHMARK(BM_SchedulerPass)->Arg(50)->Arg(200)->Arg(1000);

void BM_GetShipHandle(benchmark::State& state)
{
    interpretHandlesReset();
    std::vector<Ship*> ships;
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto* ship = static_cast<Ship*>(std::calloc(1, sizeof(Ship)));
        ships.push_back(ship);
        interpretAddHandle(ship, kHandleTagShip);
    }
    const Ship* last = ships.back();
    for (auto _ : state) {
        benchmark::DoNotOptimize(interpretGetShipHandle(last));
    }
    if (interpretGetShipHandle(last) != (static_cast<uint32_t>(state.range(0)) | kHandleShipBits)) {
        state.SkipWithError("wrong handle");
    }
    interpretHandlesReset();
    for (Ship* ship : ships) {
        std::free(ship);
    }
}
BENCHMARK(BM_GetShipHandle)->Arg(50)->Arg(200)->Arg(1000);

int Quiet(const char*)
{
    return 1;
}

// Ships a kilometre apart on a line and a full object manager (60 objects of the four scripted
// types) far off; the search from the first ship finds nothing, so it walks everything.
void BM_InRangeOf(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    interpretHandlesReset();
    objmgrStartObjects();
    for (int64_t i = 0; i < state.range(0); ++i) {
        Ship* ship = shipNew();
        ship->model = objNew();
        objSetPosition(ship->model, static_cast<float>(i) * 1000.0f, 0.0f, 0.0f);
    }
    Object3D* shape = objNew();
    for (int i = 0; i < 60; ++i) {
        WorldObject* object = objmgrNewFromModel(shape, 1 + i % 4);
        objSetPosition(objmgrGetObject3D(object), 0.0f, 1.0e6f, static_cast<float>(i) * 1000.0f);
        interpretAddHandle(object, kHandleTagObject);
    }
    const uint32_t first = interpretFindShipHandle(shipNext(nullptr));
    for (auto _ : state) {
        benchmark::DoNotOptimize(inRangeOf(first, 0x3F, 500));
    }
    if (inRangeOf(first, 0x3F, 500) != 0 || inRangeOf(first, 1, 1000) == 0) {
        state.SkipWithError("wrong search");
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 60));
    objmgrFreeAllObjects();
    objFree(shape);
    shipFreeAll();
    shipReleaseFreed();
    interpretHandlesReset();
    debug_set_output(previous);
}
BENCHMARK(BM_InRangeOf)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
