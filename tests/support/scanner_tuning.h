// The scanner falloff of the resource-parameter defaults for tests: near distance d0, half-level
// distance d1, far distance d2 and the far level, with the derived constants computed as the
// defaults reader computes them.
#pragma once

#include <cmath>

#include "game/ai/targeting/resparams.h"

namespace testtuning {

inline void SetScanner(RResourceTuning& t, double d0, double d1, double d2, double floor)
{
    t.ScannerDist0 = d0;
    t.ScannerDist1 = d1;
    t.ScannerDist2 = d2;
    t.ScannerFloor = floor;
    const double o = (d1 - d0) / (d2 - d0);
    t.ScannerV = ((1.0 - o) / o) * ((1.0 - o) / o);
    t.ScannerK = (t.ScannerV - 1.0) / (d2 - d0);
    t.ScannerLnV = std::log(t.ScannerV);
    t.ScannerInvLnV = 1.0 / t.ScannerLnV;
}

}  // namespace testtuning

#include <cstdlib>

#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace testtuning {

// The sensor defaults a world needs for ships to see and lose each other as the game does:
// scanners fall off from 1 at 1000 to 0.2 at 10000, 0.3 is the least level that always sees, and
// an AI observer loses a ship below it at once and never catches it again by chance (players
// likewise). Undone when it goes.
struct Sight {
    explicit Sight(double minimum = 0.3)
    {
        RResourceTuning& t = const_cast<RResourceTuning&>(ResourceTuning());
        SetScanner(t, 1000.0, 2000.0, 10000.0, 0.2);
        t.MinimumSensorLevelForSeeingShips = minimum;
        t.SensorPrecision1 = 0.0;
        t.SensorPrecision2 = 1.0;
        t.ProbShipSeenIn1SecAtSensorPrecision1 = t.ProbShipSeenIn1SecAtSensorPrecision2 = 0.0;
        t.AIProbShipSeenIn1SecAtSensorPrecision1 = t.AIProbShipSeenIn1SecAtSensorPrecision2 = 0.0;
        t.ProbGlimpseOfShipLostIn1SecAtSensorPrecision1 = t.ProbGlimpseOfShipLostIn1SecAtSensorPrecision2 = 1.0;
        t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1 = t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2 = 1.0;
    }
    ~Sight() { ResetResourceTuning(); }
    Sight(const Sight&) = delete;
    Sight& operator=(const Sight&) = delete;
};

// Switched-on Scanners of the given output, owned by the ship's resource list.
inline Resource* GiveScanners(Ship* ship, float output = 1.0f)
{
    Resource* r = resourceNew("Scanners", 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->flags |= kResOnline | kResOperational;
    r->output = output;
    const int n = ship->resourceCount;
    auto* list = static_cast<Resource**>(std::realloc(ship->resources, sizeof(Resource*) * (n + 1)));
    if (list == nullptr) {
        std::abort();
    }
    list[n] = r;
    ship->resources = list;
    ship->resourceCount = n + 1;
    ship->scanners = r;
    return r;
}

// Scanners of output 1 for the ship, with the Sight falloff when none is set: the ship then
// perceives others at 0.2 or better (what a tractor lock or a transporter asks).
inline Resource* EquipToSee(Ship* ship)
{
    RResourceTuning& t = const_cast<RResourceTuning&>(ResourceTuning());
    if (t.ScannerDist2 == 0.0) {
        SetScanner(t, 1000.0, 2000.0, 10000.0, 0.2);
    }
    return GiveScanners(ship);
}

}  // namespace testtuning
