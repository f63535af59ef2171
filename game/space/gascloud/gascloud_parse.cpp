/*
 * Turns the text of gas clouds into plain records: a definition becomes geometry pointers, flags
 * and a linked list of effects, and a geometry file becomes a list of spheres. Both parsers pull
 * lines from a GasLineReader, which remembers its position, so reading stops just after the last
 * line used. A definition line is split into words, matched first against the shape and flag words
 * and then against kCommands, whose entry tells makeEffect what to fill in. After a successful
 * parse the caller owns the effects and must release them with gascloudFreeEffects.
 */
#include "game/space/gascloud/gascloud_parse.h"

#include "game/base/tracked.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t kLineMax = 1023;

// Stops at 20 words, the command and 19 arguments; the rest of the line is ignored. strchr also
// finds the terminating zero of the blank set, so a zero byte in the line separates words too.
std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size() && out.size() < 1 + kGasMaxArguments) {
        while (i < line.size() && std::strchr(" \t\r\n", line[i]) != nullptr) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && std::strchr(" \t\r\n", line[i]) == nullptr) {
            ++i;
        }
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// Cuts the text to 63 characters and always ends it with a zero.
void copyName(char (&out)[kGasNameSize], const std::string& text)
{
    std::snprintf(out, sizeof out, "%s", text.c_str());
}

struct Command {
    const char* word;
    int32_t kind;  // -1 a flag or End
    int arguments;
};

// The last number is the fewest words that must follow the command. Movement needs 5: a letter and
// four values, t[1] to t[5].
constexpr Command kCommands[] = {
    {"Jamming", kGasJamming, 1},       {"Radiation", kGasRadiation, 1}, {"Damage", kGasDamage, 1},
    {"BreakDown", kGasBreakDown, 1},   {"Interference", kGasInterference, 3},
    {"FeedBack", kGasFeedBack, 3},     {"Causes", kGasCauses, 3},       {"Failure", kGasFailure, 3},
    {"Temperature", kGasTemperature, 2}, {"Movement", kGasMovement, 5},
};

// Reads t without checking its size, so the caller must first compare the word count with the
// table. Text that is no number becomes 0 through atof.
GasCloudEffect* makeEffect(int32_t kind, const std::vector<std::string>& t)
{
    // Zeroed memory gives the fields a kind does not use a defined value. It must come from the C
    // allocator, because gascloudFreeEffects releases it with free.
    auto* e = static_cast<GasCloudEffect*>(std::calloc(1, sizeof(GasCloudEffect)));
    if (e == nullptr) {
        return nullptr;
    }
    e->kind = kind;
    const auto number = [&](size_t i) { return static_cast<float>(std::atof(t[i].c_str())); };
    switch (kind) {
    case kGasInterference:
    case kGasFeedBack:
    case kGasFailure:
        copyName(e->name, t[1]);
        e->values[0] = number(2);
        e->values[1] = number(3);
        break;
    case kGasCauses:
        copyName(e->name, t[1]);
        // The third word decides the case: "Causes A 0.5 3" gives flag 0 and values 0.5 and 3,
        // while "Causes A B 3" gives flag 1 and values 0 and 3. The cast is needed because isalpha
        // accepts no negative characters.
        e->flag = std::isalpha(static_cast<unsigned char>(t[2][0])) != 0 ? 1 : 0;
        e->values[0] = e->flag != 0 ? 0.0f : number(2);
        e->values[1] = number(3);
        break;
    case kGasTemperature:
        e->flag = t[1][0] == 'F' || t[1][0] == 'f' ? 1 : 0;
        e->values[0] = number(2);
        break;
    case kGasMovement:
        // Upper case here lets gascloudsUpdate compare with 'S' and 'T' alone.
        e->letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1][0])));
        for (int i = 0; i < 4; ++i) {
            e->values[i] = number(static_cast<size_t>(2 + i));
        }
        break;
    default:
        e->values[0] = number(1);
        break;
    }
    return e;
}

}  // namespace

bool GasLineReader::Next(std::string& line)
{
    if (at_ >= text_.size()) {
        return false;
    }
    size_t end = text_.find('\n', at_);
    const size_t stop = end == std::string::npos ? text_.size() : end;
    // A line of 1500 characters comes out as 1023 and then 477. The newline is skipped only once
    // the whole line is taken, so a line of exactly 1023 leaves no empty piece behind. Each piece
    // raises the line number.
    const size_t take = std::min(stop - at_, kLineMax);
    line.assign(text_, at_, take);
    at_ += take;
    if (at_ == stop && end != std::string::npos) {
        ++at_;
    }
    ++line_;
    return true;
}

int gascloudParseText(GasLineReader& lines, GasGeometryLoader load, GasCloudText* out)
{
    GasCloudText cloud{};
    std::string line;
    // Drops the effects gathered so far and hands back an empty result. Geometries already loaded
    // are not touched, since they belong to the loader's side.
    const auto fail = [&]() {
        gascloudFreeEffects(cloud.effects);
        *out = GasCloudText{};
        return 0;
    };
    // Reaching the end of the text without "End" also succeeds, so an empty text gives a cloud
    // with no shapes and no effects.
    while (lines.Next(line)) {
        // Only a '#' in the first column starts a comment; after a blank it would be taken for a
        // command.
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        const std::vector<std::string> t = tokens(line);
        if (t.empty()) {
            continue;
        }
        const char* word = t[0].c_str();
        const size_t given = t.size() - 1;
        if (strcasecmp(word, "End") == 0) {
            break;
        }
        if (strcasecmp(word, "Render") == 0 || strcasecmp(word, "Collide") == 0) {
            void* geometry = given >= 1 && load != nullptr ? load(t[1].c_str()) : nullptr;
            if (geometry == nullptr) {
                debugPrintf("Unable to get %s.\n", given >= 1 ? t[1].c_str() : "");
                return fail();
            }
            (strcasecmp(word, "Render") == 0 ? cloud.render : cloud.collide) = geometry;
            continue;
        }
        if (strcasecmp(word, "LineOfSight") == 0 || strcasecmp(word, "Radar") == 0 || strcasecmp(word, "Webs") == 0) {
            cloud.flags |= strcasecmp(word, "LineOfSight") == 0 ? kGasLineOfSight
                           : strcasecmp(word, "Radar") == 0     ? kGasRadar
                                                                : kGasWebs;
            continue;
        }
        const Command* command = nullptr;
        for (const Command& c : kCommands) {
            if (strcasecmp(word, c.word) == 0) {
                command = &c;
            }
        }
        // An unknown word discards the whole definition, whereas a known command with too few
        // words loses only its own line.
        if (command == nullptr) {
            debugPrintf("Unrecognized command %s in line %d.", word, lines.LineNumber());
            return fail();
        }
        if (given < static_cast<size_t>(command->arguments)) {
            // A short line is left out: there is nothing to take its values from.
            debugPrintf("gascloudParse: %s needs %d arguments in line %d\n", command->word, command->arguments,
                        lines.LineNumber());
            continue;
        }
        if (GasCloudEffect* e = makeEffect(command->kind, t); e != nullptr) {
            // Put in front of the list, so effects run in the reverse order of their lines.
            e->next = cloud.effects;
            cloud.effects = e;
        }
    }
    *out = cloud;
    return 1;
}

void gascloudFreeEffects(GasCloudEffect* effects)
{
    while (effects != nullptr) {
        // The link must be read before the node holding it is freed.
        GasCloudEffect* next = effects->next;
        std::free(effects);
        effects = next;
    }
}

std::vector<GasSphereText> gascloudParseGeometryText(GasLineReader& lines)
{
    std::vector<GasSphereText> out;
    std::string line;
    unsigned long count = 0;
    bool counted = false;
    // Skips comment lines until the count is read. Any other line without a number in front, a
    // blank one included, ends the parse with no spheres.
    while (!counted && lines.Next(line)) {
        if (!line.empty() && line[0] == '#') {
            continue;
        }
        counted = std::sscanf(line.c_str(), "%lu", &count) == 1;
        if (!counted) {
            return out;
        }
    }
    // The count only bounds the loop: the pieces are those the file really holds.
    for (unsigned long i = 0; i < count && lines.Next(line); ++i) {
        if (line.find("Sphere") == std::string::npos) {
            debugPrintf("Unrecognized convex surface %s.", line.c_str());
            continue;
        }
        std::string data;
        if (!lines.Next(data)) {
            break;
        }
        GasSphereText s{};
        char name[kGasNameSize] = {};
        // The width 63 leaves room for the closing zero in the 64-character name. A line with
        // fewer than five fields is dropped but still uses up one turn of the count.
        if (std::sscanf(data.c_str(), "%63s %f %f %f %f", name, &s.centre[0], &s.centre[1], &s.centre[2], &s.radius) == 5) {
            copyName(s.model, name);
            out.push_back(s);
        } else {
            debugPrintf("gascloudLoadGeometry: bad sphere line %s\n", data.c_str());
        }
    }
    return out;
}
