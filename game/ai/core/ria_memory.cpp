/*
 * Keeps learned weights in a three-level tree of directories, files and nodes, and moves them to
 * and from ".mem" files in a big-endian format. Each level owns the one below, so deleting a
 * directory deletes its files and their nodes, while three global lists also link the records of
 * each kind across owners. Making a file record reads its data at once; a lookup that finds no
 * matching node adds one with random weights and marks the file as altered, so that a later
 * SaveAll writes it. Reading checks the header names and refuses a damaged node, and writing goes
 * through a temporary file. Names are compared without regard to ASCII case throughout.
 */
#include "game/ai/core/ria_memory.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "game/ai/motion/rmath.h"
#include "game/script/interpret.h"
#include "game/base/tracked.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

// Heads of the intrusive lists, newest record first. New records are pushed at the front and each
// destructor unlinks its own, so a loop that deletes records must take the head afresh each time
// instead of stepping from a deleted one.
RMemoryDirectory* gDirectories = nullptr;
RMemoryFile* gFiles = nullptr;
RMemoryNode* gNodes = nullptr;

// Texts in the file end at a NUL that comes within this many bytes.
constexpr size_t kStoredTextMax = 128;

// Folds only the letters A to Z, so 'A' (65) becomes 97 and equals 'a', while bytes above 127 must
// match exactly. Both arguments must be non-null and end in a NUL. Because lookups use this,
// "Ships" and "ships" name the same record.
bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb) {
            return false;
        }
        // The folded bytes are equal here, and only NUL folds to 0, so both names end together. A
        // name that is a prefix of the other has already failed the comparison above.
        if (ca == 0) {
            return true;
        }
    }
}

// Copies name into a field of max characters and a NUL; a longer name is refused.
bool CopyName(char* field, size_t max, const char* name, const char* what)
{
    const size_t length = std::strlen(name);
    // max leaves out the NUL: with a 32-byte field and max 31, a name of 31 characters fits and
    // one of 32 is refused. Refusing instead of cutting keeps two long names from becoming one
    // record.
    if (length > max) {
        debug_print("Memory %s name %.40s... longer than %d characters\n", what, name, static_cast<int>(max));
        return false;
    }
    std::memcpy(field, name, length + 1);
    return true;
}

// A stored text: the bytes up to a NUL within the first kStoredTextMax. Null when none comes
// (or, with endEndsText, the text runs to the end of the data and is taken as a whole).
const char* ReadText(ByteReader& in, std::vector<char>& text, bool endEndsText)
{
    text.clear();
    for (;;) {
        if (!in.has(1)) {
            // Only a reader still in good state may end a text by running out of data; an earlier
            // failure must not pass for a text. The NUL is added because callers use the result as
            // a C string. The pointer belongs to the text vector and is valid only until that
            // vector changes.
            if (endEndsText && in.ok()) {
                text.push_back('\0');
                return text.data();
            }
            in.fail();
            return nullptr;
        }
        const char c = static_cast<char>(in.u8());
        text.push_back(c);
        if (c == '\0') {
            return text.data();
        }
        // The NUL test comes first, so a NUL as the 128th byte is still accepted and the longest
        // text is 127 characters. 128 bytes without a NUL fail the reader, which stops damaged
        // data from being swallowed as one huge name.
        if (text.size() >= kStoredTextMax) {
            in.fail();
            return nullptr;
        }
    }
}

void PutText(std::vector<uint8_t>& out, const char* text)
{
    const size_t length = std::strlen(text);
    // The terminating NUL is written too, since ReadText finds the end of a text by it.
    out.insert(out.end(), text, text + length + 1);
}

// High byte first whatever the machine's own order: the version 101 is stored as 0x00 0x65.
void PutBe16(std::vector<uint8_t>& out, uint16_t v)
{
    uint8_t b[2];
    bytes_put_be16(b, v);
    out.insert(out.end(), b, b + 2);
}

void PutFloat(std::vector<uint8_t>& out, double v)
{
    // Weights are doubles in memory but single precision on disk, so a save and reload rounds
    // them: 0.1 comes back as about 0.1000000015. The bits are copied with memcpy because reading
    // a float through an integer pointer is undefined behaviour.
    const float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    uint8_t b[4];
    bytes_put_be32(b, bits);
    out.insert(out.end(), b, b + 4);
}

const char* Resolve(const char* name)
{
    const char* resolved = interpretResolvePath(name);
    return resolved != nullptr ? resolved : name;
}

// Where the file database keeps a written name on disk.
bool DiskPath(const char* name, char* out, size_t size)
{
    const DbDatabase* database = db_get_current_database();
    if (database == nullptr) {
        return false;
    }
    // A leading '@' is dropped and the rest is mapped without a patch directory. Other names can
    // be mapped only when the current database has one; otherwise there is no disk path and the
    // caller has to give up.
    if (name[0] == '@') {
        return db_map_disk_path("", name + 1, out, size);
    }
    return database->patch != nullptr && db_map_disk_path(database->patch, name, out, size);
}

// The whole of an open file; false when it cannot all be read.
bool LoadAll(DbFile* file, std::vector<uint8_t>& data)
{
    const int32_t size = db_file_size(file);
    if (size < 0) {
        return false;
    }
    data.resize(static_cast<size_t>(size));
    // An empty file counts as fully read without a call to db_fread. It is turned away later, when
    // the version is missing.
    return size == 0 || db_fread(data.data(), 1, data.size(), file) == data.size();
}

}  // namespace

// ---- directories ----

RMemoryDirectory* RMemoryDirectory::First()
{
    return gDirectories;
}

RMemoryDirectory* RMemoryDirectory::Find(const char* name)
{
    for (RMemoryDirectory* d = gDirectories; d != nullptr; d = d->next_) {
        if (SameName(d->name_, name)) {
            return d;
        }
    }
    return nullptr;
}

RMemoryDirectory* RMemoryDirectory::GetOrCreate(const char* name)
{
    if (RMemoryDirectory* found = Find(name)) {
        return found;
    }
    auto* d = new (std::nothrow) RMemoryDirectory;
    if (d == nullptr) {
        return nullptr;
    }
    // The name is checked before the record is linked, so a refused one can be deleted without
    // other records ever having pointed to it.
    if (!CopyName(d->name_, kNameMax, name, "directory")) {
        delete d;
        return nullptr;
    }
    d->next_ = gDirectories;
    if (gDirectories != nullptr) {
        gDirectories->prev_ = d;
    }
    gDirectories = d;
    return d;
}

RMemoryDirectory::~RMemoryDirectory()
{
    // Ends because the destructor of each file moves firstFile_ on to the next one. This relies on
    // the file's directory_ still pointing here.
    while (firstFile_ != nullptr) {
        delete firstFile_;
    }
    // A record refused before it was linked is in no list.
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    } else if (gDirectories == this) {
        gDirectories = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
}

// Frees the files and nodes as well, through the destructors. Nothing is written to disk on the
// way, so SaveAll has to run first if changes are to be kept.
void RMemoryDirectory::FreeAll()
{
    while (gDirectories != nullptr) {
        delete gDirectories;
    }
}

RMemoryFile* RMemoryDirectory::FindFile(const char* name) const
{
    for (RMemoryFile* f = firstFile_; f != nullptr; f = f->dirNext_) {
        if (SameName(f->name_, name)) {
            return f;
        }
    }
    return nullptr;
}

RMemoryFile* RMemoryDirectory::GetOrCreateFile(const char* name)
{
    if (RMemoryFile* found = FindFile(name)) {
        return found;
    }
    auto* f = new (std::nothrow) RMemoryFile;
    if (f == nullptr) {
        return nullptr;
    }
    if (!CopyName(f->name_, RMemoryFile::kNameMax, name, "file")) {
        delete f;
        return nullptr;
    }
    // The file joins two separate lists, the global one and that of its directory, and its
    // destructor has to undo both.
    f->next_ = gFiles;
    if (gFiles != nullptr) {
        gFiles->prev_ = f;
    }
    gFiles = f;
    f->directory_ = this;
    f->dirNext_ = firstFile_;
    if (firstFile_ != nullptr) {
        firstFile_->dirPrev_ = f;
    }
    firstFile_ = f;
    // Must come last: Read builds the path from directory_ and name_ and adds nodes to this
    // record. The result is ignored on purpose of the contract that a file without usable data
    // still gets a record, to be filled by GetOrCreateNode.
    f->Read();
    return f;
}

// Writes whatever the flags say, unlike SaveAll. An unknown name does nothing, and a failed write
// is reported only through the debug output.
void RMemoryDirectory::SaveFile(const char* name) const
{
    if (RMemoryFile* f = FindFile(name)) {
        f->Write();
    }
}

// ---- files ----

RMemoryFile* RMemoryFile::First()
{
    return gFiles;
}

RMemoryFile::~RMemoryFile()
{
    while (firstNode_ != nullptr) {
        delete firstNode_;
    }
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    } else if (gFiles == this) {
        gFiles = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
    // directory_ is set only after the name was accepted, so a file refused before that skips this
    // part.
    if (directory_ != nullptr) {
        if (dirPrev_ != nullptr) {
            dirPrev_->dirNext_ = dirNext_;
        } else if (directory_->firstFile_ == this) {
            directory_->firstFile_ = dirNext_;
        }
        if (dirNext_ != nullptr) {
            dirNext_->dirPrev_ = dirPrev_;
        }
    }
}

// The node is linked into the global list and this file's list while still blank. A caller that
// cannot fill it must delete it, which unlinks it again; left in place it would be saved as a
// nameless node.
RMemoryNode* RMemoryFile::NewNode()
{
    auto* n = new (std::nothrow) RMemoryNode;
    if (n == nullptr) {
        return nullptr;
    }
    n->next_ = gNodes;
    if (gNodes != nullptr) {
        gNodes->prev_ = n;
    }
    gNodes = n;
    n->file_ = this;
    n->fileNext_ = firstNode_;
    if (firstNode_ != nullptr) {
        firstNode_->filePrev_ = n;
    }
    firstNode_ = n;
    return n;
}

RMemoryNode* RMemoryFile::FindNode(const char* name, int32_t nReward, int32_t nHarm) const
{
    for (RMemoryNode* n = firstNode_; n != nullptr; n = n->fileNext_) {
        // The counts are part of the key: a plan whose number of features changed gets a fresh
        // node instead of weights that no longer line up with its features.
        if (SameName(n->name_, name) && n->nReward_ == nReward && n->nHarm_ == nHarm) {
            return n;
        }
    }
    return nullptr;
}

RMemoryNode* RMemoryFile::GetOrCreateNode(const char* name, int32_t nReward, int32_t nHarm)
{
    if (RMemoryNode* found = FindNode(name, nReward, nHarm)) {
        return found;
    }
    // Two plans whose long names share their first 63 characters must not share weights.
    if (std::strlen(name) > RMemoryNode::kNameMax) {
        debug_print("Memory node name %.40s... longer than %d characters\n", name,
                    static_cast<int>(RMemoryNode::kNameMax));
        return nullptr;
    }
    // Freshly made random weights count as a change, so SaveAll will store them even if no
    // learning follows.
    flags_ |= kAltered;
    RMemoryNode* n = NewNode();
    if (n == nullptr) {
        return nullptr;
    }
    std::memcpy(n->name_, name, std::strlen(name) + 1);
    if (nReward > 0) {
        n->reward_ = new (std::nothrow) double[static_cast<size_t>(nReward)];
    }
    if (nHarm > 0) {
        n->harm_ = new (std::nothrow) double[static_cast<size_t>(nHarm)];
    }
    // A count of zero leaves its array null, which is valid; null is a failure only when weights
    // were asked for. Deleting the node frees whichever array was obtained and takes the node out
    // of both lists.
    if ((nReward > 0 && n->reward_ == nullptr) || (nHarm > 0 && n->harm_ == nullptr)) {
        delete n;
        return nullptr;
    }
    // The counts are set only once both arrays exist, because Write and the accessors' users take
    // a count as the length of its array.
    n->nReward_ = nReward;
    n->nHarm_ = nHarm;
    for (int32_t i = 0; i < nReward; ++i) {
        n->reward_[i] = RandomUniform(0);
    }
    for (int32_t i = 0; i < nHarm; ++i) {
        n->harm_[i] = RandomUniform(0);
    }
    return n;
}

bool RMemoryFile::Read()
{
    if (directory_ == nullptr) {
        return false;
    }
    char name[2 * kStoredTextMax + 8];
    std::snprintf(name, sizeof name, "%s\\%s.mem", directory_->name_, name_);
    char path[512];
    std::snprintf(path, sizeof path, "%s", Resolve(name));
    DbFile* file = trackedDbOpen(path, "rb", __FILE__, __LINE__);
    if (file == nullptr) {
        // Another file of the folder may hold this pairing under a different name.
        char pattern[kStoredTextMax];
        std::snprintf(pattern, sizeof pattern, "%s\\*.mem", directory_->name_);
        char own[kNameMax + 8];
        std::snprintf(own, sizeof own, "%s.mem", name_);
        char** names = nullptr;
        const int count = db_list_files(pattern, &names, nullptr, 0);
        for (int i = 0; i < count && file == nullptr; ++i) {
            // The file's own name has just failed to open, so it is not tried again.
            if (SameName(names[i], own)) {
                continue;
            }
            std::snprintf(name, sizeof name, "%s\\%s", directory_->name_, names[i]);
            std::snprintf(path, sizeof path, "%s", Resolve(name));
            file = trackedDbOpen(path, "rb", __FILE__, __LINE__);
        }
        // The list can go now, since path holds its own copy of the name that was opened.
        db_free_file_list(&names, nullptr);
        if (file == nullptr) {
            return false;
        }
    }
    debug_print("Reading file %s\n", path);
    std::vector<uint8_t> data;
    const bool loaded = LoadAll(file, data);
    trackedDbClose(file);
    if (!loaded) {
        debug_print("Memory file %s could not be read\n", path);
        return false;
    }
    // The header check in the other Read decides whether the contents belong to this record,
    // whichever name the file was opened under.
    return Read(data.data(), data.size());
}

bool RMemoryFile::Read(const uint8_t* data, size_t size)
{
    if (directory_ == nullptr) {
        return false;
    }
    ByteReader in(data, size);
    std::vector<char> text;
    // The layout is version, directory name, file name, node count, then the nodes. Each header
    // item is checked before the first node is made, so a file of another version or pairing
    // leaves the record untouched.
    if (in.be16() != kVersion || !in.ok()) {
        return false;
    }
    const char* stored = ReadText(in, text, false);
    if (stored == nullptr || !SameName(stored, directory_->name_)) {
        return false;
    }
    stored = ReadText(in, text, false);
    if (stored == nullptr || !SameName(stored, name_)) {
        return false;
    }
    // The count is read as signed, so stored values from 0x8000 up become negative and are
    // refused: 0xFFFF reads as -1.
    const auto count = static_cast<int16_t>(in.be16());
    if (!in.ok() || count < 0) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        RMemoryNode* n = NewNode();
        if (n == nullptr) {
            return false;
        }
        // A node cut short or holding bad values must not keep weights that were never read.
        if (!n->Read(in)) {
            delete n;
            debug_print("Memory file %s\\%s: node %d is broken\n", directory_->name_, name_, i);
            return false;
        }
        // Can run only now, when the name is known. The new node is at the front of the list, so
        // the search forward finds one read earlier, and of two records with the same name the
        // later one in the data stays.
        n->DropDuplicate();
    }
    return true;
}

bool RMemoryFile::Write()
{
    if (directory_ == nullptr) {
        return false;
    }
    char name[2 * kStoredTextMax + 8];
    std::snprintf(name, sizeof name, "%s\\%s.mem", directory_->name_, name_);
    char path[512];
    std::snprintf(path, sizeof path, "%s", Resolve(name));
    // An average of -1 in this line means that no node of the file was updated since it was loaded
    // or made.
    debug_print("Writing file %s : Ave error: reward %f harm %f\n", path, AverageRewardError(), AverageHarmError());
    debug_print("Writing file %s.\n", path);

    std::vector<uint8_t> out;
    PutBe16(out, kVersion);
    PutText(out, directory_->name_);
    PutText(out, name_);
    uint16_t count = 0;
    // The count precedes the nodes in the format, so the list is walked once to count and again to
    // write. Nothing may add or remove nodes in between.
    for (const RMemoryNode* n = firstNode_; n != nullptr; n = n->fileNext_) {
        ++count;
    }
    PutBe16(out, count);
    for (const RMemoryNode* n = firstNode_; n != nullptr; n = n->fileNext_) {
        n->Write(out);
    }

    // The new contents go to a file beside the old one and replace it only when complete, so a
    // full disk or a failed open keeps what was learned before.
    char tempName[sizeof path + 8];
    std::snprintf(tempName, sizeof tempName, "%s.tmp", path);
    char diskTemp[1024];
    char diskFinal[1024];
    // Both disk paths are settled before anything is opened, because remove and rename below work
    // on real disk paths while trackedDbOpen takes the database's names.
    if (!DiskPath(tempName, diskTemp, sizeof diskTemp) || !DiskPath(path, diskFinal, sizeof diskFinal)) {
        debug_print("Memory file %s cannot be written here\n", path);
        return false;
    }
    DbFile* file = trackedDbOpen(tempName, "wb", __FILE__, __LINE__);
    if (file == nullptr) {
        debug_print("Memory file %s could not be opened for writing\n", tempName);
        return false;
    }
    bool written = db_fwrite(out.data(), 1, out.size(), file) == out.size();
    // Buffered bytes may reach the disk only here, so a full disk can show up now although
    // db_fwrite reported success. Without this check a cut-off temporary file could take the place
    // of the old one.
    if (file->stream != nullptr && std::fflush(file->stream) != 0) {
        written = false;
    }
    // Closed before the remove or rename below, since some systems refuse either on an open file.
    trackedDbClose(file);
    if (!written) {
        std::remove(diskTemp);
        debug_print("Memory file %s could not be written; the old one is kept\n", path);
        return false;
    }
    if (std::rename(diskTemp, diskFinal) != 0) {
        std::remove(diskTemp);
        debug_print("Memory file %s could not be replaced; the old one is kept\n", path);
        return false;
    }
    return true;
}

void RMemoryFile::SaveAll()
{
    for (RMemoryFile* f = gFiles; f != nullptr; f = f->next_) {
        // Either flag is enough. A failed write does not stop the loop, so the remaining files
        // still get their turn.
        if ((f->flags_ & (kAltered | kMarkedForSaving)) != 0) {
            f->Write();
        }
    }
}

// Averages the nodes' own averages, so each updated node weighs the same however often it was
// updated. With error sums of 2 over 4 updates and 3 over 2, the result is (0.5 + 1.5) / 2 = 1.0,
// not 5 / 6. Nodes without updates are left out. The sums hold absolute values, so -1 cannot be
// mistaken for a real average.
double RMemoryFile::AverageRewardError() const
{
    double sum = 0.0;
    int nodes = 0;
    for (const RMemoryNode* n = firstNode_; n != nullptr; n = n->fileNext_) {
        if (n->updates_ > 0) {
            sum += n->rewardErrorSum_ / n->updates_;
            ++nodes;
        }
    }
    return nodes > 0 ? sum / nodes : -1.0;
}

double RMemoryFile::AverageHarmError() const
{
    double sum = 0.0;
    int nodes = 0;
    for (const RMemoryNode* n = firstNode_; n != nullptr; n = n->fileNext_) {
        if (n->updates_ > 0) {
            sum += n->harmErrorSum_ / n->updates_;
            ++nodes;
        }
    }
    return nodes > 0 ? sum / nodes : -1.0;
}

// ---- nodes ----

RMemoryNode* RMemoryNode::First()
{
    return gNodes;
}

// Frees the weights and unlinks the node from the global list and its file's list. It knows
// nothing of learning plans that keep a pointer to the node, so that has to be settled before the
// delete.
RMemoryNode::~RMemoryNode()
{
    delete[] reward_;
    delete[] harm_;
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    } else if (gNodes == this) {
        gNodes = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
    if (file_ != nullptr) {
        if (filePrev_ != nullptr) {
            filePrev_->fileNext_ = fileNext_;
        } else if (file_->firstNode_ == this) {
            file_->firstNode_ = fileNext_;
        }
        if (fileNext_ != nullptr) {
            fileNext_->filePrev_ = filePrev_;
        }
    }
}

// Runs through every comparison instead of stopping at the first difference, so the debug output
// shows all that disagrees. Directory and file are compared by name, not by pointer.
bool RMemoryNode::Matches(const char* planName, int32_t nReward, int32_t nHarm, const RMemoryFile* agentFile) const
{
    bool same = true;
    if (!SameName(name_, planName)) {
        debug_print("Nodename %s doesn't agree with %s\n", name_, planName);
        same = false;
    }
    if (nReward != nReward_) {
        debug_print("NREwardParams %d doesn't agree with %d\n", nReward, nReward_);
        same = false;
    }
    if (nHarm != nHarm_) {
        debug_print("NHarmParams %d doesn't agree with %d\n", nHarm, nHarm_);
        same = false;
    }
    const char* nodeDir = file_ != nullptr && file_->directory_ != nullptr ? file_->directory_->Name() : "";
    const char* agentDir =
        agentFile != nullptr && agentFile->directory_ != nullptr ? agentFile->directory_->Name() : "";
    if (!SameName(nodeDir, agentDir)) {
        debug_print("Pathname %s doesn't agree with %s\n", nodeDir, agentDir);
        same = false;
    }
    const char* nodeFile = file_ != nullptr ? file_->name_ : "";
    const char* agentName = agentFile != nullptr ? agentFile->name_ : "";
    if (!SameName(nodeFile, agentName)) {
        debug_print("Filename %s doesn't agree with %s\n", nodeFile, agentName);
        same = false;
    }
    return same;
}

void RMemoryNode::DropDuplicate()
{
    if (file_ == nullptr) {
        return;
    }
    // Only the name is compared; differing feature counts do not save a node. At most one node is
    // removed per call, and the return right after the delete keeps the loop from stepping through
    // freed memory.
    for (RMemoryNode* n = fileNext_; n != nullptr; n = n->fileNext_) {
        if (SameName(n->name_, name_)) {
            delete n;
            return;
        }
    }
    // Covers the nodes in front of this one, stopping at this node so that it cannot delete
    // itself.
    for (RMemoryNode* n = file_->firstNode_; n != nullptr && n != this; n = n->fileNext_) {
        if (SameName(n->name_, name_)) {
            delete n;
            return;
        }
    }
}

void RMemoryNode::AddError(double rewardError, double harmError)
{
    // Absolute values keep errors of opposite sign from cancelling: +0.5 and -0.5 add up to 1.0
    // and average 0.5, not 0. These sums are not stored in the file, so they start again from zero
    // with each load.
    rewardErrorSum_ += std::fabs(rewardError);
    harmErrorSum_ += std::fabs(harmError);
    ++updates_;
}

double RMemoryNode::AverageRewardError() const
{
    // Without updates a single node reports 0.0, whereas the file-wide average reports -1.
    return updates_ > 0 ? rewardErrorSum_ / updates_ : 0.0;
}

double RMemoryNode::AverageHarmError() const
{
    return updates_ > 0 ? harmErrorSum_ / updates_ : 0.0;
}

namespace {

// count single-precision weights, widened; false on a short read or a value that is not finite.
bool ReadWeights(ByteReader& in, int16_t count, double*& weights)
{
    // A zero or negative count takes no bytes and leaves the array null; the caller then records
    // the count as 0.
    if (count <= 0) {
        return true;
    }
    // The bytes are checked before the allocation, so a wrong count cannot claim memory for data
    // that is not there. A count of 3 needs 12 bytes.
    if (!in.has(4 * static_cast<size_t>(count))) {
        in.fail();
        return false;
    }
    weights = new (std::nothrow) double[static_cast<size_t>(count)];
    if (weights == nullptr) {
        return false;
    }
    for (int16_t i = 0; i < count; ++i) {
        const float f = in.beFloat();
        if (!std::isfinite(f)) {
            // The array is not freed here: weights refers to the node's own member, so the node's
            // destructor releases it when the file's Read drops the node. A NaN or infinity let
            // through would spoil every sum it enters.
            return false;
        }
        weights[i] = f;
    }
    return true;
}

}  // namespace

bool RMemoryNode::Read(ByteReader& in)
{
    std::vector<char> text;
    const char* stored = ReadText(in, text, true);
    if (stored == nullptr) {
        return false;
    }
    // ReadText accepts up to 127 characters but the field holds 63, so this check is what keeps
    // the copy below within name_.
    if (std::strlen(stored) > kNameMax) {
        debug_print("Memory node name %.40s... longer than %d characters\n", stored, static_cast<int>(kNameMax));
        return false;
    }
    std::memcpy(name_, stored, std::strlen(stored) + 1);
    const auto nReward = static_cast<int16_t>(in.be16());
    if (!in.ok() || !ReadWeights(in, nReward, reward_)) {
        return false;
    }
    // Set only after the weights were read, so the count does not promise values that are missing.
    nReward_ = nReward > 0 ? nReward : 0;
    const auto nHarm = static_cast<int16_t>(in.be16());
    if (!in.ok() || !ReadWeights(in, nHarm, harm_)) {
        return false;
    }
    nHarm_ = nHarm > 0 ? nHarm : 0;
    return true;
}

// Must mirror Read item by item: name, reward count, reward weights, harm count, harm weights. A
// node named "Ab" with one reward weight and no harm weights takes 3 + 2 + 4 + 2 = 11 bytes.
void RMemoryNode::Write(std::vector<uint8_t>& out) const
{
    PutText(out, name_);
    PutBe16(out, static_cast<uint16_t>(nReward_));
    for (int32_t i = 0; i < nReward_; ++i) {
        PutFloat(out, reward_[i]);
    }
    PutBe16(out, static_cast<uint16_t>(nHarm_));
    for (int32_t i = 0; i < nHarm_; ++i) {
        PutFloat(out, harm_[i]);
    }
}
