/*
 * Copies, sends and receives the rules of a network game. The object owns its start script as a
 * heap string, and the methods here replace it through setStartScript. The per-race ship lists are
 * copied by assign but do not travel: write and read leave them out. Received settings go through
 * gameSettingsReadChecked, which fills a temporary object and copies it over the current settings
 * only when its checks pass.
 */
#include "game/qvnet/settings.h"

#include <cmath>
#include <cstring>

#include "game/qvnet/netpacket.h"
#include "zwk/debug.h"

namespace {

char* duplicate(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

GameSettings::GameSettings(const GameSettings& other)
{
    // assign frees the previous startScript, so this relies on the class giving that pointer a
    // null initial value.
    assign(other);
}

GameSettings& GameSettings::operator=(const GameSettings& other)
{
    if (this != &other) {
        assign(other);
    }
    return *this;
}

// Leaves the ship lists as they are. The values set here pass the range checks of
// gameSettingsReadChecked.
void GameSettings::reset()
{
    kind = 0;
    victoryCondition = 0;
    gameType = 0;
    timeLimit = 1;
    basesRepair = true;
    difficulty = 0;
    killGoal = 1;
    teamSharePoints = true;
    maxShipPoints = -1;
    campaignIndex = -1;
    quickMatchIndex = -1;
    gameSpeed = 1.0;
    setStartScript(nullptr);
}

void GameSettings::assign(const GameSettings& other)
{
    if (this == &other) {
        return;
    }
    kind = other.kind;
    victoryCondition = other.victoryCondition;
    gameType = other.gameType;
    timeLimit = other.timeLimit;
    basesRepair = other.basesRepair;
    difficulty = other.difficulty;
    killGoal = other.killGoal;
    teamSharePoints = other.teamSharePoints;
    maxShipPoints = other.maxShipPoints;
    campaignIndex = other.campaignIndex;
    quickMatchIndex = other.quickMatchIndex;
    gameSpeed = other.gameSpeed;
    setStartScript(other.startScript);
    for (int r = 0; r < kGameSettingsRaces; ++r) {
        ships[r] = other.ships[r];
    }
}

void GameSettings::setStartScript(const char* text)
{
    // Copied before the old script is freed, so text may point into the current startScript.
    char* copy = duplicate(text);
    delete[] startScript;
    startScript = copy;
}

void GameSettings::write(NetPacket& message) const
{
    // Order and widths must match read field for field, as nothing on the wire names a field. A
    // campaignIndex of -1 goes out as 0xFFFFFFFF and reads back as -1.
    message.WriteShort(static_cast<uint16_t>(kind))
        .WriteShort(static_cast<uint16_t>(victoryCondition))
        .WriteShort(static_cast<uint16_t>(gameType))
        .WriteShort(static_cast<uint16_t>(timeLimit))
        .WriteBool(basesRepair)
        .WriteShort(static_cast<uint16_t>(difficulty))
        .WriteShort(static_cast<uint16_t>(killGoal))
        .WriteBool(teamSharePoints)
        .WriteInt(static_cast<uint32_t>(campaignIndex))
        .WriteInt(static_cast<uint32_t>(quickMatchIndex))
        .WriteString(startScript != nullptr ? startScript : "")
        .WriteInt(static_cast<uint32_t>(maxShipPoints))
        .WriteRaw8(gameSpeed);
}

void GameSettings::read(NetPacket& message)
{
    char script[kNetStringMax + 1];
    message.ReadShort(kind)
        .ReadShort(victoryCondition)
        .ReadShort(gameType)
        .ReadShort(timeLimit)
        .ReadBool(basesRepair)
        .ReadShort(difficulty)
        .ReadShort(killGoal)
        .ReadBool(teamSharePoints)
        .ReadInt(campaignIndex)
        .ReadInt(quickMatchIndex)
        .ReadString(script)
        .ReadInt(maxShipPoints)
        .ReadRaw8(gameSpeed);
    // The script is an empty string after a read even if the sender had none, because write sends
    // null as "".
    setStartScript(script);
}

void GameSettings::destroy()
{
    setStartScript(nullptr);
    for (auto& list : ships) {
        list.clear();
        // clear alone keeps the capacity; this asks the list to give its memory back too.
        list.shrink_to_fit();
    }
}

bool gameSettingsReadChecked(NetPacket& message, GameSettings& out)
{
    GameSettings in;
    in.read(message);
    const char* field = nullptr;
    // Length comes first, since the values of a body cut short mean nothing.
    if (message.Malformed()) {
        field = "length";
    } else if (in.kind < 0 || in.kind > 1) {
        field = "kind";
    } else if (in.victoryCondition < 0 || in.victoryCondition > 2) {
        field = "victory condition";
    } else if (in.gameType < 0 || in.gameType > 1) {
        field = "game type";
    } else if (in.difficulty < 0 || in.difficulty > 5) {
        field = "difficulty";
    } else if (!std::isfinite(in.gameSpeed) || in.gameSpeed < 5.0 / 6.0 - 1e-9 || in.gameSpeed > 6.0 / 5.0 + 1e-9) {
        field = "game speed";
    }
    if (field != nullptr) {
        debug_print("gameSettingsReadChecked: message %u dropped: bad %s\n", kNetMsgGameSettings, field);
        return false;
    }
    // The ship lists are the receiver's own.
    for (int r = 0; r < kGameSettingsRaces; ++r) {
        // read does not fill in.ships, and assign copies the lists along with the rest, so without
        // this step the receiver would lose its own.
        in.ships[r] = out.ships[r];
    }
    out.assign(in);
    return true;
}
