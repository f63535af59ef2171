// libFuzzer target: arbitrary bytes as a ".kbf" binding set read into the three binding lists.
// Every accepted line must name an entry inside its list and a function of the table; the lists
// are blocks of exactly their size, so a write past one is caught by the sanitizer.
// The parts of the key module the reader calls are the plain ones below, which take the place
// of the shell's own.
// Fuzz layers: zwk game/base game/shell
#include "game/base/datafile.h"
#include "game/shell/key.h"
#include "game/shell/key_internal.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>
#include <cstdlib>

const char* mainResolvePath(const char* name)
{
    return name;
}

int* keyNewList(int n)
{
    int* list = static_cast<int*>(std::malloc(sizeof(int) * size_t(n)));
    for (int i = 0; i < n; ++i) {
        list[i] = -1;
    }
    return list;
}

void keyInstallBinding(int* list, int index, int function)
{
    list[index] = function;
}

void key_set_kind(int function, int kind)
{
    if (function < 0 || function >= kKeyFunctions || kind < kKeyKindAscii || kind > kKeyKindShift) {
        __builtin_trap();
    }
}

// Used only by the loader of key_files.cpp, which this target does not call.
void keyInstallDefaults(int**, int**, int**) {}
void keyPushSet(int*) {}
void keyEnableGameKeys(int) {}
void key_take_maps(int*, int*) {}
void key_clear_stack_and_maps() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("fuzz.kbf", data, size)) {
        return 0;
    }

    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    keyReadKbf("fuzz.kbf", &set, &direct, &shift);
    for (int* list : {set, direct, shift}) {
        std::free(list);
    }
    return 0;
}
