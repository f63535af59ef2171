// Two hostile ships for the boarding and tractor tests: the boarder (team 1) at the origin facing
// +z and its prize (team 2) 2000 ahead, also facing +z, so the boarder sees the prize's aft facing
// and the prize the boarder's fore facing. Systems are added by hand with a linear output of 0 at
// power 0 to 1 at power 100; the world frees them with the ships.
#pragma once

#include <gtest/gtest.h>

#include "game/ai/targeting/resparams.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace boardingtest {

constexpr int kFore = 0;
constexpr int kAft = 1;

inline Resource* AddSystem(Ship* ship, const char* name, float charge = 0.0f)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->flags |= kResOnline | kResOn;
    r->charge = charge;
    ResourceFunction& out = r->functions[0];
    out = ResourceFunction{0.0f, 0.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    resourceFunctionPrepare(r, &out);
    motiontest::AddTopResource(ship, r);
    return r;
}

// Healthy marines on board the ship's Security system, which is made when missing.
inline PeopleGroup* GiveMarines(Ship* ship, int healthy)
{
    if (ship->security == nullptr) {
        ship->security = AddSystem(ship, "Security");
    }
    if (ship->crew == nullptr) {
        ship->crew = peopleNew();
    }
    BoardingParty* record = marinesNewRecord(ship->security);
    record->ship = ship;
    PeopleSetQuantity(record->group, kPeopleHealthy, healthy);
    return record->group;
}

// A party of the sender aboard the boarded ship, first in its list.
inline BoardingParty* PutPartyAboard(Ship* boarded, Ship* sender, int healthy, int wounded)
{
    BoardingParty* party = boardingPartyNew();
    party->ship = sender;
    PeopleSetQuantity(party->group, kPeopleHealthy, healthy);
    PeopleSetQuantity(party->group, kPeopleWounded, wounded);
    party->next = static_cast<BoardingParty*>(boarded->boardingParties);
    boarded->boardingParties = party;
    return party;
}

inline RResourceTuning& Tuning()
{
    return const_cast<RResourceTuning&>(ResourceTuning());
}

// The demo scanner: full to 1000, half at 3000, the floor 0.1 from 8000 on.
inline void SetScannerTuning(double threshold)
{
    RResourceTuning& t = Tuning();
    testtuning::SetScanner(t, 1000.0, 3000.0, 8000.0, 0.1);
    t.SensorThresholdForTransporters = threshold;
}

// The same value at every power for the function of the system.
inline void Flat(Resource* r, int function, float value)
{
    r->functions[function] =
        ResourceFunction{value, 0.0f, value, 100.0f, value, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    resourceFunctionPrepare(r, &r->functions[function]);
}

// One gun in the arc (0 fore, 1 aft) that fires 0.2 points a second.
inline void GiveGun(Ship* ship, int arc)
{
    int mounts[4] = {0, 0, 0, 0};
    mounts[arc] = 1;
    arcguns::GiveArcGuns(ship, 0, {mounts[0], mounts[1], mounts[2], mounts[3]}, 5.0f);
    Flat(ship->banks[0].arcSystems[arc], kResFunctionOutput, 1.0f);
    Resource* gun = ship->banks[0].mounts[0].resource;
    Flat(gun, kResFunctionMaxCharge, 10.0f);
    Flat(gun, kResFunctionChargeRate, 2.0f);
}

struct Boarders {
    explicit Boarders(double frameSeconds = 1.0 / 60.0) : world(frameSeconds) { aiworld::World::MakeEnemies(1, 2); }
    aiworld::World world;
    Ship* own = tasktest::MakeShip(world, "Boarder", 1, RVector());
    Ship* prize = tasktest::MakeShip(world, "Prize", 2, RVector(0, 0, 2000));
    ~Boarders() { ResetResourceTuning(); }
    Boarders(const Boarders&) = delete;
    Boarders& operator=(const Boarders&) = delete;
    int16_t Step(RProcess& process) { return tasktest::StepOn(own, process); }
};

}  // namespace boardingtest
