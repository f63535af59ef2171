// libFuzzer target: arbitrary bytes as an encyclopedia index and a database file. The input's
// first zero byte splits it: the bytes before are appended to the index (after one line that names
// the database file), the bytes after are the database file. Every topic listed is looked up.
// Damage must give errors and skipped lines, never a crash or a read outside a line.
// The name resolver, tracked files and keyboard layout are the plain ones of plain_files.h.
// Fuzz layers: zwk game/base game/shell game/station
#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/station/encyclopedia.h"
#include "tests/fuzz/loose_file.h"
#include "tests/fuzz/plain_files.h"
#include "zwk/kb.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t indexSize = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    std::string index = "Entry:entry.dbe\n";
    index.append(reinterpret_cast<const char*>(data), indexSize);
    const size_t rest = zero != nullptr ? size - indexSize - 1 : 0;
    if (!fuzzfile::put("indexe.dbi", reinterpret_cast<const uint8_t*>(index.data()), index.size()) ||
        !fuzzfile::put("entry.dbe", zero != nullptr ? zero + 1 : data, rest)) {
        return 0;
    }
    libraryCreate("Fuzz");
    librarySetDatabaseLocation("Fuzz", nullptr);
    int count = 0;
    const char* const* topics = libraryGetTopics("Fuzz", &count);
    std::vector<std::string> names(topics, topics + count);
    names.push_back("Entry");
    for (const std::string& topic : names) {
        const LibraryEntry* entry = libraryGetEntry("Fuzz", topic.c_str());
        if (entry != nullptr) {
            if ((entry->crossrefCount > 0) != (entry->crossrefs != nullptr) ||
                (entry->text != nullptr && std::strlen(entry->text) > 1u << 20)) {
                __builtin_trap();
            }
            for (int i = 0; i < entry->crossrefCount; ++i) {
                if (std::strlen(entry->crossrefs[i]) > 511) {
                    __builtin_trap();
                }
            }
        }
    }
    libraryAddEntry("Fuzz", "Entry", "mine", nullptr, 0);
    libraryGetTopics("Fuzz", &count);
    libraryDeleteEntry("Fuzz", "Entry");
    libraryUnload("Fuzz");
    strmgrFree();
    return 0;
}
