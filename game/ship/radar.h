// A ship's radar record: the radar base image, the named radar sections (each showing a list of
// systems) and the four shield-facing sections, read from the ship's definition and folder.
// The masks of the radar display are not made yet: images are only looked for.
#pragma once

struct Ship;
struct Resource;

struct RadarEntry {
    Resource* resource;
    int kind;  // 2 a system of the ship, 0 a name that was not found
};

// "RadarBase": creates the record when needed and names its base image.
void shipReadRadarBase(Ship* ship, const char* name);
// "RadarSection": section name ":" systems separated by "," [":" "on"]; absent on shows it.
void shipReadRadarSection(Ship* ship, const char* value);
// The shield-facing sections fore, aft, starboard and port, for facings with an image file.
void shipLoadShieldSections(Ship* ship);
// After the definition: the base image ("<folder>.rad" unless named); a missing one frees the record.
void shipLoadRadarImages(Ship* ship);
void shipFreeRadar(Ship* ship);

// Reading the record: the base name (null without a record), the sections, a shield facing's
// section (0 fore .. 3 port) as a section index of -1 - facing, and a section's entries.
const char* shipRadarBaseName(const Ship* ship);
int shipRadarSectionCount(const Ship* ship);
const char* shipRadarSectionName(const Ship* ship, int section);
int shipRadarSectionOn(const Ship* ship, int section);
const RadarEntry* shipRadarSectionEntries(const Ship* ship, int section, int* count);
