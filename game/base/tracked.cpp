/*
 * Wraps the opening and closing of files with a list of what is open, and holds texts for others
 * to read back. A successful tracked open puts a record on g_open, the matching close takes it
 * off, and trackedCloseAll closes what is left on the list. Overlay texts queue up in g_overlays
 * until they are cleared, while the prompt functions keep one copied question at a time. File
 * listings are sorted here, and debug text goes on to the debug target or to stderr. All this
 * state is shared and has no locking.
 */
#include "game/base/tracked.h"

#include "zwk/db.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One open file. Exactly one of dbFile and stream is set, which tells trackedCloseAll how to close
// it. name is an owned copy, or null if there was no memory for it. sourceFile is the caller's own
// pointer and must outlive the record, as a __FILE__ literal does.
struct OpenRecord {
    OpenRecord* next;
    DbFile* dbFile;
    std::FILE* stream;
    char* name;
    const char* sourceFile;
    int sourceLine;
};

struct Overlay {
    std::string text;
    int x;
    int y;
    int colour;
    float translucency;
};

constexpr size_t kOverlayMax = 255;
constexpr int kPromptAnswerMax = 47;

OpenRecord* g_open = nullptr;
std::vector<Overlay> g_overlays;
char* g_promptQuestion = nullptr;
int g_promptLength = 0;

void addRecord(DbFile* dbFile, std::FILE* stream, const char* name, const char* sourceFile, int sourceLine)
{
    auto* record = static_cast<OpenRecord*>(std::malloc(sizeof(OpenRecord)));
    // Without memory the file stays open and usable for the caller, but it is not counted and
    // trackedCloseAll does not reach it.
    if (record == nullptr) {
        return;
    }
    const size_t n = std::strlen(name) + 1;
    record->name = static_cast<char*>(std::malloc(n));
    if (record->name != nullptr) {
        std::memcpy(record->name, name, n);
    }
    record->dbFile = dbFile;
    record->stream = stream;
    record->sourceFile = sourceFile;
    record->sourceLine = sourceLine;
    record->next = g_open;
    g_open = record;
}

template <typename Match>
void removeRecord(Match match)
{
    // link is the address of the pointer that leads to a record, so removing the head needs no
    // special case. The search stops at the first match.
    for (OpenRecord** link = &g_open; *link != nullptr; link = &(*link)->next) {
        if (match(**link)) {
            OpenRecord* gone = *link;
            *link = gone->next;
            std::free(gone->name);
            std::free(gone);
            return;
        }
    }
}

bool byteOrder(const char* a, const char* b)
{
    // Byte values decide, so "Zeta" sorts before "alpha".
    return std::strcmp(a, b) < 0;
}

}  // namespace

DbFile* trackedDbOpen(const char* name, const char* mode, const char* sourceFile, int sourceLine)
{
    DbFile* file = db_fopen(name, mode);
    if (file != nullptr) {
        addRecord(file, nullptr, name, sourceFile, sourceLine);
    }
    return file;
}

int trackedDbClose(DbFile* file)
{
    const int result = db_fclose(file);
    if (file != nullptr) {
        removeRecord([file](const OpenRecord& r) { return r.dbFile == file; });
    }
    return result;
}

std::FILE* trackedFopen(const char* name, const char* mode, const char* sourceFile, int sourceLine)
{
    if (name == nullptr || mode == nullptr) {
        return nullptr;
    }
    char path[1024];
    if (!db_map_disk_path("", name, path, sizeof path)) {
        return nullptr;
    }
    std::FILE* stream = std::fopen(path, mode);
    if (stream != nullptr) {
        // The record keeps the name the caller gave, not the mapped path that was opened.
        addRecord(nullptr, stream, name, sourceFile, sourceLine);
    }
    return stream;
}

int trackedFclose(std::FILE* file)
{
    if (file == nullptr) {
        return -1;
    }
    // The record goes first, because the stream pointer is no longer valid for comparison after
    // fclose.
    removeRecord([file](const OpenRecord& r) { return r.stream == file; });
    return std::fclose(file);
}

int trackedOpenCount()
{
    int n = 0;
    for (const OpenRecord* r = g_open; r != nullptr; r = r->next) {
        ++n;
    }
    return n;
}

void trackedCloseAll()
{
    while (g_open != nullptr) {
        OpenRecord* r = g_open;
        // Each record is unlinked before its file is closed, newest first. The plain close
        // functions are used because the record is freed right here. Handles that callers still
        // hold are dead afterwards.
        g_open = r->next;
        if (r->dbFile != nullptr) {
            db_fclose(r->dbFile);
        }
        if (r->stream != nullptr) {
            std::fclose(r->stream);
        }
        std::free(r->name);
        std::free(r);
    }
}

// The caller gives the sorted list back through fileFreeDirList. Both an error and an empty result
// return null with a count of 0, so they cannot be told apart.
char** fileListDirs(const char* pattern, int* count)
{
    char** list = nullptr;
    const int n = db_list_dirs(pattern, &list);
    if (count != nullptr) {
        *count = n > 0 ? n : 0;
    }
    if (n <= 0) {
        return nullptr;
    }
    std::sort(list, list + n, byteOrder);
    return list;
}

// Works like fileListDirs, but the list goes back through fileFreeFileList.
char** fileListFiles(const char* pattern, int* count)
{
    char** list = nullptr;
    const int n = db_list_files(pattern, &list, nullptr, 0);
    if (count != nullptr) {
        *count = n > 0 ? n : 0;
    }
    if (n <= 0) {
        return nullptr;
    }
    std::sort(list, list + n, byteOrder);
    return list;
}

void fileFreeDirList(char** list)
{
    // This passes the address of the parameter, so the caller's own pointer is not changed and
    // must not be used again.
    db_free_dir_list(&list);
}

void fileFreeFileList(char** list)
{
    db_free_file_list(&list, nullptr);
}

void fileListsInit() {}

void fileListsShutdown() {}

void textOverlayPrintf(int x, int y, int colour, float translucency, const char* format, ...)
{
    if (format == nullptr) {
        return;
    }
    char text[kOverlayMax + 1];
    va_list args;
    va_start(args, format);
    // Longer texts are cut at 255 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_overlays.push_back(Overlay{text, x, y, colour, translucency});
}

int textOverlayCount()
{
    return int(g_overlays.size());
}

// An index out of range returns null and leaves the outputs untouched. Otherwise all four pointers
// are written and must not be null. The text belongs to the queue, so adding or clearing overlays
// can invalidate it.
const char* textOverlayAt(int index, int* x, int* y, int* colour, float* translucency)
{
    if (index < 0 || index >= int(g_overlays.size())) {
        return nullptr;
    }
    const Overlay& o = g_overlays[static_cast<size_t>(index)];
    *x = o.x;
    *y = o.y;
    *colour = o.colour;
    *translucency = o.translucency;
    return o.text.c_str();
}

void textOverlayClear()
{
    g_overlays.clear();
}

// Replaces any pending question; null just drops it. The old copy is freed before the new text is
// read, so question must not be the pointer from promptPendingQuestion. The returned copy stays
// owned here and lasts until the next request or promptClear.
const char* promptRequestString(const char* question, int maxLength)
{
    promptClear();
    if (question == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(question) + 1;
    g_promptQuestion = static_cast<char*>(std::malloc(n));
    if (g_promptQuestion == nullptr) {
        return nullptr;
    }
    std::memcpy(g_promptQuestion, question, n);
    g_promptLength = maxLength;
    return g_promptQuestion;
}

const char* promptPendingQuestion()
{
    return g_promptQuestion;
}

int promptPendingLength()
{
    // A request for 100 characters reports 47, one for 20 reports 20.
    return g_promptQuestion == nullptr ? 0 : std::min(g_promptLength, kPromptAnswerMax);
}

void promptClear()
{
    std::free(g_promptQuestion);
    g_promptQuestion = nullptr;
    g_promptLength = 0;
}

namespace {

// Hands one formatted line to the debug target chosen at start-up (the platform library's debug
// output); with none chosen the line is dropped unformatted.
void debugSend(const char* format, va_list args)
{
    if (debug_get_output() == nullptr) {
        return;
    }
    char line[1024];
    // Output past 1023 characters is cut to fit the buffer and its terminator.
    std::vsnprintf(line, sizeof line, format, args);
    debug_write(line);
}

}  // namespace

int debugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugSend(format, args);
    va_end(args);
    // Returns 1 even when no target is set and the line was dropped.
    return 1;
}

// Every category reaches the target: no category filter is offered at start-up.
int debugLog(int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugSend(format, args);
    va_end(args);
    return 1;
}

int mainDebuggerWrite(const char* text)
{
    if (text != nullptr) {
        // Goes to stderr whether or not a debug target is set. The text is not a format, so
        // percent signs print as they are.
        std::fputs(text, stderr);
    }
    return 0;
}
