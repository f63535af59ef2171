// The helm screen's state shared by its screen, lists and gauges (and read by the tests). Valid
// while the screen runs.
#pragma once

#include "game/station/picture.h"

struct ListDevice;
struct QVSystem;
struct ScrollDevice;
struct Ship;

enum HelmView : int { kHelmSectorView = 0, kHelmSystemView = 1 };

// The map area, the lists and the panels in the 640 x 480 window.
constexpr int kHelmMapX = 49;
constexpr int kHelmMapY = 53;
constexpr int kHelmMapSize = 257;

struct HelmState {
    Ship* ship = nullptr;
    int quadrant[3] = {};
    int sector[3] = {};
    int system[3] = {};
    QVSystem* ownRecord = nullptr;
    int cursor[3] = {};
    QVSystem* cursorRecord = nullptr;
    int view = kHelmSectorView;
    bool engage = false;
    int transition = 0;  // +1 into System view, -1 out, 0 none
    double transitionStart = 0.0;
    bool mousePressed = false;
    bool pressInMap = false;
    int pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    bool bodyPicked = false;
    float zoomStep = 0.01f;
    double gaugeTime = 0.0;
    double panelTime = 0.0;
    Picture sheet{};
    Picture grid{};       // the sector grid, 257 x 257
    Picture backdrop{};   // the System-view picture, 257 x 257
    Picture ladder{};     // "%chelmt.gfx"
    Picture thermo[4]{};  // warp empty and full, impulse empty and full
    // Lists (helm_lists.cpp).
    ListDevice* objectives = nullptr;
    ListDevice* places = nullptr;
    ScrollDevice* placeBar = nullptr;
    char** systemTexts = nullptr;
    int systemTextCount = 0;
    char** localTexts = nullptr;
    int localTextCount = 0;
    char** sectorNames = nullptr;
    int sectorNameCount = 0;
    char** bodyNames = nullptr;
    int bodyNameCount = 0;
    // Gauges (helm_gauges.cpp): warp slider, warp power, impulse power, impulse slider.
    ScrollDevice* gauges[4] = {};
};

HelmState& helmState();

// Screen services the lists call (helm.cpp).
void helmDrawGridCursor(int x, int y, int colour);
int helmHighlightColour();
// The palette index of a colour of 5-bit components.
int helmColour(int r, int g, int b);
// Two system triples are the same.
bool helmSameTriple(const int a[3], const int b[3]);
// The type-ahead of the place list is running.
bool helmTypeAhead();
