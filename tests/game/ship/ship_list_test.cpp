/*
 * Exercises the ship list module through its public calls: linking and freeing ship records,
 * defaults, net ids, hit points, names, resource lookup, crew factors, sounds, model scaling,
 * sensor disturbance and the celestial body list. Ships live in lists and switches shared by the
 * whole process, so the tests build ships with shipNew and leave clean-up to the fixture's
 * TearDown. Freeing takes two stages: shipFree moves a record to a freed list where it can still
 * be read, and shipReleaseFreed lets go of it. ShipListTest covers the silent parts, while
 * ShipSoundTest adds a sound layer with files held in memory.
 */
#include "game/ship/ship.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/core/rshipai.h"
#include "game/base/eventq.h"
#include "game/script/handles.h"
#include "game/ship/resource.h"
#include "game/ship/stock_callbacks.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_player.h"
#include "game/ship/ship_update.h"
#include "tests/engine/poly_fixture.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class ShipListTest : public ::testing::Test {
protected:
    // Puts back the process-wide state that a test may have changed, so the next one starts with
    // an empty list, no callbacks, net id prefix 0 and fresh script handles. State not listed
    // here, such as the friendly crew factor or the collision switch, has to be restored by the
    // test that changes it.
    void TearDown() override
    {
        shipFreeAll();
        // Comes after shipFreeAll because a freed ship only moves to the freed list; its record
        // stays allocated until this call.
        shipReleaseFreed();
        shipClearCallbacks();
        shipSetNetIdPrefix(0);
        interpretHandlesReset();
    }
};

// A null argument means "from the end": shipNext(nullptr) gives the head and shipPrev(nullptr) the
// tail, and both are null on an empty list. The same null marks the end of a walk, so a loop must
// stop there or it starts over.
TEST_F(ShipListTest, ShipsJoinAtTheTailAndWalkBothWays)
{
    EXPECT_EQ(shipNext(nullptr), nullptr);
    EXPECT_EQ(shipPrev(nullptr), nullptr);
    Ship* a = shipNew();
    Ship* b = shipNew();
    Ship* c = shipNew();
    EXPECT_EQ(shipNext(nullptr), a);
    EXPECT_EQ(shipNext(a), b);
    EXPECT_EQ(shipNext(c), nullptr);
    EXPECT_EQ(shipPrev(nullptr), c);
    EXPECT_EQ(shipPrev(b), a);
    EXPECT_EQ(shipPrev(a), nullptr);
    EXPECT_NE(interpretGetShipHandle(b), 0u) << "every new ship gets a script handle";
    // Both top bits of a ship's script handle are set.
    EXPECT_EQ(interpretGetShipHandle(b) & 0xC0000000u, 0xC0000000u);

    // Taking out the middle, the head and the tail keeps both directions whole.
    shipUnlink(b);
    EXPECT_EQ(shipNext(a), c);
    EXPECT_EQ(shipPrev(c), a);
    shipUnlink(a);
    EXPECT_EQ(shipNext(nullptr), c);
    EXPECT_EQ(shipPrev(c), nullptr);
    shipUnlink(c);
    EXPECT_EQ(shipNext(nullptr), nullptr);
    EXPECT_EQ(shipPrev(nullptr), nullptr);
    shipUnlink(c);  // twice: nothing
    // Unlinked ships are no longer on the list that the other calls walk, so the test frees them
    // itself.
    shipFree(a);
    shipFree(b);
    shipFree(c);
}

TEST_F(ShipListTest, NewShipsTakeTheirDefaults)
{
    Ship* s = shipNew();
    EXPECT_EQ(s->flags, kShipVisible);
    EXPECT_FLOAT_EQ(s->scale, 1.0f);
    EXPECT_FLOAT_EQ(s->hitPoints, 560.0f);
    EXPECT_FLOAT_EQ(s->maxVelocity, 120.0f);
    EXPECT_FLOAT_EQ(s->animRateFactor, -1.0f);
    EXPECT_EQ(s->tractorSoundSet, 83);
    EXPECT_EQ(s->screenSet, &s->ownScreens);
    EXPECT_EQ(s->ownScreens.selection, -1);
    // Banks 3 and 4 both carry the name "Heavy2", so a bank cannot be told apart by name alone.
    // The loop also relies on kShipWeaponBanks being no more than these five entries.
    const char* names[] = {"Phasers", "Photons", "Heavy", "Heavy2", "Heavy2"};
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        const WeaponBank& bank = s->banks[b];
        EXPECT_STREQ(bank.name, names[b]);
        EXPECT_EQ(bank.ship, s);
        EXPECT_EQ(bank.shotsLeft, 100);
        // The two parts add up to 16666.67 ms, and the fraction is cut off, not rounded up to
        // 16667.
        EXPECT_EQ(bank.fireSound, -1);
        // 3000 at speeds from 0 up to 200 with acceleration 60: 3.33 s to top speed over 333.3
        // units, then 2666.7 / 200 = 13.33 s.
        EXPECT_EQ(bank.pulseDuration, 16666);
    }
}

// Covers the inputs for which the plain formula would divide by zero or assume a top speed that is
// never reached. The result is a 32-bit count of milliseconds, so infinite times have to end at
// the limits of the type.
TEST_F(ShipListTest, PulseDurationsStayFinite)
{
    struct Case {
        float range, initial, max, accel;
        int32_t ms;
    };
    // Traced: 3000 / 100 is 30 s. In the second case reaching speed 200 at acceleration 50 would
    // take 200 x 200 / (2 x 50) = 400 units, but the range is only 100, so the time is sqrt(2 x
    // 100 x 50) / 50 = 2 s.
    const Case cases[] = {
        {3000.0f, 100.0f, 200.0f, 0.0f, 30000},    // no acceleration: range / initial speed
        {100.0f, 0.0f, 200.0f, 50.0f, 2000},       // never reaches top speed: sqrt(2 D a) / a
        {3000.0f, 0.0f, 200.0f, 0.0f, INT32_MAX},  // never moves: the largest duration
        {-10.0f, 0.0f, 200.0f, 60.0f, INT32_MIN},  // a negative range over no speed
    };
    for (const Case& c : cases) {
        WeaponBank bank{};
        bank.range = c.range;
        bank.initialSpeed = c.initial;
        bank.maxSpeed = c.max;
        bank.acceleration = c.accel;
        EXPECT_EQ(shipBankPulseDuration(&bank), c.ms) << c.range << " " << c.initial << " " << c.accel;
    }
}

// An id is the prefix plus a 16-bit counter. The first id has low part 1, so 65535 calls reach
// 0xFFFF, and the next one wraps to 0 without carrying into the prefix, which would have given
// 0x03010000.
TEST_F(ShipListTest, NetIdsWrapTheirLowPartAndFindTheFirstMatch)
{
    shipSetNetIdPrefix(0x03000000u);
    uint32_t id = 0;
    for (int i = 0; i < 65535; ++i) {
        id = shipNewNetId();
    }
    EXPECT_EQ(id, 0x0300FFFFu);
    EXPECT_EQ(shipNewNetId(), 0x03000000u) << "after 65535 the low part wraps to 0";
    EXPECT_EQ(shipNewNetId(), 0x03000001u);

    Ship* a = shipNew();
    Ship* b = shipNew();
    Ship* c = shipNew();
    // Ships a and c share id 7 on purpose, to show that the earlier one in list order wins; b
    // keeps id 0, which stands for "no id".
    shipSetNetId(a, 7);
    shipSetNetId(c, 7);
    EXPECT_EQ(shipFindByNetId(7), a);
    EXPECT_EQ(shipFindByNetId(0), b) << "id 0 finds the first ship without one";
    EXPECT_EQ(shipFindByNetId(8), nullptr);
    // Without a network game every ship is this machine's; those without an id are skipped.
    EXPECT_EQ(shipNextLocal(nullptr), a);
    EXPECT_EQ(shipNextLocal(a), b);
    EXPECT_EQ(shipNextLocalWithNetId(nullptr), a);
    EXPECT_EQ(shipNextLocalWithNetId(a), c);
    EXPECT_EQ(shipNextLocalWithNetId(c), nullptr);
}

// A delete callback receives only the ship, so what it saw is passed back to the test through
// these globals.
Ship* g_seenInCallback = nullptr;
bool g_linkedInCallback = false;
std::string g_nameInCallback;

// Records the ship's state at the moment of the callback. The name is copied because the record is
// changed once the callback returns, and the list is walked from its head to learn whether the
// ship is still linked.
void noteDelete(Ship* ship)
{
    g_seenInCallback = ship;
    g_nameInCallback = ship->name;
    g_linkedInCallback = false;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        g_linkedInCallback = g_linkedInCallback || s == ship;
    }
}

// Follows one ship through its whole end: marking removes its agent but leaves it listed, freeing
// runs the callbacks, unlinks it and drops what it owns, and the record then stays readable with
// its team and index. Code holding an old pointer can therefore still ask shipIsAlive until
// shipReleaseFreed runs.
TEST_F(ShipListTest, AFreedShipReadsAsDestroyedWithItsTeamAndIndex)
{
    shipAddDeleteCallback(noteDelete);
    // Stands in front of s, so shipNext(a) tells whether s is still listed.
    Ship* a = shipNew();
    Ship* s = shipNew();
    shipSetName(s, "Hawk");
    s->team = 5;
    s->index = strdup("hawk1");
    s->crew = peopleNew();
    s->crew2 = peopleNew();
    // This string, the index and the resource array are heap blocks handed over to the ship; the
    // test never frees them.
    s->warpCore = strdup("core");
    s->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    s->resources[0] = resourceNew("Hull", 1, 0.0f, 1.0f, actDefault, useDefault);
    s->resourceCount = 1;
    ASSERT_EQ(resourceAddSubresource(s->resources[0], resourceNew("Plating", 1, 0.0f, 1.0f, nullptr, nullptr)), 0);
    // Gives the ship an agent, so that the null check after marking has something to show.
    GetShipAI(s);

    shipMarkDeleted(s);
    EXPECT_EQ(s->ai, nullptr) << "marking removes the agent";
    EXPECT_NE(s->flags & kShipDeletePending, 0u);
    EXPECT_EQ(shipNext(a), s) << "the ship stays listed until the ship pass frees it";

    shipFree(s);
    EXPECT_EQ(g_seenInCallback, s);
    EXPECT_TRUE(g_linkedInCallback) << "delete callbacks see the ship still linked";
    EXPECT_EQ(g_nameInCallback, "Hawk");
    EXPECT_EQ(shipNext(a), nullptr);
    // An exact comparison: the visible and delete-pending bits are gone too, leaving only the
    // destroyed bit.
    EXPECT_EQ(s->flags, kShipDestroyed);
    EXPECT_EQ(s->team, 5);
    EXPECT_STREQ(s->index, "hawk1");
    EXPECT_STREQ(s->name, "");
    EXPECT_EQ(s->resources, nullptr);
    EXPECT_EQ(shipIsAlive(s), 0);
    EXPECT_EQ(shipFreedList(), s);
    shipFree(s);  // a freed record is never freed again
    EXPECT_EQ(shipFreedList(), s);
}

TEST_F(ShipListTest, AThousandShipsWithTreesFreeCleanly)
{
    for (int i = 0; i < 1000; ++i) {
        Ship* s = shipNew();
        s->crew = peopleNew();
        s->resources = static_cast<Resource**>(std::calloc(2, sizeof(Resource*)));
        s->resourceCount = 2;
        for (int r = 0; r < 2; ++r) {
            Resource* top = resourceNew(r == 0 ? "Hull" : "Warp", 3, 0.0f, 1.0f, actDefault, useDefault);
            top->ship = s;
            resourceAddSubresource(top, resourceNew("Part", 1, 0.0f, 1.0f, nullptr, nullptr));
            // Zeroed memory leaves the part's other fields null. The part array and its polygon
            // list are separate blocks, both given to the resource, so freeing the tree has to
            // release each of them.
            top->modelParts = static_cast<ResourceModelPart*>(std::calloc(1, sizeof(ResourceModelPart)));
            top->modelParts[0].polygons = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
            top->modelPartCount = 1;
            s->resources[r] = top;
        }
        // Even numbers go now, 500 of the 1000, and the odd ones are left to TearDown, so both
        // ways of freeing meet full resource trees.
        if (i % 2 == 0) {
            shipFree(s);
        }
    }
    int freed = 0;
    // Freed records are chained through their own next field, so the list can be walked like this
    // until they are released.
    for (Ship* s = shipFreedList(); s != nullptr; s = s->next) {
        ++freed;
    }
    EXPECT_EQ(freed, 500);
    // The rest go at module shut-down; LeakSanitizer checks that nothing stays behind.
}

// A new ship has 560 hit points: 560 - 500 leaves 60, and taking exactly 60 more reaches 0, which
// already counts as destroyed. Destruction here means the delete-pending flag; the record itself
// stays. The ship carries kShip2Hulk, so this says nothing about ships without it.
TEST_F(ShipListTest, HitPointsRunOutIntoDestruction)
{
    Ship* s = shipNew();
    s->flags2 |= kShip2Hulk;
    shipTakeHitPoints(s, 500.0f);
    EXPECT_FLOAT_EQ(s->hitPoints, 60.0f);
    EXPECT_EQ(s->flags & kShipDeletePending, 0u);
    shipTakeHitPoints(s, 60.0f);
    EXPECT_NE(s->flags & kShipDeletePending, 0u) << "at 0 the ship is destroyed at once";
}

TEST_F(ShipListTest, NamesAndDecalStems)
{
    Ship* s = shipNew();
    shipSetName(s, "A name far longer than the thirty-one characters kept");
    EXPECT_EQ(std::strlen(s->name), 31u);
    struct Case {
        const char* name;
        const char* stem;
    };
    // A leading "TVS " is skipped whatever its case, then at most four characters are kept. "TVS"
    // alone has no name after it and stays whole, and "Ox" is not padded.
    const Case cases[] = {
        {"TVS Hawkwind", "Hawk"}, {"tvs Orion", "Orio"}, {"Kestrel", "Kest"}, {"Ox", "Ox"}, {"TVS", "TVS"}};
    for (const Case& c : cases) {
        // Four characters and the terminator, the longest stem there is.
        char stem[5];
        shipDecalStem(c.name, stem);
        EXPECT_STREQ(stem, c.stem) << c.name;
    }
}

TEST_F(ShipListTest, ResourcesAreFoundByNameAndParent)
{
    Ship* s = shipNew();
    Resource* phasers = resourceNew("Phasers", 1, 0.0f, 1.0f, nullptr, nullptr);
    Resource* fwd = resourceNew("FwdPhasers", 1, 0.0f, 1.0f, nullptr, nullptr);
    Resource* aft = resourceNew("AftPhasers", 1, 0.0f, 1.0f, nullptr, nullptr);
    Resource* bank1 = resourceNew("Bank", 1, 0.0f, 1.0f, nullptr, nullptr);
    Resource* bank2 = resourceNew("Bank", 1, 0.0f, 1.0f, nullptr, nullptr);
    Resource* hull = resourceNew("Hull", 1, 0.0f, 1.0f, nullptr, nullptr);
    // Builds two levels under Phasers: FwdPhasers and AftPhasers, each with a child called "Bank".
    // The equal names make a plain lookup ambiguous, which is what the parent lookup settles.
    resourceAddSubresource(phasers, fwd);
    resourceAddSubresource(phasers, aft);
    resourceAddSubresource(fwd, bank1);
    resourceAddSubresource(aft, bank2);
    s->resources = static_cast<Resource**>(std::malloc(2 * sizeof(Resource*)));
    s->resources[0] = phasers;
    s->resources[1] = hull;
    s->resourceCount = 2;
    EXPECT_EQ(shipFindResource(s, "hull"), hull);
    EXPECT_EQ(shipFindResource(s, "BANK"), bank1) << "depth first through the first top resource";
    EXPECT_EQ(shipFindResource(s, "Shields"), nullptr);
    // The plain search stops at bank1, so bank2 is reached only by naming its parent. Neither name
    // depends on case.
    EXPECT_EQ(shipFindResourceWithParent(s, "bank", "aftphasers"), bank2);
    EXPECT_EQ(shipFindResourceWithParent(s, "Phasers", "Phasers"), nullptr);
    EXPECT_EQ(shipFindResourceWithParent(s, "Hull", ""), nullptr) << "a top resource never matches";
    EXPECT_EQ(shipFindResource(nullptr, "Hull"), nullptr);
}

TEST_F(ShipListTest, CrewCountsAndTheCrewFactor)
{
    Ship* s = shipNew();
    EXPECT_EQ(shipGetPeople(s, 0, 0), 0) << "no crew group";
    s->crew = peopleNew();
    s->maxCrew = 100;
    // The arguments after the ship are the count, the group and the kind of people within the
    // group.
    shipSetPeople(s, 50, 0, 0);
    shipSetPeople(s, 5, 0, 1);
    // Kind 4 asks for the sum over the kinds: 50 + 5.
    EXPECT_EQ(shipGetPeople(s, 0, 4), 55);
    EXPECT_EQ(shipGetPeople(s, 2, 0), 0) << "no second group";
    testdebug::text.clear();
    EXPECT_EQ(shipGetPeople(s, 7, 0), 0);
    EXPECT_EQ(shipGetPeople(s, -1, 0), 0);
    // There is no group 3, so the call changes nothing and the 50 in group 0 remain.
    shipSetPeople(s, 9, 3, 0);
    EXPECT_EQ(shipGetPeople(s, 0, 0), 50);
    peopleSetFactor(s->crew, 0, 1.2f);
    // The group's factor times the healthy share of the complement, 50 of 100, gives 0.6. The five
    // people of kind 1 do not count as healthy.
    EXPECT_FLOAT_EQ(shipGetCrewFactor(s), 1.2f * 0.5f);
    shipSetPeople(s, 300, 0, 0);
    EXPECT_FLOAT_EQ(shipGetCrewFactor(s), 1.2f) << "healthy crew beyond the complement counts as the complement";

    // The friendly crew factor applies to ships friendly to the player's team.
    Ship* player = shipNew();
    shipSetPlayer(player);
    shipSetFriendlyCrewFactor(1.25f);
    // Neither ship was given a team, so both are on the same one and s counts as friendly: 1.25 x
    // 1.2 = 1.5.
    EXPECT_FLOAT_EQ(shipGetCrewFactor(s), 1.25f * 1.2f);
    // The factor is global and TearDown does not reset it.
    shipSetFriendlyCrewFactor(1.0f);
    EXPECT_FLOAT_EQ(shipGetCrewFactor(nullptr), 0.0f);
}

TEST_F(ShipListTest, AnimationStatesAreFoundWithoutRegardToCase)
{
    Ship* s = shipNew();
    EXPECT_EQ(shipFindAnimState(s, "idle"), -1);
    EXPECT_EQ(shipSetAnimState(s, "idle"), 1) << "nothing to switch without an animated model";
    EXPECT_FLOAT_EQ(shipGetAnimRadius(s), 0.0f);
    s->animStateCount = 2;
    s->animStateNames = static_cast<char**>(std::calloc(2, sizeof(char*)));
    s->animStateNames[0] = strdup("Idle");
    s->animStateNames[1] = strdup("Launch");
    EXPECT_EQ(shipFindAnimState(s, "LAUNCH"), 1);
    EXPECT_EQ(shipFindAnimState(s, "dock"), -1);
}

TEST_F(ShipListTest, SwitchesAndSoundNames)
{
    // Every display bit is on at the start except 0x00400000.
    EXPECT_EQ(shipGetDisplayFlags(), 0xFFBFFFFFu);
    shipCollisionsOff();
    EXPECT_EQ(shipCollisionsEnabled(), 0);
    shipCollisionsOn();
    EXPECT_EQ(shipCollisionsEnabled(), 1);
    Ship* player = shipNew();
    Ship* other = shipNew();
    shipSetPlayer(player);
    char file[260];
    // The result tells whether the ship is the player's, and the extension follows it; the file is
    // not looked for.
    EXPECT_EQ(shipSoundFileName(player, "engine", file), 1);
    EXPECT_STREQ(file, "engine.sfx");
    EXPECT_EQ(shipSoundFileName(other, "engine", file), 0);
    EXPECT_STREQ(file, "engine.efx");
}

// Ship sounds on the sound layer, files in memory: the player's ship loads "NAME.sfx" and starts
// it, another ship loads "NAME.efx" positioned; a missing file prints its line and leaves the slot
// empty, and the slot's old sound is freed either way.
class ShipSoundTest : public sfxtest::SfxFixture {
protected:
    // The base fixture goes first because the directory and the sound layer used below come from
    // it.
    void SetUp() override
    {
        sfxtest::SfxFixture::SetUp();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        // A player's ship reads the system reports: none here, and nothing said of them.
        std::string reports = mainResolvePath("rsrcstat.dat");
        // Outside Windows a backslash is an ordinary character in a file name, so without this the
        // path would not lead into its folder.
        std::replace(reports.begin(), reports.end(), '\\', '/');
        testtmp::writeFile(dir / reports, "");
        load(sfxtest::line("BRIDGE_HUM", "DETAIL_LOW", "NO_ALTERNATE", "hum:100"));
    }
    // The order matters: sounds are released while their ships are still listed and can be walked,
    // and the sound layer closes last, after everything that may hold a sound is gone.
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
            shipFreePlayerSounds(s);
        }
        shipFreeAll();
        shipReleaseFreed();
        shipClearCallbacks();
        shipUpdateReset();
        eventQueueFree();
        debug_set_output(nullptr);
        sfxtest::SfxFixture::TearDown();
    }
    // The callback's argument carries the address of an int, which must outlive the sound.
    static void deleted(intptr_t flag) { *reinterpret_cast<int*>(flag) = 1; }
};

TEST_F(ShipSoundTest, APresentSoundLoadsAndAMissingOneLeavesTheSlotFree)
{
    struct Case {
        bool player;
        const char* base;
        int result;
        const char* line;
    };
    const Case cases[] = {
        {true, "engine", 1, ""},
        {false, "engine", 1, ""},
        {true, "absent", 0, "Couldn't find sound absent.sfx, error code 25\n"},
        {false, "absent", 0, "Couldn't find sound absent.efx\n"},
    };
    // The two files differ by extension only, one for the player's ship and one for others.
    // "absent" has no entry, so opening it fails.
    sfxtest::g_disk["engine.sfx"] = std::vector<uint8_t>(4000, 200);
    sfxtest::g_disk["engine.efx"] = std::vector<uint8_t>(4000, 60);
    Ship* player = shipNew();
    Ship* other = shipNew();
    shipSetPlayer(player);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.player ? "player " : "other ") + c.base);
        testdebug::text.clear();
        // Each case starts with an occupied slot, and the flag set by the delete callback proves
        // that the old sound is freed even when the new one fails to load.
        Sound* slot = soundAllocate(0, 0);
        int oldFreed = 0;
        soundSetDeleteCallback(slot, deleted, reinterpret_cast<intptr_t>(&oldFreed));
        EXPECT_EQ(shipLoadSound(c.player ? player : other, &slot, c.base, SOUND_TYPE_MEMORY, 0, -1, -1, nullptr),
                  c.result);
        EXPECT_EQ(oldFreed, 1);
        // The sound layer says first why the file did not open; the ship's line follows.
        const std::string& text = testdebug::text;
        EXPECT_EQ(text.find("Couldn't find sound") == std::string::npos, c.line[0] == '\0') << text;
        EXPECT_TRUE(text.size() >= std::strlen(c.line) && text.ends_with(c.line)) << text;
        if (c.result == 0) {
            EXPECT_EQ(slot, nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(soundIsPlaying(slot) != 0, c.player) << "only the player's own sound starts at once";
        EXPECT_EQ(soundGetModeFlags(slot, SOUND_MODE_PAN) != 0, !c.player) << "others are positioned";
        // Stopped through the effect layer, which counted the start.
        sfxStop(slot, 0);
        soundDelete(slot);
    }
    // Balanced starts and stops bring the count back to 0; a sound stopped behind the effect
    // layer's back would leave it too high.
    EXPECT_EQ(sfxPlayingCount(), 0);

    // A sound freed when it ends empties the slot through the end routine it was given.
    Sound* slot = nullptr;
    // The end routine gets the address of the slot itself, so the slot must stay in place for as
    // long as the sound lives.
    const ShipSoundHooks hooks{nullptr, shipSoundEndClearsSlot, reinterpret_cast<intptr_t>(&slot)};
    ASSERT_EQ(shipLoadSound(other, &slot, "engine", SOUND_TYPE_MEMORY | SOUND_TYPE_FREE_WHEN_DONE, 0, -1, -1, &hooks),
              1);
    ASSERT_NE(slot, nullptr);
    // Another ship's sound does not start on loading, so it is started by hand. Mixing then runs
    // it past its end, the free-when-done flag deletes it, and the end routine sets the slot to
    // null.
    ASSERT_EQ(soundPlay(slot, 0, -1), 0);
    mix(8000);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(ShipListTest, ScalingNeedsACatalogueEntryAndSkipsOne)
{
    int (*saved)(const char*) = debug_get_output();
    debug_set_output(testdebug::capture);
    testdebug::text.clear();
    Ship* s = shipNew();
    std::snprintf(s->fileName, sizeof s->fileName, "nowhere.shp");
    // Scale 1 returns before the catalogue is searched, so an unlisted ship is no error there. Any
    // real scaling needs the entry, because that is where the folder's "already scaled" mark is
    // kept.
    shipSetScale(s, 1.0f);
    EXPECT_EQ(testdebug::text, "") << "scale 1 never looks";
    shipSetScale(s, 2.0f);
    EXPECT_EQ(testdebug::text, "CAN'T FIND PATH INDEX TO SCALE SHIP!\n");
    debug_set_output(saved);
}

TEST_F(ShipListTest, ShipsOfOneFolderAreScaledOnce)
{
    mathInitTables();
    // Starting from an empty catalogue makes falcon.shp entry 0 and falcon2.shp entry 1, the
    // number used at the end.
    shipCatalogClear();
    shipCatalogAdd("falcon", "falcon.shp");
    shipCatalogAdd("falcon", "falcon2.shp");
    Ship* a = shipNew();
    Ship* b = shipNew();
    // In capitals on purpose: the catalogue entry is found without regard to case.
    std::snprintf(a->fileName, sizeof a->fileName, "FALCON.SHP");
    std::snprintf(b->fileName, sizeof b->fileName, "falcon2.shp");
    a->model = polyfixture::makeCube(1.0f);
    b->model = polyfixture::makeCube(1.0f);
    Resource* hull = resourceNew("Hull", 1, 0.0f, 1.0f, nullptr, nullptr);
    hull->modelParts = static_cast<ResourceModelPart*>(std::calloc(1, sizeof(ResourceModelPart)));
    hull->modelPartCount = 1;
    // The part points at the ship's own model, so its centre has to be worked out from the points
    // after scaling.
    hull->modelParts[0].object = a->model;
    hull->modelParts[0].polygons = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
    hull->modelParts[0].polygons[0] = 1;  // the +x face
    hull->modelParts[0].polygonCount = 1;
    a->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    a->resources[0] = hull;
    a->resourceCount = 1;

    // Doubles the cube: point 7 moves from x = 1 to 2, the ship takes over the model's new radius,
    // and the centre of the +x face becomes (2, 0, 0).
    shipSetScale(a, 2.0f);
    EXPECT_FLOAT_EQ(a->model->points[7].x, 2.0f);
    EXPECT_FLOAT_EQ(a->radius, a->model->radius);
    ASSERT_NE(hull->modelPartCentres, nullptr);
    EXPECT_FLOAT_EQ(hull->modelPartCentres[0][0], 2.0f) << "centre of the scaled +x face";
    EXPECT_FLOAT_EQ(hull->modelPartCentres[0][1], 0.0f);
    // Ships of one folder normally share models, and a second scaling would make them four times
    // as large. Here b has a cube of its own, so its unchanged point shows that the folder's mark
    // alone stopped the work.
    shipSetScale(b, 2.0f);
    EXPECT_FLOAT_EQ(b->model->points[7].x, 1.0f) << "the folder's shared models were scaled already";
    EXPECT_EQ(shipCatalogNotScaled(1), 0);
    shipCatalogClear();
}

TEST_F(ShipListTest, WeakSensorsDisturbTheImage)
{
    Ship* s = shipNew();
    uint8_t image[4 * 3];
    std::memset(image, 9, sizeof image);
    // The caller owns the state: the function creates it through this pointer and keeps the
    // running disturbance in it between calls, and the test frees it at the end.
    SensorInterference* state = nullptr;
    EXPECT_EQ(shipSensorInterference(s, image, 4, 3, 4, &state, 1, 1.0f, 0), 0) << "no Sensors";
    s->sensors = resourceNew("Sensors", 1, 0.0f, 1.0f, nullptr, nullptr);
    s->sensors->ship = s;
    s->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    // Listed among the ship's resources as well, so that it is freed together with the ship.
    s->resources[0] = s->sensors;
    s->resourceCount = 1;
    EXPECT_EQ(shipSensorInterference(s, image, 4, 3, 4, &state, 1, 1.0f, 0), 0) << "healthy sensors";
    // The level of 0.1 is weak enough to disturb, but with no kinds allowed nothing may start; the
    // end time of -1 confirms that none is running.
    EXPECT_EQ(shipSensorInterference(s, image, 4, 3, 4, &state, 0, 0.1f, 0), 0) << "no kinds allowed";
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->endTime, -1);

    // At a tenth of their strength a disturbance starts most of the time; once it runs (without a
    // duration, until reset) every call disturbs.
    s->sensors->efficiency = 0.1f;
    int started = 0;
    // Starting is a matter of chance, so the test tries up to 50 times instead of trusting one
    // call.
    for (int i = 0; i < 50 && started == 0; ++i) {
        started = shipSensorInterference(s, image, 4, 3, 4, &state, 1, 1.0f, 0);
    }
    ASSERT_EQ(started, 1);
    EXPECT_EQ(state->kind, 1);
    EXPECT_EQ(state->active, 1);
    for (uint8_t px : image) {
        EXPECT_EQ(px, 0) << "kind 1 blanks the image";
    }
    // Filled again so that the zero checked below must come from the second call and not from the
    // first.
    std::memset(image, 9, sizeof image);
    EXPECT_EQ(shipSensorInterference(s, image, 4, 3, 4, &state, 1, 1.0f, 0), 1);
    EXPECT_EQ(image[5], 0);
    std::free(state);
}

}  // namespace

namespace {

TEST_F(ShipListTest, CelestialBodiesFollowTheListAndTheirFlag)
{
    shipNew();  // an ordinary ship, never listed
    Ship* sun = shipNew();
    Ship* moon = shipNew();
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int count = -1;
    shipCelestialBodies(&count);
    EXPECT_EQ(count, 0);

    sun->flags2 |= kShip2Celestial;
    moon->flags2 |= kShip2Celestial;
    // The flags were set directly on the records, which the module cannot notice, so it has to be
    // told that its body list is out of date. Moving or freeing a ship, as below, needs no such
    // call.
    shipBodiesChanged();
    Ship* const* bodies = shipCelestialBodies(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(bodies[0], sun);
    EXPECT_EQ(bodies[1], moon);

    shipMoveToFront(moon);
    // The array is fetched again after each change, since an earlier pointer need not match the
    // new list.
    bodies = shipCelestialBodies(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(bodies[0], moon) << "list order";

    shipFree(sun);
    bodies = shipCelestialBodies(&count);
    ASSERT_EQ(count, 1) << "a freed body is gone at once";
    EXPECT_EQ(bodies[0], moon);
}

}  // namespace
