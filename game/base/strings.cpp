// Language string tables.
#include "game/base/strings.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "zwk/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSlots = 3;
constexpr int kBuffers = 4;
constexpr int kBufferSize = 1024;
constexpr int kNameLength = 31;

constexpr const char* kLanguages[kKeyboardLayouts] = {"en", "fr", "ge", "it", "sp"};

// One open table. A null file marks the slot as free. Returned texts live in buffers, so they
// depend on the slot array staying allocated.
struct Slot {
    char name[kNameLength + 1];
    DbFile* file;
    int32_t count;
    int next;
    char buffers[kBuffers][kBufferSize];
};

Slot* g_slots = nullptr;

DbFile* open_table(const char* baseName, const char* language, char* fileName, size_t size)
{
    char name[96];
    // Base "script" with "en" gives "scripten.SDB". The resolved path goes into fileName so that
    // stringsOpen can show it in its messages.
    std::snprintf(name, sizeof(name), "%s%s.%s", baseName, language, "SDB");
    std::snprintf(fileName, size, "%s", mainResolvePath(name));
    return trackedDbOpen(fileName, "rb", __FILE__, __LINE__);
}

// Leaves buffers and next alone, so texts already handed out stay readable until the slot's
// buffers are filled again.
void close_slot(Slot& slot)
{
    if (slot.file != nullptr) {
        trackedDbClose(slot.file);
    }
    slot.file = nullptr;
    slot.name[0] = '\0';
    slot.count = 0;
}

Slot* find_slot(const char* baseName)
{
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.file != nullptr && textSameNoCase(slot.name, baseName)) {
            return &slot;
        }
    }
    return nullptr;
}

}  // namespace

int stringsInit()
{
    if (g_slots != nullptr) {
        debug_print("stringsInit:  FAILED.  Already inited.\n");
        return 0;
    }
    // The parentheses zero the slots. Each file thus starts as null, which close_slot and
    // find_slot depend on.
    g_slots = new Slot[kSlots]();
    // A failed open does not fail the start: stringsGet tries again when a text of that table is
    // wanted.
    stringsOpen("oxb_");
    stringsOpen("script");
    return 1;
}

int stringsOpen(const char* baseName)
{
    if (g_slots == nullptr || baseName == nullptr) {
        return 0;
    }
    // With no slot free, the last one gives way. When both tables from stringsInit are open in
    // slots 0 and 1, further tables replace one another in slot 2. The old table is closed before
    // the new file is checked, so a failed open leaves the slot empty.
    Slot* slot = &g_slots[kSlots - 1];
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].file == nullptr) {
            slot = &g_slots[i];
            break;
        }
    }
    close_slot(*slot);

    const int layout = keyboard_get_layout();
    char fileName[96];
    // A layout out of range uses entry 0, English. A missing file in the chosen language gets a
    // second try in English below.
    DbFile* file = open_table(baseName, kLanguages[layout >= 0 && layout < kKeyboardLayouts ? layout : 0], fileName,
                              sizeof(fileName));
    if (file == nullptr) {
        file = open_table(baseName, "en", fileName, sizeof(fileName));
    }
    if (file == nullptr) {
        debug_print("stringsOpen:  ERROR opening %s (errno=%d).\n", fileName, errno);
        return 0;
    }
    // Magic, version and entry count are checked in file order. The slot is filled only after all
    // three pass, so the error exits have just the file to close.
    uint32_t magic = 0;
    if (db_read_be32(file, &magic) != 0 || magic != kSdbMagic) {
        debug_print("stringsOpen:  Invalid filetype for file %s.\n", fileName);
        trackedDbClose(file);
        return 0;
    }
    int32_t version = 0;
    if (db_read_be32(file, &version) != 0 || version != static_cast<int32_t>(kSdbVersion)) {
        debug_print("stringsOpen:  Invalid version (%d) for file %s.\n", version, fileName);
        trackedDbClose(file);
        return 0;
    }
    int32_t count = 0;
    if (db_read_be32(file, &count) != 0 || count < 0) {
        debug_print("stringsOpen:  Invalid entry count (%d) for file %s.\n", count, fileName);
        trackedDbClose(file);
        return 0;
    }
    slot->file = file;
    slot->count = count;
    std::snprintf(slot->name, sizeof(slot->name), "%.31s", baseName);
    slot->next = 0;
    return 1;
}

const char* stringsGet(const char* baseName, int entry)
{
    if (g_slots == nullptr || baseName == nullptr) {
        return nullptr;
    }
    Slot* slot = find_slot(baseName);
    // A miss opens the table on demand. Failures are not remembered, so each later request for a
    // missing table tries to open it again.
    if (slot == nullptr) {
        stringsOpen(baseName);
        slot = find_slot(baseName);
        if (slot == nullptr) {
            return nullptr;
        }
    }
    // The offset table holds one offset per entry: the count itself is one past the last.
    if (entry < 0 || entry >= slot->count) {
        debug_print("stringsGet:  numEntries less than specified entry %d.\n", entry);
        return nullptr;
    }
    // The offsets follow 12 header bytes, four bytes each: the one for entry 5 is at 12 + 20 = 32.
    // It counts from the start of the file and leads to a length, then the text.
    if (db_fseek(slot->file, 12 + 4 * entry, kDbSeekSet) != 0) {
        debug_print("stringsGet:  ERROR seeking to Offset entry %d (err=%d).\n", entry, errno);
        return nullptr;
    }
    int32_t offset = 0;
    if (db_read_be32(slot->file, &offset) != 0 || db_fseek(slot->file, offset, kDbSeekSet) != 0) {
        debug_print("stringsGet:  ERROR seeking to String entry %d (err=%d).\n", entry, errno);
        return nullptr;
    }
    uint32_t length = 0;
    if (db_read_be32(slot->file, &length) != 0) {
        debug_print("stringsGet:  ERROR reading String entry %d (err=%d).\n", entry, errno);
        return nullptr;
    }
    char* buffer = slot->buffers[slot->next];
    // A text of 3000 bytes is cut to 1023, which leaves room for the terminator. A short read is
    // not an error: the text ends after the bytes that arrived.
    const size_t wanted = length < kBufferSize - 1 ? length : kBufferSize - 1;
    const size_t got = db_fread(buffer, 1, wanted, slot->file);
    buffer[got] = '\0';
    // Advanced only on success, so a failed request does not use up one of the older texts.
    slot->next = (slot->next + 1) % kBuffers;
    return buffer;
}

int stringsClose()
{
    if (g_slots == nullptr) {
        return 0;
    }
    for (int i = 0; i < kSlots; ++i) {
        close_slot(g_slots[i]);
    }
    // The buffers go with the slots, so no text from stringsGet may be used after this.
    delete[] g_slots;
    g_slots = nullptr;
    return 1;
}
