// The effect layer's test set-up: sound files kept in memory and read through the sound layer's
// default file callbacks, a stand-in audio decoder, catalogue lines, and a fixture with the
// sound layer open on a hand-mixed device and a scratch data folder.
#pragma once

#include "game/sound/soundfx.h"

#include "engine/object.h"
#include "engine/viewport.h"
#include "game/base/datafile.h"
#include "game/base/soundio.h"
#include "game/sound/acm.h"
#include "game/sound/sound.h"
#include "game/space/location.h"
#include "host/host_audio.h"
#include "host/host_timer.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sfxtest {

namespace fs = std::filesystem;

// Sound files in memory, 8-bit mono raw data, read through the default file callbacks.
inline std::map<std::string, std::vector<uint8_t>> g_disk;
struct Open {
    const std::vector<uint8_t>* bytes;
    int32_t pos;
};
inline std::vector<Open> g_open;

inline SoundHandle memOpen(const char* name, int)
{
    const auto it = g_disk.find(name);
    if (it == g_disk.end()) {
        return -1;
    }
    g_open.push_back(Open{&it->second, 0});
    return static_cast<SoundHandle>(g_open.size());
}
inline Open& at(SoundHandle h)
{
    return g_open[static_cast<size_t>(h - 1)];
}
inline int memClose(SoundHandle)
{
    return 0;
}
inline int32_t memRead(SoundHandle h, void* buffer, int32_t count)
{
    Open& f = at(h);
    const int32_t left = static_cast<int32_t>(f.bytes->size()) - f.pos;
    const int32_t n = std::max(0, std::min(count, left));
    if (n > 0) {
        std::memcpy(buffer, f.bytes->data() + f.pos, static_cast<size_t>(n));
    }
    f.pos += n;
    return n;
}
inline int32_t memSeek(SoundHandle h, int32_t offset, int origin)
{
    Open& f = at(h);
    f.pos = origin == 0 ? offset : origin == 1 ? f.pos + offset : static_cast<int32_t>(f.bytes->size()) + offset;
    return f.pos;
}
inline int32_t memTell(SoundHandle h)
{
    return at(h).pos;
}
inline int32_t memLength(SoundHandle h)
{
    return static_cast<int32_t>(at(h).bytes->size());
}

// A stand-in decoder: a little-endian sample count, then the samples' bytes as they stand.
struct FakeAcm {
    AcmReadCallback read;
    void* source;
};
inline AcmStream* fakeOpen(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples)
{
    uint8_t count[4];
    if (read(source, count, 4) != 4) {
        return nullptr;
    }
    *channels = 1;
    *rate = 22050;
    *samples = count[0] | count[1] << 8;
    return reinterpret_cast<AcmStream*>(new FakeAcm{read, source});
}
inline int32_t fakeRead(AcmStream* stream, void* buffer, int32_t bytes)
{
    auto* f = reinterpret_cast<FakeAcm*>(stream);
    return f->read(f->source, buffer, bytes);
}
inline void fakeClose(AcmStream* stream)
{
    delete reinterpret_cast<FakeAcm*>(stream);
}

// The numeric fields every test line shares: instances 1/2/3, distances 10 and 500, value 7,
// reals 0.5 and 2.
inline std::string line(const std::string& name, const std::string& detail, const std::string& alternate,
                        const std::string& pairs)
{
    return name + ":1:2:3:" + detail + ":" + alternate + ":NOMEMSTREAM:10:500:7:0.5:2:" + pairs + "\n";
}

// The listener of positional sounds: at the origin of the current system, looking along z with
// x to its right.
struct Listener {
    Viewport* view = nullptr;
    Object3D camera{};

    void start()
    {
        view = viewportCreateDefault();
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < 3; ++i) {
            camera.orientation.m[i][i] = 1.0f;
        }
        viewportSetCamera(view, &camera);
        viewportSetCurrent(view);
        const int zero[3] = {0, 0, 0};
        spaceSetCurrentLocation(zero, zero);
    }
    void stop()
    {
        viewportSetCurrent(nullptr);
        viewportFree(view);
        view = nullptr;
        spaceForgetLocation();
    }
};

class SfxFixture : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("sfx");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        mainResolvePathReset();
        g_disk.clear();
        g_open.clear();
        host_ds_set_manual_mix(1);
        host_time_set_manual(1);
        ASSERT_EQ(soundInit(4, 64, 22050), 0);
        soundSetDefaultFileIO(memOpen, memClose, memRead, nullptr, memSeek, memTell, memLength);
        // Switching sound back on installs the game's name mapper: names here are the files'.
        soundSetNameMapper(nullptr);
        sfxSetSetting(kSfxQuality, 1);
        sfxSetSetting(kSfxEffectLimit, 16);
        sfxSetSetting(kSfxEffectVolume, 32767);
    }
    void TearDown() override
    {
        sfxUnload();
        soundClose();
        soundFileIOReset();
        soundClearVolumeTable();
        host_time_set_manual(0);
        host_ds_set_manual_mix(0);
        db_close_all();
    }

    void writeCatalogue(const std::string& text)
    {
        std::string path = mainResolvePath("sounds.dat");
        std::replace(path.begin(), path.end(), '\\', '/');
        testtmp::writeFile(dir / path, text);
    }

    void load(const std::string& text)
    {
        writeCatalogue(text);
        ASSERT_EQ(sfxLoadDefinitions(), 1);
    }

    void mix(int frames)
    {
        std::vector<int16_t> out(32);
        for (int done = 0; done < frames; done += 16) {
            host_ds_mix(soundGetDirectSound(), out.data(), 16);
            soundContinueAll();
        }
    }
};

}  // namespace sfxtest
