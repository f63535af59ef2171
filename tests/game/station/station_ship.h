// A small ship for the station tests: every system the engineering and damage-control stations
// show (named as a ship file would name them), two weapon banks with mounts, power functions with
// powerLow 2 and powerHigh 10, file name "tship" for its macro files.
#pragma once

#include "game/ship/resource.h"
#include "game/ship/ship.h"

#include <cstdio>
#include <vector>

namespace stationtest {

// Builds a ship with a fixed set of named systems and two weapon banks, and takes it apart again.
// build() has to come first, because top() and bank() write through ship. A top-level resource
// goes into tops and, when a slot is given, into that pointer of the ship as well. ship->resources
// borrows the storage of tops, so both must be let go together, which free() does before it
// releases the ship and leaves the struct ready for another build().
struct SmallShip {
    Ship* ship = nullptr;
    std::vector<Resource*> tops;

    static Resource* make(const char* name, Ship* ship)
    {
        Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
        r->ship = ship;
        r->functions[0].plow = 2.0f;
        r->functions[0].phigh = 10.0f;
        r->maxEfficiency = 1.0f;
        r->repairRate = 1.0f;
        return r;
    }
    // The slot is a pointer to member, so one helper can fill whichever system field is named.
    // With nullptr no field is set, which bank() needs because its pointer goes into weaponBanks
    // instead.
    Resource* top(const char* name, Resource* Ship::*slot)
    {
        Resource* r = make(name, ship);
        tops.push_back(r);
        if (slot != nullptr) {
            ship->*slot = r;
        }
        return r;
    }
    Resource* bank(int index, const char* name, int mounts)
    {
        Resource* b = top(name, nullptr);
        ship->weaponBanks[index] = b;
        static const char* const kArcs[6] = {"Fore", "Aft", "Port", "Starboard", "Top", "Bottom"};
        for (int j = 0; j < mounts; ++j) {
            char n[32];
            // The modulo repeats the arcs from the seventh mount on: j = 6 gives "Fore" again.
            // snprintf cuts a name that is longer than 31 characters.
            std::snprintf(n, sizeof n, "%s %s", name, kArcs[j % 6]);
            resourceAddSubresource(b, make(n, ship));
        }
        return b;
    }
    void build()
    {
        ship = shipNew();
        ship->race = 't';
        std::snprintf(ship->fileName, sizeof ship->fileName, "tship");
        std::snprintf(ship->folder, sizeof ship->folder, "tship");
        top("Hull", &Ship::hull);
        top("DamageControl", &Ship::damageControl);
        top("Security", &Ship::security);
        top("Transporter", &Ship::transporter);
        top("Medical", &Ship::medical);
        top("Scanners", &Ship::scanners);
        top("Sensors", &Ship::sensors);
        top("ECM", &Ship::ecm);
        top("Tractor Beam", &Ship::tractorBeam);
        top("Impulse", &Ship::impulse);
        top("Warp", &Ship::warp);
        top("Auxiliary", &Ship::auxiliary);
        top("Communications", &Ship::communications);
        top("Life Support", &Ship::lifeSupport);
        top("Cloak", &Ship::cloak);
        top("Shields", &Ship::shields);
        bank(0, "Phasers", 4);
        bank(1, "Torpedoes", 2);
        // Taken after the last top() and bank(): a later push_back could move the vector's storage
        // and leave this pointer dangling.
        ship->resources = tops.data();
        ship->resourceCount = static_cast<int32_t>(tops.size());
    }
    void free()
    {
        // The array belongs to tops, so the ship gives it up first and shipFree() meets neither
        // the vector's memory nor freed resources.
        ship->resources = nullptr;
        ship->resourceCount = 0;
        for (Resource* r : tops) {
            resourceFree(r);
        }
        tops.clear();
        // These fields still point at the resources freed above, so they are cleared before the
        // ship is handed to shipFree(). A system added to build() with a new field needs its entry
        // here too.
        Resource** slots[] = {&ship->hull,     &ship->damageControl, &ship->security,       &ship->transporter,
                              &ship->medical,  &ship->scanners,      &ship->sensors,        &ship->ecm,
                              &ship->tractorBeam, &ship->impulse,    &ship->warp,           &ship->auxiliary,
                              &ship->communications, &ship->lifeSupport, &ship->cloak,      &ship->shields};
        for (Resource** s : slots) {
            *s = nullptr;
        }
        for (Resource*& b : ship->weaponBanks) {
            b = nullptr;
        }
        // The focus may be one of the freed resources, so it is dropped with the rest.
        ship->focus = nullptr;
        shipFree(ship);
        ship = nullptr;
    }
};

}  // namespace stationtest
