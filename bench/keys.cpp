// Per-frame costs of the key path: translating queued presses, polling the keypad and joystick
// lines, and one dispatch pass with held keys and the default bindings.
#include <benchmark/benchmark.h>

#include "game/shell/key.h"
#include "game/base/misc.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/kb.h"

// The translator calls into the input pump; where the pump is not linked in, these stand in.
__attribute__((weak)) void input_pump_messages() {}
__attribute__((weak)) uint32_t input_last_run_time()
{
    return 0;
}
__attribute__((weak)) void input_clear_key_repeat() {}

namespace {

int Quiet(const char*)
{
    return 1;
}

void Nothing() {}

void BM_TranslateKeyPress(benchmark::State& state)
{
    keyboard_stop();
    keyboard_start();
    keyboard_set_layout(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        keyboard_feed_scancode(30);
        keyboard_feed_scancode(30 | 0x80);
        benchmark::DoNotOptimize(keyboard_next_key());
    }
    keyboard_stop();
}
BENCHMARK(BM_TranslateKeyPress)->Arg(0)->Arg(1);

void BM_PollInput(benchmark::State& state)
{
    keyboard_stop();
    keyboard_start();
    miscResetInput();
    keyboard_feed_scancode(72);
    for (auto _ : state) {
        benchmark::DoNotOptimize(miscPollInput(-1));
    }
    keyboard_stop();
}
BENCHMARK(BM_PollInput);

// A dispatch pass with three keys held (one bound) and no arriving code.
void BM_DispatchPass(benchmark::State& state)
{
    debug_set_output(Quiet);
    keyboard_stop();
    keyboard_start();
    Ship player{};
    shipSetPlayer(&player);
    keyInitFunctions();
    for (int i = 0; i < kKeyFunctions; ++i) {
        keySetFunction(i, Nothing);
    }
    keyUseDefaultBindings();
    keyboard_feed_scancode(78);
    keyboard_feed_scancode(30);
    keyboard_feed_scancode(57);
    for (auto _ : state) {
        keyDispatch(-1);
    }
    keyShutdown();
    shipSetPlayer(nullptr);
    keyboard_stop();
    debug_set_output(nullptr);
}
BENCHMARK(BM_DispatchPass);

}  // namespace
