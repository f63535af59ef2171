// Flee and attack conditions: the small postfix programs of a ship file's "FleeWhen" and
// "AttackWhen" lines, built line by line into a tree of instructions over the efficiency of the
// ship's own systems. The ship record owns its two programs; the AI teardown frees them. The
// fight plans and the monitor process evaluate them. No global state.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

struct Resource;
struct Ship;

class RInstruction {
public:
    RInstruction() = default;
    virtual ~RInstruction() = default;
    RInstruction(const RInstruction&) = delete;
    RInstruction& operator=(const RInstruction&) = delete;

    // 1 true, 0 false.
    virtual int Evaluate(Ship* ship);
    virtual void Print(int indent);
};

// A comparison of one system's efficiency with a threshold.
class RResourceInstruction : public RInstruction {
public:
    static constexpr int32_t kAtLeast = 0;
    static constexpr int32_t kAtMost = 1;
    static constexpr int32_t kGreater = 2;
    static constexpr int32_t kLess = 3;
    static constexpr int32_t kEqual = 4;

    RResourceInstruction(Resource* resource, int32_t op, double threshold)
        : resource(resource), op(op), threshold(threshold)
    {
    }
    // False without a resource, for an unknown code, and whenever a value is not a number.
    int Evaluate(Ship* ship) override;
    void Print(int indent) override;

    Resource* resource;  // not owned
    int32_t op;
    double threshold;
};

// AND (0) or OR (1) of two owned operands, evaluated left first with short-circuit.
class RCompoundInstruction : public RInstruction {
public:
    static constexpr int32_t kAnd = 0;
    static constexpr int32_t kOr = 1;

    RCompoundInstruction(int32_t op, RInstruction* left, RInstruction* right) : op(op), left(left), right(right) {}
    ~RCompoundInstruction() override;
    int Evaluate(Ship* ship) override;
    void Print(int indent) override;

    int32_t op;
    RInstruction* left;
    RInstruction* right;
};

// The operand stack of a program being read: 32 entries. Entries still on it when it goes are
// deleted with it.
class RInstructionStack {
public:
    static constexpr int32_t kCapacity = 32;

    // Throws MemoryExhausted.
    RInstructionStack();
    ~RInstructionStack();
    RInstructionStack(const RInstructionStack&) = delete;
    RInstructionStack& operator=(const RInstructionStack&) = delete;

    // 1 when stored; 0 on a full stack (the entry stays the caller's).
    int Push(RInstruction* instruction);
    // None on an empty stack.
    RInstruction* Pop();
    int32_t Count() const { return static_cast<int32_t>(top - begin); }

    RInstruction** begin = nullptr;
    RInstruction** top = nullptr;
    RInstruction** limit = nullptr;
    int32_t capacity = kCapacity;
};

class RConditionProgram {
public:
    explicit RConditionProgram(Ship* ship) : ship(ship) {}
    ~RConditionProgram();
    RConditionProgram(const RConditionProgram&) = delete;
    RConditionProgram& operator=(const RConditionProgram&) = delete;

    // The slash line, "<label> instructions for <ship>", the tree, the slash line.
    void Print(const char* label) const;

    RInstructionStack* stack = nullptr;  // owned; from "begin" to "end"
    RInstruction* root = nullptr;        // owned; set by a good "end"
    Ship* ship;
};

// Reads one program line (the text after the key and its blanks) into *slot. Problems are reported
// and leave the line without effect. Throws MemoryExhausted.
void ParseConditionLine(Ship* ship, const char* text, RConditionProgram** slot);
// A missing program, or one without a root, is false.
int EvaluateConditionProgram(const RConditionProgram* program);
// Frees the ship's flee and attack programs and clears both fields.
void FreeShipConditionPrograms(Ship* ship);

// Asks the planner to choose again while a condition holds that the agent does not yet follow.
// One input: the agent (RShipAI). Never ends by itself.
class MonitorFleeAndAttackConditions : public RProcess {
public:
    explicit MonitorFleeAndAttackConditions(RRSVar* agent);
};
