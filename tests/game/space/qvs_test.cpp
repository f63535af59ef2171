// The text system reader over real files in a patch folder: tags, argument splitting, the
// messages, and the record limits.
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/space/galaxy.h"
#include "game/space/system_text.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// These tests write system text to real files, read it back through the database and compare the
// record with what the tags said. parse() carries the whole path: it writes the text, opens it by
// its bare name, hands it to spaceParseSystemText and returns the filled row. Rows, the system
// index and the captured debug text outlive a call, so a test that reads several texts frees the
// rows or clears the text in between. The reader reports faults as debug lines, which the tests
// check beside the values that were kept.
struct QvsFileTest : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override
    {
        dir = testtmp::freshDir("qvs");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        spaceClearSystemIndex();
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        trackedCloseAll();
        db_shutdown();
    }
    // Reads text into row `row` of `rows` fresh systems.
    QVSystem& parse(const std::string& text, int row = 0, int rows = 1)
    {
        // Rows are allocated when the count differs. With the same count they stay, which lets one
        // test fill rows 0 and 1 in two calls, and obliges the others to call spaceFreeQVSystems
        // before the next text.
        if (spaceQVCount() != rows) {
            EXPECT_TRUE(spaceAllocQVSystems(rows));
        }
        const std::string name = "t" + std::to_string(row) + ".qvs";
        testtmp::writeFile(dir / "patch" / name, text);
        DbFile* file = db_fopen(name.c_str(), "r");
        EXPECT_NE(file, nullptr);
        spaceParseSystemText(file, row);
        db_fclose(file);
        return *spaceQVSystem(row);
    }
};

TEST_F(QvsFileTest, ReadsSystemAndBodyTags)
{
    QVSystem& s = parse("# a comment\n"
                        "systemname: Tessar\n"
                        "SystemQuad: 1:2:3\n"
                        "SystemSect: 1: 2: 7\n"
                        "SystemSys: 33:4:5\n"
                        "SystemAllegiance: Orisant\n"
                        "SystemInfo: first\n"
                        "SystemInfo: second\n"
                        "BodyName: Tessar Prime\n"
                        "BodyType: Sun\n"
                        "BodyFilename: sunship_with_a_long_name\n"
                        "BodyCoords: 1.5:-2:3e2\n"
                        "BodyScale: 12\n"
                        "BodyMass: 77\n"
                        "BodyColor: yellow\n"
                        "BodyInfo: hot\n"
                        "Extra: kept apart\n"
                        "BodyName: Ring\n"
                        "BodyType: atmosphere\n"
                        "AtmosphereParent: Tessar Prime\n"
                        "AtmosphereRadius: 1:2:3\n"
                        "AtmosphereOpaque\n"
                        "AtmosphereDisappear: 4\n");
    EXPECT_STREQ(s.name, "Tessar");
    EXPECT_EQ(s.location.quadrant[2], 3);
    // Sector parts keep two bits and system parts five: 7 & 3 = 3, and 33 & 31 = 1.
    EXPECT_EQ(s.location.sector[2], 3) << "sector stored masked";
    EXPECT_EQ(s.location.system[0], 1) << "system stored masked";
    // The slot, 1024 + 32 + 4 = 1060, is built from the masked values and holds row 0.
    EXPECT_EQ(systemIndexTable(1 * 1024 + 1 * 32 + 4), 0);
    EXPECT_EQ(s.allegiance, 'o');
    ASSERT_EQ(s.infoCount, 2);
    EXPECT_STREQ(s.infoLines[1], "second");
    ASSERT_EQ(s.bodyCount, 2);
    const QVBody& sun = *s.bodies[0];
    EXPECT_STREQ(sun.name, "Tessar Prime");
    EXPECT_EQ(sun.type, kQVBodySun);
    EXPECT_STREQ(sun.fileName, "sunship_with_a_") << "15 characters";
    EXPECT_FLOAT_EQ(sun.orbit.coords[2], 300.0f);
    EXPECT_FLOAT_EQ(sun.orbit.scale, 12.0f);
    EXPECT_FLOAT_EQ(sun.orbit.mass, 77.0f);
    EXPECT_FLOAT_EQ(sun.orbit.death, -1.0f);
    EXPECT_EQ(sun.orbit.colour, 3);
    ASSERT_NE(sun.extra, nullptr);
    EXPECT_STREQ(sun.extra->text, " kept apart") << "the text from the seventh character on";
    const QVBody& ring = *s.bodies[1];
    EXPECT_EQ(ring.type, kQVBodyLayer);
    EXPECT_EQ(ring.subtype, 11);
    EXPECT_STREQ(ring.layer.parentName, "Tessar Prime");
    // AtmosphereOpaque stands without colon or argument; the bare tag sets this flag.
    EXPECT_EQ(ring.layer.flags, 8);
    EXPECT_FLOAT_EQ(ring.layer.radius[2], 3.0f);
    EXPECT_FLOAT_EQ(ring.layer.disappear, 4.0f);
    EXPECT_FLOAT_EQ(ring.orbit.scale, 1.0f) << "the layer's fields do not touch the orbit fields";
    EXPECT_EQ(testdebug::text, "");
}

TEST_F(QvsFileTest, AnEmptyLineEndsTheFile)
{
    QVSystem& s = parse("SystemName: A\nBodyName: b\n\nBodyName: never\nSystemName: B\n");
    // Reading stopped at the empty line, so the later SystemName did not replace A.
    EXPECT_STREQ(s.name, "A");
    EXPECT_EQ(s.bodyCount, 1);
}

TEST_F(QvsFileTest, TagsAndArgumentsGiveTheirMessages)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // Case matters for bodytype, which is refused, while BodyTypo passes without a message. A #
    // starts a comment even inside an argument list, so "BodyScale: 2:#3" has one argument.
    // Seventeen arguments are over the limit.
    const Case cases[] = {
        {"bodytype: Sun", "Unrecognizable system file tag (bodytype)"},
        {"BodyTypo: Sun", ""},
        {"Nonsense: 1", "Unrecognizable system file tag (Nonsense)"},
        {"BodyIsGaseous: ", "String expected after ':' (BodyIsGaseous)"},
        {"BodyIsGaseous: yes", "Bad Number of Arguments in system file line (BodyIsGaseous)"},
        {"BodyCoords: 1:2", "Bad Number of Arguments in system file line (BodyCoords)"},
        {"BodyScale: 2 # why", ""},
        {"BodyScale: 2:#3", ""},
        {"SystemInfo:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17", "To many arguements in system file line (SystemInfo)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        spaceFreeQVSystems();
        testdebug::text.clear();
        // Body tags need a body to write to, so each case starts with BodyName.
        parse(std::string("BodyName: x\n") + c.line + "\n");
        EXPECT_EQ(testdebug::text.find(c.message) != std::string::npos, true) << testdebug::text;
        // Searching for an empty message succeeds at position 0 whatever the text holds, so the
        // silent cases need this second check.
        if (c.message[0] == '\0') {
            EXPECT_EQ(testdebug::text, "");
        }
    }
    spaceFreeQVSystems();
    QVSystem& s = parse("BodyName: x\nBodyIsGaseous: \n");
    EXPECT_EQ(s.bodies[0]->flags & 1, 1) << "the flag is set despite the message";
}

TEST_F(QvsFileTest, ArgumentsKeepTrailingBlanksAndLongLinesComeInPieces)
{
    QVSystem& s = parse("BodyName: Spaced \nSystemInfo: " + std::string(300, 'a') + "\n");
    ASSERT_EQ(s.bodyCount, 1);
    EXPECT_STREQ(s.bodies[0]->name, "Spaced ");
    ASSERT_EQ(s.infoCount, 1);
    // The tag, colon and blank take 12 of the 254 characters and leave 242; the other 58 come back
    // as a line without a known tag.
    EXPECT_EQ(std::string(s.infoLines[0]).size(), 254u - 12u) << "the line is cut at 254 characters";
    EXPECT_NE(testdebug::text.find("Unrecognizable system file tag (aaaa"), std::string::npos)
        << "the rest of the line is a line of its own";
}

TEST_F(QvsFileTest, AllegianceWords)
{
    // The known words give their first letter in lower case except None, whose x keeps it apart
    // from Neutral's n. A word the reader does not know falls back to u.
    const struct {
        const char* word;
        int letter;
    } cases[] = {{"Tarvesh", 't'}, {"Orisant", 'o'}, {"Vask", 'v'},   {"None", 'x'},
                 {"Neutral", 'n'}, {"Unknown", 'u'}, {"Whoever", 'u'}};
    for (const auto& c : cases) {
        spaceFreeQVSystems();
        EXPECT_EQ(parse(std::string("SystemAllegiance: ") + c.word + "\n").allegiance, c.letter) << c.word;
    }
}

TEST_F(QvsFileTest, SystemSysUsesTheSectorReadBeforeIt)
{
    // The slot is worked out when SystemSys is read. Here sector x is still 0, so row 0 goes to
    // slot 67; with the order swapped, row 1 goes to 3072 + 67 = 3139.
    parse("SystemSys: 2:3:0\nSystemSect: 3:0:0\n", 0, 2);
    parse("SystemSect: 3:0:0\nSystemSys: 2:3:0\n", 1, 2);
    EXPECT_EQ(systemIndexTable(0 * 1024 + 2 * 32 + 3), 0);
    EXPECT_EQ(systemIndexTable(3 * 1024 + 2 * 32 + 3), 1);
    // Out-of-range values stay inside the table.
    spaceFreeQVSystems();
    spaceClearSystemIndex();
    // 4099 & 3 is 3, -1 & 31 is 31 and 999 & 31 is 7, so the slot is 3072 + 992 + 7 = 4071; masked
    // values cannot go beyond 4095.
    parse("SystemSect: 4099:0:0\nSystemSys: -1:999:0\n");
    EXPECT_EQ(systemIndexTable(3 * 1024 + 31 * 32 + (999 & 31)), 0);
}

TEST_F(QvsFileTest, RandomEncountersAndTheirLimits)
{
    // The arguments are race, chance, number of ships and then the ship names. Three ships are
    // asked for and two named, so the count falls to two and a warning follows.
    QVSystem& s = parse("SystemName: Edge\nRandomEncounters: vask:0.5:3:raider:hunter\n");
    EXPECT_EQ(s.encounterRace, 'v');
    EXPECT_FLOAT_EQ(s.encounterChance, 0.5f);
    ASSERT_EQ(s.encounterCount, 2);
    EXPECT_STREQ(s.encounterShips[1], "hunter");
    EXPECT_EQ(s.flags & kQVEncountersDefined, kQVEncountersDefined);
    EXPECT_NE(testdebug::text.find("Warning:  insufficient ships, Edge.\n"), std::string::npos);

    spaceFreeQVSystems();
    testdebug::text.clear();
    EXPECT_EQ(parse("RandomEncounters: v:1:2\n").encounterCount, 0);
    EXPECT_NE(testdebug::text.find("Bad Number of Arguments"), std::string::npos);
    spaceFreeQVSystems();
    // A negative number of ships stores none, even though one is named.
    EXPECT_EQ(parse("RandomEncounters: v:1:-4:a\n").encounterCount, 0);
}

TEST_F(QvsFileTest, InfoLinesAndBodiesStayWithinTheRecord)
{
    std::string text = "SystemName: Full\nBodyName: b\n";
    // Twenty info lines go to the system and twenty to its body; both counts must stop at
    // kQVInfoLines.
    for (int i = 0; i < 20; ++i) {
        text += "SystemInfo: s\nBodyInfo: b\n";
    }
    QVSystem& s = parse(text);
    EXPECT_EQ(s.infoCount, kQVInfoLines);
    EXPECT_EQ(s.bodies[0]->orbit.infoCount, kQVInfoLines);

    spaceFreeQVSystems();
    testdebug::text.clear();
    text = "SystemName: Crowd\n";
    for (int i = 1; i <= 33; ++i) {
        // The scale repeats the body's number, so a value that landed on another body would show:
        // bodies[30] is b31 and must hold 31.
        text += "BodyName: b" + std::to_string(i) + "\nBodyScale: " + std::to_string(i) + "\n";
    }
    QVSystem& crowd = parse(text);
    EXPECT_EQ(crowd.bodyCount, 32);
    EXPECT_NE(testdebug::text.find("To many bodies for this system! (33 for Crowd)"), std::string::npos);
    EXPECT_FLOAT_EQ(crowd.bodies[30]->orbit.scale, 31.0f);
    EXPECT_FLOAT_EQ(crowd.bodies[31]->orbit.scale, 1.0f) << "the 32nd body keeps its defaults";
}

TEST_F(QvsFileTest, TerrainEffectsByKind)
{
    QVSystem& s = parse("BodyName: b\n"
                        "TerrainEffectsDamage: 1:2\n"
                        "TerrainEffectsFailure: Warp:0.5:9\n"
                        "TerrainEffectsSideEffects: jolt:Resource:Shields:3\n"
                        "TerrainEffectsSideEffects: jolt:ship:4:5\n"
                        "TerrainEffectsMovement: 6:7\n");
    // New effects go to the head of the list, so the walk runs from Movement back to Damage.
    const TerrainEffect* e = s.bodies[0]->effects;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, 10);
    // Movement's second number goes to value3, while Damage, at the end of the list, has its
    // second in value2.
    EXPECT_FLOAT_EQ(e->value1, 6.0f);
    EXPECT_FLOAT_EQ(e->value3, 7.0f);
    e = e->next;
    // The word after the effect's name picks the form: ship is followed by two numbers, Resource
    // by a resource name and one number.
    EXPECT_EQ(e->sideEffectOnResource, 0);
    EXPECT_FLOAT_EQ(e->value1, 4.0f);
    EXPECT_FLOAT_EQ(e->value3, 5.0f);
    e = e->next;
    EXPECT_EQ(e->sideEffectOnResource, 1);
    EXPECT_STREQ(e->resourceName, "Shields");
    EXPECT_FLOAT_EQ(e->value1, 3.0f);
    e = e->next;
    EXPECT_EQ(e->kind, 7);
    EXPECT_STREQ(e->resourceName, "Warp");
    EXPECT_FLOAT_EQ(e->value3, 9.0f);
    e = e->next;
    EXPECT_EQ(e->kind, 2);
    EXPECT_FLOAT_EQ(e->value2, 2.0f);
    EXPECT_EQ(e->next, nullptr);
}

TEST_F(QvsFileTest, BeltTracksMatchTheirCount)
{
    // The first BeltTracks names two tracks against a count of three and is refused. Once the
    // count is two, the same line fits.
    QVSystem& s = parse("BodyName: belt\nBodyType: Belt\n"
                        "BeltNumberOfTracks: 3\n"
                        "BeltTracks: a:b\n"
                        "BeltNumberOfTracks: 2\n"
                        "BeltTracks: a:b\n"
                        "BeltSegmentRockCounts: 4:5\n"
                        "BeltTrackVelocities: 0.5:1.5\n");
    const QVBeltFields& b = s.bodies[0]->belt;
    EXPECT_EQ(b.trackCount, 2);
    EXPECT_EQ(b.trackNameCount, 2);
    EXPECT_EQ(b.rockCounts[1], 5);
    EXPECT_DOUBLE_EQ(b.trackVelocities[1], 1.5);
    EXPECT_NE(testdebug::text.find("Bad Number of Arguments in system file line (BeltTracks)"), std::string::npos);

    spaceFreeQVSystems();
    // The names must match the count, so going from 2 to 3 drops those already read; with a count
    // of -1 the last BeltTracks stores nothing.
    QVSystem& t = parse("BodyName: belt\nBeltNumberOfTracks: 2\nBeltTracks: a:b\nBeltNumberOfTracks: 3\n"
                        "BeltNumberOfTracks: -1\nBeltTracks: a\n");
    EXPECT_EQ(t.bodies[0]->belt.trackNames, nullptr) << "a changed count drops the arrays";
    EXPECT_EQ(t.bodies[0]->belt.trackNameCount, 0);
}

TEST_F(QvsFileTest, ClusterPointsTheBackdrop)
{
    QVSystem& s = parse("BodyName: sky\nBodyType: Wallpaper\nCluster: stars:0:0:500\n");
    const QVWallpaperFields& w = s.bodies[0]->wallpaper;
    EXPECT_STREQ(w.modelName, "clusters\\objects\\stars.lwo");
    // The two zeros in the tag are not stored as components: they give the unit vector along x,
    // and the last number is the distance.
    EXPECT_FLOAT_EQ(w.direction[0], 1.0f);
    EXPECT_FLOAT_EQ(w.direction[1], 0.0f);
    EXPECT_FLOAT_EQ(w.direction[2], 0.0f);
    EXPECT_FLOAT_EQ(w.distance, 500.0f);
}

TEST_F(QvsFileTest, NumbersAreDecimalOnly)
{
    // nan and 0x10 read as 0, where strtod would give NaN and 16. 1e999 is too large for a double
    // and must not turn into infinity, and the integer above 2147483647 is held at that limit.
    QVSystem& s = parse("BodyName: b\nBodyScale: nan\nBodyMajor: 0x10\nBodyMinor: 1e999\nBodyWater: 99999999999\n");
    const QVOrbitFields& o = s.bodies[0]->orbit;
    EXPECT_FLOAT_EQ(o.scale, 0.0f);
    EXPECT_FLOAT_EQ(o.major, 0.0f);
    EXPECT_TRUE(std::isfinite(o.minor));
    EXPECT_EQ(o.water, INT32_MAX);
}

}  // namespace
