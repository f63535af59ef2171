// The terrain test system for warp tests: ships with a Warp system at warp factor 4, and frames in
// which each ship's Warp system gets its power and steps its state (the ship pass does it in the
// game), so a drive put to use comes on line in the next frame. The planet is put out of the way
// unless a test wants it.
#pragma once

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/space/warp.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace warpworld {

constexpr const char* kWarpShip = "Resource: Hull:default:default:default:default:1000:0:on\n"
                                  "Resource: Warp:default:default:default:default:1000:0:on\n"
                                  "Resource: Impulse:default:default:default:default:1000:0:on\n";

class WarpWorld : public terrainworld::TerrainWorld {
protected:
    void SetUp() override
    {
        TerrainWorld::SetUp();
        planet_->model->position = Vec3{0.0f, 0.0f, -1e7f};
    }
    Ship* Warper(const char* name, const RVector& at, int team = 1)
    {
        Ship* ship = world_.AddShipFromText(name, team, at, kWarpShip);
        ship->radius = 100.0f;
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        warpSetFactor(ship, 4.0);
        for (int i = 0; i < 3; ++i) {
            ship->maxAngularVelocity[i] = 0.5f;
            ship->maxAngularAcceleration[i] = 1.0f;
        }
        // Whatever power it gets, the drive gives warp 9 (the power code recomputes the output).
        ResourceFunction& f = ship->warp->functions[kResFunctionOutput];
        f.ooff = f.olow = f.ohigh = 9.0f;
        f.crew = 1.0f;
        f.dhigh = 10.0f;
        f.mdhigh = 1.0f;
        return ship;
    }
    // Frames of the AI and motion, each after the Warp systems' power and state step.
    void Fly(int frames)
    {
        for (int f = 0; f < frames && world_.Failure().empty(); ++f) {
            for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
                if (Resource* warp = ship->warp; warp != nullptr && drivesPowered_) {
                    warp->currentPower = 1e6f;
                    resourceStatePass(warp);
                }
            }
            world_.Step(1);
        }
    }
    // Flies until the ship, having left normal flight, is out of its warp sequence again (the plan
    // may start another); the frames flown, or -1 when that did not happen within the limit.
    int FlyUntilWarpEnds(const Ship* ship, int limit)
    {
        bool warped = false;
        for (int f = 1; f <= limit; ++f) {
            Fly(1);
            warped = warped || IsShipInWarp(ship) != 0;
            if (warped && IsShipInWarpSequence(ship) == 0) {
                return f;
            }
        }
        return -1;
    }
    bool drivesPowered_ = true;
};

}  // namespace warpworld
