// The scan readouts: what the player's ship perceives of another ship or of a celestial body, as
// numbers and short texts. Surface distances and range bands (read all over the game), the name
// readout of a target, measurements blurred by the sensor level, a heading text, the detail texts
// of planets, moons, suns and asteroids, the class names of inhabited bodies and the class-code
// packing the star-system editor edits them with. Every visible word is a text of the "oxb_"
// string table. The panels that print them come after the readouts.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct WorldObject;

// Target kinds: what the second argument of the readouts is.
constexpr int kScanKindShip = 32;
constexpr int kScanKindPlanet = 128;
constexpr int kScanKindMoon = 256;
constexpr int kScanKindSun = 512;
constexpr int kScanKindAsteroid = 1024;
// The names ship code has used for a ship and any space object.
constexpr int kScanShipModel = kScanKindShip;
constexpr int kScanObject = kScanKindPlanet;

// Range bands: 32 beyond 50000; else 16 (+8 inside 25000); +4 inside 12500, +2 inside 20000,
// +1 inside 2500; plus the bit of each weapon bank inside its range (kScanBankBits by bank). The
// sensor words replace the whole word when the ship's Sensors cannot see.
constexpr uint32_t kRangeFar = 32;
constexpr uint32_t kRangeMid = 16;
constexpr uint32_t kRangeNear = 8;
constexpr uint32_t kScanBankBits[5] = {0x200, 0x40, 0x80, 0x100, 0x400};
constexpr uint32_t kScanNoSensors = 0x1000;  // no Sensors system, or not operational
constexpr uint32_t kScanSensorsOff = 0x800;  // Sensors not online

// Fills the string-number tables; the ship module runs them at start and shut-down.
void scanInit();
void scanShutdown();

// The class code of an inhabited body: technology << 8 | allegiance << 4 | life form.
int scanPackClassCode(int allegiance, int technology, int life);
void scanUnpackClassCode(int code, int* allegiance, int* technology, int* life);
// The class names by index; an index outside the list (5, 5, 9 entries) writes the debug warning
// "WARNING: obsolete solar system file." and takes index 0.
const char* scanLifeName(int index);
const char* scanTechName(int index);
const char* scanLiegeName(int index);
// The three lists with their indexes, one debug line each.
void scanDebugLife();
void scanDebugTech();
void scanDebugLiege();

// The target kind of a world object's type (planet 128, asteroid 1024, moon 256, sun 512), else 0.
int scanKindOfType(int type);
// A body's code word (class code << 16 | size class << 8 | surface or spectral type), 0 without a
// record.
int32_t scanBodyCode(const WorldObject* body);

// Squared distance between the surfaces (centre distance less both radii; 0 when they overlap or
// either side has no model). The target is a ship for kind 32 and a world object for kinds 128,
// 256, 512 and 1024; any other kind measures nothing (0).
float scanSurfaceDistanceSq(const Ship* from, const void* to, int kind);
// The same to a model directly.
float scanSurfaceDistanceSqToModel(const Ship* from, const Object3D* model);

// The range bands of a squared surface distance; the second form never looks at the sensors.
uint32_t scanSensorBands(const Ship* ship, float distanceSq);
uint32_t scanRangeBits(const Ship* ship, float distanceSq);
inline uint32_t scanRangeBands(const Ship* ship, float distanceSq)
{
    return scanRangeBits(ship, distanceSq);
}

// The name readout of a target at a sensor level. The text is not the caller's: a name, an empty
// text, or a string-table text that stays valid for the next few string-table reads.
const char* scanTargetName(const Ship* viewer, const void* target, int kind, float level);
// 1 when the viewer's Sensors see and it perceives the target above level 0.
int scanCanDetect(Ship* viewer, Ship* target);

// The blur of a reading at a level: uniform in [1 - (1 - x)/2, 1 + (1 - x)/2), 1 above level 1.
float scanNoiseFactor(float level);
float scanNoisyMass(const Ship* ship, float level);
float scanNoisyDiameter(const Ship* ship, float level);
float scanNoisySpeed(const Ship* ship, float level);
// Healthy, wounded and critical of the crew and the security team.
int scanCrewCount(Ship* ship);
// "%03d-mark-%d": the ship's heading blurred at level + 0.5 (out holds at least 40 characters);
// empty without a ship or model.
void scanBearingText(char* out, const Ship* ship, float level);
// The heading text of a heading vector (the third column of an orientation).
void scanHeadingText(char* out, float h0, float h1, float h2);
// Six texts of a body, each in its own module buffer overwritten by the next call; extra is empty.
void scanBodyDetails(const WorldObject* body, const char** mass, const char** size, const char** classLine,
                     const char** lineA, const char** lineB, const char** extra);

// Set while the star-system editor runs on the science screen: bodies read in full.
extern int scanEditorActive;

// ---- The scan panels (a column of lines in the box 514, 219, 110 x 112) ----

// Draws the ship panel; systems lists count systems of the target, selected the one whose lines
// are shown (-1 none). Nothing without a viewer or a target.
void scanDrawShipPanel(Ship* viewer, Ship* target, Resource** systems, int count, int selected);
// The same at a sensor level the caller gives (the level the viewer perceives the target at).
void scanDrawShipPanelAtLevel(Ship* viewer, Ship* target, float level, Resource** systems, int count, int selected);
// Draws the celestial panel; nothing without a viewer or a body.
void scanDrawBodyPanel(Ship* viewer, const WorldObject* body);
// The lines of one system of the ship panel and the class lines of a planet or moon; each advances
// the cursor by the lines printed.
void scanDrawHullLines(Ship* target, int* cursor, Resource** systems, int index);
void scanDrawCloakLines(Ship* target, int* cursor, Resource** systems, int index);
void scanDrawDisruptorLines(Ship* target, int* cursor, Resource** systems, int index);
void scanDrawTractorLines(Ship* target, int* cursor, Resource** systems, int index);
void scanDrawTransporterLines(Ship* target, int* cursor, Resource** systems, int index);
void scanDrawBodyClassLines(const WorldObject* body, int* cursor);
// The texts the last panel printed, line by line (title first), for the screens and tests that
// read back what a panel shows.
int scanPanelLineCount();
const char* scanPanelLine(int index);
