/*
 * Keeps named variables and procedures in two static hash tables that are probed the same way, so
 * script programs can reach each other's data and code. A variable has to be declared before a
 * setter will accept it, and its text and owner name are heap copies held by its slot. Procedure
 * slots only borrow their program pointer, and the cleanup hook empties them. Saving serialises
 * the occupied variable slots into one buffer. Loading decodes record by record and merges through
 * the same declare and set path, so slots are worked out again from the names.
 */
#include "game/script/export.h"

#include "game/script/interpret.h"
#include "game/ui/winmgr.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An empty name marks a free slot. A non-null text is what marks a string value, so each change to
// a number has to release text first.
struct ExportVariable {
    char name[kExportNameMax + 1];
    // A heap copy of the declaring program's name, so it stays readable after that program is
    // gone; an empty string when no program declared the variable.
    char* owner;
    uint16_t tag;
    // Raw 32 bits read according to tag: a float is kept as its bit pattern, and a string leaves 0
    // here.
    uint32_t value;
    char* text;  // the owned copy of a string value
};

// The program pointer is borrowed, so the slot must be emptied before that program goes away. A
// null program means the slot holds no procedure.
struct ExportProcedure {
    char name[kExportNameMax + 1];
    ScriptProgram* program;
    int32_t arg_count;
    uint32_t body;
};

ExportVariable g_variables[kExportSlots];
ExportProcedure g_procedures[kExportSlots];

// 1013 is prime, so steps of 7 visit every slot once before coming back to the home slot. That is
// what lets the probe loops stop at home and conclude that the table has been searched completely.
constexpr int kProbeStep = 7;

// Folds ASCII letters only, whatever the locale, so hashes and comparisons do not change with the
// environment. Callers pass unsigned char values to keep high bytes from going negative.
int lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Names are compared as they are stored: at most 31 characters, without regard to case.
bool same_name(const char* stored, const char* name)
{
    for (int i = 0; i < kExportNameMax; ++i) {
        const int a = lower(static_cast<unsigned char>(stored[i]));
        const int b = lower(static_cast<unsigned char>(name[i]));
        if (a != b) {
            return false;
        }
        // Both strings end here, since a equals b. A difference in length has already shown up as
        // a mismatch between a NUL and a letter.
        if (a == 0) {
            return true;
        }
    }
    // All 31 characters matched, so a longer name equals its stored, cut form.
    return true;
}

void store_name(char* slot, const char* name)
{
    std::strncpy(slot, name, kExportNameMax);
    // strncpy writes no terminator when the name has 31 characters or more.
    slot[kExportNameMax] = 0;
}

char* copy_text(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Wraps by subtraction, which is enough because the step is smaller than the table: 1010 + 7 =
// 1017 becomes slot 4.
int next_slot(int slot)
{
    slot += kProbeStep;
    if (slot >= kExportSlots) {
        slot -= kExportSlots;
    }
    return slot;
}

// May stop at the first free slot because variables are never removed one at a time, only all
// together, so no hole can appear in the middle of a probe chain.
ExportVariable* find_variable(const char* name)
{
    const int home = static_cast<int>(exportHashName(name) % kExportSlots);
    int slot = home;
    do {
        ExportVariable& v = g_variables[slot];
        if (v.name[0] == 0) {
            return nullptr;
        }
        if (same_name(v.name, name)) {
            return &v;
        }
        slot = next_slot(slot);
    } while (slot != home);
    return nullptr;
}

// Returns the first free slot on the name's probe path, or null when the table is full. It does
// not look for the name itself, so callers search first or they would create a duplicate.
template <typename Slot>
Slot* free_slot(Slot* table, const char* name)
{
    const int home = static_cast<int>(exportHashName(name) % kExportSlots);
    int slot = home;
    do {
        if (table[slot].name[0] == 0) {
            return &table[slot];
        }
        slot = next_slot(slot);
    } while (slot != home);
    return nullptr;
}

// Unlike the variable search, this one walks past empty slots: the cleanup hook can free a slot in
// the middle of a chain, and a procedure stored beyond it must still be found. A miss therefore
// costs a pass over the whole table.
ExportProcedure* find_procedure(const char* name)
{
    const int home = static_cast<int>(exportHashName(name) % kExportSlots);
    int slot = home;
    do {
        ExportProcedure& p = g_procedures[slot];
        if (p.program != nullptr && same_name(p.name, name)) {
            return &p;
        }
        slot = next_slot(slot);
    } while (slot != home);
    return nullptr;
}

void clear_string(ExportVariable& v)
{
    std::free(v.text);
    v.text = nullptr;
}

bool is_string_tag(uint16_t tag)
{
    return (tag & kTagKindMask) == kTagString;
}

}  // namespace

// Stops after 31 characters and folds case, matching same_name, so names that compare equal start
// at the same slot. For "ab" or "AB": 97, then 97 * 9 + 98 = 971, which is home slot 971, with 978
// tried next. The shift feeds the top three bits back in before the multiplication pushes them
// out.
uint32_t exportHashName(const char* name)
{
    uint32_t h = 0;
    for (int i = 0; i < kExportNameMax && name[i] != 0; ++i) {
        h = h * 9 + (h >> 29) + static_cast<uint32_t>(lower(static_cast<unsigned char>(name[i])));
    }
    return h;
}

namespace {

// owner is null for a caller without a program: it may create the variable but never reset one.
int declare_owned(const char* owner, const char* name)
{
    // An empty name would look like a free slot and be taken over by the next declaration.
    if (name[0] == 0) {
        return 1;
    }
    ExportVariable* v = find_variable(name);
    if (v != nullptr) {
        // Only a program with the owner's name may declare the variable again, which resets it to
        // integer 0. The comparison is by name, so a reloaded program gets its variable back.
        if (v->owner == nullptr || owner == nullptr || !interpretSameNameIgnoringCase(v->owner, owner)) {
            return 1;
        }
        clear_string(*v);
        v->tag = kTagInt;
        v->value = 0;
        return 0;
    }
    v = free_slot(g_variables, name);
    if (v == nullptr) {
        return 1;
    }
    store_name(v->name, name);
    v->owner = copy_text(owner != nullptr ? owner : "");
    v->tag = kTagInt;
    v->value = 0;
    v->text = nullptr;
    return 0;
}

}  // namespace

int exportDeclareVariable(ScriptProgram* program, const char* name)
{
    return declare_owned(program != nullptr ? program->name : nullptr, name);
}

// Fails for an undeclared name. String values are resolved through the program and stored as a
// copy, because tag and value alone mean something only together with that program.
int exportSetFromScript(ScriptProgram* program, const char* name, uint16_t tag, uint32_t value)
{
    ExportVariable* v = find_variable(name);
    if (v == nullptr) {
        return 1;
    }
    if (is_string_tag(tag)) {
        const char* text = interpretGetString(program, tag, value);
        return exportSetString(name, text != nullptr ? text : "");
    }
    // Needed even for a number: exportGetForScript treats any leftover text as the value, whatever
    // the tag says.
    clear_string(*v);
    v->tag = tag;
    v->value = value;
    return 0;
}

int exportSetValue(const char* name, uint16_t tag, uint32_t value, const char* text)
{
    ExportVariable* v = find_variable(name);
    if (v == nullptr) {
        return 1;
    }
    if (is_string_tag(tag)) {
        return exportSetString(name, text != nullptr ? text : "");
    }
    clear_string(*v);
    v->tag = tag;
    v->value = value;
    return 0;
}

int exportSetString(const char* name, const char* text)
{
    ExportVariable* v = find_variable(name);
    if (v == nullptr) {
        return 1;
    }
    // Copied before the old text is freed, since the caller may pass the variable's own text, as
    // handed out by exportFindVariable.
    char* copy = copy_text(text);
    clear_string(*v);
    v->text = copy;
    v->tag = kTagDynString;
    v->value = 0;
    return 0;
}

// A string is added to the asking program's strings, and value is what that call returns, so it is
// meant for that program only.
int exportGetForScript(ScriptProgram* program, const char* name, uint16_t* tag, uint32_t* value)
{
    ExportVariable* v = find_variable(name);
    if (v == nullptr) {
        return 1;
    }
    *tag = v->tag;
    if (v->text != nullptr) {
        *tag = kTagDynString;
        *value = interpretAddString(program, v->text);
    } else {
        *value = v->value;
    }
    return 0;
}

int exportFindVariable(const char* name, uint16_t* tag, uint32_t* value, const char** text)
{
    ExportVariable* v = find_variable(name);
    if (v == nullptr) {
        *tag = 0;
        *value = 0;
        if (text != nullptr) {
            *text = nullptr;
        }
        return 0;
    }
    *tag = v->tag;
    *value = v->value;
    // The pointer belongs to the table and is valid only until the variable is next set, reset or
    // cleared.
    if (text != nullptr) {
        *text = v->text;
    }
    return 1;
}

// Exporting again from the same program updates the entry in place. A name held by another program
// is refused until that program's entries are dropped.
int exportExportProcedure(ScriptProgram* program, const char* name, uint32_t body, int32_t arg_count)
{
    if (name[0] == 0) {
        return 1;
    }
    ExportProcedure* p = find_procedure(name);
    if (p != nullptr && p->program != program) {
        return 1;
    }
    if (p == nullptr) {
        p = free_slot(g_procedures, name);
        if (p == nullptr) {
            return 1;
        }
        store_name(p->name, name);
    }
    p->program = program;
    p->arg_count = arg_count;
    p->body = body;
    return 0;
}

ScriptProgram* exportFindProcedure(const char* name, uint32_t* body, int32_t* arg_count)
{
    ExportProcedure* p = find_procedure(name);
    if (p == nullptr) {
        return nullptr;
    }
    *body = p->body;
    *arg_count = p->arg_count;
    return p->program;
}

// Builds one "name:TYPE:value" line per variable, in slot order. The caller releases the array and
// its lines with exportFreeList.
char** exportListVariables(int* count)
{
    int n = 0;
    for (const ExportVariable& v : g_variables) {
        n += v.name[0] != 0;
    }
    *count = n;
    // The extra zeroed entry ends the array with a null pointer.
    char** list = static_cast<char**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
    int i = 0;
    for (const ExportVariable& v : g_variables) {
        if (v.name[0] == 0) {
            continue;
        }
        std::string line = std::string(v.name) + ":";
        char number[64];
        const uint16_t kind = v.tag & kTagKindMask;
        if (kind == kTagInt) {
            std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(v.value));
            line += std::string("INT:") + number;
        } else if (kind == kTagFloat) {
            float f;
            // Copies the bits instead of converting the number: 0x3F800000 prints as
            // FLOAT:1.000000.
            std::memcpy(&f, &v.value, 4);
            std::snprintf(number, sizeof number, "%f", static_cast<double>(f));
            line += std::string("FLOAT:") + number;
        } else if (kind == kTagString) {
            line += std::string("STR:'") + (v.text != nullptr ? v.text : "") + "'";
        } else {
            std::snprintf(number, sizeof number, "Unkn(%u):%d", v.tag, static_cast<int32_t>(v.value));
            line += number;
        }
        list[i++] = copy_text(line.c_str());
    }
    return list;
}

void exportFreeList(char** list, int count)
{
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i]);
    }
    std::free(list);
}

void exportClearVariables()
{
    for (ExportVariable& v : g_variables) {
        clear_string(v);
        std::free(v.owner);
        // Blanking the name is what frees the slot; the two heap blocks must be released before
        // their pointers are overwritten.
        v = ExportVariable{};
    }
}

// Frees the heap copies but leaves name, tag and value, so the slots still count as occupied. The
// pointers are nulled so that a later exportClearVariables does not free them twice.
void exportReleaseVariables()
{
    for (ExportVariable& v : g_variables) {
        if (v.name[0] == 0) {
            continue;
        }
        clear_string(v);
        std::free(v.owner);
        v.owner = nullptr;
    }
}

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    bytes_put_le32(b, v);
    out.insert(out.end(), b, b + 4);
}

// The length includes the NUL: "ab" is written as 3 followed by three bytes, seven in all.
void put_text(std::vector<uint8_t>& out, const char* text)
{
    const size_t length = std::strlen(text) + 1;
    put_u32(out, static_cast<uint32_t>(length));
    out.insert(out.end(), text, text + length);
}

// A length-prefixed text of the file; the length counts the NUL, the text ends at the first NUL
// or at the length, whichever comes first.
bool take_text(ByteReader& in, std::string* text)
{
    const uint32_t length = in.le32();
    const uint8_t* bytes = in.bytes(length);
    if (!in.ok()) {
        return false;
    }
    const char* start = reinterpret_cast<const char*>(bytes);
    *text = std::string(start, length > 0 ? strnlen(start, length) : 0);
    return true;
}

// Either value or text is filled, depending on tag; the other keeps its default.
struct SavedRecord {
    uint16_t tag = 0;
    uint32_t value = 0;
    std::string text;
    std::string name;
    std::string owner;
};

// Fields must be read in the order exportSaveVariables writes them: slot, tag, value or text,
// name, owner. An integer "hp" owned by "a" takes 4 + 2 + 4 + 7 + 6 = 23 bytes.
bool take_record(ByteReader& in, SavedRecord* r)
{
    in.le32();  // the slot at the time of saving: the name finds the slot now
    r->tag = in.le16();
    // The tag decides which field follows, so it has to be known good before branching.
    if (!in.ok()) {
        return false;
    }
    if (is_string_tag(r->tag)) {
        if (!take_text(in, &r->text)) {
            return false;
        }
    } else {
        r->value = in.le32();
    }
    return take_text(in, &r->name) && take_text(in, &r->owner);
}

// Overwrites a variable that already exists and keeps its present owner; the saved owner is used
// only when the variable is created here.
void merge_record(const SavedRecord& r)
{
    const std::string name = r.name.substr(0, kExportNameMax);
    // The result is ignored because 1 also covers a variable that exists under another owner,
    // which still takes the saved value. The search below detects the case that matters, a table
    // without room.
    declare_owned(r.owner.c_str(), name.c_str());
    ExportVariable* v = find_variable(name.c_str());
    if (v == nullptr) {
        debug_print("exportLoadVariables: no free slot for %s, skipped\n", name.c_str());
        return;
    }
    if (is_string_tag(r.tag)) {
        exportSetString(name.c_str(), r.text.c_str());
        return;
    }
    clear_string(*v);
    v->tag = r.tag;
    v->value = r.value;
}

}  // namespace

int exportSaveVariables(DbFile* file)
{
    // Counted with the same test as the loop below, since the loader relies on this number to know
    // how many records follow.
    uint32_t used = 0;
    for (const ExportVariable& v : g_variables) {
        used += v.name[0] != 0;
    }
    std::vector<uint8_t> out;
    put_u32(out, used);
    for (int slot = 0; slot < kExportSlots; ++slot) {
        const ExportVariable& v = g_variables[slot];
        if (v.name[0] == 0) {
            continue;
        }
        put_u32(out, static_cast<uint32_t>(slot));
        uint8_t tag[2];
        bytes_put_le16(tag, v.tag);
        out.insert(out.end(), tag, tag + 2);
        if (is_string_tag(v.tag)) {
            put_text(out, v.text != nullptr ? v.text : "");
        } else {
            put_u32(out, v.value);
        }
        put_text(out, v.name);
        put_text(out, v.owner != nullptr ? v.owner : "");
    }
    if (file == nullptr || db_fwrite(out.data(), 1, out.size(), file) != out.size()) {
        debug_print("exportSaveVariables: could not write the saved variables\n");
        return 1;
    }
    return 0;
}

namespace {

// Reads the rest of the file into data; false (with a debug line) when it cannot.
bool read_saved(DbFile* file, std::vector<uint8_t>* data)
{
    if (file == nullptr) {
        return false;
    }
    // Sizes from the current position, not from the start of the file, so the caller can read
    // something ahead of the records.
    const int32_t start = db_ftell(file);
    const int32_t size = db_file_size(file);
    if (start < 0 || size < start) {
        debug_print("exportLoadVariables: cannot size the saved variables\n");
        return false;
    }
    data->resize(static_cast<size_t>(size - start));
    if (db_fread(data->data(), 1, data->size(), file) != data->size()) {
        debug_print("exportLoadVariables: could not read the saved variables\n");
        return false;
    }
    return true;
}

}  // namespace

// Leaves the file position moved by the read, so the caller must seek back before loading from the
// same handle.
int exportCheckVariables(DbFile* file)
{
    std::vector<uint8_t> data;
    if (!read_saved(file, &data)) {
        return 1;
    }
    ByteReader in(data.data(), data.size());
    const uint32_t count = in.le32();
    if (!in.ok()) {
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        SavedRecord record;
        // A count that is too high needs no separate limit: the reader runs out of bytes and the
        // loop ends here.
        if (!take_record(in, &record) || record.name.empty()) {
            return 1;
        }
    }
    return in.remaining() != 0 ? 1 : 0;
}

int exportLoadVariables(DbFile* file)
{
    if (file == nullptr) {
        return 1;
    }
    const int32_t start = db_ftell(file);
    const int32_t size = db_file_size(file);
    if (start < 0 || size < start) {
        debug_print("exportLoadVariables: cannot size the saved variables\n");
        return 1;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size - start));
    if (db_fread(data.data(), 1, data.size(), file) != data.size()) {
        debug_print("exportLoadVariables: could not read the saved variables\n");
        return 1;
    }
    ByteReader in(data.data(), data.size());
    const uint32_t count = in.le32();
    if (!in.ok()) {
        debug_print("exportLoadVariables: no record count\n");
        return 1;
    }
    int result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        windowGetInput();
        SavedRecord record;
        if (!take_record(in, &record)) {
            // A count or length beyond the end of the file: keep what came before it.
            debug_print("exportLoadVariables: record %u of %u is damaged, the rest is skipped\n", i + 1, count);
            return 1;
        }
        if (record.name.empty()) {
            debug_print("exportLoadVariables: record %u has no name, skipped\n", i + 1);
            // The nameless record was decoded completely, so the reader stands at the next one and
            // loading can go on, though the call still reports 1.
            result = 1;
            continue;
        }
        merge_record(record);
    }
    if (in.remaining() != 0) {
        debug_print("exportLoadVariables: %zu bytes after the last record\n", in.remaining());
        result = 1;
    }
    return result;
}

void exportCleanupHook(ScriptProgram* program)
{
    for (ExportProcedure& p : g_procedures) {
        // Free slots hold a null program, so the second test makes a null argument match nothing.
        if (p.program == program && program != nullptr) {
            p = ExportProcedure{};
        }
    }
}

void exportReset()
{
    exportClearVariables();
    // These slots own no heap memory, so overwriting them is enough.
    for (ExportProcedure& p : g_procedures) {
        p = ExportProcedure{};
    }
}
