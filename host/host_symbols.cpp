#include "host/host_symbols.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int host_symbol_name(uintptr_t address, char* name, int size)
{
    if (name == nullptr || size <= 0) {
        return 0;
    }
    name[0] = '\0';
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0) {
        return 0;
    }
    if (info.dli_sname != nullptr) {
        int status = -1;
        char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::snprintf(name, static_cast<size_t>(size), "%s", status == 0 && plain != nullptr ? plain : info.dli_sname);
        std::free(plain);
        return 1;
    }
    if (info.dli_fname == nullptr) {
        return 0;
    }
    const char* file = std::strrchr(info.dli_fname, '/');
    file = file != nullptr ? file + 1 : info.dli_fname;
    const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::snprintf(name, static_cast<size_t>(size), "%s+0x%lx", file, static_cast<unsigned long>(address - base));
    return 1;
}
