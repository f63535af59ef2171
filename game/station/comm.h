// The communications station (station 5): the hail list of the ship's Comm system with the
// contact's picture and the Hail button, the objectives ("Brief") or the communications log
// ("Log"), and seven escort orders; and the Comm system's set-up and signal strength.
#pragma once

struct Ship;

void commStation(Ship* ship);
// Gives the ship's Comm system the callback that ends each use after its frame (the ship loader).
void commResourceSetup(Ship* ship);
// The Comm system's output scaled by the squared distance between the ships: half beyond 50000,
// the output beyond 25000, twice beyond 12000, three times beyond 3000, else four times; 0 when a
// ship or the Comm system is missing.
float commSignalStrength(const Ship* ship, const Ship* other);

// The screen in steps, for the station loop and tests; the buttons' and the hail list's callbacks.
void commStationEnter(Ship* ship);
void commStationFrame(int code);
void commStationLeave();
int commButton(int value, int event);
int commEscortButton(int order, int event);
void commHailSelect(int row);
void commUpdateHailList();
// The information list's row drawing while it shows objectives: each row in its objective's
// state colour.
int commObjectiveRowDraw(int windowId, const char* text, int width, int heightLeft, int x, int y, int colour,
                         int flags, int index);
// What the screen shows: the information list's item count, the hail texts' count, the chosen
// escort order (-1 none), whether a hail is requested and the wingman the orders go to.
struct CommView {
    int infoItems;
    int hails;
    int order;
    bool hailRequested;
    const char* const* info;
    const Ship* escort;
    // How far each scroll bar runs: the list's items beyond those it shows at once.
    int infoRange;
    int hailRange;
};
CommView commStationView();
