// The star-system editor: bodies made in orbital slots (radius caps, names, orbit values), links
// kept and undone when bodies are deleted (a sun takes its planets' moons along), the working
// catalogue entry, saving over an entry of the same name and moving to an empty location; its
// screen: starting with "/", commands by key, refusals, the name and file-name checks and the edit
// window.
#include "game/space/sysedit_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/base/random.h"
#include "game/scene/objmgr.h"
#include "game/ship/ship.h"
#include "game/space/body.h"
#include "game/space/galaxy.h"
#include "game/space/sysedit.h"
#include "game/station/scan.h"
#include "game/station/science.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/win_input.h"
#include "zwk/winmain.h"

namespace {

// The dialogs' answers, key by key; Escape once they run out (never hang).
std::vector<int> g_answers;

// Installed in SetUp as the window library's event source, so a dialog that waits for a key draws
// on g_answers, oldest code first. A test therefore has to queue its answers in the order in which
// the boxes open, before it sends the command that opens them.
int nextAnswer()
{
    if (g_answers.empty()) {
        return 27;
    }
    const int code = g_answers.front();
    g_answers.erase(g_answers.begin());
    return code;
}

// Typed over what the box starts with.
void answer(const std::string& text, bool enter = true)
{
    // Code 8 is backspace. Forty of them outnumber the 31 characters that the longest name here
    // can hold, so old text does not end up in front of the new.
    for (int i = 0; i < 40; ++i) {
        g_answers.push_back(8);
    }
    for (char c : text) {
        // Through unsigned char, a character above 127 stays a positive code where plain char is
        // signed.
        g_answers.push_back(static_cast<unsigned char>(c));
    }
    // Without Enter the box stays open, and the caller decides how it ends, for example by pushing
    // 27 to cancel it.
    if (enter) {
        g_answers.push_back(13);
    }
}

// Each test starts with a screen, the science window, built tables, an empty answer queue and
// empty captured text. The game keeps much of this in globals, so whatever SetUp or a test changes
// there has to be put back in TearDown, or the next test inherits it.
class SystemEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("science", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("science"), 0);
        g_answers.clear();
        win_set_event_source(nextAnswer);
        // Remembered because app_state is global; TearDown puts the old value back.
        wasActive = app_state.active;
        app_state.active = 1;  // the edit window reads the game's input
        spaceBuildKeyTable();
        spaceBuildTables();
        // The same seed before each test makes the random periods and locations repeat from run to
        // run.
        randomSetSeed(7);
        // The tests search the whole captured text for messages, so one left by an earlier test
        // would satisfy a check here.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        g_answers.clear();
        // The editor and the science station are closed first, while the bodies and the player's
        // ship still exist; only then are objects, ship, catalogue and tables freed.
        syseditExit();
        scienceSystemClose();  // the station's refresh remembers the ship
        win_set_event_source(nullptr);
        app_state.active = wasActive;
        objmgrFreeAllObjects();
        // The player pointer is dropped before the ship it points to is freed.
        shipSetPlayer(nullptr);
        if (ship != nullptr) {
            shipFree(ship);
            shipReleaseFreed();
        }
        debug_set_output(nullptr);
        spaceCatalogFree();
        spaceFreeTables();
        // Saving an entry sets this global location, so it is set back to -1, which no masked
        // coordinate can equal.
        for (int i = 0; i < 3; ++i) {
            spaceCurrentLocation.quadrant[i] = spaceCurrentLocation.sector[i] = spaceCurrentLocation.system[i] = -1;
        }
        testui::stop();
    }

    // A player's ship at system (9, 9, 9) of sector 0, which no catalogue entry has.
    void player()
    {
        // Kept in the fixture's field so that TearDown frees it. Not part of SetUp, because one
        // test needs the editor to find no player's ship.
        ship = shipNew();
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = 0;
            ship->sector[i] = 0;
            ship->system[i] = 9;
        }
        shipSetPlayer(ship);
    }

    // A sun as the editor keeps one, at the origin (the demo has no sun definitions here).
    static WorldObject* sun(const char* name)
    {
        Object3D* model = objNew();
        WorldObject* s = objmgrNewFromModel(model, kEditSun);
        // The test gives up its own model here; from now on the model is reached through the
        // object, as s->model.
        objFree(model);
        objmgrSetName(s, name);
        // Zeroed, so the sun starts with childCount 0 and a null list, and makeChild can add to
        // it. The record goes with the object: the destroy callback set below is given the job of
        // freeing it.
        objmgrSetUserData(s, std::calloc(1, sizeof(SystemEditBody)));
        objmgrSetDestroyCallback(s, editFreeBodyRecord, nullptr);
        return s;
    }
    // Reads back the pointer that sun() stored as user data. The view is const; a test that wants
    // to alter the record casts for itself.
    static const SystemEditBody* record(const WorldObject* o)
    {
        return static_cast<const SystemEditBody*>(objmgrGetDefinition(o));
    }
    // Children are set out from their parent along z, so the difference in z is the whole
    // distance. The parent's own z must be taken off, since a planet does not stand at the origin.
    static float orbitRadius(const WorldObject* child, const WorldObject* parent)
    {
        return child->model->position.z - parent->model->position.z;
    }

    // Null until a test makes a ship; TearDown frees it only if there is one.
    Ship* ship = nullptr;
    int wasActive = 0;
};

TEST_F(SystemEditorTest, SlotsGiveTheInnerRadiusCappedAtTheMaximum)
{
    WorldObject* star = sun("Vela");
    struct Case {
        int type;
        float maxRadius;
        int slot;
        float inner;
    };
    // The inner radius is maxRadius / 12 * slot + 17500, held at maxRadius. Slot 1 gives about
    // 5592405 + 17500 = 5609905; slot 6 gives 33554432 + 17500 = 33571932, by the same rule for a
    // belt as for a planet.
    const Case cases[] = {
        {kEditPlanet, 67108864.0f, 1, 67108864.0f / 12 + 17500.0f},
        {kEditPlanet, 67108864.0f, 12, 67108864.0f},  // 67126364 capped
        {kEditBelt, 67108864.0f, 6, 67108864.0f / 2 + 17500.0f},
    };
    for (const Case& c : cases) {
        WorldObject* body = makeChild(star, c.type, c.maxRadius, c.slot);
        ASSERT_NE(body, nullptr);
        // The 10000 is added after the cap, so the planet in slot 12 stands at 67118864, beyond
        // the maximum itself.
        const float r = c.inner + 10000.0f;
        EXPECT_FLOAT_EQ(orbitRadius(body, star), r) << "slot " << c.slot;
        const SystemEditBody* b = record(body);
        EXPECT_FLOAT_EQ(b->orbit[0], r * 0.71125f);
        EXPECT_FLOAT_EQ(b->orbit[1], r * 0.65f);
        // orbit[0] and orbit[4] add up to the orbit radius.
        EXPECT_FLOAT_EQ(b->orbit[4], r - r * 0.71125f);
        EXPECT_GE(b->orbit[5], 8640000.0f) << "at least 100 days";
        // The period is random, so only its range is checked: 100 days of 86400 seconds, plus at
        // most about 86400000, which makes some 1100 days.
        EXPECT_LE(b->orbit[5], 8640000.0f + 32767.0f * 2636.7993f);
        EXPECT_EQ(objmgrGetType(body), c.type);
    }
    // A belt takes a place in the sun's list just as planets do.
    EXPECT_EQ(record(star)->childCount, 3);

    WorldObject* planet = record(star)->children[0];
    // Slot 3 stays below the moon maximum of 50000 and slot 4 reaches it. With the 10000 added,
    // the moons stand 57500 and 60000 from their planet.
    for (const auto& [slot, inner] : {std::pair{3, 47500.0f}, std::pair{4, 50000.0f}}) {
        WorldObject* moon = makeChild(planet, kEditMoon, 50000.0f, slot);
        ASSERT_NE(moon, nullptr);
        EXPECT_FLOAT_EQ(orbitRadius(moon, planet), inner + 10000.0f) << "moon slot " << slot;
        EXPECT_GE(record(moon)->orbit[5], 1.0f);
        EXPECT_LE(record(moon)->orbit[5], 101.0f);
    }
    // A refused type gives null and a message, for a second sun as for 9, which is no body type.
    EXPECT_EQ(makeChild(star, kEditSun, 1.0f, 1), nullptr);
    EXPECT_EQ(makeChild(star, 9, 1.0f, 1), nullptr);
    EXPECT_NE(testdebug::text.find("makeChild: uh...no double stars.\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("makeChild:  ERROR -- no valid type!\n"), std::string::npos);
}

TEST_F(SystemEditorTest, BodiesAreNamedBySlotNumeralAndMoonLetter)
{
    WorldObject* star = sun("Vela");
    struct Case {
        int slot;
        const char* name;
    };
    for (const Case c : {Case{1, "Vela I"}, Case{4, "Vela IV"}, Case{10, "Vela X"}, Case{11, "Vela I"}}) {
        EXPECT_STREQ(makeChild(star, kEditPlanet, 67108864.0f, c.slot)->name, c.name);
    }
    // Children are listed in the order they were made, so index 1 is the planet of slot 4.
    WorldObject* planet = record(star)->children[1];
    const char* expected[] = {"Vela IV-A", "Vela IV-B", "Vela IV-C"};
    for (const char* name : expected) {
        // All three moons ask for slot 1 and still get A, B and C: the letter follows the moons
        // already there, not the slot.
        EXPECT_STREQ(makeChild(planet, kEditMoon, 50000.0f, 1)->name, name);
    }
    // A moon or a belt holds no children.
    WorldObject* moon = record(planet)->children[0];
    editAddChild(moon, star);
    EXPECT_EQ(record(moon)->childCount, 0);
    EXPECT_NE(testdebug::text.find("Can't add child to a moon or asteroid belt.\n"), std::string::npos);
}

TEST_F(SystemEditorTest, DeletingABodyUnlinksItAndTakesItsChildrenAlong)
{
    WorldObject* star = sun("Vela");
    WorldObject* first = makeChild(star, kEditPlanet, 67108864.0f, 1);
    WorldObject* second = makeChild(star, kEditPlanet, 67108864.0f, 2);
    WorldObject* third = makeChild(star, kEditPlanet, 67108864.0f, 3);
    makeChild(second, kEditMoon, 50000.0f, 1);
    makeChild(second, kEditMoon, 50000.0f, 2);
    WorldObject* keptMoon = makeChild(third, kEditMoon, 50000.0f, 1);
    // One sun, three planets and three moons.
    ASSERT_EQ(objmgrObjectCount(), 7);

    // Deleting works from the child: its parent is found, the entry is taken out of that parent's
    // list and the gap closed, and the body's own children go too. That leaves 7 - 3 = 4 objects.
    cleanupPlanetLinks(second);
    EXPECT_EQ(objmgrObjectCount(), 4) << "the planet and its two moons";
    ASSERT_EQ(record(star)->childCount, 2);
    EXPECT_EQ(record(star)->children[0], first);
    EXPECT_EQ(record(star)->children[1], third) << "later planets move down";

    cleanupPlanetLinks(keptMoon);
    EXPECT_EQ(record(third)->childCount, 0);
    EXPECT_EQ(record(third)->children, nullptr) << "the emptied list is freed";
    EXPECT_EQ(objmgrObjectCount(), 3);

    // A sun takes its planets and their moons: no moon stays behind without its planet.
    makeChild(first, kEditMoon, 50000.0f, 1);
    // The sun, the first and third planets and the new moon. The third planet now has a null list,
    // so deleting the sun also covers a planet without moons.
    ASSERT_EQ(objmgrObjectCount(), 4);
    cleanupPlanetLinks(star);
    EXPECT_EQ(objmgrObjectCount(), 0);
    EXPECT_NE(testdebug::text.find("WARNING! THIS BINARY COMPANION HAD CHILDREN!!!!!!\n"), std::string::npos);
}

TEST_F(SystemEditorTest, APlanetOfNoSunIsStillDeletedWithItsMoons)
{
    WorldObject* star = sun("Vela");
    WorldObject* planet = makeChild(star, kEditPlanet, 67108864.0f, 5);
    makeChild(planet, kEditMoon, 50000.0f, 1);
    // Taken out of the sun's list behind the editor's back.
    SystemEditBody* s = static_cast<SystemEditBody*>(objmgrGetDefinition(star));
    // With a count of 0 the sun no longer lists the planet, although both objects still exist. The
    // search for a parent then fails, which is reported but must not stop the deletion.
    s->childCount = 0;
    cleanupPlanetLinks(planet);
    EXPECT_NE(testdebug::text.find("ERROR:  cleanupPlanetLinks --  no parent found for obj.\n"), std::string::npos);
    EXPECT_EQ(objmgrObjectCount(), 1) << "only the sun is left";
    WorldObject* odd = sun("Odd");
    objmgrSetType(odd, 2);
    cleanupPlanetLinks(odd);
    EXPECT_NE(testdebug::text.find("Error! Trying to delete an unknown type (2,Odd,"), std::string::npos);
    EXPECT_EQ(objmgrObjectCount(), 2) << "an unknown type is not freed";
    // Given a known type again before TearDown frees the remaining objects.
    objmgrSetType(odd, kEditSun);
}

TEST_F(SystemEditorTest, WorkingEntrySavingAndTheEmptyLocation)
{
    SystemCatalogEntry orlan{};
    std::snprintf(orlan.name, sizeof orlan.name, "Orlan");
    std::snprintf(orlan.fileName, sizeof orlan.fileName, "orlan.sys");
    orlan.location = GalaxyLocation{{0, 0, 0}, {1, 0, 0}, {2, 3, 4}};
    // The key is derived from the location, so it is computed after the location is set.
    orlan.key = spaceLocationKey(orlan.location);
    orlan.star = 77;
    spaceCatalogInstall(orlan);

    const int q[3] = {0, 0, 0};
    const int sector[3] = {1, 0, 0};
    const int system[3] = {2, 3, 4};
    SystemCatalogEntry* found = editGetSystemEntry(q, sector, system);
    EXPECT_STREQ(found->name, "Orlan");
    EXPECT_STREQ(found->fileName, "orlan.sys");
    EXPECT_EQ(found->star, 77);
    // The returned entry belongs to the caller. Deleting it leaves the catalogue's own entry in
    // place, as the count of 1 further down shows.
    delete found;
    // Sector coordinates keep two bits and system coordinates five: 4 & 3 = 0 and 41 & 31 = 9.
    const int farSector[3] = {4, 0, 0};   // masked to 0
    const int elsewhere[3] = {41, 9, 9};  // masked to 9
    SystemCatalogEntry* fresh = editGetSystemEntry(q, farSector, elsewhere);
    EXPECT_STREQ(fresh->name, "Undefined");
    EXPECT_STREQ(fresh->fileName, "Undefined");
    EXPECT_EQ(fresh->star, 0);
    EXPECT_EQ(fresh->location.sector[0], 0);
    EXPECT_EQ(fresh->location.system[0], 9);

    // Saved under the same name (any case): the catalogue entry is replaced, not added to.
    ship = shipNew();
    // Saving moves the player's ship, so there has to be one by now.
    shipSetPlayer(ship);
    std::snprintf(fresh->name, sizeof fresh->name, "ORLAN");
    EXPECT_EQ(editSaveSystemEntry(fresh), 1);
    EXPECT_EQ(spaceCatalogCount(), 1);
    EXPECT_EQ(spaceCatalogEntry(0)->location.system[0], 9);
    EXPECT_EQ(spaceCurrentLocation.system[2], 9);
    EXPECT_EQ(ship->system[0], 9) << "the player's ship moves to the saved location";
    delete fresh;

    // From the catalogue's location to one that no entry has.
    editMoveToEmptyLocation();
    // The new place is random, so a change in any one of the six coordinates counts as a move.
    const bool moved = ship->system[0] != 9 || ship->system[1] != 9 || ship->system[2] != 9 || ship->sector[0] != 0 ||
                       ship->sector[1] != 0 || ship->sector[2] != 0;
    EXPECT_TRUE(moved);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ship->quadrant[i], 0);
        EXPECT_GE(ship->sector[i], 0);
        EXPECT_LE(ship->sector[i], 3);
        EXPECT_LE(ship->system[i], 31);
    }
    // The location left behind, printed as quadrant, sector and system, three numbers each.
    EXPECT_NE(testdebug::text.find("current QSS: 0 0 0 0 0 0 9 9 9 \n"), std::string::npos);
}

TEST_F(SystemEditorTest, WithoutSunDefinitionsNoSunIsMade)
{
    EXPECT_EQ(editAddObject(kEditSun), nullptr);
    EXPECT_NE(testdebug::text.find("editAddObject:  Error with findFileName!\n"), std::string::npos);
    EXPECT_EQ(editAddObject(kEditMoon), nullptr);
    EXPECT_NE(testdebug::text.find("editAddObject:  Error! No parent passed for moon."), std::string::npos);
    EXPECT_EQ(editAddObject(7), nullptr);
    EXPECT_EQ(editHomestarPlanetCount(), 0);
}

TEST_F(SystemEditorTest, SlashStartsEditingOnceAndAlwaysClearsTheSubtarget)
{
    syseditHandleKey('r');
    EXPECT_EQ(editIsActive(), 0) << "keys other than / wait for the editor to start";
    syseditHandleKey('/');
    EXPECT_EQ(editIsActive(), 0) << "no player's ship";
    EXPECT_NE(testdebug::text.find("sysedit:  ERROR! shipGetPlayer failure!\n"), std::string::npos);

    player();
    // Only its address matters: it serves as a subtarget that is not null.
    int part = 0;
    ship->subtarget = &part;
    ship->subtargetKind = 1;
    syseditHandleKey('/');
    EXPECT_EQ(editIsActive(), 1);
    EXPECT_EQ(scanEditorActive, 1) << "the science station knows the editor runs";
    EXPECT_EQ(ship->subtarget, nullptr);
    EXPECT_STREQ(syseditSystemName(), "Undefined");
    EXPECT_GE(windowButtonGetId("sysedit 0"), 0) << "the panel's buttons stand";
    ship->subtarget = &part;
    ship->subtargetKind = 1;
    // Emptied so that the message found below can only come from the second slash.
    testdebug::text.clear();
    syseditHandleKey('/');
    EXPECT_EQ(editIsActive(), 1);
    EXPECT_EQ(ship->subtarget, nullptr);
    EXPECT_NE(testdebug::text.find("setting targ to null.\n"), std::string::npos);

    // TearDown calls syseditExit once more, so closing an editor that is already closed has to do
    // no harm.
    syseditExit();
    EXPECT_EQ(editIsActive(), 0);
    EXPECT_EQ(scanEditorActive, 0);
    EXPECT_LT(windowButtonGetId("sysedit 0"), 0) << "the panel is taken down";
}

TEST_F(SystemEditorTest, CommandsRunByEitherCaseAndRefuseWrongSelections)
{
    player();
    syseditHandleKey('/');
    // Has to be made before the companion: the first sun counts as the homestar, which the 'd'
    // command below refuses to destroy.
    WorldObject* home = sun("Home");
    WorldObject* companion = sun("Companion");
    WorldObject* planet = makeChild(home, kEditPlanet, 67108864.0f, 2);
    makeChild(companion, kEditPlanet, 67108864.0f, 3);
    ASSERT_EQ(objmgrObjectCount(), 4);

    // A planet command on a sun: refused with the types named.
    editSetSelectedBody(home);
    syseditHandleKey('r');
    EXPECT_EQ(objmgrObjectCount(), 4);
    EXPECT_EQ(syseditModified(), 0);
    // The homestar (the sun made first) cannot be destroyed.
    syseditHandleKey('d');
    EXPECT_EQ(objmgrObjectCount(), 4);
    // A companion sun goes with its planet.
    editSetSelectedBody(companion);
    syseditHandleKey('d');
    EXPECT_EQ(objmgrObjectCount(), 2);
    // The selected body has been freed, so the selection must not keep pointing to it.
    EXPECT_EQ(editGetSelectedBody(), nullptr);
    EXPECT_EQ(syseditModified(), 1);
    // Without a selection nothing is deleted; lower and upper case alike remove the planet.
    syseditHandleKey('R');
    EXPECT_EQ(objmgrObjectCount(), 2);
    editSetSelectedBody(planet);
    syseditHandleKey('r');
    EXPECT_EQ(objmgrObjectCount(), 1);
    testdebug::text.clear();
    syseditHandleKey('p');
    EXPECT_NE(testdebug::text.find("ASTEROID BELTS NOT IMPLEMENTED YET"), std::string::npos);
}

TEST_F(SystemEditorTest, SaveTakesAFileNameOfTwelveCharactersAtMost)
{
    player();
    syseditHandleKey('/');
    WorldObject* home = sun("Home");
    editSetSelectedBody(makeChild(home, kEditPlanet, 67108864.0f, 2));
    // Deleting the planet sets the modified flag, which the refused saves below must leave at 1
    // and the accepted one clears.
    syseditHandleKey('R');  // an edit to save
    ASSERT_EQ(syseditModified(), 1);
    ASSERT_STREQ(syseditFileName(), "Undefined");

    // The name and Enter use up the queue, so the message box that follows gets the Escape from
    // nextAnswer.
    answer("thirteen_char");  // 13: refused, the message box answered by Escape
    syseditHandleKey('S');
    EXPECT_STREQ(syseditFileName(), "Undefined");
    EXPECT_EQ(syseditModified(), 1);
    answer("undefined");  // any case
    syseditHandleKey('S');
    EXPECT_STREQ(syseditFileName(), "Undefined");
    // Neither refused name has put anything into the catalogue.
    EXPECT_EQ(spaceCatalogCount(), 0);

    // Exactly twelve characters, the longest file name that is accepted.
    answer("twelve_chars");
    syseditHandleKey('s');
    EXPECT_EQ(syseditModified(), 0);
    ASSERT_EQ(spaceCatalogCount(), 1);
    EXPECT_STREQ(spaceCatalogEntry(0)->fileName, "twelve_chars");
    EXPECT_STREQ(syseditFileName(), "twelve_chars") << "the new working entry is the saved one";
}

TEST_F(SystemEditorTest, HomestarNameIsCutToItsFieldAndEightNumbersKeepTheLocation)
{
    player();
    syseditHandleKey('/');
    WorldObject* home = sun("Home");
    editSetSelectedBody(home);
    // Two separate queues feed this command: the edit window reads the game's input, filled by
    // input_push_code, while the name and location boxes read g_answers.
    input_push_code('D');  // the edit window closes at once
    const std::string longName(38, 'n');
    answer(longName);
    // A location takes nine numbers: three each for quadrant, sector and system. With eight it
    // stays as it was, while the name typed before it is still taken.
    answer("0 0 0 1 2 3 4 5");  // eight numbers
    syseditHandleKey('H');
    EXPECT_EQ(std::string(syseditSystemName()), std::string(31, 'n')) << "38 characters into a 32-byte name";
    EXPECT_EQ(syseditModified(), 1);

    input_push_code('D');
    answer("", false);
    // The box was emptied by the backspaces first, so this also shows that Escape throws the typed
    // changes away. The location box still opens afterwards.
    g_answers.push_back(27);  // the name box cancelled
    answer("0 0 0 1 2 3 40 5 6");
    syseditHandleKey('h');
    EXPECT_EQ(std::string(syseditSystemName()), std::string(31, 'n'));
    // Saved to see the location the entry took: sector 1 2 3, system 40 & 31 = 8, 5, 6.
    answer("home.sys");
    syseditHandleKey('S');
    ASSERT_EQ(spaceCatalogCount(), 1);
    const GalaxyLocation& at = spaceCatalogEntry(0)->location;
    EXPECT_EQ(at.sector[1], 2);
    EXPECT_EQ(at.system[0], 8);
    EXPECT_EQ(at.system[2], 6);
}

TEST_F(SystemEditorTest, TheEditWindowKeepsOrDropsNameAndPositionButOrbitEditsStay)
{
    player();
    WorldObject* home = sun("Home");
    WorldObject* planet = makeChild(home, kEditPlanet, 67108864.0f, 2);
    const float z = planet->model->position.z;
    // Name, X and the period edited, then "Don't Do It!".
    for (int key : {'n', 'x', 'p', 'D'}) {
        input_push_code(key);
    }
    answer("Renamed");
    answer("123.5");
    answer("42.25");
    spawnEditWin("Modify Planet", planet);
    EXPECT_STREQ(planet->name, "Home II");
    EXPECT_EQ(planet->model->position.x, 0.0f);
    EXPECT_EQ(planet->model->position.z, z);
    EXPECT_FLOAT_EQ(record(planet)->orbit[5], 42.25f) << "the orbit value is written at once";

    // Size and civilization, then "Keep Changes".
    for (int key : {'N', 'S', 'C', 'K'}) {
        // The capital letters choose the same fields as the small ones. 'K' has to come last,
        // since it closes the window.
        input_push_code(key);
    }
    answer(std::string(38, 'q'));
    answer("12");
    answer("3");
    spawnEditWin("Modify Planet", planet);
    EXPECT_EQ(std::string(planet->name), std::string(31, 'q'));
    int info = 0;
    int row = 0;
    int texture = 0;
    // Size and civilization are packed together in the descriptor: the size comes out as the row,
    // here 12, and the civilization as the part of info above its low byte, so info / 256 is 3.
    spaceUnpackDescriptor(record(planet)->descriptor, &info, &row, &texture);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(info / 256, 3);
    // Selecting by name gives -1 when no window of that name exists.
    EXPECT_EQ(windowSelect("obj edit win"), -1) << "the window is gone";
}

}  // namespace
