#include "game/sound/music.h"

#include "game/base/tracked.h"
#include "game/sound/music_list.h"
#include "game/sound/sound.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMusicType = SOUND_TYPE_STREAMED | SOUND_TYPE_FREE_WHEN_DONE | SOUND_TYPE_ENDS_AT_SHORT_READ;
constexpr uint32_t kMusicMode = SOUND_MODE_VOLUME | SOUND_MODE_16BIT;
constexpr int kMusicBlocks = 4;
constexpr int kMusicBlockBytes = 32768;
constexpr int kStereo = 3;
constexpr SoundHandle kStreamHandle = 1;
constexpr int kMaxVolume = 32767;
// Section files that give nothing are passed over, but not for ever within one read.
constexpr int kMaxOpensPerRead = 8;

struct MusicState {
    bool initialised = false;
    bool enabled = false;
    DbDatabase* database = nullptr;
    std::vector<MusicSong> songs;
    Sound* sound = nullptr;
    SoundHandle file = -1;
    int current = -1;  // songs.size() after an "end"
    int requested = 0;
    int section = 0;   // -1 while a transition file plays
    int volume = kMaxVolume;
    MusicNameMapper mapper = nullptr;
    std::string listPath;
};

MusicState g;

class Locked {
public:
    Locked() { soundLock(); }
    ~Locked() { soundUnlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

int songCount()
{
    return static_cast<int>(g.songs.size());
}

// The song when it has a jump table; null for none, the no-song index and songs without one.
const MusicSong* table(int index)
{
    if (index < 0 || index >= songCount() || !g.songs[static_cast<size_t>(index)].hasTable) {
        return nullptr;
    }
    return &g.songs[static_cast<size_t>(index)];
}

int clampSong(int index)
{
    return index < 0 ? 0 : (index > songCount() ? songCount() : index);
}

const char* mapName(const char* name)
{
    return g.mapper != nullptr ? g.mapper(name) : name;
}

// Runs the step with the music database current, then the one that was.
template <typename Step>
auto withMusicDatabase(Step step)
{
    DbDatabase* previous = db_get_current_database();
    if (g.database != nullptr) {
        db_use_database(g.database);
    }
    auto result = step();
    if (previous != nullptr) {
        db_use_database(previous);
    }
    return result;
}

bool readText(const char* name, std::string* text)
{
    return withMusicDatabase([&] {
        DbFile* file = name != nullptr && name[0] != '\0' ? trackedDbOpen(name, "r", __FILE__, __LINE__) : nullptr;
        if (file == nullptr) {
            return false;
        }
        char chunk[1024];
        size_t n = 0;
        while ((n = db_fread(chunk, 1, sizeof chunk, file)) > 0) {
            text->append(chunk, n);
        }
        trackedDbClose(file);
        return true;
    });
}

void closeSection()
{
    if (g.file != -1) {
        soundDefaultFileIO().close(g.file);
        g.file = -1;
    }
}

// Opens "<tag><name>.mus" of the song as the section file; false when it is not there.
bool openFile(const MusicSong& song, const char* name)
{
    char file[40];
    std::snprintf(file, sizeof file, "%s%s.mus", song.tag, name);
    const char* mapped = mapName(file);
    g.file = withMusicDatabase([&] { return soundDefaultFileIO().open(mapped, 0x8000); });
    if (g.file == -1) {
        debug_print("Couldn't find file %s\n", mapped);
        return false;
    }
    return true;
}

int32_t readSection(uint8_t* out, int32_t count)
{
    if (count <= 0 || g.file == -1) {
        return 0;
    }
    const int32_t got = soundDefaultFileIO().read(g.file, out, count);
    return got > 0 ? (got < count ? got : count) : 0;
}

// The song is over: its stream ends with what has been read.
void endSong()
{
    g.current = songCount();
    g.section = -1;
}

// What follows the ended section; false when the song ends there. A transition file named by
// the section's tag value is opened here and plays before the requested song.
bool chooseNext(int* song, int* section)
{
    const int requested = g.requested;
    if (g.section < 0) {
        *song = requested;
        *section = 0;
        return true;
    }
    const MusicSong& current = *table(g.current);
    const size_t at = static_cast<size_t>(g.section) * g.songs.size();
    const uint8_t jump = requested < songCount() ? current.jumps[at + static_cast<size_t>(requested)] : kMusicNoJump;
    if (jump != kMusicNoJump) {
        *song = requested;
        *section = jump;
        return true;
    }
    const std::string& tag = current.sectionTags[static_cast<size_t>(g.section)];
    if (tag.empty()) {
        const uint8_t own = current.jumps[at + static_cast<size_t>(g.current)];
        *song = g.current;
        *section = own;
        return own != kMusicNoJump;
    }
    if (textSameNoCase(tag.c_str(), "none")) {
        *song = requested;
        *section = 0;
        return true;
    }
    if (textSameNoCase(tag.c_str(), "end")) {
        debug_print("Ending song\n");
        return false;
    }
    debug_print("Opening tag %s\n", tag.c_str());
    g.current = requested;
    g.section = -1;
    *song = requested;
    *section = -1;
    openFile(current, tag.c_str());
    return true;
}

// The music sound's read callback: section after section, silence while a file is missing.
int32_t streamRead(SoundHandle, void* buffer, int32_t count)
{
    if (count <= 0 || buffer == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    if (g.file == -1) {
        const MusicSong* song = table(g.current);
        if (song == nullptr) {
            return 0;
        }
        // A transition that could not be opened: on to the requested song.
        if (g.section < 0) {
            g.section = 0;
        }
        if (!openFile(*song, song->sectionNames[static_cast<size_t>(g.section)].c_str())) {
            std::memset(out, 0, static_cast<size_t>(count));
            return count;
        }
    }
    int32_t got = readSection(out, count);
    for (int opens = 0; got < count; ++opens) {
        closeSection();
        if (table(g.current) == nullptr) {
            return got;
        }
        if (opens == kMaxOpensPerRead) {
            std::memset(out + got, 0, static_cast<size_t>(count - got));
            return count;
        }
        int song = 0;
        int section = 0;
        if (!chooseNext(&song, &section)) {
            endSong();
            return got;
        }
        if (section >= 0) {
            const MusicSong* next = table(song);
            if (next == nullptr) {
                endSong();
                return got;
            }
            g.current = song;
            g.section = section;
            openFile(*next, next->sectionNames[static_cast<size_t>(section)].c_str());
        }
        if (g.file == -1) {
            // Silence for now; the next read tries the file again.
            std::memset(out + got, 0, static_cast<size_t>(count - got));
            return count;
        }
        got += readSection(out + got, count - got);
    }
    return got;
}

SoundHandle streamOpen(const char*, int)
{
    return kStreamHandle;
}

int streamClose(SoundHandle)
{
    return 0;
}

int32_t streamWrite(SoundHandle, const void*, int32_t)
{
    debug_print("music: Sound write called\n");
    return 0;
}

int32_t streamSeek(SoundHandle, int32_t, int)
{
    debug_print("music: Sound seek called\n");
    return 0;
}

int32_t streamTell(SoundHandle)
{
    debug_print("music: Sound tell called\n");
    return 0;
}

int32_t streamLength(SoundHandle)
{
    return INT_MAX;
}

// The sound layer freed the music sound (its end, a stop, or a fade on the timer thread).
void soundFreed(intptr_t value)
{
    const Locked lock;
    const auto* sound = reinterpret_cast<const Sound*>(value);
    if (g.sound != sound) {
        return;
    }
    g.sound = nullptr;
    g.current = -1;
    if ((sound->status & SOUND_STATUS_FADE_REMOVED) != 0) {
        closeSection();
        g.section = 0;
        g.requested = 0;
        g.initialised = true;
    }
}

void freeSound()
{
    if (g.sound != nullptr) {
        soundDelete(g.sound);
        g.sound = nullptr;
    }
}

// A process ended by the system (its window destroyed) leaves through exit, not through the
// game's shut-down: the music and its open section file close here then. Registered once the
// window system is up, this runs before the window system's own exit handler, as the shut-down
// closes the music before stopping the windows; after a normal shut-down it finds nothing open.
void closeAtExit()
{
    musicClose();
}

}  // namespace

int musicOpen()
{
    const Locked lock;
    static const bool closesAtExit = std::atexit(closeAtExit) == 0;
    (void)closesAtExit;
    g.initialised = true;
    g.enabled = true;
    g.current = -1;
    if (g.database == nullptr) {
        DbDatabase* previous = db_get_current_database();
        g.database = db_open_database("music.dat", nullptr, nullptr, 0);
        debug_print(g.database == nullptr ? "couldn't find music database\n" : "opened music database\n");
        if (previous != nullptr) {
            db_use_database(previous);
        }
    }
    return 0;
}

void musicClose()
{
    const Locked lock;
    if (!g.initialised) {
        return;
    }
    freeSound();
    closeSection();
    if (g.database != nullptr) {
        db_close_database(g.database);
        g.database = nullptr;
    }
    g.songs.clear();
    g.songs.shrink_to_fit();
    g.listPath.clear();
    g.mapper = nullptr;
    g.current = -1;
    g.requested = 0;
    g.section = 0;
    g.initialised = false;
}

int musicIsOpen()
{
    return g.initialised ? 1 : 0;
}

void musicSetNameMapper(MusicNameMapper mapper)
{
    g.mapper = mapper;
}

int musicLoadList(const char* path)
{
    if (!g.initialised || path == nullptr) {
        return 0;
    }
    g.listPath = path;
    std::string text;
    if (!readText(path, &text)) {
        debug_print("Couldn't find music list %s\n", path);
        return 0;
    }
    const std::vector<std::string> names = musicParseSongList(text);
    std::vector<const char*> pointers;
    for (const std::string& name : names) {
        pointers.push_back(name.c_str());
    }
    return musicLoadSongs(pointers.data(), static_cast<int>(pointers.size()));
}

const char* musicGetListPath()
{
    return g.listPath.c_str();
}

int musicLoadSongs(const char* const* names, int count)
{
    if (!g.initialised) {
        return 0;
    }
    std::vector<std::string> lists;
    std::vector<std::string> texts;
    std::vector<bool> found;
    for (int i = 0; i < count && names != nullptr; ++i) {
        lists.emplace_back(names[i] != nullptr ? names[i] : "");
        texts.emplace_back();
        found.push_back(readText(mapName(lists.back().c_str()), &texts.back()));
    }
    std::vector<const std::string*> present;
    for (size_t i = 0; i < texts.size(); ++i) {
        present.push_back(found[i] ? &texts[i] : nullptr);
    }
    std::vector<MusicSong> songs = musicBuildSongs(lists, present);
    if (songs.empty()) {
        debug_print("music: No jump lists found\n");
    }
    const Locked lock;
    // The playing song's indices belong to the old table.
    freeSound();
    closeSection();
    g.songs = std::move(songs);
    g.current = -1;
    g.requested = 0;
    g.section = 0;
    return 0;
}

int musicSongCount()
{
    return songCount();
}

int musicPlaySong(int index)
{
    const Locked lock;
    if (!g.initialised) {
        return 1;
    }
    if (g.songs.empty()) {
        return 2;
    }
    if (!g.enabled) {
        return 5;
    }
    freeSound();
    closeSection();
    g.requested = clampSong(index);
    g.current = g.requested;
    g.section = 0;
    Sound* sound = soundAllocate(kMusicType, kMusicMode);
    if (sound == nullptr) {
        return 5;
    }
    soundSetChannels(sound, kStereo);
    soundSetReadBuffers(sound, kMusicBlocks, kMusicBlockBytes);
    soundSetFileIO(sound, streamOpen, streamClose, streamRead, streamWrite, streamSeek, streamTell, streamLength);
    g.sound = sound;
    soundSetDeleteCallback(sound, soundFreed, reinterpret_cast<intptr_t>(sound));
    if (soundLoad(sound, "empty") != 0) {
        freeSound();
        return 5;
    }
    soundPlay(sound, 0, g.volume);
    return 0;
}

int musicSetSongIndex(int index)
{
    const Locked lock;
    if (!g.initialised) {
        return 1;
    }
    g.requested = clampSong(index);
    if (g.sound == nullptr) {
        musicPlaySong(g.requested);
    }
    return 0;
}

int musicEndSong()
{
    // The no-song index: the song ends at its next tagged section.
    const Locked lock;
    return musicSetSongIndex(songCount());
}

int musicStop()
{
    const Locked lock;
    if (!g.initialised) {
        return 1;
    }
    if (g.sound == nullptr) {
        return 3;
    }
    closeSection();
    freeSound();
    g.requested = 0;
    g.section = 0;
    g.current = -1;
    return 0;
}

int musicFadeOut(int ms)
{
    const Locked lock;
    if (g.sound == nullptr) {
        return 0;
    }
    if (ms == 0) {
        // A stopped stream is never freed by the layer: stop it for good.
        musicStop();
        return 0;
    }
    return soundStop(g.sound, ms);
}

void musicSetEnabled(int enabled)
{
    const Locked lock;
    g.enabled = enabled != 0;
    if (!g.enabled && g.sound != nullptr) {
        musicStop();
    }
}

int musicSetVolume(int volume)
{
    const Locked lock;
    g.volume = volume < 0 ? 0 : (volume > kMaxVolume ? kMaxVolume : volume);
    if (g.sound != nullptr) {
        soundSetVolume(g.sound, g.volume);
    }
    return 0;
}

int musicGetVolume()
{
    return g.volume;
}

int musicGetSongIndex()
{
    return g.current;
}
