#include "tools/showcase/ai_scenarios.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/light.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/ship_ais.h"
#include "game/ai/tasks/steering.h"
#include "game/base/clock.h"
#include "game/shell/main.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/collision_pass.h"
#include "game/ship/damage_stats.h"
#include "game/ship/phaser.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/space/location.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_time.h"
#include "tools/display_shot.h"
#include "zwk/input.h"
#include "zwk/win.h"

// The scenarios, one file each.
extern const AiScenario kAiAttackRuns;
extern const AiScenario kAiBattle;
extern const AiScenario kAiBoarding;
extern const AiScenario kAiCrossing;
extern const AiScenario kAiDefend;
extern const AiScenario kAiDuel;
extern const AiScenario kAiEnvironment;
extern const AiScenario kAiEscort;
extern const AiScenario kAiHold;
extern const AiScenario kAiPatrol;
extern const AiScenario kAiTerrain;
extern const AiScenario kAiWarp;
extern const AiScenario kAiOrders;
extern const AiScenario kAiSun;

namespace {

const AiScenario* const kScenarios[] = {
    &kAiAttackRuns, &kAiBattle, &kAiBoarding, &kAiCrossing, &kAiDefend, &kAiDuel,   &kAiEnvironment,
    &kAiEscort,     &kAiHold,   &kAiPatrol,   &kAiTerrain,  &kAiWarp,   &kAiOrders, &kAiSun,
};

constexpr double kStepSeconds = 1.0 / 30.0;
constexpr uint32_t kStepMs = 33;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kEscape = 27;

struct Run {
    const AiScenario* scenario = nullptr;
    int frames = 0;
    int done = 0;
    int notFinite = 0;
    Object3D* camera = nullptr;
    Viewport* view = nullptr;
    Light* light = nullptr;
    uint32_t lastTickMs = 0;
    bool stop = false;
};

Run g_run;

bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool ShipFinite(const Ship* ship)
{
    const Object3D* m = ship->model;
    if (m != nullptr && !(Finite3(&m->position.x) && Finite3(m->orientation.m[0]) && Finite3(m->orientation.m[1]) &&
                          Finite3(m->orientation.m[2]) && Finite3(&m->localVelocity.x))) {
        return false;
    }
    return Finite3(ship->velocity) && Finite3(ship->angularVelocity);
}

// One fixed step: every ship thinks and moves, then the frame is drawn from the scenario's camera.
void AiTick()
{
    if (g_run.stop) {
        return;
    }
    // Watched, the scenario runs in real time; counted (--frames), as fast as it can, on a clock
    // that moves by the steps alone (1/30 s each, 100 ms every three), so that what the ships do
    // by the clock (weapon recharge, timed manoeuvres, retries) is the same in every run.
    if (g_run.frames > 0) {
        host_clock_step(static_cast<uint32_t>((g_run.done + 1) * 100 / 3 - g_run.done * 100 / 3));
    } else {
        const uint32_t due = g_run.lastTickMs + kStepMs;
        const uint32_t now = host_tick_count();
        if (g_run.lastTickMs != 0 && static_cast<int32_t>(due - now) > 0) {
            host_sleep_ms(due - now);
        }
        g_run.lastTickMs = host_tick_count();
    }
    mainSetFrameStep(kStepSeconds);
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if ((ship->flags & kShipDeletePending) == 0) {
            UpdateShipAI(ship);
            UpdateShipAIMotion(ship);
        }
    }
    phaserUpdateAll();
    shotUpdateAll();
    bool finite = true;
    for (const Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(const_cast<Ship*>(ship))) {
        finite = finite && ShipFinite(ship);
    }
    if (!finite) {
        ++g_run.notFinite;
    }
    ++g_run.done;
    g_run.scenario->frame(g_run.done);
    mainRenderFrame();
    if (g_run.frames > 0 && g_run.done >= g_run.frames) {
        g_run.stop = true;
    }
}

bool BuildView(const AiScenario& scenario)
{
    const int slot = windowCreate("fullscreen", 0, 0, kWidth, kHeight, 0, 0);
    if (windowSelectIndex(slot) == 0) {
        std::fprintf(stderr, "showcase: no window for the 3D view\n");
        return false;
    }
    std::memset(windowGetBuffer(), 0, static_cast<size_t>(kWidth) * kHeight);
    mainSetViewRect(0, 0, kWidth, kHeight);
    Viewport* view = mainAttach3DView(slot, 0, 0, kWidth, kHeight);
    if (view == nullptr) {
        return false;
    }
    g_run.camera = objNew();
    AiScenarioAimCamera(scenario.camera, scenario.lookAt);
    viewportSetCamera(view, g_run.camera);
    g_run.view = view;
    // The star system's update chooses the active lights in the game; here one sun does.
    g_run.light = lightNew(1.0f, 8000.0f, 10000.0f, -12000.0f);
    lightOn(g_run.light);
    lightUpdateActive();
    return true;
}

}  // namespace

const AiScenario* FindAiScenario(const char* name)
{
    for (const AiScenario* scenario : kScenarios) {
        if (name != nullptr && std::strcmp(scenario->name, name) == 0) {
            return scenario;
        }
    }
    return nullptr;
}

void AiScenarioAimCamera(const float at[3], const float lookAt[3])
{
    if (g_run.camera == nullptr) {
        return;
    }
    objSetPosition(g_run.camera, at[0], at[1], at[2]);
    const float along[3] = {lookAt[0] - at[0], lookAt[1] - at[1], lookAt[2] - at[2]};
    PointFloatMatrixZAlong(&g_run.camera->orientation.m[0][0], along, &g_run.camera->orientation.m[0][0]);
}

Ship* AiScenarioShip(const char* className, const char* name, float x, float y, float z)
{
    const char* file = shipCatalogFileForName(className);
    Ship* ship = file != nullptr ? loadShipSystems(file, x, y, z) : nullptr;
    if (ship == nullptr || ship->model == nullptr) {
        std::fprintf(stderr, "showcase: the demo ship %s is not in the data\n", className);
        return nullptr;
    }
    std::snprintf(ship->name, sizeof ship->name, "%s", name);
    spaceGetCurrentLocation(ship->quadrant, ship->sector, ship->system);
    return ship;
}

void AiScenarioTuneEscort(Ship* ship)
{
    constexpr float kScale = 20.0f;  // the demo model is a few units long
    shipSetScale(ship, kScale);
    if (ship->impulse != nullptr) {
        ship->impulse->output = 600.0f;
        ship->impulse->flags |= kResOnline;
    }
    for (int i = 0; i < 3; ++i) {
        ship->maxAcceleration[i] = 300.0f;
        ship->maxAngularVelocity[i] = i == 2 ? 1.2f : 0.8f;
        ship->maxAngularAcceleration[i] = i == 2 ? 1.5f : 1.0f;
    }
}

Ship* AiScenarioFighter(const char* name, int team, float x, float z)
{
    Ship* ship = AiScenarioShip("TVS Kite", name, x, 0.0f, z);
    if (ship == nullptr) {
        return nullptr;
    }
    ship->team = team;
    AiScenarioTuneEscort(ship);
    if (z > 0.0f) {
        PlaceShipFacing(ship, nullptr, ShipPosition(ship), RVector(0.0, 0.0, -1.0));
    }
    return ship;
}

void AiScenarioViewFrom(Object3D* camera)
{
    if (g_run.view != nullptr && camera != nullptr) {
        viewportSetCamera(g_run.view, camera);
    }
}

double AiScenarioHullGap(const Ship* a, const Ship* b)
{
    const RVector d = RVector::Difference(ShipPosition(a), ShipPosition(b));
    return RVector::Length(d) - a->radius - b->radius;
}

int AiScenarioPlansEntered(const RPlan* const* roots, int count)
{
    constexpr int kMost = 32;
    const char* seen[kMost] = {};
    int entered = 0;
    for (int r = 0; r < count; ++r) {
        for (const RPlan* c = roots[r] != nullptr ? roots[r]->FirstChild() : nullptr; c != nullptr;
             c = c->NextSibling()) {
            bool known = false;
            for (int i = 0; i < entered; ++i) {
                known = known || std::strcmp(seen[i], c->Name()) == 0;
            }
            if (c->TimesEntered() > 0 && !known && entered < kMost) {
                seen[entered++] = c->Name();
            }
        }
    }
    return entered;
}

bool AiScenarioFightFrame(Ship* a, Ship* b, double& dealt)
{
    // The damage dealt by weapons (table 0, item 0) of the damage statistics.
    constexpr unsigned kWeaponDamage = 1u << 30;
    // The scenario's tick runs only the AI and the motion: the power pass carries out the fire
    // requests and powers what the AI's power management asks for.
    for (Ship* ship : {a, b}) {
        shipPowerPass(ship);
        ship->impulse->output = 600.0f;
    }
    collisionPassRun();
    const double now = statsTotal(a, b, kWeaponDamage) + statsTotal(b, a, kWeaponDamage);
    const bool hit = now > dealt;
    dealt = now;
    return hit;
}

int RunAiScenario(const AiScenario& scenario, int32_t seed, int frames, const char* shot)
{
    g_run = Run{};
    g_run.scenario = &scenario;
    g_run.frames = frames;
    // A counted run keeps to the stepped clock from here to the end of the program. Every run's
    // clocks start from 0 here, whatever start-up took and however long the machine has been up:
    // the belts turn their rocks and the orbits place the planets by them.
    if (frames > 0 && !host_clock_is_stepped()) {
        host_set_stepped_clock(true, host_tick_count());
    }
    timeStartRun();
    spaceSetPositionByName("Tarvos");
    if (!BuildView(scenario) || !scenario.start()) {
        mainFree3DView();
        return 1;
    }
    RandomUniform(-seed);
    // The scenario steps the world itself at fixed steps; the game's own frame stands still.
    mainSuspendFrame();
    input_add_background_task(AiTick);
    while (!g_run.stop && mainQuitRequested() == 0) {
        if (windowGetInput() == kEscape) {
            break;
        }
    }
    input_remove_background_task(AiTick);
    mainResumeFrame();
    char figures[160] = "";
    scenario.figures(figures, sizeof figures);
    std::printf("ai %s: frames %d %s nan %d\n", scenario.name, g_run.done, figures, g_run.notFinite);
    int result = 0;
    if (frames > 0 && shot != nullptr && !tools::save_display_bmp(shot, "showcase")) {
        result = 1;
    }
    mainFree3DView();
    if (g_run.light != nullptr) {
        lightFree(g_run.light);
    }
    objFree(g_run.camera);
    g_run = Run{};
    return result;
}
