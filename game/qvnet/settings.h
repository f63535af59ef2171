// The game settings record of a network game: scenario kind and choice, victory condition,
// difficulty, speed, the point budget and the ships that may be bought. The lobby keeps a working
// and an agreed copy; the host sends the agreed one to the players (message 30). The ship lists
// never travel: each machine rebuilds them from its own scenario catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NetPacket;

constexpr uint8_t kNetMsgGameSettings = 30;
constexpr int kGameSettingsRaces = 7;

struct GameSettingsShip {
    std::string name;
    int32_t cost = 0;
    bool operator==(const GameSettingsShip&) const = default;
};

class GameSettings {
public:
    GameSettings() = default;
    GameSettings(const GameSettings& other);
    GameSettings& operator=(const GameSettings& other);
    ~GameSettings() { destroy(); }

    // The reset values; the ship lists are kept.
    void reset();
    void assign(const GameSettings& other);
    // Null clears the script.
    void setStartScript(const char* text);
    void setKind(int16_t value) { kind = value; }
    // Appends the settings message body (fields in wire order).
    void write(NetPacket& message) const;
    // Reads a settings message body into this record as it stands, without checks.
    void read(NetPacket& message);
    void destroy();
    bool isOverBudget(int32_t points) const { return maxShipPoints != -1 && points > maxShipPoints; }

    int16_t kind = 0;            // 0 campaign, 1 quick match
    int16_t victoryCondition = 0;  // 0 conquest, 1 kills, 2 time limit
    int16_t gameType = 0;        // 0 closed, 1 open
    int16_t timeLimit = 1;       // minutes
    bool basesRepair = true;
    int16_t difficulty = 0;
    int16_t killGoal = 1;
    bool teamSharePoints = true;
    int32_t maxShipPoints = -1;  // -1 unlimited
    int32_t campaignIndex = -1;
    int32_t quickMatchIndex = -1;
    double gameSpeed = 1.0;
    char* startScript = nullptr;  // owned; null when none
    std::vector<GameSettingsShip> ships[kGameSettingsRaces];
};

// A received settings message read into `out` only when every field is in range (kind 0..1,
// victory 0..2, game type 0..1, difficulty 0..5, a finite speed in 5/6..6/5) and the body is
// whole; otherwise false with a debug line naming the field, and `out` is untouched.
bool gameSettingsReadChecked(NetPacket& message, GameSettings& out);
