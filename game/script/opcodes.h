// The catalogue of every opcode: code word, mnemonic, stack arguments and result. The core set
// (0x8000-0x804B) lives here so tests can walk it at compile time; the function libraries'
// entries (interface 0x804C-0x80A0, game 0x80A1-0x824E) live in opcodes.cpp. The interpreter
// registers its handlers from it and the ".int" assembler and disassembler read their mnemonics
// from it, so they can never disagree.
#pragma once

#include <cstdint>

// Stack arguments are listed deepest first (script order), one letter each:
//   i int (tag masked with 0xF7FF), x exactly int, s string, v any value, k index (tag ignored),
//   t string or other value, n number (int or float, an int is converted), h ship or object
//   handle (an int), o optional string (any other value means no text), '*' as many values as
//   the count that follows says.
// Result: 'i' int, 'f' float, 's' string (or int 0 for no text), 'v' any value, '-' none, '*'
// a result that depends on the operands.
struct ScriptOpInfo {
    uint16_t code;
    const char* name;
    bool inline_const;  // a 32-bit constant follows the code word
    const char* args;
    char result;
};

inline constexpr ScriptOpInfo kScriptCoreOps[] = {
    {0x8000, "noop", false, "", '-'},
    {0x8001, "push_immediate", true, "", 'v'},
    {0x8002, "critical_start", false, "", '-'},
    {0x8003, "critical_done", false, "", '-'},
    {0x8004, "jmp", false, "i", '-'},
    {0x8005, "call", false, "i", '-'},
    {0x8006, "call_at", false, "ii", '-'},
    {0x8007, "call_condition", false, "ii", '-'},
    {0x8008, "callstart", false, "s", '-'},
    {0x8009, "exec", false, "t", '-'},
    {0x800A, "spawn", false, "s", '-'},
    {0x800B, "fork", false, "t", '-'},
    {0x800C, "data_to_return", false, "v", '-'},
    {0x800D, "return_to_data", false, "", 'v'},
    {0x800E, "exit_program", false, "", '-'},
    {0x800F, "detach", false, "", '-'},
    {0x8010, "exit", false, "", '-'},
    {0x8011, "halt", false, "", '-'},
    {0x8012, "fetch_global", false, "k", 'v'},
    {0x8013, "store_global", false, "vk", '-'},
    {0x8014, "fetch_external", false, "k", 'v'},
    {0x8015, "store_external", false, "vk", '-'},
    {0x8016, "export_var", false, "k", '-'},
    {0x8017, "export_proc", false, "kk", '-'},
    {0x8018, "swap", false, "vv", '*'},
    {0x8019, "swap_return", false, "", '-'},
    {0x801A, "pop", false, "v", '-'},
    {0x801B, "dup", false, "v", '*'},
    {0x801C, "return", false, "", '-'},
    {0x801D, "return_stop", false, "", '-'},
    {0x801E, "pop_return", false, "", '-'},
    {0x801F, "restore_state", false, "kkk", '-'},
    {0x8020, "restore_return", false, "kkk", '-'},
    {0x8021, "restore_return_stop", false, "kkk", '-'},
    {0x8022, "return_external", false, "kkk", '-'},
    {0x8023, "return_external_stop", false, "kkk", '-'},
    {0x8024, "return_external_value", false, "kkkv", '-'},
    {0x8025, "return_value_stop", false, "kkkv", 'v'},
    {0x8026, "return_external_value_stop", false, "kkkv", 'v'},
    {0x8027, "check_arg_count", false, "kk", '-'},
    {0x8028, "lookup_string_proc", false, "s", 'i'},
    {0x8029, "pop_base", false, "", '-'},
    {0x802A, "pop_to_base", false, "", '-'},
    {0x802B, "push_base", false, "k", '-'},
    {0x802C, "set_global_base", false, "", '-'},
    {0x802D, "fetch_proc_address", false, "x", 'i'},
    {0x802E, "dump", false, "x", '-'},
    {0x802F, "jump_if_zero", false, "kk", '-'},
    {0x8030, "jump_if_zero_keep", false, "kk", '*'},
    {0x8031, "store", false, "vk", '-'},
    {0x8032, "fetch", false, "x", 'v'},
    {0x8033, "op_equal", false, "vv", 'i'},
    {0x8034, "op_not_equal", false, "vv", 'i'},
    {0x8035, "op_less_equal", false, "vv", 'i'},
    {0x8036, "op_greater_equal", false, "vv", 'i'},
    {0x8037, "op_less_than", false, "vv", 'i'},
    {0x8038, "op_greater_than", false, "vv", 'i'},
    {0x8039, "op_add", false, "vv", '*'},
    {0x803A, "op_sub", false, "vv", '*'},
    {0x803B, "op_mul", false, "vv", '*'},
    {0x803C, "DIV", false, "vv", '*'},
    {0x803D, "MOD", false, "vv", 'i'},
    {0x803E, "op_and", false, "vv", 'i'},
    {0x803F, "op_or", false, "vv", 'i'},
    {0x8040, "op_bwand", false, "vv", 'i'},
    {0x8041, "op_bwor", false, "vv", 'i'},
    {0x8042, "op_bwxor", false, "vv", 'i'},
    {0x8043, "op_bwnot", false, "v", 'i'},
    {0x8044, "floor", false, "v", '*'},
    {0x8045, "op_not", false, "v", 'i'},
    {0x8046, "op_negate", false, "v", '*'},
    {0x8047, "wait", false, "i", '-'},
    {0x8048, "cancel", false, "i", '-'},
    {0x8049, "cancelall", false, "", '-'},
    {0x804A, "critical_start", false, "", '-'},
    {0x804B, "critical_done", false, "", '-'},
};

inline constexpr int kScriptCoreOpCount = static_cast<int>(sizeof(kScriptCoreOps) / sizeof(kScriptCoreOps[0]));

constexpr uint16_t kScriptFirstLibraryOp = 0x804C;  // the interface library's first opcode
constexpr uint16_t kScriptFirstGameOp = 0x80A1;     // the game library's first opcode
constexpr uint16_t kScriptLastOp = 0x824F;

// The libraries' entries, one per code word from kScriptFirstLibraryOp to kScriptLastOp in order.
// Opcodes that no library defines carry our own names ("undefined_80A3", "unassigned_807D") so
// listings still name them; they never get a handler.
extern const ScriptOpInfo kScriptLibraryOps[];
constexpr int kScriptLibraryOpCount = kScriptLastOp - kScriptFirstLibraryOp + 1;

// The catalogue entry of a code word (its low ten bits, as the opcode table indexes it), or null
// for a word outside the catalogue.
const ScriptOpInfo* scriptOpInfo(uint16_t word);
// The entry of a mnemonic: an exact match first, then one that differs only in case; where two
// opcodes share a name the lower one wins. Null when none matches.
const ScriptOpInfo* scriptOpByName(const char* name);
