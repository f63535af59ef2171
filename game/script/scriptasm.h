// Our own assembler and disassembler for compiled ".int" scripts, driven by the opcode catalogue.
// The assembler lays a file out as the interpreter expects: entry code at 0 that jumps to the
// program's entry, the seven return stubs at 20..41, a procedure table bracketed by a dummy entry
// at each end (so lookups by name never see them), the identifier and string blocks, then code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Assembles source text; on failure returns false with "line N: message" in *error.
bool scriptAssemble(const std::string& source, std::vector<uint8_t>* image, std::string* error);

// A readable listing of a compiled image: header, procedure table and code. Never fails: what
// does not decode is listed as raw words.
std::string scriptDisassemble(const uint8_t* image, size_t size);
