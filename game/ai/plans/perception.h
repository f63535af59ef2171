// How one ship perceives another, the scanner power it would need to see it, and the sensor
// falloff with distance. What an agent sees lives in its perception records (perceivedship.h);
// the tuning values come from the resource-parameter defaults.
#pragma once

struct RResourceTuning;
struct Ship;

// 1 when the observer's agent currently sees the ship (its record has not missed it); 0 for a
// null ship.
int CanSeeShip(Ship* observer, Ship* ship);
// The sensor level at which the observer perceives the observed ship: its own full scanner
// output for itself or none, -100 for a dead ship, else the raw level, raised to the minimum
// while a chance sighting holds and to 1 for a cloaking ship that is not hostile. friendlyView
// skips the cloak of a team mate in a network game. The player's ship identifies what it
// perceives at 0.75 or better.
double GetSensorLevel(Ship* observer, Ship* observed, int friendlyView);
// The Scanners power at which the observer's level for the ship reaches the minimum (plus
// 0.001); 0 without working Scanners or when no power could do it, their power low for a dead
// ship or a blind cloaked observer.
double GetSensorPowerNeededToSee(Ship* observer, Ship* observed);

// The scanner falloff at distance d: 1 up to the near distance, the far level from the far
// distance on, falling logarithmically between them (halfway at the half-level distance).
double SensorFalloff(const RResourceTuning& tuning, double d);
// Its inverse: -1 above level 1, the near distance at 1, 1e30 below the far level.
double DistanceForSensorFalloff(const RResourceTuning& tuning, double level);
// As above with the tuning read from the resource-parameter defaults.
double DistanceForSensorFalloff(double level);
// The distance from the observed ship to the observer (ships do not launch probes to see with).
double SensorDistance(const Ship* observer, const Ship* observed);
double SensorFalloffBetweenShips(const Ship* observer, const Ship* observed);
// What cloaking takes off a ship's sensor level: it grows linearly to 5.05 over 4 seconds.
double CloakSensorPenalty(double secondsCloaked);
