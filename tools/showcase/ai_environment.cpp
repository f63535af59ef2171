// Scenario "environment": in Vesk Reach the demo warship, as the player's ship, starts in Vesk I's
// dusty atmosphere, crosses the violet nebula and the gas cloud beyond it on a set course, then is
// handed to its AI with a warp home to Tarvos II and leaves with a flash. A camera rides behind it.
// Each frame runs what the ship pass does for the environment: the terrain effects, the gas
// clouds and the warp flashes. Figures: frames drawn with fog, puffs drawn, frames with sensor
// static, ship passes inside a gas cloud and warp flashes made.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/steering.h"
#include "game/base/frame.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/space/atmosphere.h"
#include "game/space/galaxy.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/location.h"
#include "game/space/terrain.h"
#include "game/space/warp.h"
#include "game/station/hud_timers.h"
#include "host/host_time.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

constexpr double kStepSeconds = 1.0 / 30.0;
constexpr uint32_t kStepMs = 33;
// The set course: across the atmosphere, out to the nebula's fog zone, on through the gas cloud
// and past it; the frames each leg takes.
constexpr int kLegs = 4;
constexpr int kLegFrames[kLegs] = {75, 110, 110, 85};
constexpr int kWarpOrderFrame = 75 + 110 + 110 + 85 + 1;

struct Environment {
    Ship* ship = nullptr;
    Ship* planet = nullptr;
    int planetIndex = -1;
    RVector course[kLegs + 1];
    int fogFrames = 0;
    int staticFrames = 0;
    int puffsAtStart = 0;
    int passesAtStart = 0;
    int flashesAtStart = 0;
    uint32_t warpStartMs = 0;
    int warpStartFrame = 0;
};

Environment g_env;

int BodyNamed(const QVSystem* system, const char* name)
{
    for (int i = 0; system != nullptr && i < system->bodyCount; ++i) {
        if (system->bodies[i] != nullptr && std::strcmp(system->bodies[i]->name, name) == 0) {
            return i;
        }
    }
    return -1;
}

bool Start()
{
    g_env = Environment{};
    if (spaceSetPositionByName("Vesk Reach") == 0) {
        std::fprintf(stderr, "showcase: the demo has no Vesk Reach\n");
        return false;
    }
    QVSystem* vesk = spaceFindQVSystemByName("Vesk Reach");
    g_env.planetIndex = BodyNamed(vesk, "Vesk I");
    if (g_env.planetIndex < 0 || vesk->bodies[g_env.planetIndex]->orbit.ship == nullptr ||
        BodyNamed(vesk, "Vesk Nebula") < 0 || BodyNamed(vesk, "Vesk I Air") < 0) {
        std::fprintf(stderr, "showcase: Vesk Reach lacks Vesk I, its atmosphere or the nebula\n");
        return false;
    }
    g_env.planet = vesk->bodies[g_env.planetIndex]->orbit.ship;
    const RVector p = ShipPosition(g_env.planet);
    // From inside the atmosphere, to the nebula's fog zone (its centre plane z = 14000, the zone
    // from 0.35 to 1 of its radius 9000 beyond it), to the gas cloud's middle and past it.
    g_env.course[0] = RVector(p.x - 150.0, p.y + 120.0, p.z - 500.0);
    g_env.course[1] = RVector(p.x + 150.0, p.y + 150.0, p.z + 500.0);
    g_env.course[2] = RVector(1500.0, 800.0, 19500.0);
    g_env.course[3] = RVector(200.0, 100.0, 32000.0);
    g_env.course[4] = RVector(-2500.0, 0.0, 36500.0);
    g_env.ship = AiScenarioShip("TVS Vanguard", "Vanguard", static_cast<float>(g_env.course[0].x),
                                static_cast<float>(g_env.course[0].y), static_cast<float>(g_env.course[0].z));
    if (g_env.ship == nullptr) {
        return false;
    }
    shipSetPlayer(g_env.ship);
    if (gascloudCount() == 0) {
        std::fprintf(stderr, "showcase: the demo has no gas cloud\n");
    }
    g_env.puffsAtStart = puffsDrawnCount();
    g_env.passesAtStart = gascloudShipPasses();
    g_env.flashesAtStart = warpFlashesMade();
    return true;
}

// The camera behind and above the ship, looking past it along its heading.
void Follow()
{
    const RVector s = ShipPosition(g_env.ship);
    const RVector f = ShipOrientation(g_env.ship).GetColumn(2);
    const float at[3] = {static_cast<float>(s.x - f.x * 700.0), static_cast<float>(s.y - f.y * 700.0 + 220.0),
                         static_cast<float>(s.z - f.z * 700.0)};
    const float look[3] = {static_cast<float>(s.x + f.x * 400.0), static_cast<float>(s.y + f.y * 400.0),
                           static_cast<float>(s.z + f.z * 400.0)};
    AiScenarioAimCamera(at, look);
}

void Steer(int frame)
{
    int leg = 0;
    int first = 1;
    while (leg + 1 < kLegs && frame >= first + kLegFrames[leg]) {
        first += kLegFrames[leg];
        ++leg;
    }
    const double t = static_cast<double>(frame - first + 1) / kLegFrames[leg];
    const RVector& a = g_env.course[leg];
    const RVector& b = g_env.course[leg + 1];
    const RVector heading = RVector::Normalized(RVector::Difference(b, a));
    const RVector at = RVector::Sum(a, RVector::Scaled(RVector::Difference(b, a), t));
    PlaceShipFacing(g_env.ship, nullptr, at, heading);
    const double speed = RVector::Length(RVector::Difference(b, a)) / (kLegFrames[leg] * kStepSeconds);
    g_env.ship->speed = static_cast<float>(speed);
}

void Frame(int frame)
{
    // The fog of the frame drawn last: the nebula's, else the atmosphere's at the camera.
    if (nebulaDensity() > 0.0) {
        ++g_env.fogFrames;
    }
    if (frame < kWarpOrderFrame) {
        // The warp drive comes on at the start and is powered up by the crossing's end.
        if (frame == 1 && g_env.ship->warp != nullptr) {
            resourceUse(g_env.ship->warp);
        }
        shipPowerPass(g_env.ship);
        Steer(frame);
    } else if (frame == kWarpOrderFrame) {
        // Home to Tarvos at warp, from the far side of the cloud.
        // The warship is slow to turn: for the scenario it turns and speeds up as an escort does.
        for (int i = 0; i < 3; ++i) {
            g_env.ship->maxAcceleration[i] = 300.0f;
            g_env.ship->maxAngularVelocity[i] = i == 2 ? 1.2f : 0.8f;
            g_env.ship->maxAngularAcceleration[i] = i == 2 ? 1.5f : 1.0f;
        }
        RShipAI* agent = GetShipAI(g_env.ship);
        agent->lastWarpTime = -100.0;
        const QVSystem* tarvos = spaceFindQVSystemByName("Tarvos");
        const int home = BodyNamed(tarvos, "Tarvos II");
        if (tarvos == nullptr || home < 0 ||
            OrderWarpToPlanetInAnotherSystem(agent, "Tarvos", home, RVector(0.0, 0.0, -3000.0)) == 0) {
            std::fprintf(stderr, "showcase: Vanguard was not given its warp\n");
        }
        SetShipAIFlags(g_env.ship, kShipAIOn | kShipAIFlies);
        g_env.warpStartMs = host_tick_count();
        g_env.warpStartFrame = frame;
    } else {
        shipPowerPass(g_env.ship);
        if (g_env.ship->impulse != nullptr) {
            g_env.ship->impulse->output = 600.0f;
        }
    }
    // The demo warship's generators fall a little short of the warp drive's full output, which a
    // warp needs: the scenario tops it up.
    if (g_env.ship->warp != nullptr && resourceIsOnline(g_env.ship->warp)) {
        g_env.ship->warp->output = 1.0f;
    }
    // What the ship pass and the main frame do for the environment.
    mainSetFrameStep(kStepSeconds);
    gascloudsUpdate(kStepSeconds);
    spaceApplyTerrainEffects(g_env.ship);
    gascloudApplyToShip(g_env.ship, kStepSeconds);
    warpUpdateFlashes();
    if (hudGetStaticLevel() > 0.0f) {
        ++g_env.staticFrames;
    }
    Follow();
    // The warp keeps time by the clocks: once ordered, the frames wait for them until it flashed.
    if (g_env.warpStartFrame > 0 && warpFlashesMade() == g_env.flashesAtStart) {
        const uint32_t due = g_env.warpStartMs + static_cast<uint32_t>(frame - g_env.warpStartFrame) * kStepMs;
        const uint32_t now = host_tick_count();
        if (static_cast<int32_t>(due - now) > 0) {
            host_sleep_ms(due - now);
        }
    }
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "fog %d puffs %d static %d cloud %d flashes %d", g_env.fogFrames,
                  puffsDrawnCount() - g_env.puffsAtStart, g_env.staticFrames,
                  gascloudShipPasses() - g_env.passesAtStart, warpFlashesMade() - g_env.flashesAtStart);
    if (g_env.ship != nullptr) {
        const RVector p = ShipPosition(g_env.ship);
        std::fprintf(stderr, "showcase: Vanguard at (%.0f %.0f %.0f), warp %d\n", p.x, p.y, p.z,
                     IsShipInWarpSequence(g_env.ship));
    }
}

}  // namespace

extern const AiScenario kAiEnvironment = {
    "environment", Start, Frame, Figures, {3000.0f, 1500.0f, 3000.0f}, {0.0f, 0.0f, 5000.0f},
};
