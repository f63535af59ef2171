/*
 * Tests what surrounds the execution of opcodes: loading an assembled image, the limits of the
 * data stack, the dynamic string heap, the refusal of damaged files, and freeing. Most tests load
 * the same one-push program and then set fields such as data_top or the parent and child links by
 * hand, to reach a state without a script that leads there. Errors are read from the captured
 * output and, after a run, from the program's flags.
 */
#include "script_fixture.h"

namespace program_test {

using namespace script_test;

namespace {

class ProgramTest : public ScriptTest {};

const char* kTrivial = R"(
.proc main 0
    push 1
    halt
)";

TEST_F(ProgramTest, LoadsLayoutFromAssembledImage)
{
    ScriptProgram* p = load(kTrivial);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->proc_count, 3u);  // bookend, main, bookend
    EXPECT_STREQ(interpretProcName(p, 1), "main");
    EXPECT_EQ(p->frame_base, -1);
    EXPECT_EQ(p->global_base, -1);
    // Marks a program that has not run yet; the first interpret call replaces it with the clock's
    // time, 100000 here.
    EXPECT_EQ(p->start_time, 0xFFFFFFFFu);
    EXPECT_EQ(p->procedures, p->image + 42);
    EXPECT_EQ(p->data_top, 0u);
    EXPECT_EQ(p->dynamic_strings, nullptr);
    interpret(p, -1);
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
    EXPECT_EQ(peek(p).tag, kTagInt);
    EXPECT_EQ(peek(p).i(), 1);
    EXPECT_EQ(p->start_time, 100000u);
}

TEST_F(ProgramTest, DataStackTakesAtMost8191Bytes)
{
    ScriptProgram* p = load(kTrivial);
    // 8188 bytes in use: a 2-byte push reaches 8190, a second one would make 8192.
    p->data_top = 8188;
    pushShortStack(p, 0x1234);
    EXPECT_EQ(p->data_top, 8190u);
    // Outside a run the error is only reported and the push dropped.
    pushShortStack(p, 0x1234);
    EXPECT_EQ(p->data_top, 8190u);
    EXPECT_TRUE(said("pushShortStack: Stack overflow."));
    EXPECT_TRUE(said("No current script"));
    // A push may end exactly at 8191: 8187 + 4 fits, while 8188 + 4 is 8192 and leaves data_top
    // unchanged.
    p->data_top = 8187;
    pushLongStack(p, 7);
    EXPECT_EQ(p->data_top, 8191u);
    p->data_top = 8188;
    pushLongStack(p, 7);
    EXPECT_EQ(p->data_top, 8188u);
    p->data_top = 1;
    EXPECT_EQ(popShortStack(p), 0);
    EXPECT_TRUE(said("\nStack underflow short."));
    EXPECT_EQ(popLongStack(p), 0u);
    EXPECT_TRUE(said("\nStack underflow long."));
}

TEST_F(ProgramTest, OverflowDuringRunEndsOnlyThatProgram)
{
    // Each round leaves one 6-byte value behind, since jmp takes only the address. After 1365
    // rounds the stack holds 8190 bytes and the next push cannot fit.
    ScriptProgram* p = load(R"(
.proc main 0
top:
    push 1
    push @top
    jmp
)");
    ScriptProgram* other = load(kTrivial);
    interpret(p, -1);
    EXPECT_EQ(p->flags & (kProgExit | kProgError), kProgExit | kProgError);
    EXPECT_TRUE(said("Interpreter error encountered, brace yourself.\n"));
    EXPECT_TRUE(said("Error during execution: pushShortStack: Stack overflow.\n"));
    EXPECT_TRUE(said("Current script: test.int, procedure main"));
    EXPECT_LE(p->data_top, 8191u);
    EXPECT_EQ(interpretCurrentProgram(), nullptr);
    interpret(other, -1);
    EXPECT_EQ(other->flags & kProgError, 0);
}

TEST_F(ProgramTest, DynamicHeapSharesTextsAndStartsAtOffsetTwo)
{
    // A text is stored after its 2-byte length, with its terminator and padding to an even size,
    // and is named by the offset of its first character. So abc is at 2, abcd at 2 + 4 + 2 = 8 and
    // the empty string at 8 + 6 + 2 = 16. No text starts at 0, which leaves 0 free to mean
    // failure.
    ScriptProgram* p = load(kTrivial);
    EXPECT_EQ(interpretAddString(nullptr, "x"), 0u);
    const uint32_t first = interpretAddString(p, "abc");
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(interpretAddString(p, "abcd"), 2u + 4 + 2);  // "abc" takes 4 bytes plus its length
    EXPECT_EQ(interpretAddString(p, "abc"), first);
    EXPECT_EQ(interpretAddString(p, ""), 2u + 4 + 2 + 6 + 2);
    EXPECT_STREQ(interpretGetString(p, kTagDynString, first), "abc");
    // Tag 0x9801 also carries the static bit; the heap wins.
    EXPECT_STREQ(interpretGetString(p, kTagDynString, 8), "abcd");
    EXPECT_EQ(interpretGetString(p, kTagInt, first), nullptr);
    // Offsets outside the heap name nothing.
    EXPECT_EQ(interpretGetString(p, kTagDynString, 0), nullptr);
    EXPECT_EQ(interpretGetString(p, kTagDynString, 5000), nullptr);
    EXPECT_EQ(interpretGetString(p, kTagString, 5000), nullptr);
}

TEST_F(ProgramTest, HeapGrowsAcrossManyStrings)
{
    ScriptProgram* p = load(kTrivial);
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 500; ++i) {
        offsets.push_back(interpretAddString(p, ("text number " + std::to_string(i)).c_str()));
    }
    // Reading starts only after the last addition, so an offset that growth made stale would show
    // up.
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(interpretGetString(p, kTagDynString, offsets[i]), "text number " + std::to_string(i));
    }
}

TEST_F(ProgramTest, TooLongStringIsRefusedNotWrapped)
{
    ScriptProgram* p = load(kTrivial);
    // With its terminator this text takes 0xFFFE bytes, which the 2-byte length can hold. One
    // character more makes 0xFFFF, padded to 0x10000, which would wrap to 0.
    const std::string longest(0xFFFD, 'a');
    EXPECT_EQ(interpretAddString(p, longest.c_str()), 2u);
    const std::string too_long(0xFFFE, 'b');
    EXPECT_EQ(interpretAddString(p, too_long.c_str()), 0u);
    EXPECT_TRUE(said("too long"));
    EXPECT_EQ(interpretAddString(p, "after"), 2u + 0xFFFE + 2);
}

// Offsets of the fields of an assembled image with one procedure, for the malformed-file cases.
struct Corruption {
    const char* what;
    uint32_t offset;
    uint32_t value;
};

// Stores a number most significant byte first, as the image holds it. There is no bounds check, so
// at + 3 must lie inside the image.
void put32(std::vector<uint8_t>& image, uint32_t at, uint32_t value)
{
    image[at] = static_cast<uint8_t>(value >> 24);
    image[at + 1] = static_cast<uint8_t>(value >> 16);
    image[at + 2] = static_cast<uint8_t>(value >> 8);
    image[at + 3] = static_cast<uint8_t>(value);
}

TEST_F(ProgramTest, MalformedFilesAreRefused)
{
    const std::vector<uint8_t> good = assemble(kTrivial);
    ScriptProgram* fine = interpretLoadProgramFromBuffer("good", good.data(), static_cast<uint32_t>(good.size()));
    ASSERT_NE(fine, nullptr);
    interpretFreeProgram(fine);

    // The count sits at 42 and the table starts at 46 with 24 bytes per procedure. Entry 0 is the
    // bookend, so main's entry starts at 70; after three entries the identifier block starts at
    // 118 with its own length.
    const uint32_t entry1 = 46 + 24;  // procedure 1
    const uint32_t ids = 46 + 24 * 3;
    // Within an entry the name offset is at 0 and the body address at 16. The count 0x80000003
    // times 24 wraps in 32 bits to 72, the true size of three entries, so a check on the wrapped
    // product would let it through. A body at good.size() is the first offset past the end.
    const Corruption cases[] = {
        {"procedure count beyond the file", 42, 1000},
        {"procedure count with the top bit", 42, 0x80000003u},
        {"identifier block too large", ids, 0x10000},
        {"name offset below the block's text", entry1, 0},
        {"name offset past the block", entry1, 5000},
        {"body outside the file", entry1 + 16, static_cast<uint32_t>(good.size())},
    };
    for (const Corruption& c : cases) {
        std::vector<uint8_t> bad = good;
        put32(bad, c.offset, c.value);
        EXPECT_EQ(interpretLoadProgramFromBuffer("bad", bad.data(), static_cast<uint32_t>(bad.size())), nullptr)
            << c.what;
    }
    // A conditional address outside the file is refused only while the entry is armed.
    std::vector<uint8_t> armed = good;
    put32(armed, entry1 + 12, 0x7FFFFFFF);
    ScriptProgram* unarmed = interpretLoadProgramFromBuffer("x", armed.data(), static_cast<uint32_t>(armed.size()));
    EXPECT_NE(unarmed, nullptr);
    interpretFreeProgram(unarmed);
    put32(armed, entry1 + 4, kProcConditional);
    EXPECT_EQ(interpretLoadProgramFromBuffer("x", armed.data(), static_cast<uint32_t>(armed.size())), nullptr);
    // An unterminated identifier block and every truncation.
    std::vector<uint8_t> open_names = good;
    open_names[ids + 4 + 6 - 1] = 'x';  // "\0main\0": the block's last byte
    EXPECT_EQ(interpretLoadProgramFromBuffer("x", open_names.data(), static_cast<uint32_t>(open_names.size())),
              nullptr);
    // The block's length, its 6 bytes of names and one more 4-byte word follow the table, so this
    // is 118 + 14 = 132.
    const uint32_t code = ids + 4 + 6 + 4;
    for (uint32_t size = 0; size < code; ++size) {
        EXPECT_EQ(interpretLoadProgramFromBuffer("short", good.data(), size), nullptr) << size;
    }
    EXPECT_TRUE(said("interpretLoadProgram: "));
}

TEST_F(ProgramTest, CleanupHooksRunOnFreeInSlotOrder)
{
    // Static so that the lambdas can use it without a capture; it outlives the test body, so it is
    // emptied first.
    static std::vector<std::string> calls;
    calls.clear();
    auto a = [](ScriptProgram* p) { calls.push_back(std::string("a:") + p->name); };
    auto b = [](ScriptProgram* p) { calls.push_back(std::string("b:") + p->name); };
    interpretAddCleanupHook(a);
    interpretAddCleanupHook(b);
    interpretRemoveCleanupHook(a);
    interpretAddCleanupHook(a);  // takes the emptied slot, ahead of b
    ScriptProgram* p = load(kTrivial, "one.int");
    forget(p);
    interpretFreeProgram(p);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:one.int", "b:one.int"}));
    interpretRemoveCleanupHook(a);
    interpretRemoveCleanupHook(b);
}

TEST_F(ProgramTest, FreeingReleasesParentAndDescendants)
{
    static int cleaned;
    cleaned = 0;
    auto count = [](ScriptProgram*) { ++cleaned; };
    interpretAddCleanupHook(count);
    ScriptProgram* parent = start(kTrivial, "parent.int");
    ScriptProgram* child = load(kTrivial, "child.int");
    forget(child);
    // The links are set by hand in place of a spawn. Freeing the child must unhook it and clear
    // kProgWaitSpawn, since interpret does not run a program with that flag and the parent would
    // stay stuck.
    parent->child = child;
    child->parent = parent;
    parent->flags |= kProgWaitSpawn;
    interpretFreeProgram(child);
    EXPECT_EQ(parent->flags & kProgWaitSpawn, 0);
    EXPECT_EQ(parent->child, nullptr);
    EXPECT_EQ(cleaned, 1);

    // Program with child and grandchild: three cleanups, descendants stay listed.
    cleaned = 0;
    ScriptProgram* top = load(kTrivial, "top.int");
    forget(top);
    ScriptProgram* mid = start(kTrivial, "mid.int");
    ScriptProgram* low = start(kTrivial, "low.int");
    top->child = mid;
    mid->parent = top;
    mid->child = low;
    low->parent = mid;
    // Freeing top also cleans mid and low and cuts their links, so neither points at freed memory,
    // but both stay listed until interpretFreeAll.
    interpretFreeProgram(top);
    EXPECT_EQ(cleaned, 3);
    EXPECT_TRUE(mid->cleaned_up);
    EXPECT_TRUE(low->cleaned_up);
    EXPECT_TRUE(interpretProgramIsListed(mid));
    EXPECT_TRUE(interpretProgramIsListed(low));
    EXPECT_EQ(mid->parent, nullptr);
    EXPECT_EQ(low->parent, nullptr);
    EXPECT_EQ(mid->child, nullptr);
    // Shut-down frees them without cleaning them again; only the parent is new to its hooks.
    interpretFreeAll();
    EXPECT_EQ(cleaned, 4);
}

}  // namespace

}  // namespace program_test
