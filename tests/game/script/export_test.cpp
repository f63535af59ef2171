/*
 * Checks the table through which scripts share variables and procedures by name: hashing, probing
 * on a collision, ownership, stored value types and the limits on names and slots. The tests call
 * the export functions directly, and the small programs they load serve as owners and as string
 * heaps. Variables and procedures are kept apart, so one name can stand for both. The tables are
 * global, and some tests list or fill them, so each test has to start with them empty.
 */
#include "script_fixture.h"

#include <algorithm>

using namespace script_test;

namespace {

class ExportTest : public ScriptTest {
protected:
    // The body hardly matters. The name does, because ownership of a variable is decided by
    // comparing program names.
    ScriptProgram* owner(const char* name) { return load(".proc main 0\n halt\n", name); }
};

// Names with the given home slot, found by trying short generated names.
std::vector<std::string> names_at(uint32_t home, size_t count)
{
    std::vector<std::string> found;
    // The bound ends the search if the slot is hardly ever hit, and the result may then be shorter
    // than asked, so the caller checks its size.
    for (int i = 0; found.size() < count && i < 1000000; ++i) {
        const std::string name = "v" + std::to_string(i);
        if (exportHashName(name.c_str()) % kExportSlots == home) {
            found.push_back(name);
        }
    }
    return found;
}

TEST_F(ExportTest, HashFollowsTheNameAndIgnoresCase)
{
    EXPECT_EQ(exportHashName(""), 0u);
    EXPECT_EQ(exportHashName("a"), 97u);
    EXPECT_EQ(exportHashName("ab"), 97u * 9 + 98);
    EXPECT_EQ(exportHashName("AB"), exportHashName("ab"));
    // The high bits feed back: h * 9 + (h >> 29) + c, modulo 2^32.
    uint32_t h = 0;
    // For "ab" the hash is 97 * 9 + 98 = 971, far below 2^29, so the shifted term adds 0. It takes
    // a longer name to exercise it.
    for (char c : std::string("a_rather_long_name")) {
        h = h * 9 + (h >> 29) + static_cast<uint32_t>(c);
    }
    EXPECT_EQ(exportHashName("A_Rather_Long_Name"), h);
}

TEST_F(ExportTest, CollidingNamesProbeSevenOnAndWrap)
{
    // Both names want slot 1012, the last one. The second moves 7 on, and 1019 wraps to slot 6 in
    // a table of 1013.
    const std::vector<std::string> names = names_at(1012, 2);
    ASSERT_EQ(names.size(), 2u);
    ScriptProgram* p = owner("a.int");
    ASSERT_EQ(exportDeclareVariable(p, names[0].c_str()), 0);
    ASSERT_EQ(exportDeclareVariable(p, names[1].c_str()), 0);
    EXPECT_EQ(exportSetValue(names[0].c_str(), kTagInt, 1, nullptr), 0);
    EXPECT_EQ(exportSetValue(names[1].c_str(), kTagInt, 2, nullptr), 0);
    uint16_t tag;
    uint32_t value;
    ASSERT_EQ(exportFindVariable(names[1].c_str(), &tag, &value, nullptr), 1);
    EXPECT_EQ(value, 2u);
    // The listing is in slot order: the second name went to slot 6, ahead of slot 1012.
    int count = 0;
    char** list = exportListVariables(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(list[0]), names[1] + ":INT:2");
    EXPECT_EQ(std::string(list[1]), names[0] + ":INT:1");
    exportFreeList(list, count);

    // Procedures probe the same way and skip emptied slots.
    ASSERT_EQ(exportExportProcedure(p, names[0].c_str(), 100, 0), 0);
    ASSERT_EQ(exportExportProcedure(p, names[1].c_str(), 200, 1), 0);
    exportCleanupHook(nullptr);
    uint32_t body;
    int32_t args;
    EXPECT_EQ(exportFindProcedure(names[1].c_str(), &body, &args), p);
    EXPECT_EQ(body, 200u);
    ScriptProgram* q = owner("b.int");
    ASSERT_EQ(exportExportProcedure(q, "other", 1, 0), 0);
    // Cleaning up after p removes both of its procedures, including the one placed by probing, and
    // leaves q's. The earlier call with null removed neither.
    exportCleanupHook(p);
    EXPECT_EQ(exportFindProcedure(names[0].c_str(), &body, &args), nullptr);
    EXPECT_EQ(exportFindProcedure(names[1].c_str(), &body, &args), nullptr);
    EXPECT_EQ(exportFindProcedure("OTHER", &body, &args), q);
}

TEST_F(ExportTest, LongNamesAreFoundAgain)
{
    ScriptProgram* p = owner("a.int");
    const std::string name = "a_variable_name_of_more_than_thirty_one_characters";
    ASSERT_EQ(exportDeclareVariable(p, name.c_str()), 0);
    EXPECT_EQ(exportSetString(name.c_str(), "kept"), 0);
    uint16_t tag;
    uint32_t value;
    const char* text = nullptr;
    ASSERT_EQ(exportFindVariable(name.c_str(), &tag, &value, &text), 1);
    EXPECT_STREQ(text, "kept");
    // Stored as its first 31 characters, which name the same variable.
    EXPECT_EQ(exportFindVariable(name.substr(0, 31).c_str(), &tag, &value, &text), 1);
    // One character fewer is a different name, so a match needs all 31. Longer names that agree in
    // their first 31 characters share one variable.
    EXPECT_EQ(exportFindVariable(name.substr(0, 30).c_str(), &tag, &value, &text), 0);
    ASSERT_EQ(exportExportProcedure(p, name.c_str(), 5, 0), 0);
    uint32_t body;
    int32_t args;
    EXPECT_EQ(exportFindProcedure(name.c_str(), &body, &args), p);
}

TEST_F(ExportTest, DeclarationOwnershipAndValues)
{
    ScriptProgram* a = owner("mission.int");
    ScriptProgram* b = owner("other.int");
    ScriptProgram* a_again = owner("MISSION.INT");
    ASSERT_EQ(exportDeclareVariable(a, "Kills"), 0);
    const uint32_t dyn = interpretAddString(a, "text");
    ASSERT_EQ(exportSetFromScript(a, "kills", kTagDynString, dyn), 0);
    EXPECT_EQ(exportDeclareVariable(b, "KILLS"), 1);
    // Redeclared by its owner (names compared without case): back to the integer 0.
    EXPECT_EQ(exportDeclareVariable(a_again, "kills"), 0);
    uint16_t tag;
    uint32_t value;
    const char* text;
    ASSERT_EQ(exportFindVariable("kills", &tag, &value, &text), 1);
    EXPECT_EQ(tag, kTagInt);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(text, nullptr);
    // A static string is stored as a dynamic one and read back into the reader's heap.
    std::vector<uint8_t> image = assemble(".proc main 0\n push \"static\"\n");
    ScriptProgram* s = interpretLoadProgramFromBuffer("s.int", image.data(), static_cast<uint32_t>(image.size()));
    // Ownership limits who may declare a variable, not who may set it: this program writes a
    // variable that mission.int declared.
    ASSERT_EQ(exportSetFromScript(s, "kills", kTagString, 0), 0);
    ASSERT_EQ(exportGetForScript(b, "kills", &tag, &value), 0);
    EXPECT_EQ(tag, kTagDynString);
    EXPECT_STREQ(interpretGetString(b, tag, value), "static");
    interpretFreeProgram(s);
    float f = 2.5f;
    uint32_t bits;
    // Copies the bits unchanged. A cast would store the integer 2 in place of 2.5.
    std::memcpy(&bits, &f, 4);
    ASSERT_EQ(exportSetValue("kills", kTagFloat, bits, nullptr), 0);
    EXPECT_EQ(exportSetValue("absent", kTagInt, 1, nullptr), 1);
    EXPECT_EQ(exportSetString("absent", "x"), 1);
    EXPECT_EQ(exportGetForScript(b, "absent", &tag, &value), 1);
    ASSERT_EQ(exportDeclareVariable(a, "name"), 0);
    ASSERT_EQ(exportSetString("name", "Vor"), 0);
    ASSERT_EQ(exportDeclareVariable(a, "odd"), 0);
    ASSERT_EQ(exportSetValue("odd", 0x8001, 7, nullptr), 0);
    int count = 0;
    char** list = exportListVariables(&count);
    std::vector<std::string> lines(list, list + count);
    exportFreeList(list, count);
    // The listing comes in slot order, which depends on the hash, so it is sorted before
    // comparing.
    std::sort(lines.begin(), lines.end());
    // The spelling of the first declaration, Kills, survives the later calls that used kills. The
    // unknown tag 0x8001 is accepted and listed in decimal, 32769.
    EXPECT_EQ(lines, (std::vector<std::string>{"Kills:FLOAT:2.500000", "name:STR:'Vor'", "odd:Unkn(32769):7"}));
    exportClearVariables();
    EXPECT_EQ(exportFindVariable("name", &tag, &value, &text), 0);
}

TEST_F(ExportTest, EmptyNamesAreRefused)
{
    // Declared twice, an empty name used to take the same "free" slot and lose its owner's copy.
    ScriptProgram* p = owner("a.int");
    EXPECT_EQ(exportDeclareVariable(p, ""), 1);
    EXPECT_EQ(exportDeclareVariable(p, ""), 1);
    EXPECT_EQ(exportExportProcedure(p, "", 0, 0), 1);
    int count = -1;
    char** list = exportListVariables(&count);
    exportFreeList(list, count);
    EXPECT_EQ(count, 0);
}

TEST_F(ExportTest, FullTableRefusesNewNames)
{
    ScriptProgram* p = owner("a.int");
    for (int i = 0; i < kExportSlots; ++i) {
        ASSERT_EQ(exportDeclareVariable(p, ("n" + std::to_string(i)).c_str()), 0) << i;
    }
    EXPECT_EQ(exportDeclareVariable(p, "one_more"), 1);
    // Redeclaring an existing name needs no free slot, so its owner can still do it when the table
    // is full.
    EXPECT_EQ(exportDeclareVariable(p, "n5"), 0);
}

}  // namespace
