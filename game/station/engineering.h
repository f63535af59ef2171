// The engineering station (station 2): the power of the ship's generators spread over its systems
// with sliders, priorities and on/off buttons, the weapon-mount panel, the medical state, the
// power gauges, the eight power macros and the self-destruct button; and the figures of it that
// other stations and the HUD reports show the same way.
#pragma once

struct Resource;
struct Ship;

// The power percentage the engineering screen shows for a system: 0 unless it is powered (a system
// with subsystems: unless one of its unmarked subsystems is), else trunc(100 x output / the
// output at power-low); the ship's ECM shows trunc(100 x output). Never negative; 0 for a null
// system or one whose output at power-low is 0.
int resourceChargePercent(const Resource* resource);
// Without subsystems: the powered bit; with them: any unmarked subsystem powered. 0 for null.
int resourceIsPowered(const Resource* resource);

// The rows the station shows for a ship, in build order, missing systems left out: label, system,
// kind (0 general, 1 impulse, 2 warp, 3 medical, 4 shields or weapon bank, 5 cloak) and the box of
// the row's power slider (kinds 0..2) or on/off button (kinds 3..5). Power macros record them.
struct EngRowSpec {
    const char* label;
    Resource* resource;
    int kind;
    int x, y, w, h;
};
constexpr int kEngMaxRows = 24;
int engineeringRowSpecs(Ship* ship, EngRowSpec* out);

// Runs the station on the ship until it is left.
void engineeringStationRun(Ship* ship);
