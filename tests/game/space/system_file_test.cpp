// Star-system database files written with the syswrite tool's writer and read back: the reader's
// order and parents, the catalogue scan, and damaged files.
#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/space/galaxy.h"
#include "game/space/space.h"
#include "engine/object.h"
#include "game/space/body.h"
#include "game/space/location.h"
#include "game/space/system_file.h"
#include "game/space/system_write.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/syswrite.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Makes the sample bodies that the tests pack into system files, write to a scratch database and
// read back. The orbit values are 1 to 6, so a value that turns up in a loaded body shows which
// field it came from; the period, for one, is the sixth. The definition matches no object
// definition, which leaves the loaded body without a model name.
sysfile::Body body(const char* name, float x, int32_t descriptor)
{
    sysfile::Body b;
    b.position[0] = x;
    b.descriptor = descriptor;
    b.definition = "Nothing Defined";
    b.name = name;
    for (int i = 0; i < 6; ++i) {
        b.orbit[i] = static_cast<float>(i + 1);
    }
    return b;
}

// Holds the result of the latest read in bodies and count, which TearDown frees. A test that reads
// more than once has to free the earlier list itself, because read() hands over the same two
// members again.
struct SystemFileTest : ::testing::Test {
    std::filesystem::path dir;
    SystemBody* bodies = nullptr;
    int count = 0;
    void SetUp() override
    {
        dir = testtmp::freshDir("sysfile");
        // The folder exists before the database opens, and the tests add their files to it
        // afterwards.
        std::filesystem::create_directories(dir / "patch" / "systems");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        spaceBuildKeyTable();
    }
    void TearDown() override
    {
        spaceFreeBodyList(bodies, count);
        debug_set_output(nullptr);
        objmgrFreeAllObjects();
        spaceForgetLocation();
        spaceCatalogFree();
        spaceFreeQVSystems();
        spaceFreeTables();
        interpretClearCleanupHooks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
    // Building the string from the whole range keeps zero bytes, of which these binary files have
    // many.
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        testtmp::writeFile(dir / "patch" / "systems" / name, std::string(bytes.begin(), bytes.end()));
    }
    void read(const std::string& name) { spaceReadSystemFile(("systems/" + name).c_str(), &bodies, &count); }
};

TEST_F(SystemFileTest, StringsArePaddedToFourBytes)
{
    std::vector<uint8_t> four;
    // A string is a four-byte length and the text, padded to a multiple of four: 4 + 4 = 8 here,
    // and 4 + 5 + 3 = 12 for "abcde", whose padding is bytes 9 to 11.
    sysfile::putString(four, "abcd");
    EXPECT_EQ(four.size(), 8u);
    std::vector<uint8_t> five;
    sysfile::putString(five, "abcde");
    ASSERT_EQ(five.size(), 12u);
    EXPECT_EQ(five[9] | five[10] | five[11], 0);
}

TEST_F(SystemFileTest, SunsComeFirstAndParentsFollowTheirBodies)
{
    sysfile::Writer w;
    w.name("Mixed");
    // The file's order is deliberately awkward: a moon before any planet, a planet before any sun,
    // and a second sun late in the file.
    w.body("MOON", body("early moon", 1, 0));
    w.body("PLAN", body("p1", 2, 0x0801));
    w.body("SUN ", body("s1", 3, 0x0400));
    w.body("MOON", body("m1", 4, 0));
    // A chunk of odd size that yields no body; the bodies after it must still be found, so the
    // reader has to step over it correctly.
    w.chunk("GAS ", std::vector<uint8_t>(13, 7));
    w.body("SUN ", body("s2", 5, 0x0401));
    w.body("BELT", body("belt", 6, 0x200));
    w.body("PLAN", body("p2", 7, 0x0901));
    write("mixed.sys", w.bytes());
    read("mixed.sys");
    ASSERT_EQ(count, 7);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.emplace_back(bodies[i].name);
    }
    EXPECT_EQ(names[0], "s1");
    EXPECT_EQ(names[1], "s2");
    auto indexOf = [&](const char* name) {
        for (int i = 0; i < count; ++i) {
            if (names[static_cast<size_t>(i)] == name) {
                return i;
            }
        }
        // Not -1, because that value stands for "no parent" in the comparisons below.
        return -2;
    };
    // Parents are indexes into the reordered list, so the expected value is looked up by name and
    // not by place in the file.
    auto parentOf = [&](const char* name) { return bodies[indexOf(name)].parent; };
    EXPECT_EQ(parentOf("early moon"), -1) << "a moon before any planet";
    // Parents follow the file's order and not the final one: s1 ends up ahead of p1 in the list
    // but came after it in the file.
    EXPECT_EQ(parentOf("p1"), -1) << "a planet before any sun";
    EXPECT_EQ(parentOf("m1"), indexOf("p1"));
    // Two suns precede the belt in the file, and the later one becomes its parent.
    EXPECT_EQ(parentOf("belt"), indexOf("s2"));
    EXPECT_EQ(parentOf("p2"), indexOf("s2"));
    EXPECT_EQ(bodies[indexOf("p2")].type, kSystemBodyPlanet);
    EXPECT_EQ(bodies[indexOf("belt")].type, kSystemBodyBelt);
    EXPECT_EQ(bodies[indexOf("p1")].type, kSystemBodyPlanet);
    EXPECT_LT(indexOf("p1"), indexOf("m1")) << "planets are brought forward";
    EXPECT_FLOAT_EQ(bodies[indexOf("p2")].period, 6.0f);
    // body() gave this sun 6 as its last orbit value too, but a sun's period comes out as 1.
    EXPECT_FLOAT_EQ(bodies[0].period, 1.0f);
    EXPECT_EQ(bodies[0].modelName, nullptr) << "no object definition of that display name";
}

TEST_F(SystemFileTest, DamagedFilesKeepWhatWasRead)
{
    // An intact file with one sun. Each case below appends a damaged tail to it, and that sun must
    // survive.
    sysfile::Writer w;
    w.body("SUN ", body("s1", 3, 0x0400));
    std::vector<uint8_t> good = w.bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
        int bodies;
    };
    std::vector<uint8_t> badString;
    sysfile::putId(badString, "PLAN");
    // The size is honest: five 32-bit values make 20 bytes, and the string's length field makes
    // 24. What is wrong is the length itself, 0x7FFFFFF0, which reaches far beyond the chunk and
    // invites overflow in a careless bounds check.
    sysfile::put32(badString, 24);
    sysfile::put32(badString, 1);
    for (int i = 0; i < 4; ++i) {
        sysfile::put32(badString, 0);
    }
    sysfile::put32(badString, 0x7FFFFFF0);
    std::vector<uint8_t> negative;
    sysfile::putId(negative, "PLAN");
    // As a signed number this is -8, the length of a chunk header. A reader that simply added it
    // would return to the same chunk forever.
    sysfile::put32(negative, 0xFFFFFFF8u);
    std::vector<uint8_t> oversized;
    sysfile::putId(oversized, "GAS ");
    // Claims 1000 bytes while the file ends right after the header.
    sysfile::put32(oversized, 1000);
    const Case cases[] = {{"a string longer than its chunk", badString, 1},
                          {"a negative chunk size", negative, 1},
                          {"a chunk past the end", oversized, 1},
                          {"a cut chunk header", {'P', 'L'}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        // The form claims the whole file.
        const uint32_t form = static_cast<uint32_t>(bytes.size() - 8);
        // The size is big-endian in bytes 4 to 7 and leaves out the eight bytes of the form's own
        // header. It is updated so that the damaged tail counts as part of the form.
        bytes[4] = static_cast<uint8_t>(form >> 24);
        bytes[5] = static_cast<uint8_t>(form >> 16);
        bytes[6] = static_cast<uint8_t>(form >> 8);
        bytes[7] = static_cast<uint8_t>(form);
        write("bad.sys", bytes);
        // The list of the previous case would otherwise be lost when read() overwrites the
        // pointer; the last one is left to TearDown.
        spaceFreeBodyList(bodies, count);
        bodies = nullptr;
        count = 0;
        // Cleared per case, so that a message from an earlier case can't satisfy the check that
        // something was reported.
        testdebug::text.clear();
        read("bad.sys");
        EXPECT_EQ(count, c.bodies);
        EXPECT_NE(testdebug::text, "");
    }
}

TEST_F(SystemFileTest, BadHeadersYieldNothing)
{
    // Fails at the first four bytes, FORX in place of FORM. The second file below has a proper
    // FORM header but a different form type, so it gets past that check and fails at the next one.
    std::vector<uint8_t> notIff = {'F', 'O', 'R', 'X', 0, 0, 0, 4, 'O', 'X', 'B', 'S'};
    write("a.sys", notIff);
    read("a.sys");
    EXPECT_EQ(bodies, nullptr);
    EXPECT_NE(testdebug::text.find("Invalid IFF file"), std::string::npos);
    std::vector<uint8_t> notSystem = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B', 'M'};
    write("b.sys", notSystem);
    read("b.sys");
    EXPECT_EQ(bodies, nullptr);
    EXPECT_NE(testdebug::text.find("Invalid Star System database file"), std::string::npos);
    read("missing.sys");
    EXPECT_EQ(count, 0);
}

TEST_F(SystemFileTest, TheCatalogueScanGoesOnPastABadFile)
{
    sysfile::Writer a;
    a.name("Alpha");
    // Quadrant, sector and system, three values each. Sector 5 and system 33 lie outside their
    // ranges on purpose.
    const int32_t where[9] = {2, 0, 0, 5, 1, 2, 33, 3, 4};
    a.location(where);
    a.body("SUN ", body("first", 0, 0x0100));
    a.body("SUN ", body("last", 0, 0x0302));
    write("a.sys", a.bytes());
    write("b.sys", {'J', 'U', 'N', 'K'});
    sysfile::Writer c;
    // A file with a name and nothing else still makes a catalogue entry.
    c.name("Gamma");
    write("c.sys", c.bytes());
    sysfile::Writer d;
    // Differs from "Alpha" in case alone, so it takes over entry 0 instead of adding a third. It
    // has no sun, hence the star of -1.
    d.name("alpha");
    write("d.sys", d.bytes());
    spaceInit();
    ASSERT_EQ(spaceCatalogCount(), 2) << testdebug::text;
    const SystemCatalogEntry* alpha = spaceCatalogEntry(0);
    EXPECT_STREQ(alpha->name, "alpha") << "a later file of the same name replaces the entry";
    EXPECT_EQ(alpha->star, -1);
    const SystemCatalogEntry* gamma = spaceCatalogEntry(1);
    EXPECT_STREQ(gamma->name, "Gamma");
    EXPECT_NE(testdebug::text.find("Invalid iff file"), std::string::npos);
    spaceShutdown();

    // With d.sys now junk, nothing replaces the entry from a.sys, and its star and location can be
    // checked.
    write("d.sys", {'J', 'U', 'N', 'K'});
    spaceInit();
    ASSERT_EQ(spaceCatalogCount(), 2);
    alpha = spaceCatalogEntry(0);
    EXPECT_EQ(alpha->star, 0x0302) << "the last sun is the star";
    EXPECT_EQ(alpha->location.quadrant[0], 2);
    // Sectors wrap at 4 and systems at 32, so 5 becomes 1 and 33 becomes 1; the quadrant's 2 is
    // kept as it is.
    EXPECT_EQ(alpha->location.sector[0], 1);
    EXPECT_EQ(alpha->location.system[0], 1);
    const int q[3] = {2, 0, 0};
    const int s[3] = {5, 1, 2};
    const int y[3] = {33, 3, 4};
    // The key made from the unwrapped values equals the stored one, so a lookup with the file's
    // original numbers still finds the entry.
    EXPECT_EQ(alpha->key, spaceLocationKey(q, s, y));
    EXPECT_EQ(spaceFindCatalogEntry(q, s, y), alpha);
    spaceShutdown();
}

// The editor's world objects written out and read back: renamed defaults, orbit values, parents.
TEST_F(SystemFileTest, WrittenSystemsReadBack)
{
    interpretSetPathHook(mainResolvePath);
    Object3D* model = objNew();
    WorldObject* sun = objmgrNewFromModel(model, kObjTypeSun);
    WorldObject* planets[2] = {objmgrNewFromModel(model, kObjTypePlanet), objmgrNewFromModel(model, kObjTypePlanet)};
    WorldObject* moon = objmgrNewFromModel(model, kObjTypeMoon);
    objFree(model);
    ASSERT_NE(moon, nullptr);
    // Default names are the definitions' display names.
    for (WorldObject* o : {sun, planets[0], planets[1], moon}) {
        std::snprintf(o->definitionName, sizeof o->definitionName, "Body pl10");
        objmgrSetName(o, "Body pl10");
    }
    // A name that differs from the definition's display name counts as chosen by the user, and the
    // writer must not replace it.
    objmgrSetName(planets[1], "Kept");
    sun->model->position = Vec3{1, 2, 3};
    // The child arrays and the records below are on the stack and are merely pointed to, so they
    // have to stay alive until the system is written.
    WorldObject* sunChildren[2] = {planets[0], planets[1]};
    WorldObject* planetChildren[1] = {moon};
    SystemEditBody sunRecord{};
    sunRecord.descriptor = 0x0405;
    sunRecord.children = sunChildren;
    sunRecord.childCount = 2;
    SystemEditBody first{};
    first.descriptor = 0x0A0D;
    // Slots above ten count from one again: 14 - 10 = 4, which gives the "IV" in the planet's
    // name.
    first.orbitSlot = 14;
    const float orbit[6] = {5000, 4000, 0.5f, 0.25f, 10, 3600};
    std::copy(orbit, orbit + 6, first.orbit);
    first.children = planetChildren;
    first.childCount = 1;
    SystemEditBody second{};
    second.orbitSlot = 2;
    SystemEditBody moonRecord{};
    moonRecord.descriptor = 0x0708;
    objmgrSetUserData(sun, &sunRecord);
    objmgrSetUserData(planets[0], &first);
    objmgrSetUserData(planets[1], &second);
    objmgrSetUserData(moon, &moonRecord);
    // The location written to the file is this one and not the entry's, which is all zeros; the
    // scan below gets 6 back as the last system value.
    spaceCurrentLocation = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};

    SystemCatalogEntry entry{};
    std::snprintf(entry.name, sizeof entry.name, "Vell");
    // Writing also renames the world objects themselves: the sun takes the entry's name, a planet
    // adds its slot in Roman numerals, and a moon adds a letter to its planet's name.
    ASSERT_EQ(spaceWriteSystemFile("vell.sys", &entry), 1);
    EXPECT_STREQ(sun->name, "Vell");
    EXPECT_STREQ(planets[0]->name, "Vell IV") << "slot 14 counts as 4";
    EXPECT_STREQ(planets[1]->name, "Kept");
    EXPECT_STREQ(moon->name, "Vell IV-A");

    DbFile* file = db_fopen(mainResolvePath("vell.sys"), "rb");
    ASSERT_NE(file, nullptr);
    // The chunk sizes below follow from padded names: "Kept" takes 4 bytes and "Vell IV" 8, so the
    // planets differ by 4 (76 and 80), and "Vell IV-A" takes 12, which makes 84.
    SystemCatalogEntry scanned{};
    EXPECT_EQ(spaceScanSystemFile(file, "vell.sys", &scanned), kSysScanOk);
    // Header 12, NAME 16, QSS 44, SUN 48, the planets 80 and 76, the moon 84.
    EXPECT_EQ(db_file_size(file), 360);
    db_fclose(file);
    EXPECT_STREQ(scanned.name, "Vell");
    EXPECT_EQ(scanned.star, 0x0405);
    EXPECT_EQ(scanned.location.system[2], 6);

    spaceReadSystemFile("vell.sys", &bodies, &count);
    ASSERT_EQ(count, 4);
    EXPECT_STREQ(bodies[0].name, "Vell");
    EXPECT_FLOAT_EQ(bodies[0].position[2], 3.0f);
    EXPECT_STREQ(bodies[1].name, "Vell IV");
    EXPECT_EQ(bodies[1].descriptor, 0x0A0D);
    EXPECT_FLOAT_EQ(bodies[1].angleB, 0.25f);
    EXPECT_FLOAT_EQ(bodies[1].period, 3600.0f);
    EXPECT_STREQ(bodies[2].name, "Kept") << "planets come before the moon";
    EXPECT_STREQ(bodies[3].name, "Vell IV-A");
    // Index 1 is "Vell IV", whose children array held the moon, and not "Kept", which stands
    // directly before it in the list.
    EXPECT_EQ(bodies[3].parent, 1);

    // Saving the current system finds its catalogue entry by the location's key.
    entry.key = spaceLocationKey(spaceCurrentLocation);
    std::snprintf(entry.fileName, sizeof entry.fileName, "vell.sys");
    spaceCatalogInstall(entry);
    // The file is written under the name given here, although the catalogue entry says "vell.sys".
    EXPECT_EQ(spaceSaveCurrentSystem("other.sys"), 1);
    file = db_fopen(mainResolvePath("other.sys"), "rb");
    EXPECT_NE(file, nullptr);
    db_fclose(file);
    // Over an existing file without anyone to answer: nothing is written.
    EXPECT_EQ(spaceSaveCurrentSystem("other.sys"), 0);
    // Detaches the stack records before TearDown frees the objects that point to them.
    for (WorldObject* o : {sun, planets[0], planets[1], moon}) {
        objmgrSetUserData(o, nullptr);
    }
    interpretSetPathHook(nullptr);
}

TEST_F(SystemFileTest, ByteWritersPadStrings)
{
    DbFile* file = db_fopen("bytes.bin", "w+b");
    ASSERT_NE(file, nullptr);
    // Every writer returns the number of bytes it put out, padding and length field included: 8 +
    // 12 + 2 + 4 = 26, the file size checked below.
    EXPECT_EQ(spaceWriteString(file, "abcd"), 8);
    EXPECT_EQ(spaceWriteString(file, "abcde"), 12);
    EXPECT_EQ(spaceWriteBE16(file, 0x1234), 2);
    EXPECT_EQ(spaceWriteBE32(file, 0x01020304), 4);
    db_fclose(file);
    file = db_fopen("bytes.bin", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(db_file_size(file), 26);
    uint8_t bytes[26];
    ASSERT_EQ(db_fread(bytes, 1, sizeof bytes, file), sizeof bytes);
    db_fclose(file);
    // The length is big-endian, so its low byte is the fourth. It counts the text without the
    // padding.
    EXPECT_EQ(bytes[3], 4);
    EXPECT_EQ(bytes[8 + 3], 5);
    // The second string starts at 8 and its text at 12, so 'e' is byte 16 and the padding is bytes
    // 17 to 19. The two numbers follow at 20 and 22.
    EXPECT_EQ(bytes[8 + 4 + 4], 'e');
    EXPECT_EQ(bytes[8 + 4 + 5] | bytes[8 + 4 + 6] | bytes[8 + 4 + 7], 0);
    EXPECT_EQ(bytes[20], 0x12);
    EXPECT_EQ(bytes[25], 4);
}

TEST_F(SystemFileTest, AtMostOneHundredAndFiftyTextSystemsInstall)
{
    // One file more than the limit of 150. They share the system name "x" and are still counted
    // separately, unlike catalogue files, where a repeated name replaces the entry.
    for (int i = 0; i < 151; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "q%03d.qvs", i);
        write(name, std::vector<uint8_t>{'S', 'y', 's', 't', 'e', 'm', 'N', 'a', 'm', 'e', ':', 'x', '\n'});
    }
    spaceInit();
    EXPECT_EQ(spaceQVCount(), kQVMaxSystems);
    EXPECT_NE(testdebug::text.find("only the first 150 are installed"), std::string::npos);
    // This message is about the .sys catalogue, which is empty here, and appears although 150 text
    // systems were installed.
    EXPECT_NE(testdebug::text.find("No systems found"), std::string::npos);
    spaceShutdown();
    EXPECT_EQ(spaceQVCount(), 0);
}

}  // namespace
