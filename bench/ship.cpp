// The ship pass over a fleet of one kind: about 60 systems on three generators and a small
// animated model each, AI off. Goals: 200 ships within a tenth of a 60 fps frame, and the cost
// per ship at 1,000 at most 1.5 times that at 50.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/object.h"
#include "game/scene/lw.h"
#include "game/base/clock.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Measures shipUpdateAll over a fleet built once before timing starts. makeShip assembles each
// ship from system and smallAnimation, and BM_ShipPass then advances the game clock and runs the
// pass once per iteration. Debug output, game clock and frame state are shared by the whole
// program, so the benchmark silences the output through Quiet first and resets frame state and
// output once the fleet is gone.
int Quiet(const char*)
{
    return 1;
}

// Output rises from 1 to 2 across a span of 50 above powerLow, while charge rate and maximum
// charge have equal end values and so stay constant. The three functions are written first because
// resourceFunctionPrepare then runs over the whole array, including entries left as resourceNew
// made them.
void flat(Resource* r, float powerLow, float rate)
{
    r->functions[kResFunctionOutput] = ResourceFunction{0, powerLow, 1, powerLow + 50, 2, 1, 1, 1, 1, 0, 0, 0, 0};
    r->functions[kResFunctionChargeRate] = ResourceFunction{0, powerLow, rate, powerLow + 50, rate, 1, 1, 1, 1, 0, 0, 0, 0};
    r->functions[kResFunctionMaxCharge] = ResourceFunction{100, powerLow, 100, powerLow + 50, 100, 1, 1, 1, 1, 0, 0, 0, 0};
    for (ResourceFunction& f : r->functions) {
        resourceFunctionPrepare(r, &f);
    }
}

// The offset of 10 keeps the two priority ranges apart for the values makeShip passes: top systems
// use 0 to 9 and 10 to 19, subsystems 20 to 28 and 30 to 38.
Resource* system(const char* name, int priority, float powerLow)
{
    Resource* r = resourceNew(name, kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    flat(r, powerLow, 5.0f);
    r->powerLowPriority = priority;
    r->abovePowerLowPriority = priority + 10;
    return r;
}

// Four parts that move between two keys over 30 frames, looping.
SceneAnimation* smallAnimation()
{
    constexpr int kParts = 4;
    auto* a = static_cast<SceneAnimation*>(std::calloc(1, sizeof(SceneAnimation)));
    a->objectCount = kParts;
    a->objects = static_cast<Object3D**>(std::calloc(kParts, sizeof(Object3D*)));
    for (int i = 0; i < kParts; ++i) {
        a->objects[i] = objNew();
    }
    // One motion only, and freeAnimation relies on that: it releases the arrays of motions[0] and
    // no others.
    a->motionCount = 1;
    a->motions = static_cast<SceneMotion*>(std::calloc(1, sizeof(SceneMotion)));
    SceneMotion& m = a->motions[0];
    m.frameCount = 30;
    m.endBehaviour = static_cast<uint8_t*>(std::calloc(kParts, 1));
    m.currentKey = static_cast<int32_t*>(std::calloc(kParts, sizeof(int32_t)));
    m.keyCount = static_cast<int32_t*>(std::calloc(kParts, sizeof(int32_t)));
    m.lastKeyFrame = static_cast<int32_t*>(std::calloc(kParts, sizeof(int32_t)));
    m.keys = static_cast<MotionKey**>(std::calloc(kParts, sizeof(MotionKey*)));
    for (int i = 0; i < kParts; ++i) {
        m.keyCount[i] = 2;
        m.lastKeyFrame[i] = 30;
        m.keys[i] = static_cast<MotionKey*>(std::calloc(2, sizeof(MotionKey)));
        // The first key keeps the frame 0 that calloc gave it, so the pair spans frames 0 to 30,
        // in step with frameCount and lastKeyFrame.
        m.keys[i][1].frameState = 30;
    }
    return a;
}

// Undoes smallAnimation, so it must follow any array added there. The key arrays and objects go
// before the tables that point to them, and the motion goes after its members because m refers
// into it.
void freeAnimation(SceneAnimation* a)
{
    SceneMotion& m = a->motions[0];
    for (int i = 0; i < a->objectCount; ++i) {
        std::free(m.keys[i]);
        objFree(a->objects[i]);
    }
    std::free(m.keys);
    std::free(m.endBehaviour);
    std::free(m.currentKey);
    std::free(m.keyCount);
    std::free(m.lastKeyFrame);
    std::free(a->motions);
    std::free(a->objects);
    std::free(a);
}

// Six top systems of nine subsystems each plus four more: 64 systems, most of them on.
Ship* makeShip()
{
    static const char* const kTops[] = {"Phasers", "Photons", "Shields", "Sensors", "Impulse", "Warp"};
    static const char* const kSubs[] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"};
    Ship* ship = shipNew();
    // Fills each generator slot of the ship. The systems that makeShip switches on have low power
    // points adding up to 50 (10 tops at 2 and 30 subsystems at 1), well under the 400 of a single
    // generator.
    for (Generator*& g : ship->generators) {
        g = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
        g->output = 400.0f;
    }
    ship->resourceCount = 10;
    ship->resources = static_cast<Resource**>(std::calloc(10, sizeof(Resource*)));
    for (int t = 0; t < 10; ++t) {
        Resource* top = system(t < 6 ? kTops[t] : "Aux", t, 2.0f);
        top->ship = ship;
        ship->resources[t] = top;
        // The test on t sits in the loop condition, so the four "Aux" systems get no subsystems: 6
        // x 10 + 4 = 64.
        for (int s = 0; t < 6 && s < 9; ++s) {
            resourceAddSubresource(top, system(kSubs[s], 20 + s, 1.0f));
        }
        resourceActivate(top);
        // Activates indices 0, 2, 4, 6 and 8, five of the nine subsystems. With the ten top
        // systems that makes 40 of 64 on, and the pass meets both active and idle ones.
        for (int s = 0; s < top->numResources; s += 2) {
            resourceActivate(top->subresources[s]);
        }
    }
    ship->resources[0]->flags |= kResRedAlert;
    ship->model = objNew();
    ship->animatedModel = smallAnimation();
    // Green, yellow and red states over one scene: the alert level switches between them.
    static const char* const kStates[] = {"green", "yellow", "red"};
    ship->animStateCount = 3;
    ship->animStateNames = static_cast<char**>(std::calloc(3, sizeof(char*)));
    ship->animStateFiles = static_cast<char**>(std::calloc(3, sizeof(char*)));
    ship->animPlayMode = static_cast<uint8_t*>(std::calloc(3, 1));
    for (int i = 0; i < 3; ++i) {
        // Eight zeroed bytes hold the longest name, "yellow", with its terminator; a longer state
        // name needs a larger buffer.
        ship->animStateNames[i] = static_cast<char*>(std::calloc(8, 1));
        std::strcpy(ship->animStateNames[i], kStates[i]);
        ship->animStateFiles[i] = static_cast<char*>(std::calloc(8, 1));
        std::strcpy(ship->animStateFiles[i], "ship");
        ship->animPlayMode[i] = 1;
    }
    ship->animState = 0;
    return ship;
}

void BM_ShipPass(benchmark::State& state)
{
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(Quiet);
    std::vector<Ship*> fleet;
    for (int i = 0; i < state.range(0); ++i) {
        fleet.push_back(makeShip());
    }
    mainSetFrameMs(16);
    // Starts from the present game time, so the clock only moves forward even when the function is
    // run again with another fleet size. The step of 0.016 s matches the 16 ms frame set above.
    double clock = timeGetGameSeconds();
    for (auto _ : state) {
        clock += 0.016;
        timeSetGameClock(clock);
        shipUpdateAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (Ship* ship : fleet) {
        // The animation was built by hand here, so it is released here, and the pointer is cleared
        // before shipFreeAll sees the ship.
        freeAnimation(ship->animatedModel);
        ship->animatedModel = nullptr;
    }
    shipFreeAll();
    shipReleaseFreed();
    mainResetFrameState();
    debug_set_output(previous);
}

}  // namespace

// At 200 ships the goal means at most about 1667 microseconds per iteration. The per-ship goal
// means the 1,000-ship time may be at most 30 times the 50-ship time (20 times the ships, times
// 1.5).
BENCHMARK(BM_ShipPass)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
