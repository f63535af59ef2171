/*
 * Prices a ship configuration in points, copies it, carries it in network messages and reads crew
 * figures out of ship definition text. A received configuration goes through shipcfgReadChecked,
 * which reads into a temporary record and hands it over with assign once the ranges hold. Points
 * build up in steps: personCost prices one person, groupPoints multiplies that by the head count,
 * and officerPoints sums the officers aboard. They work from shared global cost tables, so a
 * change to a table alters the points of existing configurations at the next call.
 */
#include "game/qvnet/shipcfg.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/qvnet/netpacket.h"
#include "zwk/debug.h"

// Indexed like eliteOfficers; with these values all six officers together cost 100 + 3 * 75 + 2 *
// 50 = 425.
int32_t shipcfgOfficerCost[kShipConfigOfficers] = {100, 75, 75, 75, 50, 50};
// Index 0 is the crew and 1 the marines, here and in the step costs.
int32_t shipcfgBaseCost[2] = {1, 1};
int32_t shipcfgStepCost[2] = {1, 1};

// The values must match the initialisers above, or a reset would give other prices than a fresh
// start.
void shipcfgResetCosts()
{
    static constexpr int32_t kOfficers[kShipConfigOfficers] = {100, 75, 75, 75, 50, 50};
    std::memcpy(shipcfgOfficerCost, kOfficers, sizeof kOfficers);
    shipcfgBaseCost[0] = shipcfgBaseCost[1] = 1;
    shipcfgStepCost[0] = shipcfgStepCost[1] = 1;
}

namespace {

int32_t clampPoints(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

}  // namespace

void ShipConfiguration::reset(bool resetName)
{
    if (resetName) {
        setName("None");
    }
    crew = 0;
    marines = 0;
    crewExperience = 1.0f;
    marinesExperience = 1.0f;
    std::memset(eliteOfficers, 0, sizeof eliteOfficers);
}

void ShipConfiguration::assign(const ShipConfiguration& other)
{
    // Without this test setName would have snprintf read and write the same buffer, which is
    // undefined.
    if (this == &other) {
        return;
    }
    setName(other.name);
    crew = other.crew;
    marines = other.marines;
    crewExperience = other.crewExperience;
    marinesExperience = other.marinesExperience;
    std::memcpy(eliteOfficers, other.eliteOfficers, sizeof eliteOfficers);
}

int ShipConfiguration::copyName(char* out, int size) const
{
    if (out != nullptr && size > 0) {
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
    }
    // The length is that of the whole name even when out received a cut copy, so a call with a
    // null out tells the buffer size needed.
    return static_cast<int>(std::strlen(name)) + 1;
}

void ShipConfiguration::setName(const char* text)
{
    std::snprintf(name, sizeof name, "%s", text != nullptr ? text : "");
}

// read takes the fields in exactly this order, so the two must change together.
void ShipConfiguration::write(NetPacket& message) const
{
    message.WriteString(name)
        .WriteShort(static_cast<uint16_t>(crew))
        .WriteFloat(crewExperience)
        .WriteShort(static_cast<uint16_t>(marines))
        .WriteFloat(marinesExperience);
    for (const uint8_t officer : eliteOfficers) {
        message.WriteBool(officer != 0);
    }
}

void ShipConfiguration::read(NetPacket& message)
{
    message.ReadString(name).ReadShort(crew).ReadFloat(crewExperience).ReadShort(marines).ReadFloat(marinesExperience);
    for (uint8_t& officer : eliteOfficers) {
        bool flag = false;
        message.ReadBool(flag);
        officer = flag ? 1 : 0;
    }
}

int32_t ShipConfiguration::personCost(int group) const
{
    const int g = group == 0 ? 0 : 1;
    float experience = g == 0 ? crewExperience : marinesExperience;
    // Peers' values are checked on arrival; a script's are kept within what a peer may send, so
    // the sums below stay far inside 32 bits.
    if (!std::isfinite(experience) || experience < 0.0f) {
        experience = 0.0f;
    }
    experience = std::fmin(experience, kShipConfigMaxExperience);
    // Each hundredth of experience above 1.0 costs one more step.
    const int64_t q = static_cast<int64_t>(experience * 100.0f - 100.0f + 0.5f);
    // With base and step at 1, experience 1.0 gives q = 0 and a price of 1 + 1 = 2; experience 1.5
    // gives q = 50 and a price of 1 + 51 = 52.
    return clampPoints(shipcfgBaseCost[g] + (q + 1) * static_cast<int64_t>(shipcfgStepCost[g]));
}

int32_t ShipConfiguration::groupPoints(int group) const
{
    // The product is formed in 64 bits: 9999 people at experience 9999 and the starting costs come
    // to 9999 * 999802, which is beyond INT32_MAX and is held at that limit.
    return clampPoints(static_cast<int64_t>(group == 0 ? crew : marines) * personCost(group));
}

int32_t ShipConfiguration::officerPoints() const
{
    int32_t sum = 0;
    for (int i = 0; i < kShipConfigOfficers; ++i) {
        if (eliteOfficers[i] != 0) {
            sum += shipcfgOfficerCost[i];
        }
    }
    return sum;
}

bool shipcfgReadChecked(NetPacket& message, ShipConfiguration& out, int messageType)
{
    ShipConfiguration in;
    in.read(message);
    const char* field = nullptr;
    const auto badExperience = [](float e) {
        // The finite test is needed on its own because NaN compares false with both limits.
        return !std::isfinite(e) || e < kShipConfigMinExperience || e > kShipConfigMaxExperience;
    };
    if (in.crew < 0 || in.crew > kShipConfigMaxPeople) {
        field = "crew";
    } else if (in.marines < 0 || in.marines > kShipConfigMaxPeople) {
        field = "marines";
    } else if (badExperience(in.crewExperience)) {
        field = "crew experience";
    } else if (badExperience(in.marinesExperience)) {
        field = "marines experience";
    }
    if (field != nullptr) {
        debug_print("shipcfgReadChecked: message %d dropped: bad %s\n", messageType, field);
        return false;
    }
    // Reached with all four numbers in range; on a refusal out keeps its former contents.
    out.assign(in);
    return true;
}

namespace {

// Skips blanks; the key is compared without regard to case.
bool keyIs(const char* line, size_t keyLength, const char* key)
{
    // Equal lengths are required first, so neither a shortened nor a longer key matches by its
    // beginning.
    return std::strlen(key) == keyLength && strncasecmp(line, key, keyLength) == 0;
}

}  // namespace

void shipcfgParseLine(const char* line, ShipDefaults& defaults)
{
    if (line[0] == '#') {
        return;
    }
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) {
        return;
    }
    const size_t keyLength = static_cast<size_t>(colon - line);
    const char* value = colon + 1;
    while (*value == ' ' || *value == '\t') {
        ++value;
    }
    if (keyIs(line, keyLength, "Crew")) {
        // "Crew: 400: 350" gives capacity 400, as strtol stops at the second colon, and crew 350;
        // without a second number the crew is 0.
        defaults.capacity = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        const char* second = std::strchr(value, ':');
        defaults.crew = second != nullptr ? static_cast<int32_t>(std::strtol(second + 1, nullptr, 10)) : 0;
    } else if (keyIs(line, keyLength, "Marines")) {
        defaults.marines = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    }
}

void shipcfgParseLines(const char* text, int length, ShipDefaults& defaults)
{
    // Lines of at most 255 characters, as the definition reader takes them.
    char line[256];
    int at = 0;
    while (at < length) {
        int n = 0;
        // One byte stays free for the terminator. A longer line is split, and its rest is parsed
        // as a line of its own.
        while (at < length && text[at] != '\n' && n < static_cast<int>(sizeof line) - 1) {
            line[n++] = text[at++];
        }
        if (at < length && text[at] == '\n') {
            ++at;
        }
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\0')) {
            --n;
        }
        line[n] = '\0';
        // An empty read ends the file, as for the definition reader.
        if (line[0] == '\0' && n == 0) {
            continue;
        }
        shipcfgParseLine(line, defaults);
    }
}
