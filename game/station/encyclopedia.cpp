/*
 * Keeps named libraries of topics, each joining entries added in memory with entries read from
 * text files on request. Setting a library's location reads only an index that pairs topics with
 * files. A lookup tries the added entries first, then opens the file of the first matching index
 * line and parses it into the library's one disk slot, replacing what was there. Library names and
 * topics are compared without regard to case. Topic and file names are held as indices into the
 * shared string pool and have to be released when their owner goes.
 */
#include "game/station/encyclopedia.h"

#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The index's lines and a database file's topic line hold 79 characters, its other lines 511.
constexpr int kIndexLine = 80;
constexpr int kDatabaseLine = 512;

// Each line of the index owns one reference to both strings, given back in free_library. Nothing
// of the database file itself is read until the topic is looked up.
struct IndexEntry {
    int16_t topic;  // string-pool indices
    int16_t file;
    int32_t hidden;  // an added entry of the same topic exists
};

// Owns its location, entries and pool strings, but has no destructor for them: free_library must
// run before a Library is destroyed. A null location means that file names are resolved without a
// directory in front.
struct Library {
    char name[kLibraryNameMax + 1] = {};
    char* location = nullptr;
    std::vector<IndexEntry> index;
    std::vector<LibraryEntry> added;
    std::vector<int16_t> addedTopics;  // beside added, in the same order
    // The one slot for entries read from files. A lookup that no added entry answers frees and
    // refills it, so only the latest disk entry is valid.
    LibraryEntry disk = {};
    // The topic list: copies, so that the pool moving its block cannot leave them dangling.
    std::vector<std::string> topicNames;
    // Points into topicNames, so it has to be rebuilt whenever that vector changes.
    std::vector<const char*> topicList;
    bool topicsStale = true;
};

// Held by pointer: a returned disk entry stays where it is while other libraries are created.
std::vector<std::unique_ptr<Library>> g_libraries;

char* copy_text(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

// The keyboard layout picks the language of the files: 0 to 4 give e, f, g, i and s, and a layout
// outside that range gives e.
char language_letter()
{
    const int language = keyboard_get_layout();
    return "efgis"[language >= 0 && language < 5 ? language : 0];
}

Library* find_library(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& library : g_libraries) {
        if (strcasecmp(library->name, name) == 0) {
            return library.get();
        }
    }
    return nullptr;
}

// The result is valid for both added and addedTopics, or is -1. The topic must not be null, which
// the public functions check first.
int find_added(const Library& library, const char* topic)
{
    for (size_t i = 0; i < library.addedTopics.size(); ++i) {
        const char* text = strmgrGetString(library.addedTopics[i]);
        if (text != nullptr && strcasecmp(text, topic) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Leaves the entry with a null list and a count of 0, so it can be filled or freed again.
void free_crossrefs(LibraryEntry* entry)
{
    for (int i = 0; i < entry->crossrefCount; ++i) {
        std::free(entry->crossrefs[i]);
    }
    std::free(entry->crossrefs);
    entry->crossrefs = nullptr;
    entry->crossrefCount = 0;
}

// Stores a terminated copy of the first length characters, which need not end in a null
// themselves. Returns 0 when memory runs out, with the list still usable.
int append_crossref(LibraryEntry* entry, const char* text, size_t length)
{
    char* copy = static_cast<char*>(std::malloc(length + 1));
    auto* grown = static_cast<char**>(std::realloc(entry->crossrefs, sizeof(char*) * (entry->crossrefCount + 1)));
    if (copy == nullptr || grown == nullptr) {
        std::free(copy);
        // If only the copy failed, realloc may already have released the old block, so the entry
        // must take the new one even though nothing is added.
        if (grown != nullptr) {
            entry->crossrefs = grown;
        }
        return 0;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    entry->crossrefs = grown;
    entry->crossrefs[entry->crossrefCount++] = copy;
    return 1;
}

// Frees what the library points to but not the Library itself, which its unique_ptr deletes. The
// caller must drop the library right after, since its vectors still hold the released indices.
void free_library(Library* library)
{
    for (const IndexEntry& e : library->index) {
        strmgrReleaseString(e.topic);
        strmgrReleaseString(e.file);
    }
    for (size_t i = 0; i < library->added.size(); ++i) {
        libraryFreeEntry(&library->added[i]);
        strmgrReleaseString(library->addedTopics[i]);
    }
    libraryFreeEntry(&library->disk);
    std::free(library->location);
}

// A line without its line end (cut at the first line feed and the first carriage return); false
// at the end of the file.
bool read_line(DbFile* file, char* line, int size)
{
    if (db_fgets(line, size, file) == nullptr) {
        // Leaves an empty line at the end of the file, so that a caller that ignores the result
        // does not read stale text.
        line[0] = '\0';
        return false;
    }
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    return true;
}

// A database line, also without its trailing white space.
bool read_database_line(DbFile* file, char* line, int size)
{
    if (!read_line(file, line, size)) {
        return false;
    }
    size_t length = std::strlen(line);
    // A line of nothing but white space becomes empty here, which is what ends an entry's text in
    // read_entry.
    while (length > 0 && std::isspace(static_cast<unsigned char>(line[length - 1])) != 0) {
        line[--length] = '\0';
    }
    return true;
}

// The text after "keyword:" and its white space, or null (with the debug line) when the line
// does not begin with the keyword.
const char* after_keyword(const char* line, const char* keyword)
{
    const size_t length = std::strlen(keyword);
    // The keyword is matched in any case, but the colon must follow it directly: "Text:  Hull"
    // gives "Hull", while "text : Hull" is refused. The result points into the line and lasts
    // until the next read into that buffer.
    if (strncasecmp(line, keyword, length) != 0 || line[length] != ':') {
        debug_print("Badly formed database: read %s, expected %s\n", line, keyword);
        return nullptr;
    }
    const char* at = line + length + 1;
    while (*at == ' ' || *at == '\t') {
        ++at;
    }
    return at;
}

// An unknown word yields the same type as "none" but leaves the flag false. read_entry needs the
// difference, because only a real "none" lets the data line be left out.
int32_t type_of_word(const char* word, bool* none)
{
    struct Word {
        const char* text;
        int32_t type;
    };
    static constexpr Word kWords[] = {
        {"none", kLibTypeNone},         {"image", kLibTypeImage},   {"ship", kLibTypeShip},
        {"object", kLibTypeObject},     {"movie", kLibTypeMovie},   {"planet", kLibTypePlanet},
        {"system", kLibTypeSystem},
    };
    *none = false;
    for (const Word& w : kWords) {
        if (strcasecmp(word, w.text) == 0) {
            *none = w.type == kLibTypeNone;
            return w.type;
        }
    }
    return kLibTypeNone;
}

// Comma-separated names: white space after each comma skipped; a quoted name runs to its closing
// quote (commas included) and what follows it up to the next comma is dropped.
void parse_crossrefs(LibraryEntry* entry, const char* at)
{
    while (true) {
        while (*at == ' ' || *at == '\t') {
            ++at;
        }
        if (*at == '\0') {
            return;
        }
        const char* start = at;
        size_t length = 0;
        // The line "Hull, plating" old, Shield with quotes around the first name gives the two
        // names Hull, plating and Shield. An unclosed quote runs to the end of the line.
        if (*at == '"') {
            start = at + 1;
            const char* close = std::strchr(start, '"');
            length = close != nullptr ? static_cast<size_t>(close - start) : std::strlen(start);
            at = std::strchr(start + length, ',');
        } else {
            length = std::strcspn(at, ",");
            at += length;
            if (*at != ',') {
                at = nullptr;
            }
        }
        // Empty names, as between two commas, are passed over; running out of memory ends the list
        // with the names read so far.
        if (length > 0 && append_crossref(entry, start, length) == 0) {
            return;
        }
        if (at == nullptr) {
            return;
        }
        ++at;  // over the comma
    }
}

// Adds a line to the text, after a space if blank is set: "Hull" and "plate" need 4 + 5 + 1 and
// the terminator, 11 bytes. When realloc fails the old text stays in the entry, still owned by it.
bool append_text(LibraryEntry* entry, const char* line, bool blank)
{
    const size_t old = entry->text != nullptr ? std::strlen(entry->text) : 0;
    const size_t add = std::strlen(line);
    auto* grown = static_cast<char*>(std::realloc(entry->text, old + add + (blank ? 1 : 0) + 1));
    if (grown == nullptr) {
        return false;
    }
    char* at = grown + old;
    if (blank) {
        *at++ = ' ';
    }
    std::memcpy(at, line, add + 1);
    entry->text = grown;
    return true;
}

// Reads topic, type, data, crossref and text in that fixed order and returns 0 at the first line
// that does not fit. The entry must come in empty, as its text and data pointers are overwritten
// without being freed. After a failure it may be partly filled, and the caller still has to free
// it.
int read_entry(DbFile* file, LibraryEntry* entry, const char* topic)
{
    char line[kDatabaseLine];
    // The results of these reads need no check: a failed read leaves an empty line, which
    // after_keyword refuses.
    read_database_line(file, line, kIndexLine);
    const char* at = after_keyword(line, "topic");
    if (at == nullptr) {
        return 0;
    }
    std::string found = at;
    if (*at == '"') {
        found.assign(at + 1, std::strcspn(at + 1, "\""));
    }
    // Guards against an index line that names the wrong file for its topic.
    if (strcasecmp(found.c_str(), topic) != 0) {
        debug_print("Error, topic %s not equal to topic %s in database file\n", topic, found.c_str());
        return 0;
    }

    read_database_line(file, line, kDatabaseLine);
    if ((at = after_keyword(line, "type")) == nullptr) {
        return 0;
    }
    bool none = false;
    entry->type = type_of_word(at, &none);

    read_database_line(file, line, kDatabaseLine);
    // Any type word but "none" must be followed by a data line, even an unknown word, whose data
    // is then read past and not stored. After "none" a data line is optional and is skipped if
    // present; otherwise the line just read is already the crossref line.
    if (!none) {
        if ((at = after_keyword(line, "data")) == nullptr) {
            return 0;
        }
        if (entry->type != kLibTypeNone) {
            entry->data = copy_text(at);
        }
        read_database_line(file, line, kDatabaseLine);
    } else if (strncasecmp(line, "data", 4) == 0) {
        read_database_line(file, line, kDatabaseLine);
    }

    if ((at = after_keyword(line, "crossref")) == nullptr) {
        return 0;
    }
    parse_crossrefs(entry, at);

    read_database_line(file, line, kDatabaseLine);
    if ((at = after_keyword(line, "text")) == nullptr) {
        return 0;
    }
    entry->text = copy_text(at);
    if (entry->text == nullptr) {
        return 0;
    }
    // The text runs over as many lines as follow, up to the first blank line or the end of the
    // file.
    while (read_database_line(file, line, kDatabaseLine) && line[0] != '\0') {
        // Trailing white space was cut from each line, so a space is put between two of them
        // unless the new line brings its own at the front.
        const bool joined = line[0] == ' ' || line[0] == '\t';
        if (!append_text(entry, line, !joined)) {
            return 0;
        }
    }
    return 1;
}

// Reads the index lines "topic:file" (a topic may be quoted) into the library; bad lines skipped.
void read_index(Library* library, DbFile* file)
{
    char line[kIndexLine];
    while (read_line(file, line, sizeof line)) {
        // The first colon splits the line, inside quotes or not, so a topic in the index cannot
        // contain one.
        char* colon = std::strchr(line, ':');
        // A line with no file name would give no database name to read, so it is refused too.
        if (colon == nullptr || colon[1] == '\0') {
            debug_print("Badly formed line in index %s\n", line);
            continue;
        }
        *colon = '\0';
        char* topic = line;
        if (*topic == '"') {
            ++topic;
            topic[std::strcspn(topic, "\"")] = '\0';
        }
        const int topicIndex = strmgrAddString(topic);
        const int fileIndex = strmgrAddString(colon + 1);
        // An index line is kept only when both of its strings were stored, so a lookup never meets
        // half an entry.
        if (topicIndex < 0 || fileIndex < 0) {
            strmgrReleaseString(topicIndex);
            strmgrReleaseString(fileIndex);
            continue;
        }
        // An entry may have been added before the index is read; its index line is then marked at
        // once, so the topic is not listed twice.
        const int32_t hidden = find_added(*library, topic) >= 0 ? 1 : 0;
        library->index.push_back({static_cast<int16_t>(topicIndex), static_cast<int16_t>(fileIndex), hidden});
        library->topicsStale = true;
    }
}

}  // namespace

// Returns 1 only when a new library was made; 0 means no name was given or the name is already
// taken in any case.
int libraryCreate(const char* name)
{
    if (name == nullptr || find_library(name) != nullptr) {
        return 0;
    }
    auto library = std::make_unique<Library>();
    std::snprintf(library->name, sizeof library->name, "%s", name);
    // A cut name may now equal an existing one; it is the same library then.
    if (find_library(library->name) != nullptr) {
        return 0;
    }
    g_libraries.push_back(std::move(library));
    return 1;
}

// Reads the index for the current language and returns 0 if it cannot be opened. The new location
// stays set even then. Index lines from an earlier call are kept and the new ones are added behind
// them.
int librarySetDatabaseLocation(const char* name, const char* location)
{
    Library* library = find_library(name);
    if (library == nullptr) {
        debug_print("librarySetDatabaseLocation: Couldn't find library %s\n", name != nullptr ? name : "");
        return 0;
    }
    // Copied before the old location is freed, so the caller may pass text that lies in the old
    // one.
    char* copy = copy_text(location);
    std::free(library->location);
    library->location = copy;
    char indexName[kResolveMax + 1];
    if (library->location != nullptr) {
        std::snprintf(indexName, sizeof indexName, "%s/index%c.dbi", library->location, language_letter());
    } else {
        std::snprintf(indexName, sizeof indexName, "index%c.dbi", language_letter());
    }
    const char* path = mainResolvePath(indexName);
    DbFile* file = path[0] != '\0' ? trackedDbOpen(path, "rt", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        debug_print("librarySetDatabaseLocation: Couldn't find index file %s\n", path);
        return 0;
    }
    read_index(library, file);
    trackedDbClose(file);
    return 1;
}

int libraryUnload(const char* name)
{
    for (auto it = g_libraries.begin(); it != g_libraries.end(); ++it) {
        if (name != nullptr && strcasecmp((*it)->name, name) == 0) {
            // The contents have to be freed before the erase, which destroys only the Library
            // object. Entries and topic lists handed out from this library are invalid from here
            // on.
            free_library(it->get());
            g_libraries.erase(it);
            if (g_libraries.empty()) {
                g_libraries.shrink_to_fit();
            }
            return 1;
        }
    }
    return 0;
}

// Adds an entry or replaces the added entry of the same topic. A replacement starts without
// cross-references, so they have to be added again through libraryAddCrossref.
int libraryAddEntry(const char* name, const char* topic, const char* text, const char* data, int32_t type)
{
    Library* library = find_library(name);
    if (library == nullptr || topic == nullptr) {
        return 0;
    }
    // Type and data are kept only together: a type without data, or data with the type none,
    // leaves the entry with neither.
    const bool typed = data != nullptr && type != kLibTypeNone;
    // The copies are made before an old entry is freed, so text and data may come from the very
    // entry being replaced.
    LibraryEntry fresh = {copy_text(text), typed ? type : kLibTypeNone, typed ? copy_text(data) : nullptr, nullptr, 0};
    const int at = find_added(*library, topic);
    if (at >= 0) {
        libraryFreeEntry(&library->added[at]);
        library->added[at] = fresh;
    } else {
        const int topicIndex = strmgrAddString(topic);
        if (topicIndex < 0) {
            libraryFreeEntry(&fresh);
            return 0;
        }
        // This may move the entries, so pointers to added entries obtained earlier must not be
        // used after an add.
        library->added.push_back(fresh);
        library->addedTopics.push_back(static_cast<int16_t>(topicIndex));
    }
    for (IndexEntry& e : library->index) {
        const char* indexTopic = strmgrGetString(e.topic);
        if (indexTopic != nullptr && strcasecmp(indexTopic, topic) == 0) {
            e.hidden = 1;
        }
    }
    library->topicsStale = true;
    return 1;
}

// Works only on entries added in memory; for a topic known only from the index it returns 0.
int libraryAddCrossref(const char* name, const char* topic, const char* crossref)
{
    Library* library = find_library(name);
    if (library == nullptr || topic == nullptr || crossref == nullptr) {
        return 0;
    }
    const int at = find_added(*library, topic);
    if (at < 0) {
        return 0;
    }
    return append_crossref(&library->added[at], crossref, std::strlen(crossref));
}

int libraryDeleteEntry(const char* name, const char* topic)
{
    Library* library = find_library(name);
    if (library == nullptr || topic == nullptr) {
        return 0;
    }
    const int at = find_added(*library, topic);
    if (at < 0) {
        return 0;
    }
    libraryFreeEntry(&library->added[at]);
    strmgrReleaseString(library->addedTopics[at]);
    // Both vectors lose the same position, or every later entry would be paired with the wrong
    // topic. The entries behind it move down, so pointers to them become wrong.
    library->added.erase(library->added.begin() + at);
    library->addedTopics.erase(library->addedTopics.begin() + at);
    if (library->added.empty()) {
        library->added.shrink_to_fit();
        library->addedTopics.shrink_to_fit();
    }
    library->topicsStale = true;
    return 1;
}

// Returns an entry that the library keeps owning. An added entry stays valid until entries are
// added or deleted, a disk entry until the next lookup that reaches the disk slot.
const LibraryEntry* libraryGetEntry(const char* name, const char* topic)
{
    Library* library = find_library(name);
    if (library == nullptr || topic == nullptr) {
        return nullptr;
    }
    const int at = find_added(*library, topic);
    if (at >= 0) {
        return &library->added[at];
    }
    // Done even if the topic then turns out to be unknown, so the former disk entry is gone after
    // a failed lookup as well.
    libraryFreeEntry(&library->disk);
    for (const IndexEntry& e : library->index) {
        const char* indexTopic = strmgrGetString(e.topic);
        if (indexTopic == nullptr || strcasecmp(indexTopic, topic) != 0) {
            continue;
        }
        const char* file = strmgrGetString(e.file);
        if (file == nullptr) {
            return nullptr;
        }
        // Copies: reading may intern strings, which moves the pool's texts.
        const std::string fileName = file;
        const std::string topicName = indexTopic;
        // Only the first index line for the topic is tried; if its file cannot be read, later
        // lines with the same topic are not considered.
        if (findDiskEntry(&library->disk, library->location, fileName.c_str(), topicName.c_str()) != 0) {
            return &library->disk;
        }
        return nullptr;
    }
    return nullptr;
}

// Goes through libraryGetEntry, so it may read a file and replace the disk entry. The list belongs
// to the entry found and is valid only as long as that entry is; without cross-references the
// result is null and the count 0.
char* const* libraryGetCrossrefs(const char* name, const char* topic, int* count)
{
    const LibraryEntry* entry = libraryGetEntry(name, topic);
    const bool has = entry != nullptr && entry->crossrefCount > 0;
    if (count != nullptr) {
        *count = has ? entry->crossrefCount : 0;
    }
    return has ? entry->crossrefs : nullptr;
}

// Lists added topics and the index topics they do not hide, sorted without regard to case. The
// array belongs to the library and holds until the first call after its topics change, or until it
// is unloaded.
const char* const* libraryGetTopics(const char* name, int* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    Library* library = find_library(name);
    if (library == nullptr || (library->added.empty() && library->index.empty())) {
        return nullptr;
    }
    // Rebuilt whenever entries came or went, even when their number did not change: a kept list
    // would still name a deleted topic.
    if (library->topicsStale) {
        library->topicNames.clear();
        for (int16_t topic : library->addedTopics) {
            const char* text = strmgrGetString(topic);
            library->topicNames.emplace_back(text != nullptr ? text : "");
        }
        for (const IndexEntry& e : library->index) {
            const char* text = strmgrGetString(e.topic);
            if (e.hidden == 0 && text != nullptr) {
                library->topicNames.emplace_back(text);
            }
        }
        std::stable_sort(library->topicNames.begin(), library->topicNames.end(),
                         [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        // The pointers are taken only after the names are complete and sorted, since growing the
        // vector or moving a string can change where its characters lie.
        library->topicList.clear();
        for (const std::string& topic : library->topicNames) {
            library->topicList.push_back(topic.c_str());
        }
        library->topicsStale = false;
    }
    if (count != nullptr) {
        *count = static_cast<int>(library->topicList.size());
    }
    return library->topicList.empty() ? nullptr : library->topicList.data();
}

// Reads one topic from one file straight into the entry, which must be empty beforehand. It
// returns 1 only if the whole entry was read; after a 0 the entry may hold parts that still need
// libraryFreeEntry.
int findDiskEntry(LibraryEntry* entry, const char* location, const char* fileName, const char* topic)
{
    if (entry == nullptr || fileName == nullptr || fileName[0] == '\0' || topic == nullptr) {
        return 0;
    }
    char name[kResolveMax + 1];
    if (location != nullptr) {
        std::snprintf(name, sizeof name, "%s/%s", location, fileName);
    } else {
        std::snprintf(name, sizeof name, "%s", fileName);
    }
    // One name in the index serves every language: its last letter is the language's.
    const size_t length = std::strlen(name);
    // With layout 2, "ships.dbe" becomes "ships.dbg". The name cannot be empty here, because an
    // empty file name was refused above.
    name[length - 1] = language_letter();
    const char* path = mainResolvePath(name);
    DbFile* file = path[0] != '\0' ? trackedDbOpen(path, "rt", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        debug_print("findDiskEntry: Couldn't find database file %s\n", path);
        return 0;
    }
    const int result = read_entry(file, entry, topic);
    trackedDbClose(file);
    return result;
}

// Also right for an entry that is empty or only partly read, as free accepts null. The entry is
// reset afterwards, so freeing it twice does no harm, but the struct itself stays the caller's.
void libraryFreeEntry(LibraryEntry* entry)
{
    std::free(entry->text);
    std::free(entry->data);
    free_crossrefs(entry);
    *entry = LibraryEntry{};
}

// The contents are freed first, because clearing the vector deletes only the Library objects. All
// entries, cross-references and topic lists handed out before become invalid.
void libraryFreeAll()
{
    for (const auto& library : g_libraries) {
        free_library(library.get());
    }
    g_libraries.clear();
    g_libraries.shrink_to_fit();
}

void libraryResetAll()
{
    libraryFreeAll();
}

int libraryCount()
{
    return static_cast<int>(g_libraries.size());
}
