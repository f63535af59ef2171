/*
 * Keeps each ship's damage-display pictures and the resources its sections stand for, in a
 * ShipRadar record that the ship holds through its untyped radar pointer. The shipRead functions
 * and shipLoadShieldSections collect names and resource links first; shipLoadRadarImages then
 * turns the names into masks, so it has to run after them. If the base picture fails to load, the
 * whole record is dropped. The query functions take a section index, with -1 to -4 for the shield
 * facings, and return pointers into the record that end with it.
 */
#include "game/ship/radar.h"

#include "engine/blit.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"

#include <cstdio>
#include <string>
#include <utility>
#include <strings.h>
#include <vector>

namespace {

// A picture of the damage display: a run-length mask (modes 1 and 2) or the pixels themselves
// shifted down to three bits (mode 0), with its size. Owned; freed with its record.
struct Mask {
    // Null until a picture has been loaded, and again after release.
    uint8_t* data = nullptr;
    bool pixels = false;  // data is an image (imageFree), not a run-length mask (rleFree)
    int width = 0;
    int height = 0;

    Mask() = default;
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    // The members have their defaults before the assignment runs, so its release finds nothing to
    // free.
    Mask(Mask&& other) noexcept { *this = std::move(other); }
    // Taking the pointer out of other leaves a single owner; otherwise both destructors would free
    // the same buffer.
    Mask& operator=(Mask&& other) noexcept
    {
        if (this != &other) {
            release();
            data = std::exchange(other.data, nullptr);
            pixels = other.pixels;
            width = other.width;
            height = other.height;
        }
        return *this;
    }
    ~Mask() { release(); }
    // The pixels flag picks the matching free function, so release must run before the flag is
    // changed for a new buffer. Width and height keep their old values.
    void release()
    {
        if (data != nullptr) {
            if (pixels) {
                imageFree(data);
            } else {
                rleFree(data);
            }
        }
        data = nullptr;
    }
};

// Can be moved but not copied, because its mask owns a buffer.
struct Section {
    // Also the file name the section's picture is loaded from.
    std::string name;
    int on = 1;
    uint8_t state = 0;  // what the damage display keeps per section; 0 when read and when targeted
    std::vector<RadarEntry> entries;
    Mask mask;
};

struct ShipRadar {
    std::string baseName;
    Mask base;
    std::vector<Section> sections;
    // Fore, aft, starboard and port, reached from outside as sections -1 to -4. An element means
    // something only where hasShield is set.
    Section shields[4];
    bool hasShield[4] = {false, false, false, false};
};

// Loads an image of the damage folder as 8-bit pixels; null (and a debug line with the resolved
// name, newline-terminated when asked) when it cannot be read.
uint8_t* loadPicture(const std::string& name, int* width, int* height, bool newline)
{
    // A picture without a positive width and height counts as unreadable. On success the caller
    // owns the pixels.
    uint8_t* pixels = imageLoad(name.c_str(), width, height);
    if (pixels == nullptr || *width <= 0 || *height <= 0) {
        imageFree(pixels);
        debugPrintf(newline ? "Couldn't find file %s\n" : "Couldn't find file %s", mainResolvePath(name.c_str()));
        return nullptr;
    }
    return pixels;
}

// Takes over pixels and frees them once encoded, so the caller must not use them afterwards.
// Clearing the flag makes the mask release its data with rleFree.
void encode(Mask& mask, uint8_t* pixels, int width, int height)
{
    mask.release();
    mask.data = rleEncodeMask(pixels, width, height);
    mask.pixels = false;
    mask.width = width;
    mask.height = height;
    imageFree(pixels);
}

ShipRadar* radarOf(const Ship* ship)
{
    return ship != nullptr ? static_cast<ShipRadar*>(ship->radar) : nullptr;
}

// Creates the record on first use, unlike radarOf, which only looks. The ship must not be null.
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
    // A field of nothing but spaces becomes empty; trailing spaces are kept and count in later
    // comparisons.
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// Gives at least one field, even for empty text, so callers may read the first without a check.
// Empty fields are kept: "a::b" gives "a", "" and "b".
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

// Null stands for no ship, no record, an index out of range or a facing the ship has no picture
// for.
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
    // Maps -1 to facing 0 and -4 to facing 3; -3 gives 2, the starboard shield.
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

// The value reads "picture:system,system:on". The ship's resources must already exist, as the
// names are looked up here.
void shipReadRadarSection(Ship* ship, const char* value)
{
    if (ship == nullptr || value == nullptr) {
        return;
    }
    const std::vector<std::string> fields = split(value, ':');
    Section section;
    section.name = fields[0];
    // A missing third field means on; any third field other than "on", in either case, means off.
    section.on = fields.size() < 3 || strcasecmp(fields[2].c_str(), "on") == 0 ? 1 : 0;
    if (fields.size() > 1 && !fields[1].empty()) {
        for (const std::string& name : split(fields[1], ',')) {
            // A name that isn't found still gets an entry, with a null resource and kind 0, so
            // entries keep the order and number of the names and readers must check for null.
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
    // Both arrays follow the facing order that sectionOf decodes, so they must be reordered
    // together or not at all.
    static constexpr const char* kImages[4] = {"%s_for.rad", "%s_aft.rad", "%s_str.rad", "%s_prt.rad"};
    static constexpr const char* kSystems[4] = {"ShieldFore", "ShieldAft", "ShieldStarboard", "ShieldPort"};
    for (int i = 0; i < 4; ++i) {
        char image[64];
        std::snprintf(image, sizeof image, kImages[i], ship->folder);
        // A ship without a picture for a facing is normal and passes silently; a picture without
        // its shield system is reported.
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
        // Replaces the list instead of adding to it, so a second call leaves one entry.
        radar->shields[i].entries.assign(1, RadarEntry{system, 2});
        radar->hasShield[i] = true;
    }
}

// Loads a section's picture: mode 0 keeps the pixels (shifted down by 5) as the mask, modes 1 and 2
// encode them (mode 2 first clears values below 16).
static void radarSectionLoadImage(Section& section, int mode)
{
    int width = 0;
    int height = 0;
    uint8_t* pixels = loadPicture(section.name, &width, &height, true);
    // The section stays listed without a new mask, so one bad picture does not cost the ship the
    // others.
    if (pixels == nullptr) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (mode == 0) {
        for (size_t i = 0; i < count; ++i) {
            // Keeps the top three bits: 255 becomes 7, and values below 32 become 0.
            pixels[i] = static_cast<uint8_t>(pixels[i] >> 5);
        }
        // The mask takes over the loaded buffer itself, so nothing frees pixels here. The old data
        // must go first, while the flag still describes it.
        section.mask.release();
        section.mask.data = pixels;
        section.mask.pixels = true;
        section.mask.width = width;
        section.mask.height = height;
        return;
    }
    if (mode == 2) {
        // The faint edge of a shield picture is no part of its facing.
        for (size_t i = 0; i < count; ++i) {
            // 15 becomes 0 while 16 stays as it is.
            pixels[i] = pixels[i] < 16 ? 0 : pixels[i];
        }
    }
    encode(section.mask, pixels, width, height);
}

void shipLoadRadarImages(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    ShipRadar* radar = radarNeeded(ship);
    // Without a name read earlier, the base picture is the ship's folder name with ".rad" added.
    if (radar->baseName.empty()) {
        radar->baseName = std::string(ship->folder) + ".rad";
    }
    int width = 0;
    int height = 0;
    uint8_t* pixels = loadPicture(radar->baseName, &width, &height, false);
    if (pixels == nullptr) {
        // This deletes the record that radar points to, so nothing below may run. Sections read
        // earlier are lost too, and the queries then answer as for a ship without a display.
        shipFreeRadar(ship);
        return;
    }
    encode(radar->base, pixels, width, height);
    for (Section& section : radar->sections) {
        radarSectionLoadImage(section, 1);
    }
    for (int i = 0; i < 4; ++i) {
        if (radar->hasShield[i]) {
            radarSectionLoadImage(radar->shields[i], 2);
        }
    }
}

void shipFreeRadar(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The cast is needed for the destructors to run and free the masks. Clearing the pointer
    // afterwards makes a repeated call harmless and lets radarNeeded start afresh.
    delete static_cast<ShipRadar*>(ship->radar);
    ship->radar = nullptr;
}

// The text belongs to the record and must not be kept past a new base name or shipFreeRadar.
const char* shipRadarBaseName(const Ship* ship)
{
    const ShipRadar* radar = radarOf(ship);
    return radar != nullptr ? radar->baseName.c_str() : nullptr;
}

// Shield facings are not counted; they have to be asked for by their negative indices.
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

// A result of 0 can mean switched off or no such section.
int shipRadarSectionOn(const Ship* ship, int section)
{
    const Section* s = sectionOf(ship, section);
    return s != nullptr ? s->on : 0;
}

// Both size pointers must be valid. Before the images are loaded the result is null with a size of
// 0 by 0.
const uint8_t* shipRadarBaseMask(const Ship* ship, int* width, int* height)
{
    const ShipRadar* radar = radarOf(ship);
    const Mask* mask = radar != nullptr ? &radar->base : nullptr;
    *width = mask != nullptr ? mask->width : 0;
    *height = mask != nullptr ? mask->height : 0;
    return mask != nullptr ? mask->data : nullptr;
}

const uint8_t* shipRadarSectionMask(const Ship* ship, int section, int* width, int* height)
{
    const Section* s = sectionOf(ship, section);
    *width = s != nullptr ? s->mask.width : 0;
    *height = s != nullptr ? s->mask.height : 0;
    return s != nullptr ? s->mask.data : nullptr;
}

// Here count may be null. A section without entries gives null and a count of 0, the same as a
// missing section. Adding sections may move the records, but the entries stay owned by their
// section.
const RadarEntry* shipRadarSectionEntries(const Ship* ship, int section, int* count)
{
    const Section* s = sectionOf(ship, section);
    if (count != nullptr) {
        *count = s != nullptr ? static_cast<int>(s->entries.size()) : 0;
    }
    return s != nullptr && !s->entries.empty() ? s->entries.data() : nullptr;
}

void shipRadarResetSectionStates(Ship* ship)
{
    ShipRadar* radar = radarOf(ship);
    if (radar == nullptr) {
        return;
    }
    // Covers only the listed sections; the four shield sections keep their state.
    for (Section& section : radar->sections) {
        section.state = 0;
    }
}
