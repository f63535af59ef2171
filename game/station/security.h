// The security station (station 6): the screen with its power controls and target cycling
// (security.cpp), the four boarding teams kept in the ship record with their orders (form,
// objective, Transport, Retrieve; security_teams.cpp) and the status panels of the teams, our
// ship, the target, the transporter lock and the target's systems (security_panels.cpp). The
// station loop runs securityScreen; the verbal orders look teams up through secuTeamTargeting.
#pragma once

#include "game/station/picture.h"

struct Resource;
struct ScrollDevice;
struct Ship;

// The ten sabotage locations; any other index stands for the bridge.
constexpr int kSecuLocations = 10;
// The system name of a location ("bridge" for any other index), and its label ("Capture" for any
// other index; secuBoarderLabel gives "Bridge" there, as the enemy list shows it).
const char* secuLocationResource(int index);
const char* secuLocationLabel(int index);

struct SecurityState {
    Ship* ship = nullptr;
    int selectedTeam = 0;       // 0 none, 1..4
    int pendingObjective = -1;  // for the next team formed: -1 capture, 0..9 a location
    double generation = 0.0;    // the ship's total generation, taken at entry
    double lastRefresh = 0.0;   // system seconds
    Picture sheet{};
    Picture freePanel{};
    Picture busyPanel{};
    ScrollDevice* securityPower = nullptr;
    ScrollDevice* transporterPower = nullptr;
    ScrollDevice* marines = nullptr;
};

SecurityState& securityState();

void securityScreen(Ship* ship);
// Button callbacks (event 0 press, 1 release): 0..3 the teams, 7 Retrieve, 8 Transport, 11 Next,
// 12 Prev, 13 SecuOn, 14 SecuPr, 15 TransOn, 16 TransPr; the location buttons -1 (Capture) and
// 0..9 act on press.
int secuOnButton(int value, int event);
int secuOnLocationButton(int value, int event);
// The two power sliders' change and draw functions.
void secuOnPowerSlider(int value);
void secuDrawPowerSlider(int x, int y, int w, int h);
// A power slider's position for the resource: 0..100 of half the generation above its power low;
// 0 when there is nothing to share (half the generation not above power low).
int secuPowerSliderValue(const Resource* resource, double generation);
// The station's key handling: F1 (315) lowers our shields, F2 (316) the target ship's.
void secuKey(int code);
// One refresh of the sliders and panels (the loop's 0.03 s step), with the marines slider
// following the healthy marines.
void secuRefresh();

// ---- Teams ----

// 1..4 for the first of the ship's teams sent to the target, 0 when none or either is null.
int secuTeamTargeting(const Ship* ship, const Ship* target);
void secuSetTeamButtons(int team);
void secuSelectTeam(int team);
// The Security system's pending sabotage targets: (name, "bridge"), or ("bridge") alone.
void secuSetPendingTargets(Ship* ship, const char* name);
void secuOnMarinesSlider(int value);
int secuFirstFormedTeam(const Ship* ship);
int secuTeamForNewMarines(const Ship* ship);
// Transport and Retrieve (the release of their buttons).
void secuTransport();
void secuRetrieve();
// The ship delete callback: teams and the pending retarget forget a freed ship.
void secuShipDeleted(Ship* ship);
// 1 while a retarget of the aboard party waits.
int secuRetargetPending();

// ---- Panels ----

void secuDrawTeamPanel(int team);
void secuShowTeamPanel(int team);
void secuDrawSecurityPanel(Ship* ship);
void secuDrawTargetPanel(Ship* ship);
void secuDrawTransporterLock(Ship* ship);
void secuDrawLocationStatus(Ship* ship);
// The words of the panels: a security power share of the generation, and the label of an enemy
// party's first sabotage target.
const char* secuPowerWord(float share);
const char* secuBoarderLabel(const char* target);
