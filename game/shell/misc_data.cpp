// Mission data files and the big-endian readers.
#include "game/base/misc.h"

#include "game/base/datafile.h"
#include "game/ui/statusbar.h"
#include "game/ship/shot.h"
#include "game/sound/memstream.h"
#include "game/sound/sound.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// 65536 bytes, the size of both the copy buffer and one step of the loading bar.
constexpr int32_t kCopyBlock = 0x10000;
// One folder throughout: the copies, the saved mission number that says whose copies they are,
// the stale-file sweep and the mission database all live in "data".
constexpr const char* kDataFolder = "data";
constexpr const char* kMissionNumberFile = "data\\mission.num";

// Null while no mission database is open. miscUpdateMissionData sets both pointers: g_main_db
// remembers the database that was current just before the mission's own was opened, so that
// miscSelectDataPath and close_mission_db can switch back to it.
DbDatabase* g_mission_db = nullptr;
DbDatabase* g_main_db = nullptr;

// The disk path of a name in the folder of the current database's loose files.
std::string disk_path(const char* name)
{
    const DbDatabase* database = db_get_current_database();
    const char* folder = database != nullptr && database->patch != nullptr ? database->patch : "";
    char out[1024];
    if (!db_map_disk_path(folder, name, out, sizeof(out))) {
        // An empty result means the name could not be mapped; callers test for it before they
        // touch the disk.
        return std::string();
    }
    return out;
}

// Lists the names in the data folder with this extension, puts the folder back in front of each
// and removes the file at its disk path. A name that does not map is passed over, and a failed
// removal is not reported.
void delete_matching(const char* extension)
{
    char pattern[64];
    std::snprintf(pattern, sizeof(pattern), "%s\\*.%s", kDataFolder, extension);
    char** names = nullptr;
    const int count = db_list_files(pattern, &names, nullptr, 0);
    for (int i = 0; i < count; ++i) {
        char name[512];
        std::snprintf(name, sizeof(name), "%s\\%s", kDataFolder, names[i]);
        const std::string path = disk_path(name);
        if (!path.empty()) {
            std::remove(path.c_str());
        }
    }
    db_free_file_list(&names, nullptr);
}

// The "num" sweep takes the saved mission number along with the copies it vouches for, so the
// number cannot outlive them.
void delete_stale_files()
{
    delete_matching("acm");
    delete_matching("dat");
    delete_matching("num");
}

void close_mission_db()
{
    if (g_mission_db != nullptr) {
        // The current database is switched away from the mission's before that one is closed;
        // otherwise later lookups, disk_path among them, would go through a closed database.
        if (db_get_current_database() == g_mission_db && g_main_db != nullptr) {
            db_use_database(g_main_db);
        }
        db_close_database(g_mission_db);
        g_mission_db = nullptr;
    }
}

// The loading bar moves from `start` by `share` over the file's blocks, one step a block read.
bool copy_file(const char* source, const char* destination, float start, float share)
{
    DbFile* in = db_fopen(source, "rb");
    if (in == nullptr) {
        debug_print("copyFile: couldn't open %s for read", source);
        return false;
    }
    DbFile* out = db_fopen(destination, "wb");
    if (out == nullptr) {
        debug_print("copyFile: couldn't open %s for write", destination);
        db_fclose(in);
        return false;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(kCopyBlock));
    bool ok = block != nullptr;
    const int32_t size = db_file_size(in);
    // Rounded up, so a last partial block counts: 150000 bytes make 3 blocks. The sum is done in
    // 64 bits because a size near the 32-bit limit would overflow. An empty file counts as 1,
    // which keeps the division below from being by zero.
    const int32_t blocks = size > 0 ? static_cast<int32_t>((int64_t{size} + kCopyBlock - 1) / kCopyBlock) : 1;
    for (int32_t done = 1; ok; ++done) {
        const size_t got = db_fread(block, 1, kCopyBlock, in);
        if (got == 0) {
            break;
        }
        // With start 0.25, share 0.125 and 2 blocks the bar goes to 0.3125, then 0.375. The clamp
        // on the block number keeps it from passing start + share if more reads arrive than the
        // size foretold.
        win_status_bar_set(start +
                               share * static_cast<float>(done < blocks ? done : blocks) / static_cast<float>(blocks),
                           __FILE__, __LINE__, 0);
        if (db_fwrite(block, 1, got, out) != got) {
            debug_print("copyFile: write to %s failed", destination);
            ok = false;
        }
    }
    std::free(block);
    db_fclose(out);
    db_fclose(in);
    return ok;
}

// Streamed sounds play a whole file held in the file cache; an optional lead-in block marked
// "OXBD" overlays the first bytes decoded.
constexpr char kLeadMark[4] = {'O', 'X', 'B', 'D'};
constexpr int32_t kStreamBuffers = 2;
constexpr int32_t kStreamBufferBytes = 0x4000;
constexpr int kStreamFailed = 32;

SoundHandle streamOpen(const char* name, int modeFlags)
{
    (void)modeFlags;
    int32_t size = 0;
    const uint8_t* image = shotFileCacheGet(name, &size, nullptr);
    // The file cache has to supply the whole image; without it the open fails with -1.
    if (image == nullptr) {
        return -1;
    }
    return memStreamOpen(image, size, false, kLeadMark, "miscLoadStreamedSound", name);
}

}  // namespace

// Returns 0 with the sound in *out, which is then the caller's, or kStreamFailed. When out itself
// is valid, *out is null after any failure.
int miscLoadStreamedSound(Sound** out, const char* name, uint32_t flags, int rate, int stereo)
{
    if (out == nullptr) {
        return kStreamFailed;
    }
    *out = nullptr;
    // The decoder gives 16-bit samples; the layer plays every sound at its start-up rate.
    (void)rate;
    // Bit 0 of the caller's flags is forced off and bit 1 on, the rest pass through: 5 becomes 6.
    Sound* sound = soundAllocate((flags & ~uint32_t(1)) | 2u, SOUND_MODE_16BIT);
    if (sound == nullptr) {
        return kStreamFailed;
    }
    soundSetFileIO(sound, streamOpen, memStreamClose, memStreamRead, nullptr, memStreamSeek, memStreamTell,
                   memStreamLength);
    soundSetReadBuffers(sound, kStreamBuffers, kStreamBufferBytes);
    if (stereo != 0) {
        soundSetChannels(sound, 3);
    }
    if (soundLoad(sound, name) != 0) {
        // The half-made sound is deleted here, since the caller gets no handle to it.
        soundDelete(sound);
        return kStreamFailed;
    }
    *out = sound;
    return 0;
}

// Returns how many files matched the pattern, including those already in the data folder; 0 for a
// null pattern or no match.
int miscCopyMissionFiles(const char* pattern)
{
    if (pattern == nullptr) {
        return 0;
    }
    char** names = nullptr;
    const int count = db_list_files(pattern, &names, nullptr, 0);
    if (count <= 0) {
        return 0;
    }
    std::error_code ec;
    const std::string data = disk_path(kDataFolder);
    if (!data.empty()) {
        // The error_code overload reports failure through ec instead of throwing.
        std::filesystem::create_directories(data, ec);
    }
    debug_print("Copying mission %d data files ", miscGetCurrentMission());
    // The listed names get the pattern's own folder back, up to and including its last backslash.
    // A pattern without one leaves them as they are.
    const char* slash = std::strrchr(pattern, '\\');
    const std::string folder =
        slash != nullptr ? std::string(pattern, static_cast<size_t>(slash - pattern + 1)) : std::string();
    for (int i = 0; i < count; ++i) {
        const std::string source = folder + names[i];
        const std::string destination = std::string(kDataFolder) + "\\" + names[i];
        DbEntry info{};
        // A result of 0 means the destination exists, so copies kept from an earlier run of the
        // same mission are not made again.
        if (db_file_info(destination.c_str(), &info) == 0) {
            debug_print(".");
            continue;
        }
        // One call moves the loading bar from 0 to 0.5, each file its equal share.
        const float share = 0.5f / static_cast<float>(count);
        // With 4 files each has 0.125 of the bar, and the third starts at 0.25.
        copy_file(source.c_str(), destination.c_str(), share * static_cast<float>(i), share);
        debug_print(".");
    }
    debug_print("done");
    db_free_file_list(&names, nullptr);
    return count;
}

void miscUpdateMissionData()
{
    // Closed before anything else: the mission database is a .DAT file in the folder that may be
    // swept below, and disk_path follows the current database.
    close_mission_db();
    const int mission = miscGetCurrentMission();
    // No current mission: the copies on disk stay as they are.
    if (mission == -1) {
        return;
    }
    int32_t saved = -1;
    bool have_saved = false;
    if (DbFile* file = db_fopen(kMissionNumberFile, "rb")) {
        have_saved = db_read_be32(file, &saved) == 0;
        db_fclose(file);
    }
    if (have_saved && saved == mission) {
        debug_print("Using old data, saved number %d, currentMissionNumber %d", saved, mission);
    } else {
        // A missing, unreadable or different number means the copies belong to another mission.
        // The new number is written only after copying, so a run cut short in between leaves no
        // number and the next one sweeps again.
        delete_stale_files();
    }

    char name[32];
    // Mission 7 gives "M07XXXXX.MF2". The resolved path supplies only a folder and an extension,
    // which then select the files to copy.
    std::snprintf(name, sizeof(name), "M%02dXXXXX.MF2", mission);
    const std::string resolved = mainResolvePath(name);
    const size_t slash = resolved.rfind('\\');
    if (slash == std::string::npos) {
        debug_print("Bad .mf2 definition from name mangler");
        return;
    }
    const size_t dot = resolved.rfind('.');
    // The dot must come after the last backslash, or a dot in a folder name would be taken for the
    // start of the extension.
    const std::string extension = dot != std::string::npos && dot > slash ? resolved.substr(dot + 1) : std::string();
    const std::string folder = resolved.substr(0, slash + 1);
    int matched = miscCopyMissionFiles((folder + "*." + extension).c_str());
    matched += miscCopyMissionFiles((folder + "*.dat").c_str());
    if (matched > 0) {
        if (DbFile* file = db_fopen(kMissionNumberFile, "wb")) {
            db_write_be32(file, static_cast<int32_t>(mission));
            db_fclose(file);
        } else {
            debug_print("miscUpdateMissionData: couldn't write %s", kMissionNumberFile);
        }
    }

    char database_name[32];
    std::snprintf(database_name, sizeof(database_name), "%s\\M%02d.DAT", kDataFolder, mission);
    const std::string path = disk_path(database_name);
    // Taken before the open, while the current database is still the one to return to.
    g_main_db = db_get_current_database();
    g_mission_db = path.empty() ? nullptr : db_open_database(path.c_str(), nullptr, nullptr, 0);
}

// Closing comes first because the sweep covers the database's own folder and extension.
void miscRemoveMissionData()
{
    close_mission_db();
    delete_stale_files();
    miscClearMission();
}

// Nonzero selects the mission database, zero the main one. If the one asked for is not open, the
// current database stays.
void miscSelectDataPath(int mission)
{
    if (mission != 0) {
        if (g_mission_db != nullptr) {
            db_use_database(g_mission_db);
        }
    } else if (g_main_db != nullptr) {
        db_use_database(g_main_db);
    }
}

// Gives 0 to 255, so -1 can only mean a failed read.
int fileReadByte(DbFile* file)
{
    uint8_t value = 0;
    if (db_read_u8(file, &value) != 0) {
        debug_print("fileReadByte: end of file\n");
        return -1;
    }
    return value;
}

// The value is unsigned: bytes FF FE give 65534, not -2, which leaves -1 free to mark failure.
int fileReadShort(DbFile* file)
{
    uint16_t value = 0;
    if (db_read_be16(file, &value) != 0) {
        debug_print("fileReadShort: end of file\n");
        return -1;
    }
    return value;
}

// Any 32-bit pattern is a possible value, so a failed read has no code of its own: it gives 0 and
// a debug line.
int32_t fileReadInt(DbFile* file)
{
    int32_t value = 0;
    if (db_read_be32(file, &value) != 0) {
        debug_print("fileReadInt: end of file\n");
        return 0;
    }
    return value;
}

// Reads the four bytes as a big-endian float, 3F 80 00 00 being 1.0; a failed read gives 0.0.
float fileReadFloat(DbFile* file)
{
    float value = 0.0f;
    if (db_read_be32(file, &value) != 0) {
        debug_print("fileReadFloat: end of file\n");
        return 0.0f;
    }
    return value;
}
