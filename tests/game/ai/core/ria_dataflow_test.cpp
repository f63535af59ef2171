/*
 * Steps the arithmetic dataflow processes by hand and checks the value each leaves in its output
 * cell together with the state it returns. A process reads its input cells afresh on every step
 * and releases its cells when destroyed, which the count of cells in use confirms. The remaining
 * tests cover ties between equal inputs, inputs changed between ticks and inputs that are absent.
 */
#include "game/ai/core/ria_dataflow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/support/rcells.h"

namespace ria_dataflow_test {

namespace {

using testcells::Double;

enum Kind { kMin, kMax, kBox, kAdd, kSub, kMul, kDiv };

// Only kBox takes c. A cell passed as c for any other kind would be given to no process, and the
// count of cells at the end of the table test would not return to its start.
std::unique_ptr<RDataflowProcess> Make(Kind kind, RRSVar* a, RRSVar* b, RRSVar* c, RRSVar* out)
{
    switch (kind) {
    case kMin:
        return std::make_unique<MinOfProcess>(a, b, out);
    case kMax:
        return std::make_unique<MaxOfProcess>(a, b, out);
    case kBox:
        return std::make_unique<BoxedValueOfProcess>(a, b, c, out);
    case kAdd:
        return std::make_unique<AddProcess>(a, b, out);
    case kSub:
        return std::make_unique<SubtractProcess>(a, b, out);
    case kMul:
        return std::make_unique<MultiplyProcess>(a, b, out);
    case kDiv:
        return std::make_unique<DivideProcess>(a, b, out);
    }
    return nullptr;
}

TEST(DataflowProcess, EachClassWritesItsResultAndKeepsRunning)
{
    const int32_t cellsBefore = RRSVar::InUseCount();
    // BoxedValueOfProcess accepts its two limits in either order: 12 is cut to 10 with limits 10,
    // 0 as well as 0, 10. Division by zero gives 1e30 and FAILED whatever the sign of the
    // dividend, except 0 / 0, which gives 1.0 and keeps running.
    const struct {
        Kind kind;
        double a, b, c;
        double expected;
        int16_t state;
        const char* name;
    } cases[] = {
        {kMin, 2, 5, 0, 2, RProcess::RUNNING, "MinOfProcess"},
        {kMin, 5, 2, 0, 2, RProcess::RUNNING, "MinOfProcess"},
        {kMax, 2, 5, 0, 5, RProcess::RUNNING, "MaxOfProcess"},
        {kMax, -1, -3, 0, -1, RProcess::RUNNING, "MaxOfProcess"},
        {kBox, 5, 10, 0, 5, RProcess::RUNNING, "BoxedValueOfProcess"},
        {kBox, 12, 10, 0, 10, RProcess::RUNNING, "BoxedValueOfProcess"},
        {kBox, -1, 10, 0, 0, RProcess::RUNNING, "BoxedValueOfProcess"},
        {kBox, 12, 0, 10, 10, RProcess::RUNNING, "BoxedValueOfProcess"},
        {kBox, -1, 0, 10, 0, RProcess::RUNNING, "BoxedValueOfProcess"},
        {kAdd, 2.5, 4, 0, 6.5, RProcess::RUNNING, "AddProcess"},
        {kSub, 2.5, 4, 0, -1.5, RProcess::RUNNING, "SubtractProcess"},
        {kMul, 2.5, 4, 0, 10, RProcess::RUNNING, "MultiplyProcess"},
        {kDiv, 6, 3, 0, 2, RProcess::RUNNING, "DivideProcess"},
        {kDiv, 6, 0, 0, 1e30, RProcess::FAILED, "DivideProcess"},
        {kDiv, -6, 0, 0, 1e30, RProcess::FAILED, "DivideProcess"},
        {kDiv, 0, 0, 0, 1.0, RProcess::RUNNING, "DivideProcess"},
    };
    for (const auto& c : cases) {
        // The output starts at -99, which no row expects, so a process that never wrote its result
        // would be noticed. The process dies at the end of each pass and takes its cells with it.
        auto p = Make(c.kind, Double(c.a), Double(c.b), c.kind == kBox ? Double(c.c) : nullptr, Double(-99));
        EXPECT_STREQ(p->Name(), c.name);
        EXPECT_EQ(p->Step(), c.state) << c.name << " " << c.a << " " << c.b;
        EXPECT_DOUBLE_EQ(p->Output()->value.d, c.expected) << c.name << " " << c.a << " " << c.b << " " << c.c;
    }
    EXPECT_EQ(RRSVar::InUseCount(), cellsBefore) << "every cell goes with its process";
}

TEST(DataflowProcess, EqualInputsGiveTheFirstAndChangesShowNextTick)
{
    RRSVar* a = Double(0.0);
    RRSVar* b = Double(0.0);
    a->value.d = 0.0;
    // 0.0 and -0.0 compare equal, so the sign bit is the only trace of which input was copied.
    b->value.d = -0.0;
    MinOfProcess min(a, b, Double(7));
    MaxOfProcess max(a, b, Double(7));
    min.Step();
    max.Step();
    EXPECT_FALSE(std::signbit(min.Output()->value.d)) << "a <= b keeps a";
    EXPECT_FALSE(std::signbit(max.Output()->value.d)) << "a < b fails, so a";

    // The raw pointer to the output stays readable because add, which holds the cell, lives to the
    // end of the test.
    RRSVar* out = Double(0);
    AddProcess add(a, b, out);
    a->value.d = 1.0;
    b->value.d = 2.0;
    add.Step();
    EXPECT_EQ(out->value.d, 3.0);
    b->value.d = 5.0;
    add.Step();
    EXPECT_EQ(out->value.d, 6.0) << "inputs are read every tick";
}

TEST(DataflowProcess, AMissingInputReadsZero)
{
    // The absent operand counts as 0: 4.5 + 0 stays 4.5, while 4.5 / 0 takes the same failing path
    // as an explicit zero divisor.
    AddProcess add(Double(4.5), nullptr, Double(0));
    EXPECT_EQ(add.Step(), RProcess::RUNNING);
    EXPECT_EQ(add.Output()->value.d, 4.5);
    DivideProcess divide(Double(4.5), nullptr, Double(0));
    EXPECT_EQ(divide.Step(), RProcess::FAILED);
    EXPECT_EQ(divide.Output()->value.d, 1e30);
}

}  // namespace

}  // namespace ria_dataflow_test
