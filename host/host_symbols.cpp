/*
 * Turns a code address into readable text by trying sources in turn. dladdr finds the loaded
 * module and perhaps a dynamic symbol; failing that, the module's ELF file is parsed for its full
 * symbol table and searched by bisection. Parsed tables stay in g_modules, so later lookups in the
 * same module skip the file. If no symbol covers the address, the result is the module's file name
 * plus an offset.
 */
#include "host/host_symbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct FileSymbol {
    // As stored in the file: relative to the load base in position-independent modules, absolute
    // in others.
    uint64_t start;
    uint64_t size;
    std::string name;
};

// The function symbols of one module's own symbol table (static functions included, which the
// dynamic table lacks), sorted by address; read once per module file.
struct ModuleSymbols {
    std::string file;
    std::vector<FileSymbol> symbols;
};

// Grows by one entry per file name. Adding an entry may move the others, so a reference from
// symbols_of holds only until the next new module.
std::vector<ModuleSymbols> g_modules;

bool read_at(std::ifstream& in, uint64_t offset, void* out, size_t size, uint64_t file_size)
{
    // Compared by subtraction because offset + size could wrap. With a file of 100 bytes, offset
    // 90 and size 20, 20 > 10 refuses the read.
    if (offset > file_size || size > file_size - offset) {
        return false;
    }
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<bool>(in);
}

std::vector<FileSymbol> read_symbols(const char* path)
{
    std::vector<FileSymbol> out;
    // Opened at the end so that tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return out;
    }
    const auto file_size = static_cast<uint64_t>(in.tellg());
    Elf64_Ehdr eh{};
    if (!read_at(in, 0, &eh, sizeof eh, file_size) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr)) {
        return out;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (eh.e_shnum == 0 || !read_at(in, eh.e_shoff, sections.data(), sizeof(Elf64_Shdr) * eh.e_shnum, file_size)) {
        return out;
    }
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_SYMTAB || s.sh_link >= sections.size() || s.sh_entsize != sizeof(Elf64_Sym)) {
            continue;
        }
        const Elf64_Shdr& strings = sections[s.sh_link];
        // The extra zero byte ends a last name that lacks its own terminator.
        std::vector<char> names(strings.sh_size + 1, '\0');
        std::vector<Elf64_Sym> table(s.sh_size / sizeof(Elf64_Sym));
        if (!read_at(in, strings.sh_offset, names.data(), strings.sh_size, file_size) ||
            !read_at(in, s.sh_offset, table.data(), table.size() * sizeof(Elf64_Sym), file_size)) {
            continue;
        }
        for (const Elf64_Sym& sym : table) {
            // A zero value marks functions imported from elsewhere, which have no address here.
            if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC && sym.st_value != 0 && sym.st_name < strings.sh_size) {
                out.push_back({sym.st_value, sym.st_size, std::string(&names[sym.st_name])});
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const FileSymbol& a, const FileSymbol& b) { return a.start < b.start; });
    return out;
}

const std::vector<FileSymbol>& symbols_of(const char* file)
{
    for (const ModuleSymbols& m : g_modules) {
        if (m.file == file) {
            return m.symbols;
        }
    }
    // An unreadable or stripped file is stored with an empty list, so it is not opened again.
    g_modules.push_back({file, read_symbols(file)});
    return g_modules.back().symbols;
}

void put_name(const char* raw, char* name, int size)
{
    int status = -1;
    // Fails for plain C names, which are then written as they are. The result is malloc'd, hence
    // the free.
    char* plain = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::snprintf(name, static_cast<size_t>(size), "%s", status == 0 && plain != nullptr ? plain : raw);
    std::free(plain);
}

}  // namespace

int host_symbol_name(uintptr_t address, char* name, int size)
{
    if (name == nullptr || size <= 0) {
        return 0;
    }
    // Leaves an empty string for the returns of 0 that follow.
    name[0] = '\0';
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0) {
        return 0;
    }
    if (info.dli_sname != nullptr) {
        put_name(info.dli_sname, name, size);
        return 1;
    }
    if (info.dli_fname == nullptr) {
        return 0;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    const uint64_t offset = address - base;
    // The main program's name may be relative to a folder since left: read it through /proc. Its
    // program headers (from the auxiliary vector) say which module it is, wherever this code lives.
    Dl_info exe{};
    const bool main_program =
        dladdr(reinterpret_cast<void*>(getauxval(AT_PHDR)), &exe) != 0 && exe.dli_fbase == info.dli_fbase;
    const char* file = main_program || info.dli_fname[0] == '\0' ? "/proc/self/exe" : info.dli_fname;
    const std::vector<FileSymbol>& symbols = symbols_of(file);
    // The symbol at or below the address, by bisection; position-independent modules give
    // offsets, others absolute addresses.
    for (const uint64_t key : {offset, static_cast<uint64_t>(address)}) {
        // Finds the first symbol starting above key; the one before it is the candidate. With
        // starts 0x1000 and 0x1200, key 0x1210 steps back to 0x1200.
        auto it = std::upper_bound(symbols.begin(), symbols.end(), key,
                                   [](uint64_t k, const FileSymbol& s) { return k < s.start; });
        if (it != symbols.begin()) {
            --it;
            // A key in the gap after a function is refused. A symbol of size 0 still matches its
            // own first byte.
            if (key < it->start + std::max<uint64_t>(it->size, 1)) {
                put_name(it->name.c_str(), name, size);
                return 1;
            }
        }
    }
    const char* short_name = std::strrchr(info.dli_fname, '/');
    short_name = short_name != nullptr ? short_name + 1 : info.dli_fname;
    std::snprintf(name, static_cast<size_t>(size), "%s+0x%lx", short_name, static_cast<unsigned long>(offset));
    return 1;
}
