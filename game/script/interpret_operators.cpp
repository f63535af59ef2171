// The script operators: comparisons, arithmetic, logic and bit operations on tagged values, with
// the language's conversions (a string compared with a number compares texts, anything added to
// a string concatenates, an int sum that overflows becomes a float). Operands of a type an
// operator cannot take are a run error, never a silently unbalanced stack.
#include "game/script/interpret.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Concatenation scratch: static so that a run error never skips a destructor.
std::vector<char> g_concat;

// A stack value as popped. The bits mean nothing without the tag: they can be an int, the pattern
// of a float, or a string reference that only interpretGetString resolves.
struct Operand {
    uint16_t tag;
    uint32_t bits;
};

Operand pop_operand(ScriptProgram* p)
{
    Operand o;
    interpretPopValue(p, &o.tag, &o.bits);
    return o;
}

// The two operands of a binary operator: b was pushed last.
struct Operands {
    Operand a;
    Operand b;
};

// The right operand lies on top and must come off first. For 5 - 3 the script pushes 5, then 3, so
// b is 3 and a is 5; swapping the two lines would reverse subtraction, division and the ordered
// comparisons.
Operands pop_operands(ScriptProgram* p)
{
    Operands o;
    o.b = pop_operand(p);
    o.a = pop_operand(p);
    return o;
}

float as_float(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

int32_t as_int(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

bool is_text(uint16_t tag)
{
    return tag == kTagString || tag == kTagDynString;
}

// Rounds toward zero; values outside the int range saturate and NaN gives 0.
int32_t truncate_float(float f)
{
    if (std::isnan(f)) {
        return 0;
    }
    // The limits are tested first because casting a float outside the int range is undefined. The
    // largest int has no exact float, so the bound is 2147483648; the next float below it,
    // 2147483520, still fits.
    if (f >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (f <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(f);
}

const char* text_of(ScriptProgram* p, const Operand& o, const char* op)
{
    const char* text = interpretGetString(p, o.tag, o.bits);
    if (text == nullptr) {
        interpretError("Invalid string given to %s", op);
    }
    return text;
}

void push_bool(ScriptProgram* p, bool value)
{
    interpretPushInt(p, value ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Comparisons

enum class Cmp { Eq, Ne, Le, Ge, Lt, Gt };

// Indexed by the enumerator's value, so the names must stay in the order of Cmp. The same holds
// for kArithNames, kLogicNames and kBitsNames with their enums.
constexpr const char* kCompareNames[] = {"op_equal",         "op_not_equal", "op_less_equal",
                                         "op_greater_equal", "op_less_than", "op_greater_than"};

// Serves ints, floats and, by comparing strcmp's result with 0, texts. A NaN operand makes every
// comparison false except Ne.
template <Cmp cmp, typename T>
bool apply(T a, T b)
{
    switch (cmp) {
    case Cmp::Eq:
        return a == b;
    case Cmp::Ne:
        return a != b;
    case Cmp::Le:
        return a <= b;
    case Cmp::Ge:
        return a >= b;
    case Cmp::Lt:
        return a < b;
    case Cmp::Gt:
        return a > b;
    }
    return false;
}

// An operand of the given kind as text, for a comparison or concatenation with a text: its own
// text, or a number printed into the buffer; null for any other kind.
const char* operand_text(ScriptProgram* p, uint16_t kind, const Operand& o, char (&buffer)[48], const char* op)
{
    if (kind == kTagString) {
        return text_of(p, o, op);
    }
    if (kind == kTagFloat) {
        // The buffer fits the widest finite float: a sign, 39 digits, the point and 5 decimals
        // make 46 characters, 47 with the terminator.
        std::snprintf(buffer, sizeof buffer, "%.5f", static_cast<double>(as_float(o.bits)));
        return buffer;
    }
    if (kind == kTagInt) {
        std::snprintf(buffer, sizeof buffer, "%d", as_int(o.bits));
        return buffer;
    }
    return nullptr;
}

// Comparisons take the exact tag; only the two text tags count as one kind.
uint16_t compare_kind(uint16_t tag)
{
    return is_text(tag) ? kTagString : tag;
}

template <Cmp cmp>
void op_compare(ScriptProgram* p)
{
    const char* op = kCompareNames[static_cast<int>(cmp)];
    const auto [a, b] = pop_operands(p);
    // One text operand turns the whole comparison into one of texts, by character order. The int
    // 10 is less than the text "9", because '1' sorts before '9', and the float 1.5 does not equal
    // the text "1.5", because it prints as "1.50000".
    if (is_text(a.tag) || is_text(b.tag)) {
        char left[48];
        char right[48];
        const char* ta = operand_text(p, compare_kind(a.tag), a, left, op);
        const char* tb = operand_text(p, compare_kind(b.tag), b, right, op);
        if (ta == nullptr || tb == nullptr) {
            interpretError("Invalid type given to %s", op);
            return;
        }
        push_bool(p, apply<cmp>(std::strcmp(ta, tb), 0));
        return;
    }
    // Two ints are compared as ints, since floats cannot tell 16777217 from 16777216. Only a pair
    // with at least one float goes through the conversion below.
    if (a.tag == kTagInt && b.tag == kTagInt) {
        push_bool(p, apply<cmp>(as_int(a.bits), as_int(b.bits)));
        return;
    }
    if ((a.tag == kTagFloat || a.tag == kTagInt) && (b.tag == kTagFloat || b.tag == kTagInt)) {
        const float x = a.tag == kTagFloat ? as_float(a.bits) : static_cast<float>(as_int(a.bits));
        const float y = b.tag == kTagFloat ? as_float(b.bits) : static_cast<float>(as_int(b.bits));
        push_bool(p, apply<cmp>(x, y));
        return;
    }
    interpretError("Invalid type given to %s", op);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

void push_concat(ScriptProgram* p, const char* left, const char* right)
{
    const size_t a = std::strlen(left);
    const size_t b = std::strlen(right);
    // The scratch buffer grows and is never shrunk, so later concatenations of the same size need
    // no allocation. Joining "ab" and "cde" takes 2 + 3 + 1 = 6 bytes.
    if (g_concat.size() < a + b + 1) {
        g_concat.resize(a + b + 1);
    }
    std::memcpy(g_concat.data(), left, a);
    // The extra byte copies the right text's terminator. The joined text is complete before
    // interpretAddString is called, so the source pointers are no longer needed once the string
    // heap changes.
    std::memcpy(g_concat.data() + a, right, b + 1);
    interpretPushValue(p, interpretAddString(p, g_concat.data()), kTagDynString);
}

void op_add(ScriptProgram* p)
{
    const auto [a, b] = pop_operands(p);
    const uint16_t ka = a.tag & kTagKindMask;
    const uint16_t kb = b.tag & kTagKindMask;
    if (ka == kTagInt && kb == kTagInt) {
        // Added in 64 bits so that an overflow can be seen before it happens: 2147483647 + 1 gives
        // 2147483648, which is pushed as a float. Subtraction and multiplication wrap instead.
        const int64_t sum = static_cast<int64_t>(as_int(a.bits)) + as_int(b.bits);
        if (sum > std::numeric_limits<int32_t>::max() || sum <= std::numeric_limits<int32_t>::min()) {
            interpretPushFloat(p, static_cast<float>(as_int(a.bits)) + static_cast<float>(as_int(b.bits)));
        } else {
            interpretPushInt(p, static_cast<int32_t>(sum));
        }
        return;
    }
    // A string on the left accepts a string or number on the right, and a number on the left needs
    // a string on the right. So 1 + "a" gives "1a" and "a" + 1.5 gives "a1.50000". The left kind
    // is known to be printable by then, which is why only the right one is checked for null.
    if (ka == kTagString || (kb == kTagString && (ka == kTagFloat || ka == kTagInt))) {
        char left_number[48];
        char right_number[48];
        const char* left = operand_text(p, ka, a, left_number, "op_add");
        const char* right = operand_text(p, kb, b, right_number, "op_add");
        if (right == nullptr) {
            interpretError("Invalid type given to op_add");
            return;
        }
        push_concat(p, left, right);
        return;
    }
    if (ka == kTagFloat && kb == kTagFloat) {
        interpretPushFloat(p, as_float(a.bits) + as_float(b.bits));
    } else if (ka == kTagFloat && kb == kTagInt) {
        interpretPushFloat(p, as_float(a.bits) + static_cast<float>(as_int(b.bits)));
    } else if (ka == kTagInt && kb == kTagFloat) {
        interpretPushFloat(p, static_cast<float>(as_int(a.bits)) + as_float(b.bits));
    } else {
        interpretError("Invalid type given to op_add");
    }
}

enum class Arith { Sub, Mul, Div };

constexpr const char* kArithNames[] = {"op_sub", "op_mul", "DIV"};

template <Arith kind>
void op_arith(ScriptProgram* p)
{
    const char* op = kArithNames[static_cast<int>(kind)];
    const auto [a, b] = pop_operands(p);
    if (a.tag != kTagInt && a.tag != kTagFloat) {
        interpretError("Invalid type given to %s", op);
        return;
    }
    const bool right_float = b.tag == kTagFloat;
    if (a.tag == kTagInt && !right_float) {
        const int32_t x = as_int(a.bits);
        const int32_t y = as_int(b.bits);
        switch (kind) {
        case Arith::Sub:
            // Worked out on the unsigned bits, where overflow wraps, because signed overflow is
            // undefined. Taking 1 from -2147483648 gives 2147483647, and in the multiplication
            // below 65536 * 65536 gives 0.
            interpretPushInt(p, static_cast<int32_t>(a.bits - b.bits));
            return;
        case Arith::Mul:
            interpretPushInt(p, static_cast<int32_t>(a.bits * b.bits));
            return;
        case Arith::Div:
            if (y == 0) {
                interpretError("Division (DIV) by zero");
                return;
            }
            // The one quotient that does not fit wraps instead of trapping.
            if (x == std::numeric_limits<int32_t>::min() && y == -1) {
                interpretPushInt(p, x);
                return;
            }
            // Two ints stay an int and the fraction is dropped toward zero: 7 / 2 is 3 and -7 / 2
            // is -3. With a float on either side the result is a float, so 7 / 2.0 is 3.5.
            interpretPushInt(p, x / y);
            return;
        }
    }
    const float x = a.tag == kTagFloat ? as_float(a.bits) : static_cast<float>(as_int(a.bits));
    const float y = right_float ? as_float(b.bits) : static_cast<float>(as_int(b.bits));
    switch (kind) {
    case Arith::Sub:
        interpretPushFloat(p, x - y);
        return;
    case Arith::Mul:
        interpretPushFloat(p, x * y);
        return;
    case Arith::Div:
        // Negative zero compares equal to 0.0f and is refused as well, so the division never sees
        // a zero divisor.
        if (y == 0.0f) {
            interpretError("Division (DIV) by zero");
            return;
        }
        interpretPushFloat(p, x / y);
        return;
    }
}

void op_mod(ScriptProgram* p)
{
    const auto [a, b] = pop_operands(p);
    if (a.tag == kTagFloat) {
        interpretError("Trying to MOD a float");
        return;
    }
    if (b.tag == kTagFloat) {
        interpretError("Trying to MOD with a float");
        return;
    }
    if (b.bits == 0) {
        interpretError("Division (MOD) by zero");
        return;
    }
    if (a.tag != kTagInt) {
        interpretError("Invalid type given to MOD");
        return;
    }
    const int32_t x = as_int(a.bits);
    const int32_t y = as_int(b.bits);
    // The remainder takes the sign of the left operand: -7 mod 3 is -1. A divisor of -1 is
    // answered directly, since the remainder is 0 for any int and the smallest int % -1 can trap.
    interpretPushInt(p, y == -1 ? 0 : x % y);
}

// ---------------------------------------------------------------------------------------------
// Logic and bits

bool truth(const Operand& o, const char* op)
{
    // A text counts as true whatever it contains, even when it is empty; its characters are not
    // looked at.
    if (is_text(o.tag)) {
        return true;
    }
    if (o.tag == kTagFloat) {
        return as_float(o.bits) != 0.0f;
    }
    if (o.tag == kTagInt) {
        return o.bits != 0;
    }
    interpretError("Invalid type given to %s", op);
    return false;
}

enum class Logic { And, Or };

constexpr const char* kLogicNames[] = {"op_and", "op_or"};

template <Logic kind>
void op_logic(ScriptProgram* p)
{
    const char* op = kLogicNames[static_cast<int>(kind)];
    const auto [a, b] = pop_operands(p);
    // Both operands were already popped, and both are tested before they are combined, so a bad
    // type on the right is an error even where the left one settles the answer.
    const bool x = truth(a, op);
    const bool y = truth(b, op);
    push_bool(p, kind == Logic::And ? x && y : x || y);
}

uint32_t bit_operand(const Operand& o)
{
    // A float takes part with its integer part, not its bit pattern: 6.9 and 3 under op_bwand
    // become 6 & 3, which is 2. Out-of-range floats saturate in truncate_float.
    return o.tag == kTagFloat ? static_cast<uint32_t>(truncate_float(as_float(o.bits))) : o.bits;
}

enum class Bits { And, Or, Xor };

constexpr const char* kBitsNames[] = {"op_bwand", "op_bwor", "op_bwxor"};

template <Bits kind>
void op_bits(ScriptProgram* p)
{
    const char* op = kBitsNames[static_cast<int>(kind)];
    const auto [a, b] = pop_operands(p);
    if (a.tag != kTagInt && a.tag != kTagFloat) {
        interpretError("Invalid type given to %s", op);
        return;
    }
    const uint32_t x = bit_operand(a);
    const uint32_t y = bit_operand(b);
    const uint32_t r = kind == Bits::And ? (x & y) : kind == Bits::Or ? (x | y) : (x ^ y);
    interpretPushInt(p, static_cast<int32_t>(r));
}

void op_bwnot(ScriptProgram* p)
{
    const Operand a = pop_operand(p);
    // On an int n this gives -n - 1, so 5 becomes -6 and 0 becomes -1.
    interpretPushInt(p, static_cast<int32_t>(~a.bits));
}

void op_floor(ScriptProgram* p)
{
    const Operand a = pop_operand(p);
    if (a.tag == kTagFloat) {
        // The fraction is cut off toward zero, so -2.7 becomes -2 rather than -3. An int operand
        // goes back unchanged through the last line.
        interpretPushInt(p, truncate_float(as_float(a.bits)));
        return;
    }
    if (a.tag == kTagString) {
        interpretError("Invalid arg given to floor()");
        return;
    }
    interpretPushValue(p, a.bits, a.tag);
}

void op_not(ScriptProgram* p)
{
    const Operand a = pop_operand(p);
    push_bool(p, a.bits == 0);
}

// Pushes exactly one value on each path. A text or unknown type is only noted in the debug log and
// becomes the int 0, so the script carries on, unlike the operators that raise a run error.
void op_negate(ScriptProgram* p)
{
    const Operand a = pop_operand(p);
    if (a.tag == kTagFloat) {
        // Flips just the sign bit, which turns 0.0 into -0.0 and leaves the magnitude exact.
        interpretPushValue(p, a.bits ^ 0x80000000u, kTagFloat);
    } else if (a.tag == kTagInt) {
        // Subtracting from unsigned zero wraps, so the smallest int, which has no positive
        // counterpart, comes back as itself.
        interpretPushInt(p, static_cast<int32_t>(0u - a.bits));
    } else if (is_text(a.tag)) {
        debug_write("*** WARNING:  String operand passed to op_negate.\n");
        interpretPushInt(p, 0);
    } else {
        debug_write("********  ERROR:  Bad type passed to op_negate.\n");
        interpretPushInt(p, 0);
    }
}

struct OperatorHandler {
    uint16_t code;
    ScriptOpHandler handler;
};

constexpr OperatorHandler kOperatorHandlers[] = {
    {0x8033, op_compare<Cmp::Eq>},
    {0x8034, op_compare<Cmp::Ne>},
    {0x8035, op_compare<Cmp::Le>},
    {0x8036, op_compare<Cmp::Ge>},
    {0x8037, op_compare<Cmp::Lt>},
    {0x8038, op_compare<Cmp::Gt>},
    {0x8039, op_add},
    {0x803A, op_arith<Arith::Sub>},
    {0x803B, op_arith<Arith::Mul>},
    {0x803C, op_arith<Arith::Div>},
    {0x803D, op_mod},
    {0x803E, op_logic<Logic::And>},
    {0x803F, op_logic<Logic::Or>},
    {0x8040, op_bits<Bits::And>},
    {0x8041, op_bits<Bits::Or>},
    {0x8042, op_bits<Bits::Xor>},
    {0x8043, op_bwnot},
    {0x8044, op_floor},
    {0x8045, op_not},
    {0x8046, op_negate},
};
}  // namespace

// Searches the table from the start and gives null for a code that is not an operator. An operator
// can be reached only through its table entry, so a new one needs a line there as well as its
// function.
ScriptOpHandler interpretOperatorHandler(uint16_t code)
{
    for (const OperatorHandler& h : kOperatorHandlers) {
        if (h.code == code) {
            return h.handler;
        }
    }
    return nullptr;
}
