#include "game/ship/radar.h"

#include "game/shell/datafile.h"
#include "game/shell/tracked.h"
#include "game/ship/ship.h"

#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct Section {
    std::string name;
    int on = 1;
    std::vector<RadarEntry> entries;
};

struct ShipRadar {
    std::string baseName;
    std::vector<Section> sections;
    Section shields[4];
    bool hasShield[4] = {false, false, false, false};
};

ShipRadar* radarOf(const Ship* ship)
{
    return ship != nullptr ? static_cast<ShipRadar*>(ship->radar) : nullptr;
}

ShipRadar* radarNeeded(Ship* ship)
{
    if (ship->radar == nullptr) {
        ship->radar = new ShipRadar;
    }
    return static_cast<ShipRadar*>(ship->radar);
}

// A field of a ':' or ',' list with its leading spaces skipped.
std::string skipSpaces(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        out.push_back(skipSpaces(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) {
            return out;
        }
        start = at + 1;
    }
}

bool fileExists(const char* name)
{
    DbFile* file = trackedDbOpen(mainResolvePath(name), "rb", __FILE__, __LINE__);
    if (file == nullptr) {
        return false;
    }
    trackedDbClose(file);
    return true;
}

const Section* sectionOf(const Ship* ship, int section)
{
    const ShipRadar* radar = radarOf(ship);
    if (radar == nullptr) {
        return nullptr;
    }
    if (section >= 0) {
        return section < static_cast<int>(radar->sections.size()) ? &radar->sections[static_cast<size_t>(section)]
                                                                   : nullptr;
    }
    const int facing = -1 - section;
    return facing < 4 && radar->hasShield[facing] ? &radar->shields[facing] : nullptr;
}

}  // namespace

void shipReadRadarBase(Ship* ship, const char* name)
{
    if (ship == nullptr || name == nullptr) {
        return;
    }
    radarNeeded(ship)->baseName = name;
}

void shipReadRadarSection(Ship* ship, const char* value)
{
    if (ship == nullptr || value == nullptr) {
        return;
    }
    const std::vector<std::string> fields = split(value, ':');
    Section section;
    section.name = fields[0];
    section.on = fields.size() < 3 || strcasecmp(fields[2].c_str(), "on") == 0 ? 1 : 0;
    if (fields.size() > 1 && !fields[1].empty()) {
        for (const std::string& name : split(fields[1], ',')) {
            RadarEntry entry{shipFindResource(ship, name.c_str()), 0};
            if (entry.resource != nullptr) {
                entry.kind = 2;
            } else {
                debugPrintf("RadarSection: ship %s: Couldn't find system/resource %s\n", ship->name, name.c_str());
            }
            section.entries.push_back(entry);
        }
    }
    radarNeeded(ship)->sections.push_back(std::move(section));
}

void shipLoadShieldSections(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    static constexpr const char* kImages[4] = {"%s_for.rad", "%s_aft.rad", "%s_str.rad", "%s_prt.rad"};
    static constexpr const char* kSystems[4] = {"ShieldFore", "ShieldAft", "ShieldStarboard", "ShieldPort"};
    for (int i = 0; i < 4; ++i) {
        char image[64];
        std::snprintf(image, sizeof image, kImages[i], ship->folder);
        if (!fileExists(image)) {
            continue;
        }
        Resource* system = shipFindResource(ship, kSystems[i]);
        if (system == nullptr) {
            debugPrintf("Couldn't find shield section for section %s\n", image);
            continue;
        }
        ShipRadar* radar = radarNeeded(ship);
        radar->shields[i].name = image;
        radar->shields[i].on = 1;
        radar->shields[i].entries.assign(1, RadarEntry{system, 2});
        radar->hasShield[i] = true;
    }
}

void shipLoadRadarImages(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    ShipRadar* radar = radarNeeded(ship);
    if (radar->baseName.empty()) {
        radar->baseName = std::string(ship->folder) + ".rad";
    }
    if (!fileExists(radar->baseName.c_str())) {
        debugPrintf("Couldn't find file %s", mainResolvePath(radar->baseName.c_str()));
        shipFreeRadar(ship);
    }
}

void shipFreeRadar(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    delete static_cast<ShipRadar*>(ship->radar);
    ship->radar = nullptr;
}

const char* shipRadarBaseName(const Ship* ship)
{
    const ShipRadar* radar = radarOf(ship);
    return radar != nullptr ? radar->baseName.c_str() : nullptr;
}

int shipRadarSectionCount(const Ship* ship)
{
    const ShipRadar* radar = radarOf(ship);
    return radar != nullptr ? static_cast<int>(radar->sections.size()) : 0;
}

const char* shipRadarSectionName(const Ship* ship, int section)
{
    const Section* s = sectionOf(ship, section);
    return s != nullptr ? s->name.c_str() : nullptr;
}

int shipRadarSectionOn(const Ship* ship, int section)
{
    const Section* s = sectionOf(ship, section);
    return s != nullptr ? s->on : 0;
}

const RadarEntry* shipRadarSectionEntries(const Ship* ship, int section, int* count)
{
    const Section* s = sectionOf(ship, section);
    if (count != nullptr) {
        *count = s != nullptr ? static_cast<int>(s->entries.size()) : 0;
    }
    return s != nullptr && !s->entries.empty() ? s->entries.data() : nullptr;
}
