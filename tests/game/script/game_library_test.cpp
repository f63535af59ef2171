/*
 * Checks the library opcodes from three sides: the table that describes them, the assembler and
 * disassembler that name them, and the helpers their handlers use to take arguments and return
 * results. The table tests walk kScriptLibraryOps by index and compare it with lookups by code.
 * The handler tests put op_join or op_modal on a library code, run a small assembled program and
 * then read its flags, stack and captured output. The modal test also shares global program
 * pointers and a counter with op_modal, and these must be set before the scheduler runs.
 */
#include "game/script/interpret_args.h"
#include "game/script/interpret_library.h"
#include "game/script/opcodes.h"
#include "script_fixture.h"

#include <set>
#include <sstream>

using namespace script_test;

namespace {

class GameLibraryTest : public ScriptTest {};

// A stand-in library function: join(text: string, x: number, n: int) -> string "<text> <x> <n>".
void op_join(ScriptProgram* p)
{
    ScriptArg a[3];
    // The array follows the order of pushing, not of popping: a[0] is the text pushed first and
    // a[2] the count pushed last. All three leave the stack before any check.
    interpretPopArgs(p, a, 3);
    if (!scriptArgIsInt(a[2])) {
        interpretError("Invalid arg 3 given to join");
    }
    const float x = interpretArgNumber(a[1], "join");
    const char* text = interpretArgString(p, a[0]);
    if (text == nullptr) {
        // interpretError must not come back here, since the code below would format a null text
        // and push a result.
        interpretError("Invalid arg 1 given to join");
    }
    char out[64];
    std::snprintf(out, sizeof out, "%s %.1f %d", text, static_cast<double>(x), scriptArgInt(a[2]));
    interpretReturnString(p, out);
}

ScriptProgram* g_busy_program;
// Handlers receive only their own program, so op_modal finds the program it watches through this
// global.
ScriptProgram* g_other_program;
int g_other_runs_while_busy;

// A function that waits for the player: busy while a modal loop keeps the scheduler going.
void op_modal(ScriptProgram* p)
{
    // Without the busy mark, the nested interpretRunAll would run this same program again in the
    // middle of its own call.
    interpretSetBusy(p, true);
    for (int frame = 0; frame < 3; ++frame) {
        // The other program keeps its counter on top of its stack, so a changed top value shows
        // that it ran during this frame.
        const int32_t before = peek(g_other_program).i();
        interpretRunAll();
        g_other_runs_while_busy += peek(g_other_program).i() != before ? 1 : 0;
    }
    interpretSetBusy(p, false);
    interpretReturnInt(p, 7);
}

TEST_F(GameLibraryTest, CatalogueCoversEveryLibraryCodeOnce)
{
    std::set<uint16_t> codes;
    for (int i = 0; i < kScriptLibraryOpCount; ++i) {
        const ScriptOpInfo& op = kScriptLibraryOps[i];
        // Codes must follow on without gaps, because an entry's position gives its code: index 0
        // is 0x804C and index 1 is 0x804D.
        EXPECT_EQ(op.code, kScriptFirstLibraryOp + i);
        // Comparing addresses shows that the lookup returns this very entry and not another with
        // equal contents.
        EXPECT_EQ(scriptOpInfo(op.code), &op);
        EXPECT_FALSE(op.inline_const);
        EXPECT_NE(std::string(op.name), "");
        codes.insert(op.code);
    }
    // The range 0x804C to 0x824F holds 516 codes, so an entry missing from the table or added past
    // its end fails here.
    EXPECT_EQ(codes.size(), 0x824Fu - 0x804Cu + 1);
    EXPECT_EQ(scriptOpInfo(0x8250), nullptr);
    struct Case {
        uint16_t code;
        const char* name;
        const char* args;
        char result;
    };
    const Case cases[] = {
        {0x804C, "sayQuit", "", '-'},           {0x80A0, "tokenize", "svi", 's'},
        {0x80A1, "createlib", "s", '-'},          {0x80A6, "loadship", "s", 'i'},
        {0x80AC, "shipname", "hs", '-'},         {0x80AE, "op_shipmainpower", "", '-'},
        {0x80A3, "undefined_80A3", "", '-'},     {0x807D, "unassigned_807D", "", '-'},
        {0x81ED, "loadshipat", "snnn", 'i'},     {0x8197, "op_AICommandWith1Arg", "sv", '-'},
        {0x8153, "inert_8153", "v", 'i'},        {0x824E, "quitProgram", "", '-'},
        {0x824F, "shipSetPeople", "hiii", '-'},
    };
    for (const Case& c : cases) {
        const ScriptOpInfo* op = scriptOpInfo(c.code);
        ASSERT_NE(op, nullptr) << c.name;
        EXPECT_STREQ(op->name, c.name);
        EXPECT_STREQ(op->args, c.args) << c.name;
        EXPECT_EQ(op->result, c.result) << c.name;
    }
}

TEST_F(GameLibraryTest, LibraryMnemonicsAssembleAndListBackToTheSameCode)
{
    // The first image is built from numeric codes alone. Every mnemonic in the listing therefore
    // comes from the disassembler, and the second pass tests whether the assembler reads it back.
    std::string source = ".proc p 0\n";
    for (int i = 0; i < kScriptLibraryOpCount; ++i) {
        source += std::string(" op ") + std::to_string(kScriptLibraryOps[i].code) + "\n";
    }
    const std::vector<uint8_t> image = assemble(source);
    const std::string listing = scriptDisassemble(image.data(), image.size());
    EXPECT_NE(listing.find("  loadship\n"), std::string::npos);
    EXPECT_NE(listing.find("  reg.solarsystemexit\n"), std::string::npos);
    // Shared names: the lower code keeps the name, the higher one is listed by its word.
    EXPECT_NE(listing.find("  op 0x81ff  ; addShipToScenario\n"), std::string::npos);
    EXPECT_NE(listing.find("  getDifficulty\n"), std::string::npos);  // case tells it from getdifficulty

    // Reassembling the listed instructions gives the same image (the closing exit is the
    // assembler's own, so it is left out).
    std::vector<std::string> instructions;
    const size_t at = listing.find("; code\n");
    ASSERT_NE(at, std::string::npos);
    std::istringstream lines(listing.substr(at));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 10 && line[0] == ' ') {
            // Instruction text starts at column 10, and a trailing remark is dropped, so "op
            // 0x81ff  ; addShipToScenario" gives "op 0x81ff". Without a remark, find returns npos,
            // and npos - 10 is still long enough to take the rest of the line.
            instructions.push_back(line.substr(10, line.find("  ;") - 10));
        }
    }
    ASSERT_EQ(instructions.back(), "exit");
    instructions.pop_back();
    std::string again = ".proc p 0\n";
    for (const std::string& text : instructions) {
        again += " " + text + "\n";
    }
    const std::vector<uint8_t> reassembled = assemble(again);
    // Equal sizes are required first because the loop indexes both images with the same i.
    ASSERT_EQ(reassembled.size(), image.size());
    for (size_t i = 0; i < image.size(); ++i) {
        ASSERT_EQ(reassembled[i], image[i]) << "byte " << i << "\n" << again.substr(0, 400);
    }
}

TEST_F(GameLibraryTest, OpcodesThatNobodyDefinesEndTheProgram)
{
    for (uint16_t code : {0x80A3}) {
        captured().clear();
        ScriptProgram* p = load(".proc main 0\n op " + std::to_string(code) + "\n halt\n");
        interpret(p, 10);
        EXPECT_EQ(p->flags & kProgError, kProgError);
        char text[32];
        // The message prints the code in lower-case hex, so 0x80A3 is expected as "Undefined
        // opcode 80a3."
        std::snprintf(text, sizeof text, "Undefined opcode %x.", code);
        EXPECT_TRUE(said(text)) << captured();
    }
}

TEST_F(GameLibraryTest, ArgumentsAreCheckedConvertedAndTheResultPushed)
{
    // The program reaches op_join through the mnemonic createlib, which is code 0x80A1.
    interpretAddOpcode(0x80A1, op_join);
    struct Case {
        const char* args;
        const char* expected;  // the result, or the error message
    };
    const Case cases[] = {
        {"push \"a\"\n push 3\n push 4\n", "a 3.0 4"},
        {"push \"b\"\n push -2\n push 0\n", "b -2.0 0"},
        {"push \"c\"\n push 1.5\n push 9\n", "c 1.5 9"},
        {"pushraw 0x9801 2\n push 2\n push 1\n", "dyn 2.0 1"},  // a dynamic string passes the check
        {"push \"d\"\n push \"x\"\n push 1\n", "Invalid type given to join"},
        {"push \"e\"\n push 1\n push 1.0\n", "Invalid arg 3 given to join"},
        {"push 5\n push 1\n push 1\n", "Invalid arg 1 given to join"},
    };
    for (const Case& c : cases) {
        captured().clear();
        // The 99 lies below the arguments as a marker: a handler that popped too much would take
        // it away.
        ScriptProgram* p = load(std::string(".proc main 0\n push 99\n ") + c.args + " createlib\n halt\n");
        if (std::string(c.expected) == "dyn 2.0 1") {
            interpretAddString(p, "dyn");  // offset 2, the heap's first entry
        }
        interpret(p, 20);
        if (std::strchr(c.expected, ' ') != nullptr && std::strncmp(c.expected, "Invalid", 7) != 0) {
            ASSERT_EQ(p->flags & kProgError, 0) << captured();
            // Each stack value takes 6 bytes, a 2-byte tag and 4 bytes of data, so 12 means two
            // values and 6 means one.
            ASSERT_EQ(p->data_top, 12u) << c.args;  // the 99 below, then the result
            const Value v = peek(p);
            EXPECT_EQ(v.tag, kTagDynString);
            EXPECT_STREQ(interpretGetString(p, v.tag, v.bits), c.expected);
        } else {
            EXPECT_EQ(p->flags & kProgError, kProgError);
            EXPECT_TRUE(said(c.expected)) << captured();
            // Every argument was taken off before the check failed; nothing was pushed.
            ASSERT_EQ(p->data_top, 6u) << c.args;
            EXPECT_EQ(peek(p).i(), 99);
        }
    }
}

TEST_F(GameLibraryTest, EqualStringResultsShareOneHeapEntry)
{
    ScriptProgram* p = load(".proc main 0\n halt\n");
    interpretReturnString(p, "same");
    const uint32_t first = peek(p).bits;
    uint32_t heap_size;
    // The heap starts with a 4-byte count of its used bytes. If the count is unchanged after the
    // second call, no second copy was stored.
    std::memcpy(&heap_size, p->dynamic_strings, 4);
    interpretReturnString(p, "same");
    uint32_t heap_after;
    std::memcpy(&heap_after, p->dynamic_strings, 4);
    EXPECT_EQ(peek(p).bits, first);
    EXPECT_EQ(heap_after, heap_size);
    interpretReturnString(p, nullptr);  // no text: the int 0
    EXPECT_EQ(peek(p).tag, kTagInt);
    EXPECT_EQ(peek(p).i(), 0);
}

TEST_F(GameLibraryTest, BusyProgramIsSkippedWhileItsFunctionWaits)
{
    // The program calls this code as deletelib. Its result 7 is added to the 1 already pushed,
    // which gives the 8 checked at the end.
    interpretAddOpcode(0x80A2, op_modal);
    g_other_runs_while_busy = 0;
    // The list runs newest first: the other program has its counter before the modal call.
    g_busy_program = start(".proc main 0\n push 1\n deletelib\n op_add\n halt\n", "busy.int");
    g_other_program = start(".proc main 0\n push 0\nloop:\n push 1\n op_add\n push @loop\n jmp\n", "other.int");
    interpretRunAll();
    EXPECT_EQ(g_other_runs_while_busy, 3);
    EXPECT_EQ(g_busy_program->flags & (kProgHalted | kProgWaitCallee), kProgHalted);
    ASSERT_EQ(g_busy_program->data_top, 6u);  // the modal loop never re-entered it
    EXPECT_EQ(peek(g_busy_program).i(), 8);
}

}  // namespace
