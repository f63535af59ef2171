// The console's inside: the line being worked and its reading by a format. Blanks in a format
// match any run of white space (or none), "%d" a decimal integer, "%f" a single-precision number,
// "%s" a run of non-blanks (cut to its buffer), any other character itself.
// Internal to the console.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;
class RShipAI;

constexpr int kConsoleValuesMax = 12;
constexpr int kConsoleWordMax = 128;

struct ConsoleValue {
    char kind;  // 'd', 'f' or 's'
    int i;
    float f;
    char s[kConsoleWordMax];
};

struct ConsoleScan {
    ConsoleValue v[kConsoleValuesMax];
    int count;  // conversions read
};

// The number of conversions read before the first mismatch (as a formatted scan counts them).
int ConsoleScanLine(const char* line, const char* format, ConsoleScan& out);
// The number of conversions in the format.
int ConsoleFormatConversions(const char* format);

// A test's answer that lets the line go on down the list.
constexpr int kConsoleNotTaken = -1;

struct ConsoleLine {
    Ship* subject;
    RShipAI* agent;           // the subject's agent, made before the tests run
    const char* text;         // the line, cut to the console's length
    char first[kConsoleWordMax];  // its first word
    ConsoleScan scan;         // what the accepting format read
};

using ConsoleAction = int (*)(ConsoleLine& line);

// The three numbers read from conversion first on, as a point.
RVector ConsolePoint(const ConsoleLine& c, int first);
// A ship named on the line: "%d" a ship number, "%s" a name with "_" read as blanks.
Ship* ConsoleShipOf(const ConsoleValue& value);

// The queries and direct commands (aiconsole_queries.cpp): each answers 1 (taken), or
// kConsoleNotTaken where its row lets the line go on.
int ConsoleGetLoc(ConsoleLine& c);
int ConsoleRadius(ConsoleLine& c);
int ConsoleShipNumber(ConsoleLine& c);
int ConsoleGetVel(ConsoleLine& c);
int ConsoleDirection(ConsoleLine& c);
int ConsoleNodeUsage(ConsoleLine& c);
// What the three scanned numbers do to the subject at once.
enum class ConsolePlacement { kTeleport, kAxisX, kAxisY, kAxisZ, kEulerAngles, kVelocity };
int ConsolePlace(ConsoleLine& c, ConsolePlacement how);
int ConsoleXRGoto(ConsoleLine& c);
int ConsoleZPointAtShip(ConsoleLine& c);
int ConsoleMoveToFreeSpace(ConsoleLine& c);
int ConsoleJumpToSubTarget(ConsoleLine& c);
int ConsoleSaveOrientation(ConsoleLine& c);
int ConsoleStatusMessage(ConsoleLine& c);
