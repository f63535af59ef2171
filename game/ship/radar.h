// A ship's radar record: the radar base image, the named radar sections (each showing a list of
// systems) and the four shield-facing sections, read from the ship's definition and folder.
// The pictures live in the ship's damage folder; the base and section pictures become run-length
// masks of the damage display.
#pragma once

#include <cstdint>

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
// After the definition: the base image ("<folder>.rad" unless named) and every section's and shield
// section's picture as masks; a missing base frees the record, a missing section picture leaves
// that section without a mask. Shield pictures lose their pixels below 16 first.
void shipLoadRadarImages(Ship* ship);
void shipFreeRadar(Ship* ship);

// Reading the record: the base name (null without a record), the sections, a shield facing's
// section (0 fore .. 3 port) as a section index of -1 - facing, and a section's entries.
const char* shipRadarBaseName(const Ship* ship);
int shipRadarSectionCount(const Ship* ship);
const char* shipRadarSectionName(const Ship* ship, int section);
int shipRadarSectionOn(const Ship* ship, int section);
const RadarEntry* shipRadarSectionEntries(const Ship* ship, int section, int* count);
// Choosing a ship as a target starts the state byte of each of its radar sections over at 0.
void shipRadarResetSectionStates(Ship* ship);
// The run-length masks (engine/blit.h) and their sizes; null (and 0 x 0) where there is none.
const uint8_t* shipRadarBaseMask(const Ship* ship, int* width, int* height);
const uint8_t* shipRadarSectionMask(const Ship* ship, int section, int* width, int* height);
