#include "game/ui/loadsave.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "zwk/db.h"

#include <cstdlib>
#include <cstring>

namespace {

bool append(char*** list, int count, const char* text)
{
    void* bigger = std::realloc(*list, sizeof(char*) * static_cast<size_t>(count + 1));
    if (bigger == nullptr) {
        return false;
    }
    *list = static_cast<char**>(bigger);
    (*list)[count] = strdup(text);
    return (*list)[count] != nullptr;
}

}  // namespace

int colonListRead(const char* fileName, char*** values, char*** keys, int* count, int checkFiles)
{
    if (values != nullptr) {
        *values = nullptr;
    }
    if (keys != nullptr) {
        *keys = nullptr;
    }
    int taken = 0;
    int keyCount = 0;
    int valueCount = 0;
    DbFile* file = fileName != nullptr ? trackedDbOpen(fileName, "r", __FILE__, __LINE__) : nullptr;
    if (file != nullptr) {
        char line[128];
        while (db_fgets(line, sizeof line, file) != nullptr && line[0] != '\0') {
            line[std::strcspn(line, "\n")] = '\0';
            line[std::strcspn(line, "\r")] = '\0';
            char* colon = std::strchr(line, ':');
            if (colon == nullptr) {
                debugPrintf("bad line in mission file '%s'\n", line);
                continue;
            }
            *colon = '\0';
            if (keys != nullptr) {
                DbEntry info{};
                if (checkFiles != 0 && db_file_info(mainResolvePath(line), &info) == -1) {
                    continue;
                }
                if (!append(keys, keyCount, line)) {
                    break;
                }
                ++keyCount;
            }
            if (values != nullptr) {
                if (!append(values, valueCount, colon + 1)) {
                    break;
                }
                ++valueCount;
            }
            ++taken;
        }
        trackedDbClose(file);
    }
    // A copy that failed leaves the arrays of equal length: the shorter one counts.
    if (keys != nullptr && keyCount < taken) {
        taken = keyCount;
    }
    if (values != nullptr && valueCount < taken) {
        taken = valueCount;
    }
    if (count != nullptr) {
        *count = taken;
    }
    return taken;
}

void colonListFree(char** list, int count)
{
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i]);
    }
    std::free(list);
}
