// Our own assembler and disassembler for compiled ".int" scripts, driven by the opcode catalogue.
// The assembler lays a file out as the interpreter expects: entry code at 0 that jumps to the
// program's entry, the seven return stubs at 20..41, a procedure table bracketed by a dummy entry
// at each end (so lookups by name never see them), the identifier and string blocks, then code.
//
// Source syntax, one statement a line; ';' or '#' starts a comment, "label:" may lead a line:
//   .proc NAME ARGC [critical]   a procedure whose body starts here (table index = declaration order + 1)
//   .import NAME ARGC [critical] a procedure found by name in the export table when called
//   .entry                       where the entry code jumps (default: the first code)
//   MNEMONIC                     any opcode of the catalogue by name (DIV, MOD, op_add, fetch, ...)
//   push OPERAND                 push_immediate: 12, -3, 0x10 (int); 1.5, 2e3 (float); "text" (static
//                                string, \n \t \" \\ \xNN); @label (address); %proc (procedure index);
//                                $name (identifier offset, for the export opcodes)
//   pushraw WORD VALUE           push_immediate with any code word as the tag
//   op WORD / .word WORD         a raw 16-bit code word; .long VALUE a raw 32-bit word
//   callproc NAME                the call sequence: push @back, data_to_return, push %NAME, call, back:
//                                (arguments and their count pushed before)
//   leave                        the epilogue: data_to_return, pop_to_base, return_to_data, pop_base, return
// A procedure body starts with push_base and ends with leave, leaving one result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Assembles source text; on failure returns false with "line N: message" in *error.
bool scriptAssemble(const std::string& source, std::vector<uint8_t>* image, std::string* error);

// A readable listing of a compiled image: header, procedure table and code. Never fails: what
// does not decode is listed as raw words.
std::string scriptDisassemble(const uint8_t* image, size_t size);
