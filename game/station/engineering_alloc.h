// The engineering module's two allocation screens of the player's ship, each with the ship turning
// in a 3D view where systems are picked: the energy allocation screen (alert level, a system on
// and off, emergency power, the transporter) and the damage allocation screen (the repair rates of
// engineering_rates.h, one lock per system). Each offers a button that leaves it for the other.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

// Run the screens from the energy or the damage screen until the player leaves them (Esc, the
// station strips) or the ship is gone; the "GotoDamage" and "GotoEnergy" buttons pass between them.
void engAllocationScreenRun(Ship* ship);
void engDamageScreenRun(Ship* ship);

// The screens in steps, for the runs above and for tests.
void engDamageScreenEnter(Ship* ship);
void engDamageScreenFrame(int code);
void engAllocationScreenEnter(Ship* ship);
void engAllocationScreenFrame(int code);
void engAllocScreenLeave();

// The buttons' callback (values below) and the view's pick: the system of that list index becomes
// the selected one.
enum : int {
    kEngAllocGotoEnergy = 200,
    kEngAllocGotoDamage = 201,
    kEngAllocTransporter = 202,
    kEngAllocReset = 203,
    kEngAllocGreen = 204,
    kEngAllocYellow = 205,
    kEngAllocRed = 206,
    kEngAllocEngage = 207,
    kEngAllocEmergency = 208,
    kEngAllocLock = 300,    // + the system's index: "sliderwin%d"
    kEngAllocSystem = 400,  // + the system's index: the system's button of the column
};
int engAllocButton(int value, int event);
void engAllocSelect(int index);

// The damage picture's tint of a system: U the largest damage (1 - efficiency) of the system and
// its subsystems that are neither hidden nor destroyed, V = 1 - (1 - U)^2; red min(1, 2V), green 1
// below V 0.5 and falling to 0 at 1, blue 0. A destroyed system is black; one not operational
// beyond V 0.9 has no green and a red that ramps with the clock (ms).
struct EngTint {
    float r, g, b;
};
EngTint engDamageTint(const Resource* system, uint32_t ms);

// What the screens show, for tests.
struct EngAllocView {
    int screen;    // 0 none, 1 energy, 2 damage
    int selected;  // the selected system's index, -1 none
    int systems;
    int alert;     // the alert level last chosen on the energy screen (-1 none)
    bool emergency;
    const char* fraction[20];  // the damage screen's "%03d%%" of each system
};
EngAllocView engAllocView();
