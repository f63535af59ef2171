// Cost of one input request, which runs every background task once, with 0, 1 and 16 tasks.
#include "host/host_window.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/winmain.h"

#include <benchmark/benchmark.h>

namespace {

volatile int g_sink = 0;

template <int N>
void task()
{
    g_sink = g_sink + N;
}

using TaskFn = void (*)();
constexpr TaskFn kTasks[16] = {task<0>, task<1>, task<2>,  task<3>,  task<4>,  task<5>,  task<6>,  task<7>,
                               task<8>, task<9>, task<10>, task<11>, task<12>, task<13>, task<14>, task<15>};

void BM_InputRequest(benchmark::State& state)
{
    const int tasks = static_cast<int>(state.range(0));
    // The system's event queue is drained in every request, as in the game.
    host_init();
    host_set_frame_pacing(0);  // the request's own cost, not the display's
    app_state.active = 1;
    input_start(0);
    for (int i = 0; i < tasks; ++i) {
        input_add_background_task(kTasks[i]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(input_next_event());
    }
    input_stop();
    host_shutdown();
}

}  // namespace

BENCHMARK(BM_InputRequest)->Arg(0)->Arg(1)->Arg(16);
