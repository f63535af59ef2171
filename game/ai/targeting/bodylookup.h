// The atmosphere and asteroid belt of a celestial body, found by the body's name among the bodies
// of a star system. No state.
#pragma once

struct QVBody;
struct QVSystem;

// The atmosphere (layered body) or belt whose parent is the body of that name; none when the system
// has none.
QVBody* FindBodyAtmosphere(QVSystem* system, const char* bodyName);
QVBody* FindBodyBelt(QVSystem* system, const char* bodyName);
// The largest of an atmosphere's three radii.
double AtmosphereLargestRadius(const QVBody* atmosphere);
