// The text of gas clouds: one definition of "nebula.gc2" (its geometry files, effects and flags)
// and a geometry file's spheres, read into plain records. Every problem is a debug line; names go
// into bounded fields and a file's piece count never sizes anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kGasNameSize = 64;
constexpr int kGasMaxArguments = 19;

enum : int32_t {
    kGasJamming = 0,
    kGasRadiation = 1,
    kGasDamage = 2,
    kGasBreakDown = 3,
    kGasInterference = 4,
    kGasFeedBack = 5,
    kGasCauses = 6,
    kGasFailure = 7,
    kGasTemperature = 8,
    kGasMovement = 9,
};

enum : uint32_t { kGasLineOfSight = 1, kGasRadar = 2, kGasWebs = 4 };

struct GasCloudEffect {
    GasCloudEffect* next;
    int32_t kind;
    char name[kGasNameSize];  // the system or cause named, or a Causes word
    int32_t flag;             // Causes: a word; Temperature: Fahrenheit
    char letter;              // Movement: S scale, T move
    float values[4];
};

// Reads whole lines (at most 1023 characters, longer ones in pieces) from a text.
class GasLineReader {
public:
    explicit GasLineReader(std::string text) : text_(std::move(text)) {}
    // The next line without its end, or false at the end of the text.
    bool Next(std::string& line);
    int LineNumber() const { return line_; }

private:
    std::string text_;
    size_t at_ = 0;
    int line_ = 0;
};

// One definition read up to "End" or the end of the text. Geometry names go through the loader
// (null: the definition fails with "Unable to get %s."). 1 with the result filled, 0 discarded.
struct GasCloudText {
    void* render = nullptr;
    void* collide = nullptr;
    GasCloudEffect* effects = nullptr;  // newest first
    uint32_t flags = 0;
};
using GasGeometryLoader = void* (*)(const char* name);
int gascloudParseText(GasLineReader& lines, GasGeometryLoader load, GasCloudText* out);
void gascloudFreeEffects(GasCloudEffect* effects);

struct GasSphereText {
    char model[kGasNameSize];
    float centre[3];
    float radius;
};
// The spheres of a geometry file: the first line that is not a comment holds the count, then a
// shape line and a data line per piece; a shape other than "Sphere" is left out.
std::vector<GasSphereText> gascloudParseGeometryText(GasLineReader& lines);
