/*
 * Turns the lines of a text system file into one QVSystem record. spaceParseSystemText cuts off
 * the line end and passes the text to handleLine, which splits it in place at its colons and picks
 * the system, body, terrain, nebula, atmosphere or belt handler by its tag. The record's body
 * count is the shared state: a "BodyName" line adds a body and the body lines after it change the
 * newest one, so the order of lines in the file matters. Strings, lists and arrays come from the C
 * heap and belong to the record until the two free functions at the end release them.
 */
#include "game/space/system_text.h"

#include "game/base/tracked.h"
#include "game/space/galaxy.h"
#include "zwk/db.h"
#include "zwk/text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kLineMax = 254;
constexpr int kMaxArguments = 16;

// The pointers lead into the caller's text buffer, so they hold only until the next line is read,
// and a handler copies what must last. Entries of args from count on are null, so count has to be
// checked before an argument is used.
struct Line {
    char* tag;
    char* args[kMaxArguments];
    int count;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Splits the line in place: the tag before the first colon, then up to 16 arguments.
Line splitLine(char* text)
{
    Line line{};
    line.tag = text;
    char* colon = std::strchr(text, ':');
    // "BodyCoords: 1: 2: 3" gives the tag "BodyCoords" and the arguments "1", "2" and "3". An
    // argument can therefore hold no colon, and "A:: 2" gives an empty first argument followed by
    // "2".
    while (colon != nullptr) {
        *colon = '\0';
        char* p = colon + 1;
        // Blanks are skipped only in front of an argument. Those before the next colon stay part
        // of it, so "Sun : 2" gives "Sun " with its blank.
        while (isBlank(*p)) {
            ++p;
        }
        if (*p == '\0') {
            debugPrintf("String expected after ':' (%s)\n", line.tag);
            break;
        }
        // A '#' that starts an argument ends the line and keeps the arguments before it. Further
        // inside an argument it is ordinary text.
        if (*p == '#') {
            break;
        }
        // Tested after the '#' case, so a remark behind the sixteenth argument draws no message.
        if (line.count == kMaxArguments) {
            debugPrintf("To many arguements in system file line (%s)\n", line.tag);
            break;
        }
        line.args[line.count++] = p;
        colon = std::strchr(p, ':');
    }
    return line;
}

// Decimal text from the start of the argument; anything else reads as 0. Only plain decimal
// forms are taken, so a file cannot smuggle in an infinity or a not-a-number.
double readReal(const char* text)
{
    // Only characters that form a plain number are copied to digits, and the rest is ignored:
    // "12.5km" gives 12.5, while "nan" and "." have no digit and give 0.
    const char* p = text;
    std::string digits;
    if (*p == '+' || *p == '-') {
        digits += *p++;
    }
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        digits += *p++;
        any = true;
    }
    if (*p == '.') {
        digits += *p++;
        while (*p >= '0' && *p <= '9') {
            digits += *p++;
            any = true;
        }
    }
    if (!any) {
        return 0.0;
    }
    if (*p == 'e' || *p == 'E') {
        // The exponent is collected apart and added only once a digit follows the 'e': "2e3" reads
        // as 2000, but "2em" as 2.
        std::string exponent(1, 'e');
        const char* q = p + 1;
        if (*q == '+' || *q == '-') {
            exponent += *q++;
        }
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') {
                exponent += *q++;
            }
            digits += exponent;
        }
    }
    const double value = std::strtod(digits.c_str(), nullptr);
    // The limit lies below the largest float, so readFloat can narrow the result without getting
    // an infinity. "1e999" overflows in strtod and comes back as 3.0e38, "-1e999" as -3.0e38.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e38) {
        return value < 0.0 ? -3.0e38 : 3.0e38;
    }
    return value;
}

float readFloat(const char* text)
{
    return static_cast<float>(readReal(text));
}

// Reads leading decimal digits with an optional sign and clamps to the int32 range: "12.7" gives
// 12, "-5" gives -5, "3000000000" gives 2147483647, and text without a leading digit gives 0.
int32_t readInt(const char* text)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits stop counting once the value has reached 4000000000. It is then already outside
        // the int32 range, so the clamp gives the right end, and the 64-bit value can't overflow
        // however long the digit string is.
        if (value < 4000000000LL) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Cuts the text to size - 1 characters. strncpy writes no terminator when the text fills the
// space, hence the explicit one.
void copyName(char* out, size_t size, const char* text)
{
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

// The slot must hold null or a heap string, which is freed before the copy is made, so text must
// not point into the old string. A null text just clears the slot.
void replaceString(char*& slot, const char* text)
{
    std::free(slot);
    slot = text != nullptr ? strdup(text) : nullptr;
}

bool same(const char* a, const char* b)
{
    return textSameNoCase(a, b);
}

// Prefix test that respects case, unlike same. "bodyscale" therefore misses the "Body" family in
// handleLine, while "Bodyscale" gets there and then matches "BodyScale".
bool startsExactly(const char* text, const char* word)
{
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

struct Reader {
    QVSystem* system;
    int row;

    // The newest body, which the lines after its "BodyName" describe, or null while the system has
    // none.
    QVBody* current() const
    {
        const int n = system->bodyCount;
        return n >= 1 && n <= kQVMaxBodies ? system->bodies[n - 1] : nullptr;
    }
    // The body that body, terrain-effect and "Cluster" lines may change: one of the first 31.
    QVBody* changeable() const { return system->bodyCount >= 1 && system->bodyCount <= 31 ? current() : nullptr; }
};

// Guards the argument array: handlers read line.args[i] only after this has confirmed that the
// entry exists. On a mismatch it prints the message itself, so callers just skip the line.
bool countIs(const Line& line, int wanted)
{
    if (line.count != wanted) {
        debugPrintf("Bad Number of Arguments in system file line (%s)\n", line.tag);
        return false;
    }
    return true;
}

// Leaves out untouched when the count is wrong, so the earlier value survives a bad line.
bool readTriple(const Line& line, int32_t out[3])
{
    if (!countIs(line, 3)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = readInt(line.args[i]);
    }
    return true;
}

// Also serves single fields, called with the field's address and n = 1. As with readTriple, a
// wrong count changes nothing.
bool readReals(const Line& line, float* out, int n)
{
    if (!countIs(line, n)) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = readFloat(line.args[i]);
    }
    return true;
}

// The letter is not simply the word's first one: "None" gives 'x' because 'n' belongs to
// "Neutral". A word outside the table gives 'u'.
int allegianceOf(const char* word)
{
    static constexpr struct {
        const char* word;
        char letter;
    } kRaces[] = {{"Tarvesh", 't'}, {"Orisant", 'o'}, {"Sevrani", 's'}, {"Vask", 'v'},
                  {"Quessan", 'q'}, {"None", 'x'},    {"Neutral", 'n'}};
    for (const auto& race : kRaces) {
        if (same(word, race.word)) {
            return race.letter;
        }
    }
    return 'u';
}

// The array has kQVInfoLines entries, and count stays within that because a full array refuses the
// line. The copy belongs to the record.
void addInfo(char** lines, int32_t& count, const char* text, const char* tag)
{
    if (count >= kQVInfoLines) {
        debugPrintf("%s: more than %d lines, the line is dropped\n", tag, kQVInfoLines);
        return;
    }
    lines[count++] = strdup(text);
}

// Sets the list to null but can't reset the count, which is passed by value. The caller must zero
// its own count or set a new one.
void freeStrings(char**& list, int32_t count)
{
    if (list != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            std::free(list[i]);
        }
        std::free(list);
    }
    list = nullptr;
}

// Takes race, chance, ship count and then the ships, so at least four arguments are needed.
// "RandomEncounters: Vask: 0.25: 3: A: B" has five, of which two are ships, so the count of 3 is
// lowered to 2.
void randomEncounters(Reader& r, const Line& line)
{
    if (line.count < 4) {
        // Called for its message alone; with fewer than four arguments it can't succeed.
        countIs(line, 4);
        return;
    }
    QVSystem& s = *r.system;
    // A second "RandomEncounters" line replaces the first, so the old list is freed while
    // encounterCount still gives its length.
    freeStrings(s.encounterShips, s.encounterCount);
    s.encounterCount = 0;
    s.encounterRace = line.args[0][0];
    s.encounterChance = readFloat(line.args[1]);
    int32_t count = readInt(line.args[2]);
    const int given = line.count - 3;
    // The count from the file is bounded by the ships on the line, so the loop below doesn't reach
    // a null argument. A count smaller than that leaves the remaining ships out.
    if (count > given) {
        debugPrintf("Warning:  insufficient ships, %s.\n", s.name);
        count = given;
    }
    if (count < 0) {
        count = 0;
    }
    if (count > 0) {
        s.encounterShips = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
        for (int32_t i = 0; i < count; ++i) {
            s.encounterShips[i] = strdup(line.args[3 + i]);
        }
    }
    s.encounterCount = count;
    s.flags |= kQVEncountersDefined;
}

void newBody(Reader& r, const Line& line)
{
    if (!countIs(line, 1)) {
        return;
    }
    QVSystem& s = *r.system;
    if (s.bodyCount + 1 > kQVMaxBodies) {
        debugPrintf("To many bodies for this system! (%d for %s)\n", s.bodyCount + 1, s.name);
        return;
    }
    auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
    if (body == nullptr) {
        return;
    }
    // calloc leaves the string pointers and lists null, which replaceString and spaceFreeQVBody
    // rely on. Only fields whose default isn't zero really need setting here.
    body->orbit.scale = 1.0f;
    body->orbit.birth = 0.0f;
    body->orbit.death = -1.0f;
    copyName(body->name, sizeof body->name, line.args[0]);
    s.bodies[s.bodyCount++] = body;
}

void cluster(Reader& r, const Line& line)
{
    QVBody* body = r.changeable();
    if (body == nullptr || !countIs(line, 4)) {
        return;
    }
    // The argument is a bare model name: "Rock" becomes "clusters\objects\Rock.lwo".
    std::string path = std::string("clusters\\objects\\") + line.args[0] + ".lwo";
    replaceString(body->wallpaper.modelName, path.c_str());
    const double a = readReal(line.args[1]);
    const double b = readReal(line.args[2]);
    // Two angles in radians become a direction of length 1: a turns around the second axis and b
    // lifts towards it. With a = 0 and b = 0 the result is (1, 0, 0).
    body->wallpaper.direction[0] = static_cast<float>(std::cos(a) * std::cos(b));
    body->wallpaper.direction[1] = static_cast<float>(std::sin(b));
    body->wallpaper.direction[2] = static_cast<float>(std::sin(a) * std::cos(b));
    body->wallpaper.distance = readFloat(line.args[3]);
}

// Returns true when the tag is one of its own, even if the arguments were rejected, so that
// handleLine doesn't also report it as unknown.
bool systemTag(Reader& r, const Line& line)
{
    QVSystem& s = *r.system;
    const char* tag = line.tag;
    if (same(tag, "SystemName")) {
        if (countIs(line, 1)) {
            copyName(s.name, sizeof s.name, line.args[0]);
        }
    } else if (same(tag, "SystemQuad")) {
        readTriple(line, s.location.quadrant);
    } else if (same(tag, "SystemSect")) {
        int32_t v[3];
        if (readTriple(line, v)) {
            for (int i = 0; i < 3; ++i) {
                // The mask keeps 0 to 3, so 5 is stored as 1 and -1 as 3.
                s.location.sector[i] = v[i] & 3;
            }
        }
    } else if (same(tag, "SystemSys")) {
        int32_t v[3];
        if (readTriple(line, v)) {
            // Stored masked like every location, so the slot below stays inside the index.
            for (int i = 0; i < 3; ++i) {
                s.location.system[i] = v[i] & 31;
            }
            // The slot uses the sector already stored, so "SystemSect" has to come before
            // "SystemSys" in the file. Sector 2 with system 5, 7 gives 2 * 1024 + 5 * 32 + 7 =
            // 2215; the masks bound the slot to 0 to 4095.
            spaceSetSystemIndex(s.location.sector[0] * 1024 + s.location.system[0] * 32 + s.location.system[1], r.row);
        }
    } else if (same(tag, "SystemSeenQuad")) {
        readTriple(line, s.seenLocation.quadrant);
    } else if (same(tag, "SystemSeenSect")) {
        readTriple(line, s.seenLocation.sector);
    } else if (same(tag, "SystemSeenSys")) {
        readTriple(line, s.seenLocation.system);
    } else if (same(tag, "SystemAllegiance")) {
        if (countIs(line, 1)) {
            s.allegiance = allegianceOf(line.args[0]);
        }
    } else if (same(tag, "SystemInfo")) {
        if (countIs(line, 1)) {
            addInfo(s.infoLines, s.infoCount, line.args[0], "SystemInfo");
        }
    } else if (same(tag, "RandomEncounters")) {
        randomEncounters(r, line);
    } else if (same(tag, "Cluster")) {
        cluster(r, line);
    } else if (same(tag, "BodyName")) {
        newBody(r, line);
    } else {
        return false;
    }
    return true;
}

// Several words share type 8 and differ only by subtype: "Ring" gives 8 and 9, "Corona" 8 and 10.
// An unknown word gives 0 for both.
int bodyTypeOf(const char* word, int* subtype)
{
    static constexpr struct {
        const char* word;
        int type;
        int subtype;
    } kTypes[] = {{"Sun", 1, 0},         {"Moon", 2, 0},          {"Planet", 3, 0},   {"Belt", 5, 0},
                  {"Nebula", 6, 0},      {"Wallpaper", 7, 0},     {"Ring", 8, 9},     {"Corona", 8, 10},
                  {"Atmosphere", 8, 11}, {"BlackHole", 8, 12},    {"HoleJet", 8, 13}, {"GasGiant", 8, 14},
                  {"IonField", 8, 15},   {"PlanetaryBelt", 8, 16}};
    *subtype = 0;
    for (const auto& t : kTypes) {
        if (same(word, t.word)) {
            *subtype = t.subtype;
            return t.type;
        }
    }
    return 0;
}

// The result is the word's place in the table, so the order of the table fixes the stored values.
// Any other word gives 4.
int colourOf(const char* word)
{
    static constexpr const char* kColours[] = {"Red", "Green", "Blue", "Yellow"};
    for (int i = 0; i < 4; ++i) {
        if (same(word, kColours[i])) {
            return i;
        }
    }
    return 4;
}

// Plain number fields are found through tables of tags and member pointers, so another such field
// needs just a row. Tags that need more than a copy are handled in the chain below. Lines before
// the first body are ignored.
void bodyTag(Reader& r, const Line& line)
{
    QVBody* body = r.changeable();
    if (body == nullptr) {
        return;
    }
    QVOrbitFields& o = body->orbit;
    const char* tag = line.tag;
    struct RealField {
        const char* tag;
        float QVOrbitFields::*field;
    };
    static constexpr RealField kReals[] = {
        {"BodyScale", &QVOrbitFields::scale},
        {"BodyMajor", &QVOrbitFields::major},
        {"BodyMinor", &QVOrbitFields::minor},
        {"BodyMajorAngle", &QVOrbitFields::majorAngle},
        {"BodyMinorAngle", &QVOrbitFields::minorAngle},
        {"BodyFocus", &QVOrbitFields::focus},
        {"BodyPeriod", &QVOrbitFields::period},
        {"BodyRotPeriod", &QVOrbitFields::rotationPeriod},
        {"BodyRotAngle", &QVOrbitFields::rotationAngle},
        {"BodyBirth", &QVOrbitFields::birth},
        {"BodyDeath", &QVOrbitFields::death},
        {"BodyCoronaRadius", &QVOrbitFields::coronaRadius},
    };
    for (const RealField& f : kReals) {
        if (same(tag, f.tag)) {
            if (countIs(line, 1)) {
                o.*f.field = readFloat(line.args[0]);
            }
            // The tag has been matched, so the search ends here even when the argument count was
            // wrong.
            return;
        }
    }
    struct IntField {
        const char* tag;
        int32_t QVOrbitFields::*field;
    };
    static constexpr IntField kInts[] = {
        {"BodyWater", &QVOrbitFields::water},
        {"BodyTemp", &QVOrbitFields::temperature},
        {"BodyPop", &QVOrbitFields::population},
    };
    for (const IntField& f : kInts) {
        if (same(tag, f.tag)) {
            if (countIs(line, 1)) {
                o.*f.field = readInt(line.args[0]);
            }
            return;
        }
    }
    if (same(tag, "BodyFilename")) {
        if (countIs(line, 1)) {
            copyName(body->fileName, sizeof body->fileName, line.args[0]);
        }
    } else if (same(tag, "BodyType")) {
        if (countIs(line, 1)) {
            int subtype = 0;
            body->type = bodyTypeOf(line.args[0], &subtype);
            body->subtype = subtype;
        }
    } else if (same(tag, "BodyClass")) {
        if (countIs(line, 1)) {
            o.classLetter = line.args[0][0];
        }
    } else if (same(tag, "BodyColor")) {
        if (countIs(line, 1)) {
            o.colour = colourOf(line.args[0]);
        }
    } else if (same(tag, "BodyCoords")) {
        readReals(line, o.coords, 3);
    } else if (same(tag, "BodyTerrain") || same(tag, "BodyAtmo")) {
        countIs(line, 1);
    } else if (same(tag, "BodyMass")) {
        if (countIs(line, 1)) {
            o.mass = static_cast<float>(readInt(line.args[0]));
        }
    } else if (same(tag, "BodyCoronaColor")) {
        readReals(line, o.coronaColour, 3);
    } else if (same(tag, "BodyIsGaseous")) {
        // A flag tag stands alone on its line: its presence sets the bit, and an argument makes
        // the line invalid.
        if (countIs(line, 0)) {
            body->flags |= 1;
        }
    } else if (same(tag, "BodyInfo")) {
        if (countIs(line, 1)) {
            addInfo(o.info, o.infoCount, line.args[0], "BodyInfo");
        }
    }
}

// The effect's kind is its tag's index in kKinds, so the order of that table and the case numbers
// in both switches must change together.
void terrainTag(Reader& r, const Line& line)
{
    QVBody* body = r.changeable();
    if (body == nullptr) {
        return;
    }
    static constexpr const char* kKinds[] = {"TerrainEffectsJamming",      "TerrainEffectsRadiation",
                                             "TerrainEffectsDamage",       "TerrainEffectsBreakdownChance",
                                             "TerrainEffectsInterference", "TerrainEffectsFeedback",
                                             "TerrainEffectsSideEffects",  "TerrainEffectsFailure",
                                             "TerrainEffectsTemperature",  "TerrainEffectsECM",
                                             "TerrainEffectsMovement",     "TerrainEffectsStatic",
                                             "TerrainEffectsTurbulence",   "TerrainEffectsSensorPenalty",
                                             "TerrainEffectsWeaponBonus"};
    int kind = -1;
    for (int i = 0; i < 15; ++i) {
        if (same(line.tag, kKinds[i])) {
            kind = i;
        }
    }
    if (kind < 0) {
        return;
    }
    // Two arguments unless the kind says otherwise. This switch has to agree with the one that
    // reads them: a kind that used a[2] with wanted left at 2 would pass a null pointer to
    // readFloat.
    int wanted = 2;
    switch (kind) {
    case 0:
        wanted = 1;
        break;
    case 4:
    case 7:
    case 14:
        wanted = 3;
        break;
    case 6:
        wanted = 4;
        break;
    default:
        break;
    }
    if (!countIs(line, wanted)) {
        return;
    }
    auto* effect = static_cast<TerrainEffect*>(std::calloc(1, sizeof(TerrainEffect)));
    if (effect == nullptr) {
        return;
    }
    effect->kind = kind;
    char* const* a = line.args;
    switch (kind) {
    case 0:
        effect->value1 = readFloat(a[0]);
        break;
    case 4:
    case 14:
        effect->resourceName = strdup(a[0]);
        effect->value1 = readFloat(a[1]);
        effect->value2 = readFloat(a[2]);
        break;
    case 5:
        effect->resourceName = strdup(a[0]);
        effect->value1 = readFloat(a[1]);
        break;
    case 7:
        effect->resourceName = strdup(a[0]);
        effect->value1 = readFloat(a[1]);
        effect->value3 = readFloat(a[2]);
        break;
    case 10:
        effect->value1 = readFloat(a[0]);
        effect->value3 = readFloat(a[1]);
        break;
    case 6:
        effect->sideEffectName = strdup(a[0]);
        // The second argument decides what the last two mean. "Burn: R: Hull: 0.5" stores "Hull"
        // as the resource and 0.5 as value1; with another letter than R, both are numbers and go
        // to value1 and value3.
        effect->sideEffectOnResource = a[1][0] == 'R' || a[1][0] == 'r' ? 1 : 0;
        if (effect->sideEffectOnResource != 0) {
            effect->resourceName = strdup(a[2]);
            effect->value1 = readFloat(a[3]);
        } else {
            effect->value1 = readFloat(a[2]);
            effect->value3 = readFloat(a[3]);
        }
        break;
    default:
        effect->value1 = readFloat(a[0]);
        effect->value2 = readFloat(a[1]);
        break;
    }
    // Effects are pushed on the front, so the list runs in reverse file order. The body owns them
    // from here.
    effect->next = body->effects;
    body->effects = effect;
}

// Naming an object also clears created, so the mark doesn't outlast a change of object.
void nebulaTag(QVBody* body, const Line& line)
{
    QVNebulaFields& n = body->nebula;
    if (same(line.tag, "NebulaObject")) {
        if (countIs(line, 1)) {
            replaceString(n.objectName, line.args[0]);
            n.created = 0;
        }
    } else if (same(line.tag, "NebulaRadius")) {
        if (countIs(line, 1)) {
            n.radius = readFloat(line.args[0]);
        }
    } else if (same(line.tag, "NebulaPosition")) {
        readReals(line, n.position, 3);
    } else if (same(line.tag, "NebulaOrientation")) {
        readReals(line, n.orientation, 3);
    }
}

// "AtmosphereParent" starts the layer afresh: it clears the flags, the puff graphic and the
// disappear value. It must therefore come before the lines that set them, or their values are
// lost.
void atmosphereTag(QVBody* body, const Line& line)
{
    QVLayerFields& l = body->layer;
    const char* tag = line.tag;
    if (same(tag, "AtmosphereParent")) {
        if (countIs(line, 1)) {
            replaceString(l.parentName, line.args[0]);
            l.parent = nullptr;
            l.flags = 0;
            replaceString(l.puffGraphic, nullptr);
            l.disappear = 0.0f;
        }
    } else if (same(tag, "AtmosphereObject")) {
        if (countIs(line, 1)) {
            replaceString(l.objectName, line.args[0]);
        }
    } else if (same(tag, "AtmosphereFogColor")) {
        readReals(line, l.fogColour, 3);
    } else if (same(tag, "AtmosphereThickness")) {
        readReals(line, &l.thickness, 1);
    } else if (same(tag, "AtmosphereMaxFog")) {
        readReals(line, &l.maxFog, 1);
    } else if (same(tag, "AtmosphereMaxTransparency")) {
        readReals(line, &l.maxTransparency, 1);
    } else if (same(tag, "AtmosphereRadius")) {
        readReals(line, l.radius, 3);
    } else if (same(tag, "AtmosphereOpaque")) {
        if (countIs(line, 0)) {
            // Bits are added with |=, so opacity and falloff lines can be combined in any order
            // after the parent line.
            l.flags |= 8;
        }
    } else if (same(tag, "AtmosphereSuddenFalloff")) {
        if (countIs(line, 0)) {
            l.flags |= 2;
        }
    } else if (same(tag, "AtmosphereGradualFalloff")) {
        if (countIs(line, 0)) {
            l.flags |= 4;
        }
    } else if (same(tag, "AtmosphereDebrisCount")) {
        if (countIs(line, 1)) {
            l.debrisCount = readInt(line.args[0]);
        }
    } else if (same(tag, "AtmospherePuffGraphic")) {
        if (countIs(line, 1)) {
            replaceString(l.puffGraphic, line.args[0]);
        }
    } else if (same(tag, "AtmosphereDisappear")) {
        readReals(line, &l.disappear, 1);
    }
}

// Clears pointers and counts together, so a second call, or freeing the body later, finds nothing
// left to free.
void freeTracks(QVBeltFields& b)
{
    freeStrings(b.trackNames, b.trackNameCount);
    b.trackNameCount = 0;
    std::free(b.rockCounts);
    b.rockCounts = nullptr;
    b.rockCountCount = 0;
    std::free(b.trackVelocities);
    b.trackVelocities = nullptr;
    b.velocityCount = 0;
}

// A track line needs exactly trackCount arguments (and a count the record can hold).
bool trackCountIs(const QVBeltFields& b, const Line& line)
{
    // The count comes from an earlier "BeltNumberOfTracks" line. Without one it is still 0 from
    // calloc, and the track line is rejected.
    if (b.trackCount <= 0 || b.trackCount > kBeltMaxTracks || line.count != b.trackCount) {
        debugPrintf("Bad Number of Arguments in system file line (%s)\n", line.tag);
        return false;
    }
    return true;
}

void beltTag(QVBody* body, const Line& line)
{
    QVBeltFields& b = body->belt;
    const char* tag = line.tag;
    if (same(tag, "BeltParent")) {
        if (countIs(line, 1)) {
            // As with atmospheres, the parent line resets flags and disappear and so belongs
            // before "BeltNoParticles" and "BeltDisappear".
            replaceString(b.parentName, line.args[0]);
            b.parent = nullptr;
            b.flags = 0;
            b.disappear = 0.0f;
        }
    } else if (same(tag, "BeltInnerRadius")) {
        readReals(line, &b.innerRadius, 1);
    } else if (same(tag, "BeltOutterRadius")) {
        readReals(line, &b.outerRadius, 1);
    } else if (same(tag, "BeltHeight")) {
        readReals(line, &b.height, 1);
    } else if (same(tag, "BeltNumberOfTracks")) {
        if (countIs(line, 1)) {
            const int32_t count = readInt(line.args[0]);
            // Arrays of another length no longer describe the belt's tracks.
            if (count != b.trackCount) {
                freeTracks(b);
            }
            b.trackCount = count;
        }
    } else if (same(tag, "BeltTracks")) {
        if (trackCountIs(b, line)) {
            // The old names are freed with their own stored count, before trackNameCount takes the
            // new one.
            freeStrings(b.trackNames, b.trackNameCount);
            b.trackNames = static_cast<char**>(std::calloc(static_cast<size_t>(line.count), sizeof(char*)));
            for (int i = 0; i < line.count; ++i) {
                b.trackNames[i] = strdup(line.args[i]);
            }
            b.trackNameCount = line.count;
        }
    } else if (same(tag, "BeltSegmentRockCounts")) {
        if (trackCountIs(b, line)) {
            std::free(b.rockCounts);
            b.rockCounts = static_cast<int32_t*>(std::calloc(static_cast<size_t>(line.count), sizeof(int32_t)));
            for (int i = 0; i < line.count; ++i) {
                b.rockCounts[i] = readInt(line.args[i]);
            }
            b.rockCountCount = line.count;
        }
    } else if (same(tag, "BeltTrackVelocities")) {
        if (trackCountIs(b, line)) {
            std::free(b.trackVelocities);
            b.trackVelocities = static_cast<double*>(std::calloc(static_cast<size_t>(line.count), sizeof(double)));
            for (int i = 0; i < line.count; ++i) {
                // Velocities are kept as double, so they use readReal and avoid the narrowing to
                // float.
                b.trackVelocities[i] = readReal(line.args[i]);
            }
            b.velocityCount = line.count;
        }
    } else if (same(tag, "BeltNoParticles")) {
        if (countIs(line, 0)) {
            b.flags |= 1;
        }
    } else if (same(tag, "BeltDisappear")) {
        readReals(line, &b.disappear, 1);
    }
}

// Keeps the rest of the line as raw text, colons and '#' included: "Extra Foo: 3" stores "Foo: 3".
// Nodes go on the front of the list, so the newest comes first.
void extraLine(Reader& r, const char* text)
{
    QVBody* body = r.current();
    if (body == nullptr) {
        return;
    }
    auto* node = static_cast<QVExtraLine*>(std::calloc(1, sizeof(QVExtraLine)));
    if (node == nullptr) {
        return;
    }
    // The text after "Extra" and its separator; a bare "Extra" holds nothing.
    node->text = strdup(std::strlen(text) > 6 ? text + 6 : "");
    node->next = body->extra;
    body->extra = node;
}

void handleLine(Reader& r, char* text)
{
    // Only a '#' in the very first column makes the whole line a remark.
    if (text[0] == '#') {
        return;
    }
    // Must come before splitLine, which overwrites the colons that an extra line keeps.
    if (startsExactly(text, "Extra")) {
        extraLine(r, text);
        return;
    }
    const Line line = splitLine(text);
    // The system tags go first because "BodyName" is among them. Under the "Body" prefix it would
    // reach bodyTag, which has no case for it, and no body would be made.
    if (systemTag(r, line)) {
        return;
    }
    if (startsExactly(line.tag, "Body")) {
        bodyTag(r, line);
    } else if (startsExactly(line.tag, "TerrainEffects")) {
        terrainTag(r, line);
    } else if (startsExactly(line.tag, "Nebula")) {
        if (QVBody* body = r.current()) {
            nebulaTag(body, line);
        }
    } else if (startsExactly(line.tag, "Atmosphere")) {
        if (QVBody* body = r.current()) {
            atmosphereTag(body, line);
        }
    } else if (startsExactly(line.tag, "Belt")) {
        if (QVBody* body = r.current()) {
            beltTag(body, line);
        }
    } else {
        debugPrintf("Unrecognizable system file tag (%s)\n", line.tag);
    }
}

}  // namespace

// Doesn't clear the row first: bodies and info lines are added behind those the record already
// holds.
void spaceParseSystemText(DbFile* file, int row)
{
    QVSystem* system = spaceQVSystem(row);
    if (file == nullptr || system == nullptr) {
        return;
    }
    Reader reader{system, row};
    char text[kLineMax + 1];
    while (db_feof(file) == 0) {
        if (db_fgets(text, kLineMax + 1, file) == nullptr) {
            break;
        }
        text[std::strcspn(text, "\n")] = '\0';
        // Removes the '\r' of a CRLF file. Otherwise it would stay on the last argument, and a
        // blank line would not count as empty and end the read.
        text[std::strcspn(text, "\r")] = '\0';
        if (text[0] == '\0') {
            break;
        }
        handleLine(reader, text);
    }
}

// Releases the body itself too, so the caller must drop its pointer, as spaceFreeQVSystemRecord
// does. A null body is allowed.
void spaceFreeQVBody(QVBody* body)
{
    if (body == nullptr) {
        return;
    }
    for (TerrainEffect* e = body->effects; e != nullptr;) {
        // The link is saved first, because the node can't be read after it is freed.
        TerrainEffect* next = e->next;
        std::free(e->resourceName);
        std::free(e->sideEffectName);
        std::free(e);
        e = next;
    }
    for (QVExtraLine* x = body->extra; x != nullptr;) {
        QVExtraLine* next = x->next;
        std::free(x->text);
        std::free(x);
        x = next;
    }
    for (int i = 0; i < body->orbit.infoCount && i < kQVInfoLines; ++i) {
        std::free(body->orbit.info[i]);
    }
    std::free(body->belt.parentName);
    freeTracks(body->belt);
    std::free(body->nebula.objectName);
    std::free(body->wallpaper.modelName);
    std::free(body->layer.objectName);
    std::free(body->layer.parentName);
    std::free(body->layer.puffGraphic);
    std::free(body);
}

// Frees the contents but not the record, which is reset for further use.
void spaceFreeQVSystemRecord(QVSystem* system)
{
    if (system == nullptr) {
        return;
    }
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        spaceFreeQVBody(system->bodies[i]);
        system->bodies[i] = nullptr;
    }
    for (int i = 0; i < system->infoCount && i < kQVInfoLines; ++i) {
        std::free(system->infoLines[i]);
    }
    freeStrings(system->encounterShips, system->encounterCount);
    *system = QVSystem{};
    // Set after the reset, which would overwrite it.
    system->warpInBody = -1;
}
