/*
 * Runs short script bodies through the interpreter and checks what the data, mission, music and
 * key opcodes leave on the stack, in files and in the game's own state. A body is written as
 * assembler text; failure() runs it and gives the run error or an empty text, and result() adds
 * the value left on top. Script arrays, libraries, exported variables and game settings outlive a
 * single body, so later bodies in a test build on earlier ones, and the fixture and the tests
 * clear that shared state. The opening test runs no script and checks that catalogue codes have
 * handlers.
 */
#include "game/script/interpret_args.h"
#include "game/script/interpret_library.h"
#include "game/script/interpret_ui.h"
#include "game/script/lib_game.h"
#include "game/script/opcodes.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/debrief.h"
#include "game/shell/key.h"
#include "game/base/random.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/base/frame.h"
#include "game/shell/main.h"
#include "game/shell/overlay.h"
#include "game/ship/ship_module.h"
#include "game/sound/music.h"
#include "game/station/encyclopedia.h"
#include "game/station/nav.h"
#include "game/ui/options.h"
#include "game/ui/quickbattle.h"
#include "screen_script_fixture.h"
#include "zwk/db.h"
#include "zwk/win_input.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace script_test;

namespace {

// The result the body left on top of its stack: a text, or "#<n>" for an int.
std::string top_text(ScriptProgram* p)
{
    const Value v = peek(p);
    // The tag is masked because it carries more than the kind. The "#" keeps the int 0, shown as
    // "#0", apart from the text "0".
    if ((v.tag & kTagKindMask) == kTagInt) {
        return "#" + std::to_string(v.i());
    }
    // The stack entry holds a tag and 32 bits, not characters, so the program has to resolve the
    // text. A null pointer becomes "(null)", since a std::string must not be built from null.
    const char* text = interpretGetString(p, v.tag, v.bits);
    return text != nullptr ? text : "(null)";
}

// Makes a string operand for the assembler. Nothing is escaped, so a quote or backslash in the
// text would be read as assembler syntax; callers pass texts without them.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// --- Coverage of the catalogue ---------------------------------------------------------------

TEST(OpcodeCoverageTest, EveryLibraryEntryHasAHandler)
{
    // Registered by the network library itself until its own functions are built.
    const std::set<uint16_t> network = [] {
        std::set<uint16_t> codes;
        const std::pair<uint16_t, uint16_t> ranges[] = {
            {0x81C8, 0x81EC}, {0x81EE, 0x81F0}, {0x81FF, 0x820A}, {0x8212, 0x8212}, {0x8221, 0x8223},
            {0x822F, 0x8230}, {0x8237, 0x8237}, {0x8244, 0x8246}, {0x8249, 0x8249},
        };
        for (const auto& r : ranges) {
            // Both ends belong to a range: {0x8212, 0x8212} adds one code and {0x81EE, 0x81F0}
            // adds three.
            for (uint32_t c = r.first; c <= r.second; ++c) {
                codes.insert(static_cast<uint16_t>(c));
            }
        }
        return codes;
    }();
    for (int i = 0; i < kScriptLibraryOpCount; ++i) {
        const ScriptOpInfo& op = kScriptLibraryOps[i];
        // Searching backwards from position 0 can match at the very start alone, so the rfind
        // calls below are prefix tests on the name.
        const std::string name = op.name;
        // 0x824A keeps its name in the catalogue but nobody registers it.
        if (name.rfind("undefined_", 0) == 0 || name.rfind("unassigned_", 0) == 0 || network.count(op.code) != 0 ||
            op.code == 0x824A) {
            continue;
        }
        EXPECT_NE(interpretLibraryHandler(op.code), nullptr) << std::hex << op.code << " " << name;
    }

    // A hand-kept list beside the walk above. A code named here needs a handler even if its
    // catalogue entry is renamed to a skipped prefix or falls into a network range.
    const uint16_t families[] = {
        // mission flow, debriefing, text and game control
        0x81A8, 0x81A9, 0x81AA, 0x81AB, 0x81AC, 0x81AD, 0x81B8, 0x8234, 0x8232, 0x8233, 0x8235, 0x81B7, 0x821A,
        0x821B, 0x8226, 0x8228, 0x822A, 0x822C, 0x821E, 0x8220, 0x821F, 0x818D, 0x820D, 0x820E, 0x8210, 0x820F,
        0x818E, 0x81F1, 0x81F2, 0x8248, 0x815C, 0x824B, 0x823B, 0x823A, 0x824E,
        // data services
        0x80A1, 0x80A2, 0x80A4, 0x80A5, 0x8177, 0x8173, 0x8174, 0x8178, 0x817A, 0x8175, 0x8179, 0x8176, 0x816A,
        0x814F, 0x8103, 0x814D, 0x8147, 0x8148, 0x814A, 0x80FC, 0x80FD, 0x8101, 0x8102, 0x80F9, 0x80FA, 0x80F8,
        0x8185, 0x80E4,
        // music, script keys, network placeholders, inert codes
        0x815D, 0x8238, 0x8240, 0x817D, 0x8181, 0x8182, 0x80F4, 0x80F5, 0x80F0, 0x80F2, 0x80F3, 0x815E, 0x8186,
        0x8153, 0x8167, 0x8172, 0x8151, 0x8152, 0x8166, 0x80F1, 0x813B, 0x814B, 0x815B, 0x815F, 0x8189, 0x814C,
        0x8158, 0x8159, 0x815A, 0x8183,
    };
    // The three groups hold 35, 28 and 30 codes. Change the number together with the list;
    // otherwise a code lost in an edit would go unnoticed.
    EXPECT_EQ(std::size(families), 93u);
    for (uint16_t code : families) {
        EXPECT_NE(interpretLibraryHandler(code), nullptr) << std::hex << code;
    }
}

// --- Fixture ---------------------------------------------------------------------------------

// A started window system, a database whose loose files are the scratch folder's "data", and
// bodies run to their end.
class ScriptDataTest : public ScreenScriptTest {
protected:
    // The base class comes first because it starts the interpreter and the window system that the
    // tests use. Script arrays are process-wide, and tests expect the first handle to be 0, so
    // they are emptied here too.
    void SetUp() override
    {
        ScreenScriptTest::SetUp();
        // Array handles count from the first free slot: start from none, whatever ran before.
        arrayFreeAll();
        data_ = std::filesystem::current_path() / "data";
        // Deletes whatever "data" folder lies under the working directory, so that no file of an
        // earlier test can be found. The savegame folder is made up front for the export tests.
        std::filesystem::remove_all(data_);
        std::filesystem::create_directories(data_ / "savegame");
        DbDatabase* database = db_open_database(nullptr, nullptr, (data_.string() + "/").c_str(), 0);
        // A failed ASSERT leaves SetUp at once, so a null database is not put to use.
        ASSERT_NE(database, nullptr);
        db_use_database(database);
    }

    // Frees what scripts made and closes tracked files while the database is still open, then
    // shuts the database down. The base class goes last, the mirror of SetUp.
    void TearDown() override
    {
        libraryFreeAll();
        arrayFreeAll();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
        ScreenScriptTest::TearDown();
    }

    void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps line ends as given, so a test can mix "\r\n" and "\n" in one file on
        // any platform.
        std::ofstream(data_ / name, std::ios::binary) << text;
    }

    // Gives the whole file byte for byte. A file that cannot be opened gives an empty text, the
    // same as an empty file, so tests that need the file must check for content.
    std::string read(const std::string& name)
    {
        std::ifstream in(data_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The body's result, or "error: <message>" when it ended on a run error.
    std::string result(const std::string& body)
    {
        const std::string error = failure(body);
        if (!error.empty()) {
            return "error: " + error;
        }
        // A stack entry takes six bytes, four for the value and two for the tag, so a data_top
        // below 6 means that nothing was left. "(empty)" is therefore neither a result nor an
        // error.
        return last_->data_top >= 6 ? top_text(last_) : "(empty)";
    }

    // Root of the loose files, set in SetUp. write() and read() take names relative to it, as the
    // scripts do.
    std::filesystem::path data_;
};

// --- Data services ---------------------------------------------------------------------------

class DataServicesTest : public ScriptDataTest {
protected:
    // Seeds the generator through the script opcode and reads the seed back from the game side.
    // EXPECT and not ASSERT is used because an ASSERT cannot return from a function with a result.
    uint32_t seed_after(const std::string& text)
    {
        EXPECT_EQ(failure(" push " + quoted(text) + "\n srand"), "");
        return randomGetSeed();
    }
};

TEST_F(DataServicesTest, SrandTurnsTextsIntoSeeds)
{
    struct Case {
        const char* text;
        uint32_t seed;
    };
    // Worked values: "ab" is 10 x 36 + 11 = 371. For "-1" the second half weighs 1000 and the
    // first 100: sqrt(1 x 1000) + sqrt(45 x 100) = 31.6 + 67.1, cut to 98.
    const Case cases[] = {
        {"ab", 371u},  // base 36
        {"1 2", 37u},  // 1 + ' ' (32) + 2 x 2
        {"-1", 98u},   // reads as 0xFFFFFFFF: from the halves "-" (45) and "1"
        {"", 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seed_after(c.text), c.seed) << c.text;
    }
    EXPECT_EQ(failure(" push 1234\n srand"), "");
    EXPECT_EQ(randomGetSeed(), 1234u);
    EXPECT_EQ(failure(" push 1.5\n srand"), "Invalid arg type given to srand");

    // A text far beyond 31 characters that overflows is seeded from its two halves.
    const std::string half(40, 'z');
    // The seed of the 40-character half is taken from the opcode itself, so the expected value of
    // the 80-character text needs no constant. Both halves are equal here, so this case cannot
    // tell which one has which weight; "-1" above does.
    const uint32_t h = seed_after(half);
    const uint32_t whole = seed_after(half + half);
    EXPECT_EQ(whole, static_cast<uint32_t>(std::sqrt(h * 1000.0) + std::sqrt(h * 100.0)));
}

TEST_F(DataServicesTest, RandomDrawsRepeatFromOneSeed)
{
    // The seeding is part of the body, so running the same body again restarts the sequence. Four
    // draws stay on the stack, the last one at depth 0.
    std::string draws = " push \"seed\"\n srand\n";
    for (int i = 0; i < 4; ++i) {
        draws += " push 6\n op_random\n";
    }
    ASSERT_EQ(failure(draws), "");
    std::vector<int32_t> first;
    for (uint32_t d = 0; d < 4; ++d) {
        first.push_back(peek(last_, d).i());
        EXPECT_GE(first.back(), 1);
        EXPECT_LE(first.back(), 6);
    }
    // The second run compares depth by depth with the first, which proves the same order and not
    // just the same set of numbers.
    ASSERT_EQ(failure(draws), "");
    for (uint32_t d = 0; d < 4; ++d) {
        EXPECT_EQ(peek(last_, d).i(), first[d]);
    }
    // A choice of one can give nothing but 1, so the sum is 2 whatever the seed. This shows that
    // the range starts at 1 and includes its upper end.
    EXPECT_EQ(result(" push 1\n op_random\n push 1\n op_random\n op_add"), "#2");
    EXPECT_EQ(result(" push 0\n op_random"), "error: op_random:  this isn't a valid choice (0).");
    EXPECT_EQ(result(" push \"6\"\n op_random"), "error: Invalid arg given to op_random.");
}

TEST_F(DataServicesTest, ReadlnfileFindsTheLineAfterItsKey)
{
    // Mixed line ends and mixed case on purpose: the key is matched without regard to case, and
    // neither "\r" nor "\n" may show up in the returned line.
    write("keys.txt", "alpha\r\nBeta line\nGAMMA\nlast\n");
    struct Case {
        const char* file;
        const char* key;
        const char* expected;
    };
    // A miss gives the int 0 and not an empty text, so a script can tell it from a line that is
    // there but blank. Only a wrong argument type stops the program.
    const Case cases[] = {
        {"\"keys.txt\"", "\"ALPHA\"", "Beta line"},
        {"\"keys.txt\"", "\"gamma\"", "last"},
        {"\"keys.txt\"", "\"last\"", "#0"},     // no line after the key
        {"\"keys.txt\"", "\"missing\"", "#0"},  // no line matches
        {"\"keys.txt\"", "7", "alpha"},         // an int key: the first line
        {"\"none.txt\"", "\"alpha\"", "#0"},
        {"\"../keys.txt\"", "\"alpha\"", "#0"},  // outside the data tree
        {"\"keys.txt\"", "1.5", "error: Error invalid arg2 passed to readlnfile"},
        {"3", "\"alpha\"", "error: Error invalid arg1 passed to readlnfile"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(result(std::string(" push ") + c.file + "\n push " + c.key + "\n readlnfile"), c.expected)
            << c.file << " " << c.key;
    }
    // Counts the files still open after hits, misses and run errors alike; an early return that
    // skips the close would show here.
    EXPECT_EQ(trackedOpenCount(), 0);

    // Leading blanks are skipped and reading stops at the first character that is no digit. A
    // number too large is held at the highest 32-bit int, and a float gives 0 without a run error.
    EXPECT_EQ(result(" push \" -42x\"\n atoi"), "#-42");
    EXPECT_EQ(result(" push \"99999999999\"\n atoi"), "#2147483647");
    EXPECT_EQ(result(" push 1.5\n atoi"), "#0");
}

TEST_F(DataServicesTest, FilewriteAppendsWithoutLineEnds)
{
    // Two writes to one file give "a5": the second appends, an int is written as decimal digits,
    // and nothing is put between them.
    ASSERT_EQ(failure(" push \"out.txt\"\n push \"a\"\n filewrite\n push \"out.txt\"\n push 5\n filewrite"), "");
    EXPECT_EQ(read("out.txt"), "a5");
    EXPECT_EQ(failure(" push \"/tmp/out.txt\"\n push \"a\"\n filewrite"), "");  // refused, silently
    EXPECT_EQ(failure(" push \"out.txt\"\n push 1.0\n filewrite"), "Invalid arg2 to filewrite.");
    EXPECT_EQ(failure(" push 1\n push 1\n filewrite"), "Invalid arg 1 to filewrite.");
}

TEST_F(DataServicesTest, ArraysHoldTextsAndEmptyElements)
{
    // Handles are written as plain 0 because the fixture leaves no arrays behind. The add results
    // are popped, so that the values left are the new handle, two queries, two counts and one
    // refused add, read below from depth 5 up to depth 0.
    ASSERT_EQ(failure(R"(
 arraynew
 push 0
 push "one"
 arrayadd
 pop
 push 0
 push 17
 arrayadd
 pop
 push 0
 push 0
 push "uno"
 arraysetelement
 push 0
 push 5
 push "nowhere"
 arraysetelement
 push 0
 push 0
 arrayquery
 push 0
 push 1
 arrayquery
 push 0
 arraygetnumelements
 push 9
 arraygetnumelements
 push 9
 push "x"
 arrayadd
)"),
              "");
    EXPECT_EQ(peek(last_, 5).i(), 0);  // the new array
    EXPECT_STREQ(interpretGetString(last_, peek(last_, 4).tag, peek(last_, 4).bits), "uno");
    EXPECT_EQ(peek(last_, 3).i(), 0);  // set from an int: empty
    // Still two elements: setting index 5 is ignored and does not grow the array. Handle 9 names
    // no array, which gives -1 for both the count and the add.
    EXPECT_EQ(peek(last_, 2).i(), 2);
    EXPECT_EQ(peek(last_, 1).i(), -1);
    EXPECT_EQ(peek(last_, 0).i(), -1);

    // A freed array's slot is the next new one; after freeing them all, new handles pass every
    // old one, so a kept handle names nothing.
    EXPECT_EQ(result(" arraynew\n pop\n push 0\n arrayfree\n arraynew"), "#0");
    // Clearing keeps the handle alive with a count of 0, whereas a freed handle answers -1 in the
    // next check.
    EXPECT_EQ(result(" push 0\n arrayclear\n push 0\n arraygetnumelements"), "#0");
    EXPECT_EQ(result(" arrayfreeall\n push 0\n arraygetnumelements"), "#-1");
    // Handles 0 and 1 were in use before all arrays were freed, so the next one is 2 and not 0.
    EXPECT_EQ(result(" arraynew"), "#2");
    EXPECT_EQ(result(" push 1.0\n push 1\n arrayadd"), "error: Invalid arg 1 passed to arrayadd.");
    // Array 0 is gone by now, yet the wrong type is what gets reported: argument types are checked
    // before the handle is looked up.
    EXPECT_EQ(result(" push 0\n push 1.0\n arrayadd"), "error: Invalid arg 2 passed to arrayadd.");
    EXPECT_EQ(result(" push 0\n push 0\n push 1.0\n arraysetelement"), "error: Invalid arg3 passed to arrayadd.");
    EXPECT_EQ(result(" push \"0\"\n arrayclear"), "error: Invalid arg1 passed to arrayclear.");
}

TEST_F(DataServicesTest, LibrariesOfTheScripts)
{
    // The operands of addlibentry are library, topic, text, data and type. The first entry has no
    // data and passes the int 0 there; the second names a picture and uses type 4, which reads
    // back as kLibTypeImage.
    ASSERT_EQ(failure(" push \"Log\"\n createlib\n push \"Log\"\n push \"Day 1\"\n push \"Calm.\"\n push 0\n "
                      "push 0\n addlibentry\n push \"Log\"\n push \"Day 2\"\n push \"Rocks.\"\n push \"r.pcx\"\n "
                      "push 4\n addlibentry"),
              "");
    // Looked up in lower case although it was made as "Log" and "Day 2": library and topic names
    // ignore case.
    const LibraryEntry* e = libraryGetEntry("log", "day 2");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, kLibTypeImage);
    EXPECT_STREQ(e->data, "r.pcx");
    // A second library of the same name, an unknown library, and an int as data for type 3 each
    // end the program with a run error.
    EXPECT_EQ(result(" push \"Log\"\n createlib"), "error: Error creating library Log");
    EXPECT_EQ(result(" push \"None\"\n push \"t\"\n push \"x\"\n push 0\n push 0\n addlibentry"),
              "error: Error adding topic t to library None");
    EXPECT_EQ(result(" push \"Log\"\n push \"t\"\n push \"x\"\n push 0\n push 3\n addlibentry"),
              "error: Invalid data given to addlibentry");
    ASSERT_EQ(failure(" push \"Log\"\n push \"Day 1\"\n deletelibentry"), "");
    EXPECT_EQ(libraryGetEntry("Log", "Day 1"), nullptr);
    // The reset frees what scripts made.
    interpretGameReset();
    EXPECT_EQ(libraryCount(), 0);
    EXPECT_EQ(arrayGetNumElements(0), -1);
}

TEST_F(DataServicesTest, SavedExportsKeepTheOldSaveWhenTheNewOneCannotBeWritten)
{
    // The exported variable needs a program as its owner. This one halts at once; it is kept by
    // the fixture and freed in TearDown.
    ScriptProgram* owner = load(".proc main 0\n halt\n", "owner");
    ASSERT_EQ(exportDeclareVariable(owner, "score"), 0);
    ASSERT_EQ(exportSetValue("score", kTagInt, 12, nullptr), 0);
    ASSERT_EQ(failure(" push 7\n saveexports"), "");
    // Slot 7 becomes "saveg07.sav". The saved bytes are kept for the comparison after the failed
    // save, and the temporary file must be gone once a save has succeeded.
    const std::string saved = read("savegame/saveg07.sav");
    ASSERT_FALSE(saved.empty());
    EXPECT_FALSE(std::filesystem::exists(data_ / "savegame/saveg07.sav.tmp"));

    ASSERT_EQ(exportSetValue("score", kTagInt, 99, nullptr), 0);
    // A folder with the temporary file's name blocks its creation. The save then fails without a
    // run error, and the earlier file has to stay byte for byte the same.
    std::filesystem::create_directories(data_ / "savegame/saveg07.sav.tmp");  // cannot be written
    ASSERT_EQ(failure(" push 7\n saveexports"), "");
    EXPECT_EQ(read("savegame/saveg07.sav"), saved);

    // Loading puts 12 back over the 99 set since, which shows that the kept file is not just
    // present but still usable.
    ASSERT_EQ(failure(" push 7\n loadexports"), "");
    uint16_t tag = 0;
    uint32_t value = 0;
    ASSERT_EQ(exportFindVariable("score", &tag, &value, nullptr), 1);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(failure(" push \"7\"\n saveexports"), "Invalid arg1 passed saveexports.");

    // An edited line of the export list sets the variable; a STR value too short for its two
    // quotes is the empty text.
    ASSERT_EQ(exportDeclareVariable(owner, "name"), 0);
    const char* text = nullptr;
    const struct {
        const char* line;
        const char* name;
        const char* text;
    } lines[] = {{"name:STR:'Kirin'", "name", "Kirin"}, {"name:STR:'", "name", ""}};
    for (const auto& l : lines) {
        exportSetFromListText(l.line);
        ASSERT_EQ(exportFindVariable(l.name, &tag, &value, &text), 1);
        EXPECT_STREQ(text, l.text) << l.line;
    }
    // A line reads name:type:value, and a further field is ignored. The two lines after it change
    // nothing, one for want of a value and one for its type, so the last check still finds 41.
    exportSetFromListText("score:INT:41:extra");
    exportFindVariable("score", &tag, &value, nullptr);
    EXPECT_EQ(value, 41u);
    exportSetFromListText("score:INT");  // no value part: nothing
    exportSetFromListText("score:BOOL:1");
    exportFindVariable("score", &tag, &value, nullptr);
    EXPECT_EQ(value, 41u);
}

// Keys for next_key(), oldest first. The queue outlives a test, so tests assign a new list and do
// not append, which drops leftovers.
std::deque<int>& pending_keys()
{
    static std::deque<int> keys;
    return keys;
}

// Event source for the window system: hands out one queued key per call. Once the queue is empty
// it gives 27, the key that cancels a box, so a box that reads more than expected closes and does
// not hang the run.
int next_key()
{
    if (pending_keys().empty()) {
        return 27;  // never wait for a key the test did not give
    }
    const int key = pending_keys().front();
    pending_keys().pop_front();
    return key;
}

TEST_F(DataServicesTest, InputBoxesGiveTheTextOrNothing)
{
    win_set_event_source(next_key);
    // 13 accepts the typed text and 27 throws it away. A cancelled iogetint gives 0, so a script
    // cannot tell it from a typed 0.
    pending_keys() = {'K', 'i', 13};
    EXPECT_EQ(result(" push \"Name?\"\n iogetstr"), "Ki");
    pending_keys() = {'x', 27};
    EXPECT_EQ(result(" push \"Name?\"\n iogetstr"), "#0");
    pending_keys() = {'4', '2', 13};
    EXPECT_EQ(result(" push \"Count?\"\n iogetint"), "#42");
    pending_keys() = {27};
    EXPECT_EQ(result(" push \"Count?\"\n iogetint"), "#0");
    EXPECT_EQ(result(" push 3\n iogetstr"), "error: Invalid arg 1 given to iogetstr");
    // Input boxes hold up the program while they are open; it must not be left marked busy
    // afterwards.
    EXPECT_FALSE(interpretIsBusy(last_));
    // The hook is global. Taking it out keeps later tests from reading this queue.
    win_set_event_source(nullptr);
}

// --- Mission control -------------------------------------------------------------------------

class MissionControlTest : public ScriptDataTest {};

TEST_F(MissionControlTest, TextUtilities)
{
    write("lines.txt", "first\r\nsecond\n");
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {" push \"abcdef\"\n push 1\n push 3\n getSubString", "bcd"},
        {" push \"abcdef\"\n push 4\n push 2\n getSubString", ""},
        {" push \"abcdef\"\n push 9\n push 12\n getSubString", ""},
        {" push \"abcdef\"\n push 3\n push 99\n getSubString", "def"},
        {" push \"abcdef\"\n push -2\n push 1\n getSubString", "ab"},  // never before the text
        {" push \"abcdef\"\n push 1.0\n push 1\n getSubString", "error: Invalid arg to getSubString."},
        {" push \"one\\ttwo\"\n push 1\n getWord", "two"},
        {" push \" one\\x0d\\n two \"\n push 0\n getWord", "one"},
        {" push \"one\\ttwo\"\n push 2\n getWord", ""},
        {" push \"abcde\"\n getStringLength", "#5"},
        {" push 5\n getStringLength", "#0"},
        {" push \"lines.txt\"\n push 1\n getLineFromFile", "first"},
        {" push \"lines.txt\"\n push 2\n getLineFromFile", "second"},
        {" push \"lines.txt\"\n push 3\n getLineFromFile", "EOF"},
        {" push \"lines.txt\"\n push 0\n getLineFromFile", "EOF"},
        {" push \"absent.txt\"\n push 1\n getLineFromFile", ""},
        {" push \"../lines.txt\"\n push 1\n getLineFromFile", ""},
        {" push 3\n push 1\n getLineFromFile", "error: Invalid string argument 1 to getLineFromFile."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(result(c.body), c.expected) << c.body;
    }
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(MissionControlTest, DebriefingStatisticsAndDeadline)
{
    // Starts from no blocks, so the first block in each list below is the one added here.
    mainResetDebrief();
    ASSERT_EQ(failure(" push \"Victory\"\n setDebriefTitle\n push \"Well flown.\"\n push \"adm01\"\n "
                      "addDebriefBlock\n push \"Escort\"\n push 1\n addObjectiveBlock\n push 6\n push \"six\"\n "
                      "setStatString\n push 7\n push \"seven\"\n setStatString"),
              "");
    EXPECT_STREQ(mainGetDebriefTitle(), "Victory");
    ASSERT_NE(mainGetDebriefBlocks(), nullptr);
    // The script names "adm01" and the extension is added on the way in.
    EXPECT_STREQ(mainGetDebriefBlocks()->file, "adm01.scd");
    ASSERT_NE(mainGetObjectiveBlocks(), nullptr);
    EXPECT_EQ(mainGetObjectiveBlocks()->value, 1);
    EXPECT_STREQ(statGetText(6), "six");
    // Slot 6 is the last one accepted. Writing to 7 is dropped without a run error, unlike a wrong
    // type.
    EXPECT_STRNE(statGetText(7), "seven");
    EXPECT_EQ(result(" push \"t\"\n push \"x\"\n setStatString"), "error: Invalid int argument 1 to setStatString.");
    mainResetDebrief();

    // The result counts up through zero: negative while time is left, positive once the deadline
    // has passed. The half second of 30.5 is dropped, which gives -30.
    EXPECT_EQ(result(" push 30.5\n SetMissionDeadline\n getTimePastDeadline"), "#-30");
    EXPECT_EQ(result(" push -2\n SetMissionDeadline\n getTimePastDeadline"), "#2");
    EXPECT_EQ(result(" push \"x\"\n SetMissionDeadline"), "error: Invalid type given to SetMissionDeadline");
    timeReset();
}

TEST_F(MissionControlTest, QuickBattleChoicesAndObjectives)
{
    quickBattleClear();
    quickBattleSetShip(1, 1, "Lancer");
    quickBattleSetShip(4, 2, "Marauder");
    const float values[kQuickBattleValues] = {1, 2, 3, 4, 5, 6.5f};
    quickBattleSetSystem("Tarsis", values);
    struct Case {
        const char* body;
        const char* expected;
    };
    // Numbers start at 1, so 0 is outside, as are 5 for the first argument and 3 for the second.
    // These give an empty text and not a run error.
    const Case cases[] = {
        {" push 1\n push 1\n qbGetShip", "Lancer"}, {" push 4\n push 2\n qbGetShip", "Marauder"},
        {" push 0\n push 1\n qbGetShip", ""},       {" push 5\n push 1\n qbGetShip", ""},
        {" push 1\n push 3\n qbGetShip", ""},       {" qbGetSystem", "Tarsis"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(result(c.body), c.expected) << c.body;
    }
    // Index 5 is the last of the six values and index 6 is past them, which gives 0.0. The first
    // result lies one deeper than the second.
    ASSERT_EQ(failure(" push 5\n qbGetSystemCoords\n push 6\n qbGetSystemCoords"), "");
    EXPECT_FLOAT_EQ(peek(last_, 1).f(), 6.5f);
    EXPECT_FLOAT_EQ(peek(last_, 0).f(), 0.0f);
    quickBattleClear();

    Ship* ship = shipNew();
    // The handle is written as a signed decimal because it is spliced into the script text as an
    // int operand.
    const std::string handle = std::to_string(static_cast<int32_t>(interpretGetShipHandle(ship)));
    ASSERT_EQ(failure(" push " + handle + "\n push \"Reach\"\n push \"Tarsis\"\n AddSystemObjective\n push " + handle +
                      "\n push \"REACH\"\n push \"Other\"\n AddSystemObjective\n push " + handle +
                      "\n push \"Dock\"\n push \"Tarsis\"\n push \"Base\"\n push 1\n push 2.5\n push 3\n "
                      "AddInSystemPtObjective\n push " + handle + "\n push \"reach\"\n SetSystemObjectiveOff"),
              "");
    // Objectives hang in a list in the order they were added. "REACH" was refused as a second
    // "Reach", so the list has two members, and switching off "reach" hides the first: names
    // ignore case here too.
    const NavObjective* first = navObjectives(ship);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->text, "Tarsis");
    EXPECT_EQ(first->kind, kNavSystem);
    EXPECT_EQ(first->visible, 0);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->kind, kNavPoint);
    EXPECT_FLOAT_EQ(first->next->point[1], 2.5f);
    EXPECT_EQ(first->next->next, nullptr);  // the duplicate name was refused
    EXPECT_EQ(result(" push 0\n push \"x\"\n push \"y\"\n AddSystemObjective"), "(empty)");  // no ship: nothing
    EXPECT_EQ(result(" push " + handle + "\n push 1\n push \"y\"\n AddSystemObjective"),
              "error: AddSystemObjective:  invalid arg 2");
    EXPECT_EQ(result(" push " + handle + "\n push 1\n SetSystemObjectiveOn"), "error: AddSystemObjective:  invalid arg 2");
}

TEST_F(MissionControlTest, GameControlAndHelmMap)
{
    EXPECT_EQ(result(" push \"longmapname\"\n setHelmScreenMap"), "(empty)");
    // Map names are cut to seven characters: "longmapname" keeps "longmap".
    EXPECT_STREQ(helmMapName(), "longmap");
    helmSetMapName("helmg");
    // The game speed is shared by the whole process, so the old value is kept and put back after
    // the script has set its own.
    const double speed = mainGetGameSpeed();
    ASSERT_EQ(failure(" push 2\n setGameSpeed\n getGameSpeed"), "");
    EXPECT_FLOAT_EQ(peek(last_).f(), 2.0f);
    mainSetGameSpeed(speed);
    // The request ends the program's run for this pass only.
    ScriptProgram* p = load(".entry\n requestLeaveStation\n push 1\n halt\n");
    // The first pass stops right after the request, before the push. The second goes on from there
    // and leaves one value, six bytes.
    interpret(p, 400);
    EXPECT_EQ(p->data_top, 0u);
    interpret(p, 400);
    EXPECT_EQ(p->data_top, 6u);
}

TEST_F(MissionControlTest, TheTypedAnswerGoesToTheProcedureThatAsked)
{
    mainInstallDriverServices();
    win_set_event_source(next_key);
    // The answer procedure keeps its text argument in `said` and counts its calls in `heard`.
    ScriptProgram* p = start(R"(
.entry
 push "Who goes there?"
 push 20
 push %answer
 getStringFromUser
 halt
.proc answer 1
 push_base
 push 0
 fetch
 push $said
 store_external
 push $heard
 fetch_external
 push 1
 op_add
 push $heard
 store_external
 push 0
 leave
)");
    // Both variables must exist and hold an int before the procedure stores to them; it adds 1 to
    // "heard", so that one has to start at 0.
    for (const char* name : {"said", "heard"}) {
        ASSERT_EQ(exportDeclareVariable(p, name), 0);
        exportSetValue(name, kTagInt, 0, nullptr);
    }
    interpret(p, 400);
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // The script has already halted: asking just records the question, and the box opens later, in
    // promptRun().
    ASSERT_STREQ(promptPendingQuestion(), "Who goes there?");
    const auto heard = [] {
        uint16_t tag = 0;
        uint32_t value = 0;
        exportFindVariable("heard", &tag, &value, nullptr);
        return value;
    };

    // Enter ends the entry, and promptRun() then calls the procedure in the program that asked.
    // That needs the program to be listed, hence start() and not load().
    pending_keys() = {'V', 'e', 's', 'k', 13};
    promptRun();
    uint16_t tag = 0;
    uint32_t value = 0;
    const char* text = nullptr;
    ASSERT_NE(exportFindVariable("said", &tag, &value, &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Vesk");
    EXPECT_EQ(heard(), 1u);
    EXPECT_EQ(promptPendingQuestion(), nullptr) << "the question is asked once";

    // Cancelled: the procedure hears nothing.
    promptRequestString("Again?", 20);
    // Text typed before the cancel is thrown away as well, so the call count stays at 1.
    pending_keys() = {'x', 27};
    promptRun();
    EXPECT_EQ(heard(), 1u);
    win_set_event_source(nullptr);
}

// --- Music and script keys -------------------------------------------------------------------

class MusicKeysTest : public ScriptDataTest {};

TEST_F(MusicKeysTest, TransitionsPickTheSongOfTheSituation)
{
    struct Case {
        int current;
        int kind;
        int expected;
    };
    // The result depends on the song playing and on the kind: kind 4 leads from 6 to 8 but from 3
    // to 6. Kinds beyond 4 give -1, and so does -1, which the cast turns into a very large
    // unsigned number.
    const Case cases[] = {
        {6, 4, 8}, {2, 2, 2}, {-1, 1, 1}, {3, 4, 6}, {7, 2, 8}, {0, 3, 2}, {5, 0, 0}, {5, 5, -1}, {5, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(musicTransitionSong(c.current, static_cast<uint32_t>(c.kind)), c.expected) << c.current << " " << c.kind;
    }
    EXPECT_EQ(failure(" push 1.0\n musictransong"), "Invalid arg 1 given to musictransong");
    // Without the music open nothing is selected, and the request says so.
    ASSERT_EQ(failure(" push 4\n musictransong"), "");
    // The opcode itself succeeds, but with no music open the index stays at -1. The direct request
    // reports the same condition as 1.
    EXPECT_EQ(musicGetSongIndex(), -1);
    EXPECT_EQ(result(" push 4\n musicSetSong"), "#1");

    ASSERT_EQ(failure(" push 5000\n shipsetcombatmusicdelay"), "");
    EXPECT_EQ(shipCombatMusicDelay(), 5000u);
    shipSetCombatMusicDelay(0);
}

TEST_F(MusicKeysTest, ScriptKeyMenuRunsTheChosenItem)
{
    mainInstallDriverServices();
    // Key sets are shared by the process; items left by an earlier test would spoil the counts
    // below.
    keyResetSets();
    // Ten items with keys 120 + n, and an eleventh that is refused.
    ScriptProgram* p = start(R"(
.entry
 push "Orders"
 scriptkeystart
 push 121
 push "one"
 push %pick
 push 42
 push 0
 push 0.5
 push 1
 scriptkeyadd
 halt
.proc pick 1
 push_base
 push 0
 fetch
 push $chosen
 store_external
 push 0
 leave
)");
    ASSERT_EQ(exportDeclareVariable(p, "chosen"), 0);
    interpret(p, 400);
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // The 1 left on the stack is scriptkeyadd's sign that the item was taken; a full menu gives 0
    // further down.
    EXPECT_EQ(peek(p).i(), 1);
    EXPECT_EQ(keyScriptKeyCount(), 1);
    EXPECT_STREQ(keyScriptMenuTitle(), "Orders");
    EXPECT_EQ(interpretKeysEnabled(), 0) << "the menu takes the keys from the scripts' own";
    // One item came from the script, so the loop starts at 1 and fills the menu to its limit.
    // These keys begin at 131 and cannot clash with 121.
    for (int i = 1; i < kKeyScriptKeys; ++i) {
        EXPECT_EQ(keyScriptAdd(130 + i, "more", p, 1, kTagInt, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(result(" push 200\n push \"eleventh\"\n push 1\n push 1\n push 0\n push 0\n push 0\n scriptkeyadd"), "#0");
    EXPECT_EQ(keyScriptKeyCount(), kKeyScriptKeys);
    // Starting a menu while one is open is ignored without an error, so the first title stays.
    EXPECT_EQ(result(" push \"Again\"\n scriptkeystart"), "(empty)");
    EXPECT_STREQ(keyScriptMenuTitle(), "Orders");

    // Pressing the item's key runs its procedure with the item's value and closes the menu.
    keyDispatch(121);
    uint16_t tag = 0;
    uint32_t value = 0;
    ASSERT_EQ(exportFindVariable("chosen", &tag, &value, nullptr), 1);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(keyScriptKeyCount(), 0);
    EXPECT_EQ(interpretKeysEnabled(), 1);
    // The third operand is the procedure; a float there is refused before any item is added.
    EXPECT_EQ(result(" push 1\n push \"x\"\n push 1.5\n push 1\n push 0\n push 0\n push 0\n scriptkeyadd"),
              "error: Invaild arg3 passed to scriptkeyadd");
    keyShutdown();
}

TEST_F(MusicKeysTest, InertCodesAndNetworkPlaceholders)
{
    // The opcode takes two values of whatever type and leaves the int 0, so the 99 beneath must
    // survive. Twelve bytes are two entries.
    ASSERT_EQ(failure(" push 99\n push \"a\"\n push 2.5\n inert_8151"), "");
    ASSERT_EQ(last_->data_top, 12u);
    EXPECT_EQ(peek(last_).tag, kTagInt);
    EXPECT_EQ(peek(last_).i(), 0);
    EXPECT_EQ(peek(last_, 1).i(), 99);
    // Three values go in and two remain, so the three codes together take off one entry.
    ASSERT_EQ(failure(" push 99\n push 1\n push 2\n inert_814C\n inert_8183\n inert_80F0"), "");
    EXPECT_EQ(last_->data_top, 12u);
    EXPECT_EQ(result(" push \"x\"\n netEnumShips"), "#0");
    EXPECT_EQ(result(" push 1\n netEnumShips"), "error: Invalid arg type given to netEnumShips");
    EXPECT_EQ(result(" push 1\n push 1\n netaddship"), "error: Invalid arg type given to netaddship (!string)");
    EXPECT_EQ(result(" push \"a\"\n push \"b\"\n netaddship"), "error: Invalid arg type given to netaddship (!int)");
}

}  // namespace
