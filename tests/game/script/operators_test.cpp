/*
 * Runs short assembly fragments and checks what the script operators leave on the data stack. eval
 * wraps a fragment in a main procedure, loads it and runs it to its end. The result tables pair
 * fragments with an integer, float or text, and the loops compare the tag as well as the value.
 * Failing fragments are judged by the program's flags and the captured output.
 */
#include "script_fixture.h"

#include <cmath>

using namespace script_test;

namespace {

class OperatorsTest : public ScriptTest {
protected:
    // Runs the code as the body of main and returns the program, halted with its result on top.
    ScriptProgram* eval(const std::string& code)
    {
        // The budget of -1 lets the run go on until halt, or until an operator raises an error and
        // halt is not reached.
        ScriptProgram* p = load(".proc main 0\n" + code + "\n halt\n");
        interpret(p, -1);
        return p;
    }
};

struct IntCase {
    const char* code;
    int32_t expected;
};

TEST_F(OperatorsTest, IntResults)
{
    // With a string on either side a comparison works on text, so 1.5 equals "1.50000" and "10" is
    // less than "9". Integer products and differences wrap: 2147483647 * 2 is 4294967294, which
    // reads as -2. DIV and floor cut toward zero, so -7 / 2 gives -3, and floor clamps 5e20 to
    // 2147483647. Bitwise operators cut floats first: 12.9 becomes 12, and 12 & 10 is 8.
    const IntCase cases[] = {
        {"push \"abc\"\n push \"abc\"\n op_equal", 1},
        {"push 1.5\n push \"1.50000\"\n op_equal", 1},
        {"push 7\n push \"7\"\n op_equal", 1},
        {"push \"b\"\n push \"a\"\n op_greater_than", 1},
        {"push \"a\"\n push 2\n op_less_than", 0},
        {"push \"10\"\n push \"9\"\n op_less_than", 1},
        {"push 10\n push 9\n op_less_than", 0},
        {"push -1\n push 1\n op_less_than", 1},
        {"push 2\n push 2.5\n op_less_equal", 1},
        {"push 3.0\n push 3\n op_equal", 1},
        {"push 3\n push 3\n op_not_equal", 0},
        {"push 4\n push 3\n op_greater_equal", 1},
        {"push \"\\xe9\"\n push \"z\"\n op_greater_than", 1},  // bytes compare unsigned
        {"push 2147483647\n push 2\n op_mul", -2},
        {"push 7\n push 2\n DIV", 3},
        {"push -7\n push 2\n DIV", -3},
        {"push -2147483648\n push -1\n DIV", -2147483647 - 1},
        {"push -7\n push 3\n MOD", -1},
        {"push 7\n push -3\n MOD", 1},
        {"push -2147483648\n push -1\n MOD", 0},
        {"push 5\n push 7\n op_sub", -2},
        {"push -2147483648\n push 1\n op_sub", 2147483647},
        {"push 5\n push \"x\"\n op_sub", 5 - static_cast<int32_t>(0)},  // right string used as its 32-bit part
        {"push \"x\"\n push 0\n op_and", 0},
        {"push \"x\"\n push 0\n op_or", 1},
        {"push \"x\"\n push \"y\"\n op_and", 1},
        {"push 0.0\n push 1\n op_or", 1},
        {"push 0.0\n push 1\n op_and", 0},
        {"push 0\n op_not", 1},
        {"push 0.0\n op_not", 1},
        {"push -0.0\n op_not", 0},  // the 32-bit part is not 0
        {"push 12\n op_not", 0},
        {"push 12\n push 10\n op_bwand", 8},
        {"push 12\n push 3\n op_bwor", 15},
        {"push 12\n push 10\n op_bwxor", 6},
        {"push 12.9\n push 10\n op_bwand", 8},
        {"push 12\n push -2.5\n op_bwand", 12 & -2},
        {"push 0\n op_bwnot", -1},
        {"push 2.9\n floor", 2},
        {"push -2.9\n floor", -2},
        {"push -1.5\n floor", -1},
        {"push 5e20\n floor", 2147483647},
        {"push 7\n floor", 7},
        {"push 5\n op_negate", -5},
        {"push -2147483648\n op_negate", -2147483647 - 1},
        {"push \"s\"\n op_negate", 0},
    };
    for (const IntCase& c : cases) {
        ScriptProgram* p = eval(c.code);
        // A fatal check, because after an error the stack holds no result and the peeks below
        // would test leftovers.
        ASSERT_EQ(p->flags & kProgError, 0) << c.code << "\n" << captured();
        EXPECT_EQ(peek(p).tag, kTagInt) << c.code;
        EXPECT_EQ(peek(p).i(), c.expected) << c.code;
        // One value takes 6 bytes, a 2-byte tag and 4 bytes of data, so 6 means the operands were
        // popped and just the result remains.
        EXPECT_EQ(p->data_top, 6u) << c.code;
    }
    EXPECT_TRUE(said("*** WARNING:  String operand passed to op_negate.\n"));
}

struct FloatCase {
    const char* code;
    float expected;
};

TEST_F(OperatorsTest, FloatResults)
{
    // An integer sum that leaves the range becomes a float instead of wrapping as in op_sub. The
    // lower limit counts as outside: -2147483647 + -1 would fit an int but is expected as a float.
    // One float operand makes the operation float, so 7 / 2.0 is 3.5.
    const FloatCase cases[] = {
        {"push 2147483647\n push 1\n op_add", 2147483648.0f},
        {"push -2147483647\n push -1\n op_add", -2147483648.0f},
        {"push 1.5\n push 2\n op_add", 3.5f},
        {"push 2\n push 1.5\n op_add", 3.5f},
        {"push 5.0\n push -1\n op_sub", 6.0f},
        {"push 7\n push 2.0\n DIV", 3.5f},
        {"push 7.0\n push 2\n DIV", 3.5f},
        {"push 1.5\n push 4\n op_mul", 6.0f},
        {"push 2.5\n op_negate", -2.5f},
    };
    for (const FloatCase& c : cases) {
        ScriptProgram* p = eval(c.code);
        ASSERT_EQ(p->flags & kProgError, 0) << c.code << "\n" << captured();
        EXPECT_EQ(peek(p).tag, kTagFloat) << c.code;
        EXPECT_EQ(peek(p).f(), c.expected) << c.code;
    }
    // Negative zero compares equal to 0.0, so only the bits show that the sign was flipped.
    ScriptProgram* zero = eval("push 0.0\n op_negate");
    EXPECT_EQ(peek(zero).bits, 0x80000000u);
    ScriptProgram* sum = eval("push 2147483646\n push 1\n op_add");
    EXPECT_EQ(peek(sum).tag, kTagInt);
    EXPECT_EQ(peek(sum).i(), 2147483647);
}

struct TextCase {
    const char* code;
    const char* expected;
};

TEST_F(OperatorsTest, ConcatenationGivesDynamicStrings)
{
    const TextCase cases[] = {
        {"push \"Score: \"\n push 12\n op_add", "Score: 12"},
        {"push 1.5\n push \"x\"\n op_add", "1.50000x"},
        {"push \"x\"\n push 0.25\n op_add", "x0.25000"},
        {"push -3\n push \"x\"\n op_add", "-3x"},
        {"push \"a\"\n push \"b\"\n op_add\n push \"c\"\n op_add", "abc"},
        // A dynamic string on the left of a literal, of a number, and of another dynamic string.
        {"push \"team \"\n push 2\n op_add\n push \" wins\"\n op_add", "team 2 wins"},
        {"push \"a\"\n push 1\n op_add\n push 2\n op_add", "a12"},
        {"push \"a\"\n push 1\n op_add\n push \"b\"\n push 2\n op_add\n op_add", "a1b2"},
    };
    for (const TextCase& c : cases) {
        ScriptProgram* p = eval(c.code);
        ASSERT_EQ(p->flags & kProgError, 0) << c.code << "\n" << captured();
        EXPECT_EQ(peek(p).tag, kTagDynString) << c.code;
        EXPECT_STREQ(interpretGetString(p, peek(p).tag, peek(p).bits), c.expected) << c.code;
    }
    // Equal texts share one heap entry, so building n1 twice must leave the same offset in the two
    // top values.
    ScriptProgram* twice = eval("push \"n\"\n push 1\n op_add\n push \"n\"\n push 1\n op_add");
    EXPECT_EQ(peek(twice, 0).bits, peek(twice, 1).bits);
    // A dynamic string compares by its text like a static one.
    ScriptProgram* cmp = eval("push \"a\"\n push \"b\"\n op_add\n push \"ab\"\n op_equal");
    EXPECT_EQ(peek(cmp).i(), 1);
}

struct ErrorCase {
    const char* code;
    const char* message;
};

TEST_F(OperatorsTest, BadOperandsAreRunErrors)
{
    // The sides of an operator can differ: op_sub refuses a string on the left though it takes one
    // on the right. Dividing by 0.0 is an error too, not infinity. Tag 0x8001 is neither number
    // nor string, while 0x9801 and 0x9001 are string tags whose offset 999 names no text. The last
    // case has one operand, so the second pop finds an empty stack.
    const ErrorCase cases[] = {
        {"push 7\n push 0\n MOD", "Division (MOD) by zero"},
        {"push 7.0\n push 2\n MOD", "Trying to MOD a float"},
        {"push 7\n push 2.0\n MOD", "Trying to MOD with a float"},
        {"push \"s\"\n push 2\n MOD", "Invalid type given to MOD"},
        {"push 7\n push 0\n DIV", "Division (DIV) by zero"},
        {"push 7.0\n push 0\n DIV", "Division (DIV) by zero"},
        {"push 7\n push 0.0\n DIV", "Division (DIV) by zero"},
        {"push \"s\"\n floor", "Invalid arg given to floor()"},
        {"push \"s\"\n push 1\n op_sub", "Invalid type given to op_sub"},
        {"pushraw 0x8001 1\n push 1\n op_add", "Invalid type given to op_add"},
        {"push \"s\"\n pushraw 0x8001 1\n op_add", "Invalid type given to op_add"},
        {"pushraw 0x8001 1\n push 1\n op_equal", "Invalid type given to op_equal"},
        {"pushraw 0x8001 1\n push 1\n op_and", "Invalid type given to op_and"},
        {"pushraw 0x9801 999\n push 1\n op_add", "Invalid string given to op_add"},
        {"pushraw 0x9001 999\n push \"a\"\n op_equal", "Invalid string given to op_equal"},
        {"push \"s\"\n push 1\n op_bwand", "Invalid type given to op_bwand"},
        {"push 1\n op_add", "\nStack underflow short."},
    };
    for (const ErrorCase& c : cases) {
        // The three DIV cases expect the same message; without clearing, an earlier one could
        // satisfy a later check.
        captured().clear();
        ScriptProgram* p = eval(c.code);
        EXPECT_EQ(p->flags & (kProgExit | kProgError), kProgExit | kProgError) << c.code;
        EXPECT_TRUE(said(std::string("Error during execution: ") + c.message)) << c.code << "\n" << captured();
    }
}

TEST_F(OperatorsTest, NegateOfOddTagsGivesZero)
{
    // Unlike the binary operators above, op_negate reports an unknown tag and goes on, leaving
    // integer 0.
    ScriptProgram* p = eval("pushraw 0x8001 5\n op_negate");
    EXPECT_EQ(peek(p).tag, kTagInt);
    EXPECT_EQ(peek(p).i(), 0);
    EXPECT_TRUE(said("********  ERROR:  Bad type passed to op_negate.\n"));
    // floor and bwnot leave other tags alone or ignore them.
    ScriptProgram* q = eval("pushraw 0x9801 5\n floor");
    EXPECT_EQ(peek(q).tag, kTagDynString);
    ScriptProgram* r = eval("push \"x\"\n op_bwnot");
    EXPECT_EQ(peek(r).i(), -1);  // the complement of offset 0
}

}  // namespace
