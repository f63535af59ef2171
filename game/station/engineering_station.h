// The engineering station's screen in steps, for the station loop and for tests that drive it
// frame by frame: entry, one frame with the frame's input code, and leaving.
#pragma once

struct Ship;

void engineeringStationEnter(Ship* ship);
void engineeringStationFrame(int code);
void engineeringStationLeave();

// The lamps of the two gauges: generation (lit, of those in state 2, in state 1 or 2) and
// consumption alike; all 0 without a ship or a total generation.
struct EngGaugeCounts {
    int generation, generationTwo, generationOne;
    int consumption, consumptionTwo, consumptionOne;
};
EngGaugeCounts engineeringGaugeCounts(Ship* ship, double total);

// What the open station shows: its rows' slider and priority positions (-1 without), the
// self-destruct state 0..3, the medical state, the mount rows of an open panel and save mode.
struct EngStationView {
    int rows;
    int slider[24];
    int priority[24];
    int destructState;
    int medicalState;
    int mountRows;
    bool saveMode;
};
EngStationView engineeringStationView();
// The player moving a row's power slider to a position; the self-destruct's confirmation time.
void engineeringStationSetSlider(int row, int position);
void engineeringStationSetDestructTime(double seconds);
