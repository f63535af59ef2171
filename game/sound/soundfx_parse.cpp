/*
 * Turns the effect layer's names and text data into numbers and records. Effect and crew position
 * names are looked up in fixed tables, and both text formats are cut into fields at ':', with
 * empty fields dropped. A catalogue line is cut in place, so its result points into the caller's
 * buffer, while the resource reports are built from copies of their text. Lines that lack required
 * fields are skipped and do not end the reading. Nothing is remembered between calls.
 */
#include "game/sound/soundfx_parse.h"

#include "game/sound/soundfx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The position of a name is its id, so the order must not change: entry 72 is kSfxCloak, and
// entries 76 to 81 are the engine rumbles. Entry 56 shares its id with unknown names.
constexpr const char* kNames[kSfxIdCount] = {
    "BRIDGE_ENGINE_RUMBLE",
    "BRIDGE_COMPUTER_AMBIENT_ORISANT",
    "BRIDGE_COMPUTER_AMBIENT_TARVESH",
    "BRIDGE_COMPUTER_AMBIENT_SEVRANI",
    "BRIDGE_COMPUTER_AMBIENT_QUESSAN",
    "BRIDGE_COMPUTER_AMBIENT_PELLORAN",
    "BRIDGE_COMPUTER_AMBIENT_VASK",
    "BRIDGE_COLLISION_ALERT",
    "BRIDGE_GENERAL_ALERT_ORISANT",
    "BRIDGE_GENERAL_ALERT_TARVESH",
    "BRIDGE_GENERAL_ALERT_SEVRANI",
    "BRIDGE_GENERAL_ALERT_QUESSAN",
    "BRIDGE_GENERAL_ALERT_PELLORAN",
    "BRIDGE_GENERAL_ALERT_VASK",
    "BRIDGE_ENGINE_STRESS",
    "BRIDGE_ESTOP_START",
    "BRIDGE_ESTOP_LOOP",
    "BRIDGE_ESTOP_END",
    "BRIDGE_EREVERSE_START",
    "BRIDGE_EREVERSE_LOOP",
    "BRIDGE_EREVERSE_END",
    "BRIDGE_BREAKDOWN_TUMBLE",
    "BRIDGE_WARP_RAMPUP",
    "BRIDGE_WARP_IDLE",
    "BRIDGE_WARP_ACCEL",
    "BRIDGE_WARP_BOOM",
    "BRIDGE_WARP_DECEL",
    "INTERFACE_BUTTON_COMPUTER",
    "INTERFACE_BUTTON_MECHANICAL",
    "INTERFACE_SLIDER",
    "ENGSTATION_AMBIENT",
    "ENGSTATION_SELF_DESTRUCT_BUTTON_TOUCH",
    "ENGSTATION_SELF_DESTRUCT_BUTTON_MECHANICAL",
    "ENGSTATION_POWER_ON",
    "ENGSTATION_POWER_OFF",
    "COMMSTATION_AMBIENT",
    "COMMSTATION_HAIL_FREQ_OPEN",
    "SECSTATION_AMBIENT",
    "SECSTATION_TRANSPORT_OUT",
    "SECSTATION_TRANSPORT_IN",
    "MEDSTATION_AMBIENT",
    "SCISTATION_AMBIENT",
    "LIBSTATION_AMBIENT",
    "WEAPONS_PRIMARY_HIT_SHIELD",
    "WEAPONS_PRIMARY_HIT_HULL",
    "WEAPONS_SECONDARY_HIT_SHIELD",
    "WEAPONS_SECONDARY_HIT_HULL",
    "WEAPONS_PRIMARY_HIT_SHIELD_INTERNAL",
    "WEAPONS_PRIMARY_HIT_HULL_INTERNAL",
    "WEAPONS_SECONDARY_HIT_SHIELD_INTERNAL",
    "WEAPONS_SECONDARY_HIT_HULL_INTERNAL",
    "WEAPONS_PHASER_NORMAL_ORISANT",
    "WEAPONS_PHASER_NORMAL_QUESSAN",
    "WEAPONS_PHASER_NORMAL_VASK",
    "WEAPONS_PHASER_NORMAL_PELLORAN",
    "WEAPONS_PHASER_ASSAULT",
    "WEAPONS_DISRUPTOR_NORMAL",
    "WEAPONS_DISRUPTOR_HEAVY",
    "WEAPONS_PHOTON_NORMAL",
    "WEAPONS_PHOTON_HEAVY",
    "WEAPONS_PLASMA_HEAVY",
    "WEAPONS_PLASMA_MEDIUM",
    "WEAPONS_PLASMA_LIGHT",
    "WEAPONS_PLASMA_VASK",
    "WEAPONS_MULTI_FIRE",
    "WEAPONS_MULTI_BURST",
    "WEAPONS_ACTIVE_GUIDANCE_FIRE",
    "WEAPONS_BALLISTIC_FIRE",
    "WEAPONS_CFDIC_FIRE",
    "WEAPONS_FMPA_FIRE",
    "WEAPONS_FMPA_HIT_SHIELD",
    "WEAPONS_ANTIMATTER_FIELD",
    "WEAPONS_CLOAK",
    "WEAPONS_DECLOAK",
    "WEAPONS_COLLISION_MAJOR",
    "WEAPONS_COLLISION_MINOR",
    "WEAPONS_ENGINE_RUMBLE_ORISANT",
    "WEAPONS_ENGINE_RUMBLE_TARVESH",
    "WEAPONS_ENGINE_RUMBLE_SEVRANI",
    "WEAPONS_ENGINE_RUMBLE_QUESSAN",
    "WEAPONS_ENGINE_RUMBLE_PELLORAN",
    "WEAPONS_ENGINE_RUMBLE_VASK",
    "WEAPONS_TRACTOR_REPEL",
    "WEAPONS_TRACTOR",
    "WEAPONS_TRACTOR_ON",
    "WEAPONS_TRACTOR_OFF",
    "WEAPONS_TRACTOR_SUSTAIN",
    "WEAPONS_GDDS",
    "WEAPONS_GDDS_ON",
    "WEAPONS_GDDS_OFF",
    "WEAPONS_GDDS_SUSTAIN",
    "WEAPONS_GHRC",
    "WEAPONS_GHRC_ON",
    "WEAPONS_GHRC_OFF",
    "WEAPONS_GHRC_SUSTAIN",
    "WEAPONS_QCB",
    "WEAPONS_QCB_ON",
    "WEAPONS_QCB_OFF",
    "WEAPONS_QCB_SUSTAIN",
    "WEAPONS_QCB_DAMAGE",
    "WEAPONS_WEB",
    "WEAPONS_WEB_ON",
    "WEAPONS_WEB_OFF",
    "WEAPONS_WEB_SUSTAIN",
    "WEAPONS_WEB_CAGE_OFF",
    "TERRAIN_TURBULENCE_HEAVY",
    "TERRAIN_TURBULENCE_LIGHT",
    "GASGIANT_HURRICANE_HOWL",
    "CORONA_HEAT_DAMAGE",
    "BLACKHOLE_EVENT_HORIZON_HOWL",
    "NEBULA_AMBIENT",
    "NEBULA_VIDEO_STATIC",
    "PLANETARY_RING_AMBIENT",
    "ASTEROID_BELT_AMBIENT",
    "EXPLOSION_GENERAL_SEVERE",
    "EXPLOSION_GENERAL_MEDIUM",
    "EXPLOSION_GENERAL_SMALL",
    "EXPLOSION_GINSU",
};

// Fields 0 to 11 are the fixed settings of an effect; pairs of file and volume follow from here.
constexpr int kFirstPairField = 12;

// Any other text, a misspelt name included, reads as detail 0.
int detailFromName(const char* text)
{
    if (std::strcmp(text, "DETAIL_MED") == 0) {
        return 1;
    }
    if (std::strcmp(text, "DETAIL_HIGH") == 0) {
        return 2;
    }
    return 0;
}

// Reads a leading decimal number and ignores what follows it; text without one gives 0, with no
// error reported.
int toInt(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// Fields of a line: separators are ':' and the line end, and repeated separators count as one.
std::vector<std::string> splitFields(std::string_view line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        // Without a further ':' the find gives npos, which min turns into the line's end. For
        // "A::B" the ends are 1, 2 and 4: the second makes an empty field and is passed over,
        // leaving "A" and "B".
        const size_t end = std::min(line.find(':', at), line.size());
        if (end > at) {
            fields.emplace_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return fields;
}

// Copies a clip name, cut to the record's room.
void copyClip(char (&out)[kSfxClipChars + 1], const std::string& prefix, const std::string& clip)
{
    // The size includes the terminator, so a name that is too long is cut and still ends in a
    // zero.
    std::snprintf(out, sizeof out, "%s%s", prefix.c_str(), clip.c_str());
}

constexpr const char* kMalformed = "Malformed resource status message line\n";

// One event line of a block; false when the line lacks the report's fields.
bool readEvent(const std::vector<std::string>& f, const std::string& facing, ResourceEvent* e)
{
    *e = ResourceEvent{};
    e->threshold = -1.0f;
    // Index of the speaker field. It is 1 right after the keyword, and 2 for "Efficiency", whose
    // field 1 is the threshold.
    size_t at = 1;
    // Field 0 exists because sfxParseReports keeps no empty field list.
    if (f[0] == "Destroyed") {
        e->kind = kReportDestroyed;
    } else if (f[0] == "BackOnline") {
        e->kind = kReportBackOnline;
    } else if (f[0] == "Repaired") {
        e->kind = kReportRepaired;
    } else if (f[0] == "Efficiency") {
        e->kind = kReportEfficiency;
        if (f.size() < 2) {
            std::printf("%s", kMalformed);
            return false;
        }
        // The file gives a percentage: 75 becomes 0.75.
        e->threshold = std::strtof(f[1].c_str(), nullptr) * 0.01f;
        at = 2;
    } else {
        // An unknown keyword is reported but the line is still read, as a destroyed event.
        std::printf("%s", kMalformed);
        e->kind = kReportDestroyed;
    }
    // Without its speaker, clip, wait and priority an event says nothing: it is skipped.
    if (f.size() < at + 4) {
        std::printf("%s", kMalformed);
        return false;
    }
    e->speaker = sfxPositionFromName(f[at].c_str());
    // The facing is put directly before the clip name, without a space; it is empty for a report
    // that is not per facing.
    copyClip(e->clip, facing, f[at + 1]);
    e->wait = std::strtof(f[at + 2].c_str(), nullptr);
    e->priority = toInt(f[at + 3].c_str());
    // The follow-up report needs its five fields complete. A "Destroyed" line has it from 10
    // fields on, an "Efficiency" line from 11; with fewer, the extra fields are ignored and the
    // first report stands alone.
    if (f.size() >= at + 9) {
        e->hasSecond = 1;
        e->secondSpeaker = sfxPositionFromName(f[at + 4].c_str());
        copyClip(e->secondClip, facing, f[at + 5]);
        e->secondWait = std::strtof(f[at + 6].c_str(), nullptr);
        e->secondPriority = toInt(f[at + 7].c_str());
        e->delay = static_cast<float>(toInt(f[at + 8].c_str()));
    }
    return true;
}

bool startsWith(std::string_view line, std::string_view prefix)
{
    // substr stops at the end of a short line, which then simply compares unequal.
    return line.substr(0, prefix.size()) == prefix;
}

}  // namespace

int sfxIdFromName(const char* name)
{
    if (std::strcmp(name, "NO_ALTERNATE") == 0) {
        return -1;
    }
    for (int id = 0; id < kSfxIdCount; ++id) {
        if (std::strcmp(name, kNames[id]) == 0) {
            return id;
        }
    }
    return kSfxUnknownId;
}

// As a mask of position bits the -1 for an unknown name has each bit set, so the names must match
// exactly, case included.
int sfxPositionFromName(const char* name)
{
    static constexpr struct {
        const char* name;
        int bit;
    } kPositions[] = {
        {"CAPTAIN", 0x1},   {"FIRSTOFFICER", 0x2}, {"WEAPONS", 0x4},   {"SECURITY", 0x8},
        {"HELM", 0x10},     {"COMM", 0x20},        {"SCIENCE", 0x40},  {"ENGINEER", 0x80},
        {"MEDICAL", 0x100}, {"COMPUTER", 0x200},   {"OFFSHIP", 0x400},
    };
    for (const auto& p : kPositions) {
        if (std::strcmp(name, p.name) == 0) {
            return p.bit;
        }
    }
    return -1;
}

// Returns 1 for a usable line and 0 for one to skip, when the output may be partly written. The
// line is modified, and the file names in the output point into it, so the buffer must outlive
// their use.
int sfxParseCatalogueLine(char* line, SfxCatalogueLine* out)
{
    if (line[0] == '#') {
        return 0;
    }
    // Without a line end strcspn gives the length, and the write lands on the existing terminator.
    line[std::strcspn(line, "\r\n")] = '\0';
    // Repeated separators count as one: an empty field is not a field.
    const char* fields[kFirstPairField + 2 * kSfxMaxPairs];
    int count = 0;
    char* save = nullptr;
    // The count limit keeps the fields array within bounds; fields beyond the last possible pair
    // are dropped.
    for (char* f = strtok_r(line, ":", &save); f != nullptr && count < kFirstPairField + 2 * kSfxMaxPairs;
         f = strtok_r(nullptr, ":", &save)) {
        fields[count++] = f;
    }
    // An effect needs its 12 settings and at least one pair, 14 fields in all.
    if (count < kFirstPairField + 2) {
        return 0;
    }
    out->id = sfxIdFromName(fields[0]);
    // Only "NO_ALTERNATE" gives a negative id here; an unknown name has become 56 and passes.
    if (out->id < 0) {
        return 0;
    }
    for (int q = 0; q < 3; ++q) {
        out->instances[q] = toInt(fields[1 + q]);
    }
    out->detail = detailFromName(fields[4]);
    out->alternate = sfxIdFromName(fields[5]);
    out->memStream = std::strcmp(fields[6], "MEMSTREAM") == 0 ? 1 : 0;
    out->minDistance = std::strtof(fields[7], nullptr);
    out->maxDistance = std::strtof(fields[8], nullptr);
    out->value = toInt(fields[9]);
    out->real1 = std::strtof(fields[10], nullptr);
    out->real2 = std::strtof(fields[11], nullptr);
    out->pairCount = 0;
    // The list ends at the first incomplete pair.
    for (int i = kFirstPairField; i + 1 < count; i += 2) {
        // With 17 fields the pairs start at 12 and 14, and field 16 is left over. The limit on
        // count also keeps pairCount within kSfxMaxPairs.
        out->files[out->pairCount] = fields[i];
        out->volumes[out->pairCount] = toInt(fields[i + 1]);
        ++out->pairCount;
    }
    return 1;
}

// First splits the text into lines, then walks them block by block. The size bounds the reading,
// so the text needs no terminator.
std::vector<ResourceReport> sfxParseReports(const char* text, size_t size)
{
    constexpr size_t kLineMax = 255;
    static constexpr const char* kFacings[] = {"Fwd", "Aft", "Port", "Stbd"};
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < size;) {
        const char* nl = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
        // A last line without a line end runs to the end of the text, and the step past it then
        // ends the loop.
        const size_t end = nl != nullptr ? static_cast<size_t>(nl - text) : size;
        std::string_view line(text + at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // A line longer than a line may be is not read: an empty one stands in its place.
        lines.push_back(line.size() <= kLineMax ? line : std::string_view());
        at = end + 1;
    }
    std::vector<ResourceReport> records;
    // The index moves inside the body, because a block takes several lines at once.
    for (size_t i = 0; i < lines.size();) {
        const std::vector<std::string> head = splitFields(lines[i]);
        ++i;
        if (head.empty() || head[0] != "ResourceBegin") {
            continue;
        }
        std::vector<std::vector<std::string>> eventLines;
        // A block ends at "ResourceEnd" or a comment; a block left open ends at the next one.
        for (; i < lines.size() && !startsWith(lines[i], "ResourceEnd") && !startsWith(lines[i], "#") &&
               !startsWith(lines[i], "ResourceBegin");
             ++i) {
            std::vector<std::string> f = splitFields(lines[i]);
            // Events past the limit are dropped, but their lines are still consumed as part of the
            // block.
            if (!f.empty() && eventLines.size() < kReportMaxEvents) {
                eventLines.push_back(std::move(f));
            }
        }
        if (head.size() < 2) {
            continue;
        }
        // A third field names a parent and makes four records. "ResourceBegin:Gun:Guns" gives "Fwd
        // Gun", "Aft Gun", "Port Gun" and "Stbd Gun", each with the parent "Guns"; without it
        // there is one record under the plain name.
        const bool perFacing = head.size() >= 3;
        for (int facing = 0; facing < (perFacing ? 4 : 1); ++facing) {
            const std::string prefix = perFacing ? kFacings[facing] : "";
            ResourceReport record;
            record.name = perFacing ? prefix + " " + head[1] : head[1];
            record.parent = perFacing ? head[2] : std::string();
            // The events are read anew for each facing because the prefix goes into their clip
            // names.
            for (const auto& f : eventLines) {
                ResourceEvent e;
                if (readEvent(f, prefix, &e)) {
                    record.events.push_back(e);
                }
            }
            // Stored even when none of its events could be read.
            records.push_back(std::move(record));
        }
    }
    return records;
}
