/*
 * Assembles small sources and checks the resulting image byte by byte, then checks error messages
 * and the disassembler's listing. An image holds a fixed header, the procedure table, the
 * identifier block, the string block and the code, in that order. Block sizes depend on the
 * source, so the tests find each part from the sizes stored before it, and a change in the layout
 * moves the later offsets too.
 */
#include "script_fixture.h"

#include "game/script/opcodes.h"

using namespace script_test;

namespace {

// Reads a big-endian word. There is no bounds check, so the offset must leave two bytes in the
// image.
uint16_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    // Widened before the shift: a byte is promoted to a signed int, and a value of 0x80 or more
    // would not fit after a shift by 24.
    return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
           (static_cast<uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

TEST(ScriptAsm, LayoutOfHeaderStubsAndTables)
{
    const std::vector<uint8_t> image = assemble(R"(
.proc first 2
    push "hello"
    push "hello"     ; shared
    push "bye"
.entry
    push $score
    halt
.import remote 1 critical
.proc last 0
    halt
)");
    // Entry: push int <entry>, jmp, then noops up to the stubs.
    EXPECT_EQ(be16(image, 0), 0xC001);
    EXPECT_EQ(be16(image, 6), 0x8004);
    for (size_t at = 8; at < 20; at += 2) {
        EXPECT_EQ(be16(image, at), 0x8000);
    }
    const uint16_t stubs[] = {0x801A, 0x8020, 0x801A, 0x8021, 0x801A, 0x8022, 0x801A, 0x8023, 0x8024, 0x8025, 0x8026};
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(be16(image, 20 + 2 * i), stubs[i]) << i;
    }
    ASSERT_EQ(be32(image, 42), 5u);  // bookend, first, remote, last, bookend
    // The count sits at 42 and the table starts at 46, with 24 bytes per entry: name at 0, flags
    // at 4, body at 16, argument count at 20. Five entries put the identifiers at 166.
    const size_t ids = 46 + 24 * 5;
    // Identifier block: "", first, remote, last, score; offsets count the size field.
    EXPECT_EQ(be32(image, ids), 1u + 6 + 7 + 5 + 6);
    EXPECT_EQ(be32(image, 46), 4u);
    EXPECT_EQ(be32(image, 46 + 24), 5u);
    EXPECT_EQ(be32(image, 46 + 24 * 2 + 4), kProcImported | kProcCritical);
    EXPECT_EQ(be32(image, 46 + 24 * 2 + 20), 1u);
    EXPECT_EQ(be32(image, 46 + 24 + 20), 2u);
    // 166 + 4 + 25 = 195. Identical strings are stored once, so the block holds 6 + 4 bytes with
    // their closing NULs and the code starts at 209.
    const size_t strs = ids + 4 + be32(image, ids);
    EXPECT_EQ(be32(image, strs), 6u + 4);  // "hello", "bye"
    const size_t code = strs + 4 + 10;
    EXPECT_EQ(be32(image, 46 + 24 + 16), code);  // first's body
    EXPECT_EQ(be32(image, 2), code + 18);        // the entry follows three pushes
    // An operand follows its two-byte opcode, and a push takes six bytes. String offsets start
    // after the size field, so "bye" is at 6, while identifier offsets include that field.
    EXPECT_EQ(be32(image, code + 2), 0u);        // "hello" at offset 0 of the strings
    EXPECT_EQ(be32(image, code + 8), 0u);
    EXPECT_EQ(be32(image, code + 14), 6u);
    EXPECT_EQ(be32(image, code + 20), 4u + 1 + 6 + 7 + 5);  // $score
    // Bodies ascend; the last bookend sits on the closing exit.
    EXPECT_EQ(be32(image, 46 + 24 * 4 + 16), image.size() - 2);
    EXPECT_EQ(be16(image, image.size() - 2), 0x8010);
}

TEST(ScriptAsm, OperandsAndMacros)
{
    const std::vector<uint8_t> image = assemble(R"(
.proc p 0
top: push -1
    push 0xFFFFFFFF
    push 1.5
    push 2e3
    push "a\tb\x41\"q"
    push @top
    push %p
    pushraw 0x9801 7
    op 0x8123
    .word 0x1234
    .long 0xDEADBEEF
    DIV
    callproc p
    leave
)");
    // Entry 0 is the bookend, so p is entry 1 and its body offset is found at 46 + 24 + 16. The
    // same index is what "push %p" stores.
    const size_t code = be32(image, 46 + 24 + 16);
    EXPECT_EQ(be32(image, code + 2), 0xFFFFFFFFu);
    EXPECT_EQ(be32(image, code + 8), 0xFFFFFFFFu);
    EXPECT_EQ(be16(image, code + 12), 0xA001);
    EXPECT_EQ(be32(image, code + 14), 0x3FC00000u);
    EXPECT_EQ(be32(image, code + 20), 0x44FA0000u);
    // The label marks the first instruction, so its address is that of the body itself, counted
    // from the start of the image.
    EXPECT_EQ(be32(image, code + 32), code);
    EXPECT_EQ(be32(image, code + 38), 1u);
    EXPECT_EQ(be16(image, code + 42), 0x9801);
    EXPECT_EQ(be16(image, code + 48), 0x8123);
    EXPECT_EQ(be16(image, code + 50), 0x1234);
    EXPECT_EQ(be32(image, code + 52), 0xDEADBEEFu);
    EXPECT_EQ(be16(image, code + 56), 0x803C);
    // callproc: push <back>, data_to_return, push %p, call
    EXPECT_EQ(be32(image, code + 60), code + 58 + 16);
    EXPECT_EQ(be16(image, code + 64), 0x800C);
    EXPECT_EQ(be16(image, code + 72), 0x8005);
    const uint16_t epilogue[] = {0x800C, 0x802A, 0x800D, 0x8029, 0x801C};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(be16(image, code + 74 + 2 * i), epilogue[i]);
    }
    // Three table entries here: two bookends and p. The raw literal hands the escapes to the
    // assembler untouched, which turns them into a tab, "A" and a quote.
    const size_t strs = 46 + 24 * 3 + 4 + be32(image, 46 + 24 * 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + strs + 4)), "a\tbA\"q");
}

TEST(ScriptAsm, ErrorsNameTheLine)
{
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"nop\n", "line 1: unknown instruction 'nop'"},
        {".proc a 0\n\n push @nowhere\n", "line 3: unknown label 'nowhere'"},
        {"x:\nx:\n", "line 2: label 'x' defined twice"},
        {" push 1x\n", "line 1: bad push operand '1x'"},
        {" push \"open\n", "line 1: unterminated string"},
        {" push %ghost\n", "line 1: unknown procedure 'ghost'"},
        {".proc a 0\n.proc a 1\n", "line 2: procedure 'a' declared twice"},
        {".proc a zero\n", "line 1: bad argument count 'zero'"},
        {".proc a 0 fast\n", "line 1: unknown procedure flag 'fast'"},
        {" halt 3\n", "line 1: 'halt' takes 0 operand(s)"},
        {" op 0x10000\n", "line 1: 'op' needs one 16-bit value"},
        {" push \"\\x00\"\n", "line 1: a string cannot hold a NUL"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(scriptAssemble(c.source, &image, &error)) << c.source;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ScriptAsm, EveryCatalogueMnemonicAssemblesToItsCode)
{
    // Taken by reference because the last check compares addresses with the table's own entry; a
    // copy would fail it.
    for (const ScriptOpInfo& op : kScriptCoreOps) {
        // The source below gives no operand, so codes with an inline constant cannot be tested
        // this way.
        if (op.inline_const) {
            continue;
        }
        const std::vector<uint8_t> image = assemble(std::string(".proc p 0\n ") + op.name + "\n");
        const size_t body = be32(image, 46 + 24 + 16);
        // Both critical_start words share a name; the first one wins.
        const uint16_t expected = op.code == 0x804A ? 0x8002 : op.code == 0x804B ? 0x8003 : op.code;
        EXPECT_EQ(be16(image, body), expected) << op.name;
        // Lookup by code still finds the second entry of a shared name, though assembling by name
        // gives the first.
        EXPECT_EQ(scriptOpInfo(op.code), &op);
    }
}

TEST(ScriptAsm, DisassemblyListsTablesAndCode)
{
    const std::vector<uint8_t> image = assemble(R"(
.proc main 0
    push 12
    push 2.5
    push "text"
    pushraw 0x9801 3
    op_add
    .word 0x4000
.import other 2
)");
    const std::string listing = scriptDisassemble(image.data(), image.size());
    for (const char* part : {"; 4 procedures", "proc 1 'main' flags 0x0", "proc 2 'other' flags 0x4", "main:\n",
                             "push 12\n", "push 2.5\n", "push \"text\"\n", "pushraw 0x9801 0x00000003\n", "op_add\n",
                             ".word 0x4000\n", "restore_return\n", "return_external_value_stop\n"}) {
        // The parts are searched for one by one, so their order in the listing is not checked.
        EXPECT_NE(listing.find(part), std::string::npos) << part << "\n" << listing;
    }
    EXPECT_EQ(scriptDisassemble(image.data(), 10), "; not a compiled script: too short\n");
    std::vector<uint8_t> bad = image;
    // Byte 42 is the highest of the procedure count: 4 becomes 0x7F000004, a table far larger than
    // the image.
    bad[42] = 0x7F;
    EXPECT_NE(scriptDisassemble(bad.data(), bad.size()).find("does not fit"), std::string::npos);
}

}  // namespace
