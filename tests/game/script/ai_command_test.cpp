// AI commands with 1 to 16 arguments: what the AI's command interpreter receives, slot by slot.
#include "game/ai/core/rcommands.h"
#include "ship_script_fixture.h"

#include <cstring>

using namespace script_test;

namespace {

class AICommandTest : public ShipScriptTest {
protected:
    void SetUp() override
    {
        ShipScriptTest::SetUp();
        // The record is shared by the tests, so it has to be cleared first: CommandMustBeAString
        // expects a null command after its two failed calls.
        aiCommandReset();
    }
};

TEST_F(AICommandTest, ArgumentsArriveInOrderWithTheirTagsAndRawBits)
{
    const uint32_t h = ship();
    // 0x8199 takes three arguments. The command is pushed first and lies beneath them; the ship
    // handle, 2.5 and "text" land in slots 1, 2 and 3 in push order.
    ASSERT_TRUE(runs(" push \"attack\"\n push " + lit(h) + "\n push 2.5\n push \"text\"\n op 0x8199\n push 42"))
        << captured();
    EXPECT_EQ(top().i(), 42) << "nothing is pushed back";
    EXPECT_EQ(peek(last_, 0).i(), 42);
    const AICommandRecord& c = aiCommandRecord();
    EXPECT_STREQ(c.command, "attack");
    EXPECT_EQ(c.tags[1], kTagInt);
    EXPECT_EQ(c.values[1], h);
    EXPECT_EQ(interpretArgToShip(c.tags[1], c.values[1]), at(h));
    EXPECT_EQ(c.tags[2], kTagFloat);
    float f = 0.0f;
    std::memcpy(&f, &c.values[2], 4);
    EXPECT_FLOAT_EQ(f, 2.5f);
    // A string tag can carry further bits beside its kind, so only the masked kind is compared,
    // while the full tag goes to interpretGetString.
    EXPECT_EQ(c.tags[3] & kTagKindMask, kTagString);
    EXPECT_STREQ(interpretGetString(last_, c.tags[3], c.values[3]), "text");
    EXPECT_EQ(interpretArgToShip(c.tags[3], c.values[3]), nullptr);
}

TEST_F(AICommandTest, FloatsTravelAsBitsAndEveryCountHasItsOpcode)
{
    for (int n = 1; n <= 16; ++n) {
        std::string body = " push \"goto\"\n";
        for (int i = 1; i <= n; ++i) {
            body += " push " + std::to_string(i) + ".0\n";
        }
        char code[16];
        // The opcodes are consecutive: one argument is 0x8197, three are 0x8199 and sixteen are
        // 0x8197 + 15 = 0x81A6.
        std::snprintf(code, sizeof code, "0x%X", 0x8197 + n - 1);
        ASSERT_TRUE(runs(body + " op " + code)) << n << " " << captured();
        const AICommandRecord& c = aiCommandRecord();
        EXPECT_EQ(c.tags[n], kTagFloat);
        EXPECT_EQ(c.tags[1], kTagFloat);
        EXPECT_EQ(c.values[1], 0x3F800000u);
        if (n >= 3) {
            EXPECT_EQ(c.values[3], 0x40400000u) << "3.0 arrives as its bits, not as the integer 3";
        }
    }
}

TEST_F(AICommandTest, CommandMustBeAString)
{
    EXPECT_EQ(failure(" push 5\n push 1\n op 0x8197"), "Error: Command in op_AICommandWith1Arg not a string!");
    EXPECT_EQ(failure(" push 5.0\n push 1\n push 2\n op 0x8198"), "Error: Command in op_AICommandWith2Arg not a string!");
    EXPECT_EQ(aiCommandRecord().command, nullptr) << "nothing reached the AI";
}

TEST_F(AICommandTest, ACommandKeepsTheSlotsItDoesNotSet)
{
    // The first command fills slots 1 to 3 with 1, 2 and 3. The second has one argument, so it
    // replaces the name and turns slot 1 into 9; a reader must not look past the current command's
    // argument count.
    ASSERT_TRUE(runs(" push \"a\"\n push 1\n push 2\n push 3\n op 0x8199\n push \"b\"\n push 9\n op 0x8197"));
    const AICommandRecord& c = aiCommandRecord();
    EXPECT_STREQ(c.command, "b");
    EXPECT_EQ(c.values[1], 9u);
    EXPECT_EQ(c.values[2], 2u) << "slot 2 still holds the earlier command's argument";
    EXPECT_EQ(c.values[3], 3u);
}

}  // namespace
