/*
 * Loads a ship type's attack points from a big-endian binary file into a linked list and writes
 * them back in the same layout. Read takes the whole file into memory and parses it through a
 * cursor that refuses to pass the end, so a cut file ends in a failed result. Each point and entry
 * is linked in before its fields are read, which keeps a half-read one owned by the list. Since
 * both go in at the front, the lists in memory run in the reverse of file order.
 */
#include "game/ai/targeting/atkfile.h"

#include "game/ai/targeting/attackpoint.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file's bytes, read whole at the start: the points are parsed from memory.
struct Bytes {
    // The cursor borrows the buffer that Read holds, so that buffer must outlive the parse.
    const uint8_t* at = nullptr;
    size_t left = 0;
};

// The two bytes are sign-extended, so FF FE reads as -2 and FF FF as -1. With too few bytes left,
// neither the value nor the cursor changes.
bool readShort(Bytes& in, int32_t* value)
{
    if (in.left < 2) {
        return false;
    }
    *value = static_cast<int16_t>(static_cast<uint16_t>(in.at[0] << 8 | in.at[1]));
    in.at += 2;
    in.left -= 2;
    return true;
}

bool readFloat(Bytes& in, float* value)
{
    if (in.left < 4) {
        return false;
    }
    // The word is put together from single bytes, so the result does not depend on the byte order
    // of the machine; memcpy then carries the bit pattern into the float unchanged.
    const uint32_t bits = static_cast<uint32_t>(in.at[0]) << 24 | static_cast<uint32_t>(in.at[1]) << 16 |
                          static_cast<uint32_t>(in.at[2]) << 8 | static_cast<uint32_t>(in.at[3]);
    std::memcpy(value, &bits, sizeof bits);
    in.at += 4;
    in.left -= 4;
    return true;
}

void writeShort(DbFile* file, int32_t value)
{
    // Only the low 16 bits are kept: values from -32768 to 32767 come back unchanged through
    // readShort, while 40000 would come back as -25536.
    db_write_be16(file, static_cast<uint16_t>(value & 0xFFFF));
}

// The ten lists in file order: in-arc then close, for phasers, photons 0..2, special.
std::vector<int32_t>* fileList(AttackInfo* a, int k)
{
    // Even k picks an in-arc list and odd k the close list of the same group, so k = 4 is inArc[2]
    // and k = 5 is close[2]. readPoint and Write both go through this mapping, which keeps their
    // order the same.
    return k % 2 == 0 ? &a->inArc[k / 2] : &a->close[k / 2];
}

const std::vector<int32_t>* fileList(const AttackInfo* a, int k)
{
    return k % 2 == 0 ? &a->inArc[k / 2] : &a->close[k / 2];
}

// One point after its creation; false at a cut or a damaged count.
bool readPoint(Bytes& in, AttackInfo* a)
{
    for (double& p : a->position) {
        float f = 0.0f;
        if (!readFloat(in, &f)) {
            return false;
        }
        p = f;
    }
    for (int32_t& i : a->nearestPath) {
        if (!readShort(in, &i)) {
            return false;
        }
    }
    if (!readShort(in, &a->nearestLocation) || !readShort(in, &a->nearestPolygon)) {
        return false;
    }
    for (int k = 0; k < 2 * kAttackGroups; ++k) {
        int32_t count = 0;
        if (!readShort(in, &count) || count < 0) {
            return false;
        }
        std::vector<int32_t>* list = fileList(a, k);
        // A count is at most 32767, so a damaged one can claim only a small block before the reads
        // run out of bytes.
        list->assign(static_cast<size_t>(count), 0);
        for (int32_t& i : *list) {
            if (!readShort(in, &i)) {
                return false;
            }
        }
    }
    int32_t entries = 0;
    if (!readShort(in, &entries)) {
        return false;
    }
    // A negative entry count is not refused as a list count is: the loop does not run and the
    // point has no entries.
    for (int32_t n = 0; n < entries; ++n) {
        auto* e = new RTargetInfo;
        e->next = a->entries;
        a->entries = e;
        int32_t reserved = 0;
        for (int32_t& i : e->path) {
            if (!readShort(in, &i)) {
                return false;
            }
        }
        // The short between the path and the location is read to step over it and then dropped;
        // Write puts a 0 there to keep the layout.
        if (!readShort(in, &reserved) || !readShort(in, &e->location) || !readShort(in, &e->polygon) ||
            !readShort(in, &e->shield)) {
            return false;
        }
    }
    return true;
}

}  // namespace

AttackInfoList::~AttackInfoList()
{
    FreePoints();
}

void AttackInfoList::SetFileName(const char* name)
{
    // A name longer than the buffer is cut but still terminated, and null becomes an empty name.
    std::snprintf(fileName, sizeof fileName, "%s", name != nullptr ? name : "");
}

void AttackInfoList::FreePoints()
{
    while (head != nullptr) {
        // The next pointer is saved before its owner is deleted. The head ends up null, so the
        // list can be filled again or freed twice.
        AttackInfo* n = head->next;
        delete head;
        head = n;
    }
}

// New points go in front of those the list already holds, so a caller that wants only the file's
// points calls FreePoints first. After a result of 0 the list may still hold the points parsed so
// far.
int AttackInfoList::Read()
{
    DbFile* file = trackedDbOpen(fileName, "rb", __FILE__, __LINE__);
    debug_print("Reading attack file %s\n", fileName);
    if (file == nullptr) {
        return 0;
    }
    // A cut file yields the bytes that are there; the parse below stops where they end.
    const int32_t size = db_file_size(file);
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0u);
    // An empty file or a size below 1 leaves the cursor with 0 bytes, and the version read then
    // fails.
    Bytes in{bytes.data(), bytes.empty() ? 0u : db_fread(bytes.data(), 1, bytes.size(), file)};
    trackedDbClose(file);
    int32_t version = 0;
    int32_t count = 0;
    int ok = 0;
    // A negative point count is damage, not a type without points: the points are made anew.
    if (readShort(in, &version) && version == kAtkVersion && readShort(in, &count) && count >= 0) {
        // A count of 0 is a success that adds no points.
        ok = 1;
        for (int32_t n = 0; n < count; ++n) {
            auto* a = new AttackInfo;
            a->next = head;
            head = a;
            if (!readPoint(in, a)) {
                ok = 0;
                break;
            }
        }
    }
    return ok;
}

void AttackInfoList::Write() const
{
    // A read-only copy is replaced; the folder beside the packed ship files may not exist yet.
    if (db_prepare_write(fileName) == 0) {
        debug_print("Made %s writable\n", fileName);
    }
    DbFile* file = trackedDbOpen(fileName, "wb", __FILE__, __LINE__);
    debug_print("Writing file %s\n", fileName);
    if (file == nullptr) {
        return;
    }
    // Each count stands before its items in the file, so a linked list is walked once to count and
    // again to write.
    int32_t count = 0;
    for (const AttackInfo* a = head; a != nullptr; a = a->next) {
        ++count;
    }
    writeShort(file, kAtkVersion);
    writeShort(file, count);
    for (const AttackInfo* a = head; a != nullptr; a = a->next) {
        for (double p : a->position) {
            // Positions are doubles in memory but floats in the file, so a value read back may
            // differ slightly from the one written.
            db_write_be32(file, static_cast<float>(p));
        }
        for (int32_t i : a->nearestPath) {
            writeShort(file, i);
        }
        writeShort(file, a->nearestLocation);
        writeShort(file, a->nearestPolygon);
        for (int k = 0; k < 2 * kAttackGroups; ++k) {
            const std::vector<int32_t>* list = fileList(a, k);
            writeShort(file, static_cast<int32_t>(list->size()));
            for (int32_t i : *list) {
                writeShort(file, i);
            }
        }
        int32_t entries = 0;
        for (const RTargetInfo* e = a->entries; e != nullptr; e = e->next) {
            ++entries;
        }
        writeShort(file, entries);
        for (const RTargetInfo* e = a->entries; e != nullptr; e = e->next) {
            for (int32_t i : e->path) {
                writeShort(file, i);
            }
            writeShort(file, 0);
            writeShort(file, e->location);
            writeShort(file, e->polygon);
            writeShort(file, e->shield);
        }
    }
    trackedDbClose(file);
}
