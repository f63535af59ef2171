// How one ship perceives another, the scanner power it would need to see it, and the sensor
// falloff with distance. Perception records do not model sensor levels yet, so the AI sees every
// live ship plainly. The tuning values come from the resource-parameter defaults.
#pragma once

struct RResourceTuning;
struct Ship;

// 1 when the observer's AI currently sees the ship; 0 for a null or destroyed ship.
int CanSeeShip(Ship* observer, Ship* ship);
// The sensor level at which the observer perceives the observed ship: 1 for a live ship.
double GetSensorLevel(Ship* observer, Ship* observed, int flag);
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
// The distance from the observed ship to the observer.
double SensorDistance(const Ship* observer, const Ship* observed);
double SensorFalloffBetweenShips(const Ship* observer, const Ship* observed);
// What cloaking takes off a ship's sensor level: it grows linearly to 5.05 over 4 seconds.
double CloakSensorPenalty(double secondsCloaked);
