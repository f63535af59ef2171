/*
 * Parses star-system database files, big-endian IFF forms of type OXBS, which are read into memory
 * whole and walked chunk by chunk. One walker and one body-chunk reader serve two jobs: building
 * the full body list, and scanning a file for the name, location and star of its catalogue entry.
 * A body's parent follows from the chunks before it, and the list is reordered afterwards with the
 * parent indexes adjusted. The finished array and its texts belong to the caller.
 */
#include "game/space/system_file.h"

#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "game/space/galaxy.h"
#include "zwk/bytes.h"
#include "zwk/db.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// No star-system file comes near this; a bigger one is refused rather than read into memory.
constexpr int32_t kFileMax = 4 * 1024 * 1024;

// Packs the first character into the highest byte, which matches a tag read with be32: "FORM"
// becomes 0x464F524D. The array length of 5 makes a literal of another length fail to compile,
// hence the trailing space in short tags.
constexpr uint32_t fourcc(const char (&id)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8 | static_cast<uint8_t>(id[3]);
}

constexpr uint32_t kForm = fourcc("FORM");
constexpr uint32_t kOxbs = fourcc("OXBS");
constexpr uint32_t kName = fourcc("NAME");
constexpr uint32_t kQss = fourcc("QSS ");
constexpr uint32_t kSun = fourcc("SUN ");
constexpr uint32_t kPlan = fourcc("PLAN");
constexpr uint32_t kMoon = fourcc("MOON");
constexpr uint32_t kBelt = fourcc("BELT");

// An empty file succeeds with no bytes and is then turned down by the header test in walkChunks; a
// short read is a failure.
bool loadWhole(DbFile* file, std::vector<uint8_t>& bytes)
{
    const int32_t size = db_file_size(file);
    if (size < 0 || size > kFileMax) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    db_rewind(file);
    return size == 0 || db_fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// A length-prefixed string padded to four bytes; false (reader failed) when the length is
// negative or runs past the chunk.
bool readString(ByteReader& in, std::string& out)
{
    const auto length = static_cast<int32_t>(in.be32());
    if (!in.ok() || length < 0 || !in.has(static_cast<size_t>(length))) {
        in.fail();
        return false;
    }
    const uint8_t* p = in.bytes(static_cast<size_t>(length));
    out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    // Length 5 is followed by 3 padding bytes; for length 8 the outer remainder turns 4 into 0.
    const size_t pad = (4 - static_cast<size_t>(length) % 4) % 4;
    // Padding missing at the very end of a chunk costs nothing.
    if (in.has(pad)) {
        in.skip(pad);
    }
    return in.ok();
}

// Ok says that the header tags matched, not that the walk reached the end of the form.
enum class Header { Ok, NotIff, NotSystem };

// Walks the chunks of a form: fn(id, chunk reader) for each, in order; fn returns false to stop.
// A chunk whose size is negative or runs past the file ends the walk with a debug line.
template <typename Fn>
Header walkChunks(const std::vector<uint8_t>& bytes, const char* routine, const char* name, Fn fn)
{
    ByteReader in(bytes.data(), bytes.size());
    if (in.be32() != kForm || !in.ok()) {
        return Header::NotIff;
    }
    const auto formSize = static_cast<int32_t>(in.be32());
    if (in.be32() != kOxbs || !in.ok()) {
        return Header::NotSystem;
    }
    // The form size includes the four bytes of the form type, already read. A form with one
    // 20-byte chunk has size 4 + 8 + 20 = 32, and the counter reaches 32 after that chunk.
    int64_t counter = 4;
    while (counter < formSize) {
        const uint32_t id = in.be32();
        const auto size = static_cast<int32_t>(in.be32());
        if (!in.ok()) {
            debugPrintf("%s: %s ends inside a chunk header\n", routine, name);
            break;
        }
        if (size < 0 || !in.has(static_cast<size_t>(size))) {
            debugPrintf("%s: %s has a chunk of bad size %d\n", routine, name, size);
            break;
        }
        counter += static_cast<int64_t>(size) + 8;
        const size_t end = in.pos() + static_cast<size_t>(size);
        // This reader ends where the chunk does, so a field that would run into the next chunk
        // fails instead of reading it.
        ByteReader chunk(bytes.data(), end, in.pos());
        if (!fn(id, chunk)) {
            break;
        }
        // Goes to the chunk's end however much fn consumed, so a callback can skip a chunk by just
        // returning true.
        in.seek(end);
    }
    return Header::Ok;
}

// One decoded body chunk. orbit holds major, minor, angleA, angleB, focusOffset and period in file
// order, and is not filled for suns.
struct BodyChunk {
    float position[3];
    int32_t descriptor;
    std::string definition;
    std::string name;
    float orbit[6];
};

// The fields must be read in file order. On false, out may be partly filled.
bool readBodyChunk(ByteReader& in, bool orbiting, BodyChunk& out)
{
    // Orbiting chunks open with a 32-bit value that is not used but has to be consumed to reach
    // the position.
    if (orbiting) {
        in.be32();
    }
    for (float& v : out.position) {
        v = in.beFloat();
    }
    out.descriptor = static_cast<int32_t>(in.be32());
    if (!in.ok() || !readString(in, out.definition) || !readString(in, out.name)) {
        return false;
    }
    if (orbiting) {
        for (float& v : out.orbit) {
            v = in.beFloat();
        }
    }
    return in.ok();
}

char* copyText(const char* text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

// Parents are indexes, so both numbers change over in the same pass; the else keeps a parent just
// changed from a to b from being changed back. After swapping 2 and 3, a body whose parent was 3
// has parent 2.
void swapBodies(std::vector<SystemBody>& list, size_t a, size_t b)
{
    std::swap(list[a], list[b]);
    for (SystemBody& body : list) {
        if (body.parent == static_cast<int32_t>(a)) {
            body.parent = static_cast<int32_t>(b);
        } else if (body.parent == static_cast<int32_t>(b)) {
            body.parent = static_cast<int32_t>(a);
        }
    }
}

// Suns first in file order, then planets, every parent index still naming the same body.
void reorder(std::vector<SystemBody>& list)
{
    // slot is the next place to fill; a body standing in a sun's way goes to that sun's old place.
    size_t slot = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].type == kSystemBodySun) {
            if (k != slot) {
                swapBodies(list, k, slot);
            }
            ++slot;
        }
    }
    // Sun, planet A, moon of A, planet B becomes sun, A, B, moon, with the moon's parent still 1.
    // Moons and belts may change order among themselves.
    for (; slot + 1 < list.size(); ++slot) {
        if (list[slot].type == kSystemBodyPlanet) {
            continue;
        }
        size_t next = slot + 1;
        while (next < list.size() && list[next].type != kSystemBodyPlanet) {
            ++next;
        }
        if (next == list.size()) {
            break;
        }
        swapBodies(list, slot, next);
    }
}

}  // namespace

// The outputs are written only on success, so a caller's null list stays null on failure. The file
// is left open for the caller to close.
void spaceReadSystemBodies(DbFile* file, const char* name, SystemBody** bodies, int* count)
{
    std::vector<uint8_t> bytes;
    if (file == nullptr || !loadWhole(file, bytes)) {
        debugPrintf("spaceReadSystemFile: cannot read %s\n", name);
        return;
    }
    std::vector<SystemBody> list;
    // Indexes of the last sun and of the last planet or belt, -1 until one is met. Later bodies
    // take their parent from these, so the chunk order carries the hierarchy.
    int32_t lastSun = -1;
    int32_t lastPlanet = -1;
    const Header header = walkChunks(bytes, "spaceReadSystemFile", name, [&](uint32_t id, ByteReader& chunk) {
        const bool orbiting = id == kPlan || id == kMoon || id == kBelt;
        if (id != kSun && !orbiting) {
            return true;
        }
        BodyChunk c{};
        // Damage ends the walk, but the bodies read before it are kept and returned. No text has
        // been copied for this one yet.
        if (!readBodyChunk(chunk, orbiting, c)) {
            debugPrintf("spaceReadSystemFile: %s has a damaged body chunk\n", name);
            return false;
        }
        SystemBody body{};
        const auto index = static_cast<int32_t>(list.size());
        for (int i = 0; i < 3; ++i) {
            body.position[i] = c.position[i];
        }
        body.descriptor = c.descriptor;
        body.name = copyText(c.name.c_str());
        // A belt's model name stays null; the others get the object manager's definition for the
        // file's text.
        if (id != kBelt) {
            body.modelName = copyText(objmgrFindDefinition(c.definition.c_str()));
        }
        if (id == kSun) {
            body.type = kSystemBodySun;
            body.parent = -1;
            body.period = 1.0f;
            lastSun = index;
        } else {
            body.major = c.orbit[0];
            body.minor = c.orbit[1];
            body.angleA = c.orbit[2];
            body.angleB = c.orbit[3];
            body.focusOffset = c.orbit[4];
            body.period = c.orbit[5];
            if (id == kMoon) {
                body.type = kSystemBodyMoon;
                body.parent = lastPlanet;
            } else {
                body.type = id == kPlan ? kSystemBodyPlanet : kSystemBodyBelt;
                body.parent = lastSun;
                lastPlanet = index;
            }
        }
        list.push_back(body);
        return true;
    });
    // The walk did not start, so the list is empty and holds no texts to free.
    if (header == Header::NotIff) {
        debugPrintf("Invalid IFF file %s\n", name);
        return;
    }
    if (header == Header::NotSystem) {
        debugPrintf("Invalid Star System database file %s\n", name);
        return;
    }
    // This has to wait for the end of the walk, since lastSun and lastPlanet index the list in
    // file order.
    reorder(list);
    auto* out = static_cast<SystemBody*>(std::calloc(list.empty() ? 1 : list.size(), sizeof(SystemBody)));
    if (out == nullptr) {
        for (SystemBody& body : list) {
            std::free(body.modelName);
            std::free(body.name);
        }
        return;
    }
    // The shallow copy passes the text pointers to the array, so the list must not free them from
    // here on.
    std::copy(list.begin(), list.end(), out);
    *bodies = out;
    *count = static_cast<int>(list.size());
}

void spaceReadSystemFile(const char* fileName, SystemBody** bodies, int* count)
{
    if (fileName == nullptr) {
        return;
    }
    const char* path = interpretResolvePath(fileName);
    DbFile* file = trackedDbOpen(path, "rb", __FILE__, __LINE__);
    if (file == nullptr) {
        return;
    }
    spaceReadSystemBodies(file, path, bodies, count);
    trackedDbClose(file);
}

// Suits arrays made here and by the generator, since both use calloc and strdup. The count must be
// the one delivered with the array.
void spaceFreeBodyList(SystemBody* bodies, int count)
{
    if (bodies == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(bodies[i].modelName);
        std::free(bodies[i].name);
    }
    std::free(bodies);
}

// A field whose chunk is absent from the file keeps what the caller put in the entry.
int spaceScanSystemFile(DbFile* file, const char* name, SystemCatalogEntry* entry)
{
    std::vector<uint8_t> bytes;
    if (file == nullptr || !loadWhole(file, bytes)) {
        // Empty bytes fail the header test, so an unreadable file is reported as not IFF.
        bytes.clear();
    }
    const Header header = walkChunks(bytes, "spaceInit", name, [&](uint32_t id, ByteReader& chunk) {
        if (id == kName) {
            std::string text;
            if (!readString(chunk, text)) {
                debugPrintf("spaceInit: %s has a damaged name\n", name);
                return false;
            }
            std::snprintf(entry->name, sizeof entry->name, "%s", text.c_str());
        } else if (id == kQss) {
            // Three values each for quadrant, sector and system. The masks cut a sector of 5 to 1
            // and a system of 33 to 1, while the quadrant is stored as read; the key is computed
            // from the unmasked values.
            int32_t v[9];
            for (int32_t& value : v) {
                value = static_cast<int32_t>(chunk.be32());
            }
            if (!chunk.ok()) {
                debugPrintf("spaceInit: %s has a short location\n", name);
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                entry->location.quadrant[i] = v[i];
                entry->location.sector[i] = v[3 + i] & 3;
                entry->location.system[i] = v[6 + i] & 31;
            }
            entry->key = spaceLocationKey(&v[0], &v[3], &v[6]);
        } else if (id == kSun) {
            BodyChunk c{};
            if (!readBodyChunk(chunk, false, c)) {
                debugPrintf("spaceInit: %s has a damaged sun\n", name);
                return false;
            }
            // With several suns, the last one's descriptor stays.
            entry->star = c.descriptor;
        }
        return true;
    });
    if (header == Header::NotIff) {
        debugPrintf("Invalid iff file %s\n", name);
        return kSysScanNotIff;
    }
    if (header == Header::NotSystem) {
        debugPrintf("Invalid Solmarch System file %s\n", name);
        return kSysScanNotSystem;
    }
    // Also returned when a damaged chunk ended the walk early; fields set up to then stay.
    return kSysScanOk;
}
