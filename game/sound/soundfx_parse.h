// The readers of the effect layer's two text files, kept apart from the layer's state so that a
// fuzz target reaches them alone: catalogue lines of "sounds.dat" and the crew-report blocks of
// "rsrcstat.dat", with the effect names and crew positions they name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr int kSfxMaxPairs = 26;
constexpr int kSfxClipChars = 15;
constexpr int kReportMaxEvents = 8;

// One catalogue line, its texts pointing into the line it was read from.
struct SfxCatalogueLine {
    int id;
    int instances[3];
    int detail;
    int alternate;
    int memStream;
    float minDistance;
    float maxDistance;
    int value;
    float real1;
    float real2;
    int pairCount;  // complete file/volume pairs
    const char* files[kSfxMaxPairs];
    int volumes[kSfxMaxPairs];  // percent
};

// Splits a catalogue line (changed in place); 1 when it has every field and a complete pair.
int sfxParseCatalogueLine(char* line, SfxCatalogueLine* out);

enum : int { kReportDestroyed = 0, kReportEfficiency = 1, kReportBackOnline = 2, kReportRepaired = 3 };

// One event of a system's crew reports; plain data, so a timed event can carry a copy.
struct ResourceEvent {
    int kind;
    float threshold;  // efficiency fraction for kReportEfficiency, else -1
    int speaker;
    char clip[kSfxClipChars + 1];
    float wait;
    int priority;
    float delay;  // seconds before the follow-up
    int hasSecond;
    int secondSpeaker;
    char secondClip[kSfxClipChars + 1];
    float secondWait;
    int secondPriority;
};

// The reports of one system (per-facing blocks give one per facing, with the parent name).
struct ResourceReport {
    std::string name;
    std::string parent;  // empty: matched by name alone
    std::vector<ResourceEvent> events;
};

// Reads the text of "rsrcstat.dat" into records, printing what it skips.
std::vector<ResourceReport> sfxParseReports(const char* text, size_t size);
