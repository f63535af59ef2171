/*
 * Builds a tree of instructions from condition lines in postfix order and evaluates it for a ship.
 * ParseConditionLine sorts the lines: "begin" makes a program with an empty stack, a comparison
 * pushes a leaf, "and" and "or" fold the top two entries into one, and "end" moves the last entry
 * to root and deletes the stack. A non-null stack therefore marks a program still being read, and
 * a root exists only after a good "end". A node has one owner at a time, the stack, a compound
 * node or the program, so deleting the program frees the whole tree.
 */
#include "game/ai/core/rconditions.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <strings.h>

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Tied to the "%63s" widths in ParseConditionLine, whose buffers hold one byte more for the
// terminator; change them together.
constexpr size_t kWordMax = 63;

const char* ShipNameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "";
}

// The length of the longest blank-separated word of the line.
size_t LongestWord(const char* text)
{
    size_t longest = 0;
    size_t run = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // The cast matters: isspace is undefined for a negative char, which a byte above 127 can
        // be.
        if (std::isspace(static_cast<unsigned char>(*c)) != 0) {
            run = 0;
        } else if (++run > longest) {
            longest = run;
        }
    }
    return longest;
}

// 0..4, or -1 for a word that names no comparison.
int32_t OperatorCode(const char* word)
{
    struct Entry {
        const char* word;
        int32_t code;
    };
    static constexpr Entry kOperators[] = {
        {"<=", RResourceInstruction::kAtMost}, {">=", RResourceInstruction::kAtLeast},
        {">", RResourceInstruction::kGreater}, {"<", RResourceInstruction::kLess},
        {"=", RResourceInstruction::kEqual},   {"==", RResourceInstruction::kEqual},
    };
    for (const Entry& e : kOperators) {
        if (strcasecmp(word, e.word) == 0) {
            return e.code;
        }
    }
    return -1;
}

// Turns the null of a nothrow new into MemoryExhausted, so the parsers can use the result without
// a check.
RInstruction* NewOrThrow(RInstruction* made)
{
    if (made == nullptr) {
        throw MemoryExhausted();
    }
    return made;
}

// The program a line may add to: one being read. A missing program is reported with the line's
// own message; a finished one is left alone, with a report.
RConditionProgram* ProgramBeingRead(const Ship* ship, RConditionProgram* program, const char* missing)
{
    if (program == nullptr) {
        debug_print("%s", missing);
        return nullptr;
    }
    // ParseEnd deletes the stack and clears the pointer, so a program without one is already
    // closed.
    if (program->stack == nullptr) {
        debug_print("Condition line after end ignored for %s\n", ShipNameOf(ship));
        return nullptr;
    }
    return program;
}

void ParseComparison(Ship* ship, RConditionProgram* program, char* word, const char* op, float threshold)
{
    if (ProgramBeingRead(ship, program, "(1) AI instruction pointer unexpectedly 0!\n") == nullptr) {
        return;
    }
    // Blanks separate the fields of a line, so a resource name with blanks is written with
    // underscores: "Main_Drive" is looked up as "Main Drive". The change is made in the caller's
    // buffer.
    for (char* c = word; *c != '\0'; ++c) {
        if (*c == '_') {
            *c = ' ';
        }
    }
    Resource* resource = shipFindResource(ship, word);
    if (resource == nullptr) {
        debug_print("Resource/system %s not found for %s's flee condition\n", word, ShipNameOf(ship));
        return;
    }
    const int32_t code = OperatorCode(op);
    if (code < 0) {
        debug_print("Operation %s not recognized for %s's flee condition\n", op, ShipNameOf(ship));
        return;
    }
    // The threshold was read as a float and is only widened here: "0.1" is kept as about
    // 0.1000000015, which matters for an exact "=" comparison.
    RInstruction* made =
        NewOrThrow(new (std::nothrow) RResourceInstruction(resource, code, static_cast<double>(threshold)));
    if (program->stack->Push(made) == 0) {
        delete made;  // a full stack refuses it
    }
}

// Folds two finished operands into one node. After the lines A, B, "and", the stack holds A B; B
// comes off first as the right operand, then A as the left, and the AND node goes back as the
// single entry.
void ParseCompound(Ship* ship, RConditionProgram* program, int32_t op)
{
    const char* missing = op == RCompoundInstruction::kAnd ? "(3) AI instruction pointer unexpectedly 0!\n"
                                                           : "(4) AI instruction pointer unexpectedly 0!\n";
    if (ProgramBeingRead(ship, program, missing) == nullptr) {
        return;
    }
    // Checked before anything is popped, so an operator with too few operands leaves the stack as
    // it was.
    if (program->stack->Count() < 2) {
        debug_print("Error : instruction stack for %s has < 2 entries for operation %d\n", ShipNameOf(ship), op);
        return;
    }
    RInstruction* right = program->stack->Pop();
    RInstruction* left = program->stack->Pop();
    RInstruction* made = new (std::nothrow) RCompoundInstruction(op, left, right);
    // Both operands have left the stack and no node owns them yet, so they must be deleted here
    // before the throw.
    if (made == nullptr) {
        delete left;
        delete right;
        throw MemoryExhausted();
    }
    program->stack->Push(made);  // two came off, so there is room
}

// Closes the program whatever the count. Only exactly one entry becomes the root; with none or
// several, root stays null, the condition evaluates as false, and leftover entries are deleted
// with the stack.
void ParseEnd(Ship* ship, RConditionProgram* program)
{
    if (ProgramBeingRead(ship, program, "(2) AI instruction pointer unexpectedly 0!\n") == nullptr) {
        return;
    }
    const int32_t count = program->stack->Count();
    if (count == 0) {
        debug_print("Instruction stack empty at end of parsing for ship %s\n", ShipNameOf(ship));
    } else if (count == 1) {
        program->root = program->stack->Pop();
    } else {
        debug_print("Instruction stack has > 1 entries at end of parsing for ship %s\n", ShipNameOf(ship));
    }
    delete program->stack;
    program->stack = nullptr;
}

void ParseBegin(Ship* ship, RConditionProgram** slot)
{
    if (*slot != nullptr) {
        debug_print("(1) AI instruction pointer unexpectedly NONZERO!\n");
    }
    RConditionProgram* program = new (std::nothrow) RConditionProgram(ship);
    if (program == nullptr) {
        throw MemoryExhausted();
    }
    // The nothrow new covers only the stack object itself. Its constructor allocates the entry
    // array and throws on failure, so both ways of failing are handled, and the half-made program
    // is deleted in each.
    try {
        program->stack = new (std::nothrow) RInstructionStack();
    } catch (const MemoryExhausted&) {
        delete program;
        throw;
    }
    if (program->stack == nullptr) {
        delete program;
        throw MemoryExhausted();
    }
    // The old program goes only now that the new one is complete, so running out of memory leaves
    // *slot unchanged. A second "begin" is reported but still replaces what was there.
    delete *slot;
    *slot = program;
}

}  // namespace

// --- instructions ---

int RInstruction::Evaluate(Ship*)
{
    return 0;
}

void RInstruction::Print(int) {}

int RResourceInstruction::Evaluate(Ship*)
{
    if (resource == nullptr) {
        return 0;
    }
    // Each comparison with a NaN is false, so a NaN efficiency or threshold gives 0 for every
    // operator.
    const double e = static_cast<double>(resource->efficiency);
    switch (op) {
    case kAtLeast:
        return e >= threshold ? 1 : 0;
    case kAtMost:
        return e <= threshold ? 1 : 0;
    case kGreater:
        return e > threshold ? 1 : 0;
    case kLess:
        return e < threshold ? 1 : 0;
    case kEqual:
        return e == threshold ? 1 : 0;
    default:
        return 0;
    }
}

void RResourceInstruction::Print(int indent)
{
    static constexpr const char* kFormats[] = {"Resource %s >= %f", "Resource %s <= %f", "Resource %s > %f",
                                               "Resource %s < %f", "Resource %s == %f"};
    // kFormats is indexed by the operator code, so its order must follow kAtLeast to kEqual. The
    // fallback text takes the same two arguments, a string and a double.
    const char* format = op >= 0 && op <= kEqual ? kFormats[op] : "Resource %s UNRECOGNIZED OP %f";
    char line[160];
    std::snprintf(line, sizeof line, format, resource != nullptr ? resource->name : "", threshold);
    // "%*s" with an empty string prints indent blanks. A negative width would mean left alignment
    // and still pad, hence the clamp to 0.
    debug_print("%*s%s\n", indent > 0 ? indent : 0, "", line);
}

RCompoundInstruction::~RCompoundInstruction()
{
    delete left;
    delete right;
}

int RCompoundInstruction::Evaluate(Ship* ship)
{
    if (op == kAnd) {
        // A missing operand counts as false, so it makes an AND false and leaves an OR to its
        // other side.
        return left != nullptr && left->Evaluate(ship) != 0 && right != nullptr && right->Evaluate(ship) != 0 ? 1 : 0;
    }
    if (op == kOr) {
        return (left != nullptr && left->Evaluate(ship) != 0) || (right != nullptr && right->Evaluate(ship) != 0) ? 1
                                                                                                                  : 0;
    }
    return 0;
}

void RCompoundInstruction::Print(int indent)
{
    const char* word = op == kAnd ? "AND" : op == kOr ? "OR" : "UNRECOGNIZED OP";
    debug_print("%*s%s\n", indent > 0 ? indent : 0, "", word);
    if (left != nullptr) {
        left->Print(indent + 2);
    }
    if (right != nullptr) {
        right->Print(indent + 2);
    }
}

// --- stack ---

RInstructionStack::RInstructionStack()
{
    begin = new (std::nothrow) RInstruction*[kCapacity];
    if (begin == nullptr) {
        throw MemoryExhausted();
    }
    top = begin;
    limit = begin + kCapacity;
}

RInstructionStack::~RInstructionStack()
{
    while (top > begin) {
        delete *--top;
    }
    delete[] begin;
}

int RInstructionStack::Push(RInstruction* instruction)
{
    if (top >= limit) {
        return 0;
    }
    *top++ = instruction;
    return 1;
}

RInstruction* RInstructionStack::Pop()
{
    return top > begin ? *--top : nullptr;
}

// --- programs ---

RConditionProgram::~RConditionProgram()
{
    delete root;
    // Still set only if the program never reached "end"; its unfinished entries go with it.
    delete stack;
}

void RConditionProgram::Print(const char* label) const
{
    static constexpr const char* kSlashes = "///////////////////////////////////////////\n";
    debug_print("%s", kSlashes);
    debug_print("%s instructions for %s\n", label != nullptr ? label : "", ShipNameOf(ship));
    if (root != nullptr) {
        root->Print(0);
    }
    debug_print("%s", kSlashes);
}

void ParseConditionLine(Ship* ship, const char* text, RConditionProgram** slot)
{
    if (slot == nullptr || text == nullptr) {
        return;
    }
    // Without this check "%63s" would cut a long word and read its rest as the next field: 70
    // characters would become a word of 63 and an operator of 7.
    if (LongestWord(text) > kWordMax) {
        debug_print("Condition line for %s has a word over %d characters: %.64s...\n", ShipNameOf(ship),
                    static_cast<int>(kWordMax), text);
        return;
    }
    char word[kWordMax + 1] = {};
    char op[kWordMax + 1] = {};
    float threshold = 0.0f;
    // Three fields make a comparison, such as "Shields < 0.5". With one or two, only the first
    // word counts, so "and" followed by another word is still an AND, while "Shields <" matches no
    // keyword and is dropped without a report.
    const int fields = std::sscanf(text, "%63s %63s %f", word, op, &threshold);
    if (fields == 3) {
        ParseComparison(ship, *slot, word, op, threshold);
        return;
    }
    if (fields < 1) {
        return;
    }
    if (strcasecmp(word, "begin") == 0) {
        ParseBegin(ship, slot);
    } else if (strcasecmp(word, "end") == 0) {
        ParseEnd(ship, *slot);
    } else if (strcasecmp(word, "and") == 0) {
        ParseCompound(ship, *slot, RCompoundInstruction::kAnd);
    } else if (strcasecmp(word, "or") == 0) {
        ParseCompound(ship, *slot, RCompoundInstruction::kOr);
    }
}

int EvaluateConditionProgram(const RConditionProgram* program)
{
    if (program == nullptr || program->root == nullptr) {
        return 0;
    }
    return program->root->Evaluate(program->ship);
}

void FreeShipConditionPrograms(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    delete ship->fleeWhen;
    ship->fleeWhen = nullptr;
    delete ship->attackWhen;
    ship->attackWhen = nullptr;
}
