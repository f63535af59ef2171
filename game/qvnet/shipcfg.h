// Ship configurations of a network game: the ship a slot flies, its name, crew and marines with
// their experience, and six elite officers, all paid from a point budget. Holds the record and
// its wire form (inside the slot messages 6 and 8), the point costs, and the reader of the crew
// and marines defaults from the ship definition files (cached per ship for the run).
#pragma once

#include <cstdint>

class NetPacket;
class GameSettings;

constexpr int kShipConfigNameSize = 256;
constexpr int kShipConfigOfficers = 6;
// Counts and experience a peer may send; anything else is refused.
constexpr int16_t kShipConfigMaxPeople = 9999;
constexpr float kShipConfigMinExperience = 1.0f;
constexpr float kShipConfigMaxExperience = 9999.0f;

// The module's cost tables (the network scripts change them).
extern int32_t shipcfgOfficerCost[kShipConfigOfficers];
extern int32_t shipcfgBaseCost[2];
extern int32_t shipcfgStepCost[2];
void shipcfgResetCosts();

struct ShipDefaults {
    int32_t crew = 0;
    int32_t marines = 0;
    int32_t capacity = 0;
};

class ShipConfiguration {
public:
    ShipConfiguration() { reset(true); }

    // Counts 0, experiences 1.0, no officers; the name becomes "None" only with resetName.
    void reset(bool resetName);
    void assign(const ShipConfiguration& other);
    // Copies the name into out (size bytes); the length plus one.
    int copyName(char* out, int size) const;
    void setName(const char* text);
    void write(NetPacket& message) const;
    // The wire form as it stands, without checks.
    void read(NetPacket& message);
    // Crew := the ship's default crew, marines := its default marines.
    void applyShipDefaults(const char* shipName);

    // group 0 crew, 1 marines.
    int32_t personCost(int group) const;
    int32_t groupPoints(int group) const;
    int32_t officerPoints() const;
    // The people and officers plus the slot's ship cost in the agreed ship lists.
    int32_t configurationPoints(int slot) const;

    char name[kShipConfigNameSize];
    int16_t crew;
    int16_t marines;
    float crewExperience;
    float marinesExperience;
    uint8_t eliteOfficers[kShipConfigOfficers];
};

// A configuration of a slot message read and checked: false, with a debug line naming the
// message type and the field, when crew or marines lie outside 0..9999 or an experience is not a
// finite number in 1.0..9999.0.
bool shipcfgReadChecked(NetPacket& message, ShipConfiguration& out, int messageType);

// One line of a ship definition file (at most 255 characters, no line end).
void shipcfgParseLine(const char* line, ShipDefaults& defaults);
// Reads the lines of a ship definition held in text (length bytes) into defaults: "Crew:
// capacity: default crew" and "Marines: default marines"; every other line is skipped.
void shipcfgParseLines(const char* text, int length, ShipDefaults& defaults);
// Reads the ship's definition file found through the ship catalogue; false when it has no
// catalogue entry or the file does not open.
bool shipcfgLoadShipSystems(ShipDefaults& record, const char* shipName);
// The defaults of a ship, read once per run ({1, 1, 2} for a ship that cannot be read).
ShipDefaults getShipDefaults(const char* shipName);
void shipcfgClearDefaults();

// The points counted against a slot's budget, the edited configuration standing for slot s.
int32_t totalPoints(const ShipConfiguration& configuration, int slot);
// The cost of a ship in a settings record's lists (0 when outside them).
int32_t shipcfgShipCost(const GameSettings& settings, int race, int ship);
