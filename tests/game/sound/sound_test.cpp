/*
 * Drives the sound layer with the device mixed by hand and the clock stopped, so a test decides
 * how many frames pass between two checks. A sound takes its bytes from an in-memory table through
 * file callbacks, and its end and deletion are counted through two more callbacks. The usual path
 * is load, play, then run, which mixes 16 frames at a time and gives the layer its per-frame step
 * after each. Fades move apart from this, by direct calls of the fade tick, except in the last
 * test, which lets the real timer run.
 */
#include "game/sound/sound.h"

#include "host/host_audio.h"
#include "host/host_timer.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace sound_test {

namespace {

// Sound files in memory, read through the sound's own callbacks. 8-bit mono sounds at the output
// rate make one mixed frame one byte, so the mix shows which byte played.
struct MemFile {
    // A copy of the disk entry, so emptying it for one open leaves g_disk as it was.
    std::vector<uint8_t> bytes;
    int32_t pos = 0;
    int32_t claimedSize = -2;  // -2: the real size
    bool open = false;
};

std::map<std::string, std::vector<uint8_t>> g_disk;
// Closing does not remove an entry, so a handle stays a valid index for the whole test. A
// reference from file() lasts only until the next open, which may move the vector.
std::vector<MemFile> g_files;
// Counts reads that gave fewer bytes than asked for, including those at the end that give 0.
int g_shortReads = 0;
int g_closes = 0;

// A handle is the entry's index plus one, so the first is 1 and -1 is left to mean not found. Two
// names are special: "liar" claims 5000 bytes but holds none, and "negative" reports a length of
// -7.
SoundHandle memOpen(const char* name, int)
{
    const auto it = g_disk.find(name);
    if (it == g_disk.end()) {
        return -1;
    }
    MemFile f;
    f.bytes = it->second;
    f.open = true;
    if (it->first == "liar") {
        f.claimedSize = 5000;
        f.bytes.clear();
    } else if (it->first == "negative") {
        f.claimedSize = -7;
    }
    g_files.push_back(f);
    return static_cast<SoundHandle>(g_files.size());
}

MemFile& file(SoundHandle h)
{
    return g_files[static_cast<size_t>(h - 1)];
}

int memClose(SoundHandle h)
{
    file(h).open = false;
    ++g_closes;
    return 0;
}

// Gives what is left when that is less than count. With 1000 bytes, position 960 and a count of
// 64, it copies 40 and notes a short read; a read that ends exactly on the last byte is not short.
// A position past the end gives 0 bytes.
int32_t memRead(SoundHandle h, void* buffer, int32_t count)
{
    MemFile& f = file(h);
    const int32_t left = static_cast<int32_t>(f.bytes.size()) - f.pos;
    const int32_t n = count < left ? count : (left > 0 ? left : 0);
    if (n > 0) {
        std::memcpy(buffer, f.bytes.data() + f.pos, static_cast<size_t>(n));
    }
    f.pos += n;
    if (n < count) {
        ++g_shortReads;
    }
    return n;
}

int32_t memSeek(SoundHandle h, int32_t offset, int origin)
{
    MemFile& f = file(h);
    f.pos = origin == 0 ? offset : origin == 1 ? f.pos + offset : static_cast<int32_t>(f.bytes.size()) + offset;
    return f.pos;
}

int32_t memTell(SoundHandle h)
{
    return file(h).pos;
}

int32_t memLength(SoundHandle h)
{
    const MemFile& f = file(h);
    return f.claimedSize != -2 ? f.claimedSize : static_cast<int32_t>(f.bytes.size());
}

// Bytes that never repeat within 251, and never the silent middle value.
std::vector<uint8_t> pattern(int n)
{
    // At index 128 the value 7 stands in, since 128 would mix to 0 and look like silence. A period
    // of 251 also tells the passes of the 256-byte ring apart: byte 0 holds 0, byte 256 holds 5,
    // so stale ring data shows.
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(static_cast<uint8_t>(i % 251 == 128 ? 7 : i % 251));
    }
    return v;
}

// Unsigned 8-bit data is centred on 128 and widened to 16 bits: 0 gives -32768, 128 gives 0 and
// 228 gives 25600.
int16_t mixed(uint8_t byte)
{
    return static_cast<int16_t>((static_cast<int>(byte) - 128) * 256);
}

struct Calls {
    int finished = 0;
    int looped = 0;
    int deleted = 0;
    // Atomic because the delete callback may run on the timer's thread while the test runs on its
    // own.
    std::atomic<bool> deletedOffMain{false};
    std::thread::id mainThread;
};

// The value is the address of the fixture's Calls, so that object must outlive the sounds. Reasons
// other than a loop are all counted as finished.
void onEnd(intptr_t value, int reason)
{
    auto* c = reinterpret_cast<Calls*>(value);
    (reason == SOUND_END_LOOPED ? c->looped : c->finished) += 1;
}

void onDelete(intptr_t value)
{
    auto* c = reinterpret_cast<Calls*>(value);
    ++c->deleted;
    c->deletedOffMain = std::this_thread::get_id() != c->mainThread;
}

class SoundLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_disk.clear();
        g_files.clear();
        g_shortReads = 0;
        g_closes = 0;
        // Both manual modes are set before soundInit, so neither the mixer nor the fade timer
        // moves by itself once the layer is open.
        host_ds_set_manual_mix(1);
        host_time_set_manual(1);
        // Without the table every volume counts as full, so bytes reach the mix unscaled and can
        // be compared with mixed().
        soundClearVolumeTable();
        ASSERT_EQ(soundInit(4, 64, 22050), 0);
        calls.mainThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        // Closing comes first: it frees sounds still alive and so runs their callbacks, which need
        // calls and the layer's set-up.
        soundClose();
        soundSetNameMapper(nullptr);
        host_time_set_manual(0);
        host_ds_set_manual_mix(0);
        debug_set_output(nullptr);
    }

    // A sound of the given type over a memory file, loaded; 8-bit mono.
    Sound* load(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t type, int loops = 0)
    {
        g_disk[name] = bytes;
        Sound* s = soundAllocate(type, 0);
        EXPECT_NE(s, nullptr);
        // The callbacks must be in place before soundLoad, which opens the file through them.
        soundSetFileIO(s, memOpen, memClose, memRead, nullptr, memSeek, memTell, memLength);
        soundSetEndCallback(s, onEnd, reinterpret_cast<intptr_t>(&calls));
        soundSetDeleteCallback(s, onDelete, reinterpret_cast<intptr_t>(&calls));
        if (loops != 0) {
            soundSetLooping(s, loops);
        }
        EXPECT_EQ(soundLoad(s, name.c_str()), 0);
        return s;
    }

    // Mixes frames in steps of 16, running the per-frame step after each, into out.
    void run(int frames, std::vector<int16_t>& out)
    {
        std::vector<int16_t> step(32);
        // Frames are rounded up to whole steps, so asking for 100 mixes 112. A step of 16 is well
        // under the 256-byte ring, so the per-frame call can refill a stream before it runs dry.
        for (int done = 0; done < frames; done += 16) {
            host_ds_mix(soundGetDirectSound(), step.data(), 16);
            for (int i = 0; i < 16; ++i) {
                // The mix is interleaved stereo; only the left sample is kept, so out has one
                // value per frame.
                out.push_back(step[2 * static_cast<size_t>(i)]);
            }
            soundContinueAll();
        }
    }

    // The play position in bytes, which for a mono 8-bit memory sound is also the number of frames
    // played.
    static uint32_t cursor(Sound* s)
    {
        uint32_t play = 0;
        host_dsb_get_current_position(s->buffer, &play, nullptr);
        return play;
    }

    Calls calls;
};

// The ring is 4 * 64 = 256 bytes. The 200-byte file fits and becomes a memory sound with a buffer
// of its own size; the 1000-byte file does not and keeps its handle open for refills.
TEST_F(SoundLayer, AStreamThatFitsItsRingIsLoadedAsAMemorySound)
{
    Sound* s = load("small", pattern(200), SOUND_TYPE_STREAMED);
    EXPECT_EQ(soundGetTypeFlags(s, 0xFF), SOUND_TYPE_MEMORY);
    EXPECT_EQ(s->handle, -1);
    EXPECT_EQ(g_closes, 1) << "a memory sound closes its file at load";
    EXPECT_EQ(s->dataBytes, 200);
    EXPECT_EQ(s->bufferBytes, 200u);
    EXPECT_EQ(s->readBlock, nullptr);

    Sound* big = load("big", pattern(1000), SOUND_TYPE_STREAMED);
    EXPECT_EQ(soundGetTypeFlags(big, 0xFF), SOUND_TYPE_STREAMED);
    EXPECT_EQ(soundGetModeFlags(big, SOUND_MODE_FINITE | SOUND_MODE_LOOPING), SOUND_MODE_FINITE | SOUND_MODE_LOOPING);
    EXPECT_EQ(big->bufferBytes, 256u) << "the ring, 4 blocks of 64";
    EXPECT_NE(big->handle, -1);
}

TEST_F(SoundLayer, PlayStopAndPlayAgainKeepThePositionUntilTheSoundIsDone)
{
    const std::vector<uint8_t> bytes = pattern(100);
    Sound* s = load("beep", bytes, 0);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    std::vector<int16_t> out;
    run(32, out);
    EXPECT_EQ(cursor(s), 32u);
    ASSERT_EQ(soundPlay(s, 0, -1), 0) << "playing a playing sound succeeds";
    EXPECT_EQ(cursor(s), 32u) << "and does not restart it";
    ASSERT_EQ(soundStop(s, 0), 0);
    EXPECT_EQ(soundStop(s, 0), SOUND_NOT_PLAYING);
    run(16, out);
    EXPECT_EQ(cursor(s), 32u);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    EXPECT_EQ(cursor(s), 32u) << "stop then play continues from the stop position";
    // After the stop at 32, 68 bytes are left. Six steps of 16 play them and still leave time for
    // the layer to notice the end.
    run(96, out);
    for (size_t i = 0; i < 100; ++i) {
        const size_t at = i < 32 ? i : i + 16;  // the stopped frames are silent
        EXPECT_EQ(out[at], mixed(bytes[i])) << i;
    }
    EXPECT_EQ(soundIsDone(s), 1);
    EXPECT_EQ(soundIsPlaying(s), 0);
    EXPECT_EQ(calls.finished, 1);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    EXPECT_EQ(soundIsDone(s), 0) << "a done sound rewinds";
    out.clear();
    run(16, out);
    EXPECT_EQ(out[0], mixed(bytes[0]));
}

TEST_F(SoundLayer, AFiniteStreamPlaysItsWholeDataThroughTheRingThenEnds)
{
    const std::vector<uint8_t> bytes = pattern(1000);
    Sound* s = load("long", bytes, SOUND_TYPE_STREAMED);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    std::vector<int16_t> out;
    int frames = 0;
    // The cap of 2000 frames makes a stream that fails to end a test failure instead of an endless
    // loop.
    while (soundIsDone(s) == 0 && frames < 2000) {
        run(16, out);
        frames += 16;
    }
    ASSERT_EQ(soundIsDone(s), 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(out[i], mixed(bytes[i])) << i;
    }
    EXPECT_GE(frames, 1000);
    // Frames grow by 16, so the first count that can pass is 1008 and the last is 1056, less than
    // one block past the data.
    EXPECT_LT(frames, 1000 + 64) << "it ends once bytes played reach the data";
    EXPECT_EQ(calls.finished, 1);
}

// Here the end follows from the reads and not from the bytes played: the step after the short read
// marks the sound drained, and the step after that ends it.
TEST_F(SoundLayer, AShortReadStreamEndsOneRefillAfterItsFirstShortRead)
{
    Sound* s = load("song", pattern(1000), SOUND_TYPE_STREAMED | SOUND_TYPE_ENDS_AT_SHORT_READ);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    std::vector<int16_t> out;
    int steps = 0;
    while (g_shortReads == 0 && steps < 200) {
        run(16, out);
        ++steps;
    }
    ASSERT_EQ(g_shortReads, 1);
    run(16, out);
    EXPECT_EQ(soundIsDone(s), 0);
    EXPECT_NE(soundGetModeFlags(s, SOUND_MODE_DRAINED), 0u) << "the refill after the short read drains it";
    run(16, out);
    EXPECT_EQ(soundIsDone(s), 1);
}

TEST_F(SoundLayer, LoopCountTwoPlaysThreePassesThenTheRestInSilence)
{
    const std::vector<uint8_t> bytes = pattern(300);
    // At 300 bytes it is too long for the ring and stays a stream. A count of 2 means two returns
    // after the first pass, so 3 * 300 = 900 frames sound, with two loop callbacks and no finished
    // one.
    Sound* s = load("loop", bytes, SOUND_TYPE_STREAMED, 2);
    EXPECT_EQ(soundGetModeFlags(s, SOUND_MODE_FINITE), 0u) << "a looping stream is not finite";
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    std::vector<int16_t> out;
    run(1200, out);
    for (size_t i = 0; i < 900; ++i) {
        ASSERT_EQ(out[i], mixed(bytes[i % 300])) << i;
    }
    for (size_t i = 900; i < 1200; ++i) {
        ASSERT_EQ(out[i], 0) << i;
    }
    EXPECT_EQ(calls.looped, 2);
    EXPECT_EQ(calls.finished, 0);
    EXPECT_EQ(soundIsPlaying(s), 1) << "it plays on until stopped";
}

TEST_F(SoundLayer, FilesThatGiveNothingOrABadSizeAreSilentOrRefused)
{
    g_disk["liar"] = {};
    Sound* s = soundAllocate(SOUND_TYPE_STREAMED | SOUND_TYPE_LOOPING, 0);
    soundSetFileIO(s, memOpen, memClose, memRead, nullptr, memSeek, memTell, memLength);
    ASSERT_EQ(soundLoad(s, "liar"), 0);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    std::vector<int16_t> out;
    // 600 frames go round the 256-byte ring more than twice, so the refills that read nothing are
    // covered as well as the first fill.
    run(600, out);
    for (int16_t v : out) {
        ASSERT_EQ(v, 0);
    }
    EXPECT_EQ(soundIsPlaying(s), 1);

    g_disk["negative"] = pattern(10);
    Sound* n = soundAllocate(0, 0);
    soundSetFileIO(n, memOpen, memClose, memRead, nullptr, memSeek, memTell, memLength);
    // The refused load leaves no buffer, but the sound itself stays allocated and can be given
    // another file, as the next load does.
    EXPECT_EQ(soundLoad(n, "negative"), SOUND_ERROR);
    EXPECT_EQ(n->buffer, nullptr);
    EXPECT_EQ(soundLoad(n, "absent"), SOUND_FILE_NOT_FOUND);
    EXPECT_EQ(soundPlay(n, 0, -1), SOUND_NO_SOUND);
}

TEST_F(SoundLayer, PauseAndResumeCodes)
{
    Sound* s = load("beep", pattern(200), 0);
    EXPECT_EQ(soundPause(s), SOUND_NOT_PLAYING);
    EXPECT_EQ(soundResume(s), SOUND_NOT_PAUSED);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    EXPECT_EQ(soundResume(s), SOUND_NOT_PAUSED) << "resume of a playing sound";
    std::vector<int16_t> out;
    run(48, out);
    ASSERT_EQ(soundPause(s), 0);
    EXPECT_EQ(soundPause(s), SOUND_ALREADY_PAUSED);
    EXPECT_EQ(soundIsPaused(s), 1);
    // Rewinding a paused sound succeeds but does not move the place it resumes from, which stays
    // 48.
    ASSERT_EQ(soundRewind(s), 0);
    ASSERT_EQ(soundResume(s), 0);
    EXPECT_EQ(cursor(s), 48u) << "resume plays on from the pause position";
    EXPECT_EQ(soundIsPaused(s), 0);

    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    // Gives soundPauseAll a sound that is not playing. Its error goes to the debug output, the
    // playing sound is still paused, and the call returns 0.
    Sound* idle = soundAllocate(0, 0);
    (void)idle;
    EXPECT_EQ(soundPauseAll(), 0);
    EXPECT_EQ(testdebug::text, "soundPauseAll: sound: not playing\n");
    EXPECT_EQ(soundIsPaused(s), 1);
    EXPECT_EQ(soundResumeAll(), 0);
    EXPECT_EQ(soundIsPlaying(s), 1);
}

TEST_F(SoundLayer, ErrorTextsAndTheClosedLayer)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "sound: No error"},        {8, "sound: SOS detection failure"}, {21, "sound: not initialized"},
        {28, "sound: already paused"}, {32, "sound: unknown error"},        {40, "sound: unknown error"},
        {-7, "sound: unknown error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(soundErrorText(c.code), c.text) << c.code;
    }
    // The failed call sets the last error, which soundErrorText(-1) then turns into text; another
    // sound call in between could change it.
    EXPECT_EQ(soundPlay(nullptr, 0, -1), SOUND_NO_SOUND);
    EXPECT_STREQ(soundErrorText(-1), "sound: no sound");

    Sound* s = load("beep", pattern(50), 0);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    soundClose();
    // The close has freed the sound, so from here only the counters may be looked at, not s.
    EXPECT_EQ(calls.finished, 1) << "closing frees a playing sound with reason 1";
    EXPECT_EQ(calls.deleted, 1);
    EXPECT_EQ(soundAllocate(0, 0), nullptr);
    EXPECT_EQ(soundGetLastError(), SOUND_NOT_INITIALIZED);
    EXPECT_EQ(soundFade(nullptr, 100, 0, 0), SOUND_NOT_INITIALIZED);
}

TEST_F(SoundLayer, FreeWhenFinishedSoundsFreeThemselvesAndDuplicatesShareData)
{
    const std::vector<uint8_t> bytes = pattern(40);
    // Needed for the silent twin: with no table, volume 0 would play at full level and double the
    // mix.
    soundFillVolumeTable();
    Sound* s = load("shot", bytes, SOUND_TYPE_FREE_WHEN_DONE);
    Sound* twin = soundDuplicate(s);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->buffer != s->buffer, true);
    EXPECT_EQ(twin->dataBytes, 40);
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    ASSERT_EQ(soundPlay(twin, 0, 0), 0);
    std::vector<int16_t> out;
    // Both sounds are 40 bytes long and end in the third step. After this run neither pointer may
    // be used, so the counters are checked instead.
    run(64, out);
    EXPECT_EQ(out[5], mixed(bytes[5])) << "the silent twin adds nothing";
    // Both ended with reason 1 and freed themselves.
    EXPECT_EQ(calls.finished, 2);
    EXPECT_EQ(calls.deleted, 2);
    soundClearVolumeTable();
}

TEST_F(SoundLayer, VolumeLawAndPan)
{
    EXPECT_EQ(soundVolumeToAttenuation(0), 0) << "before the catalogue every volume is full";
    soundFillVolumeTable();
    struct Case {
        int volume;
        int32_t hundredths;
    };
    // Volumes share an entry in groups of 32: 31 still falls in entry 0, and 511 * 32 in entry
    // 511. Volumes outside the range take the nearest end.
    const Case cases[] = {{0, -9999}, {31, -9999}, {511 * 32, -999}, {32767, 0}, {40000, 0}, {-5, -9999}};
    for (const Case& c : cases) {
        EXPECT_EQ(soundVolumeToAttenuation(c.volume), c.hundredths) << c.volume;
    }
    const Case movie[] = {{32767, 0}, {40000, 0}, {16383, -1000}, {0, -10000}, {1, -10000}};
    for (const Case& c : movie) {
        EXPECT_EQ(soundVolumeToDecibels(c.volume), c.hundredths) << c.volume;
    }
    // Constant data of 228 mixes to 25600 at full level, so the output shows the gain whatever the
    // position.
    g_disk["beep"] = std::vector<uint8_t>(64, 228);
    Sound* s = soundAllocate(0, SOUND_MODE_PAN);
    soundSetFileIO(s, memOpen, memClose, memRead, nullptr, memSeek, memTell, memLength);
    ASSERT_EQ(soundLoad(s, "beep"), 0);
    ASSERT_EQ(soundSetVolume(s, 16384), 0);  // entry 512: -997, a factor of 0.317
    ASSERT_EQ(soundSetPan(s, 0), 0);         // -1000: the right side another 10 dB down
    ASSERT_EQ(soundPlay(s, 0, -1), 0);
    std::vector<int16_t> out(4);
    host_ds_mix(soundGetDirectSound(), out.data(), 2);
    // The left side is down 997 hundredths of a decibel, 10^(-997/2000) = 0.3173, about 8123. The
    // right side has 1000 more, 10^(-1997/2000) = 0.1003, about 2568.
    EXPECT_NEAR(out[0], 25600 * 0.3173, 60);
    EXPECT_NEAR(out[1], 25600 * 0.1003, 30);
    soundClearVolumeTable();
}

// Fades, stepped by hand: the timer exists but does not call.
using SoundFade = SoundLayer;

TEST_F(SoundFade, FullVolumeToSilenceOverHalfASecondTakesTwentySteps)
{
    Sound* s = load("hum", pattern(200), SOUND_TYPE_LOOPING);
    ASSERT_EQ(soundPlay(s, 0, 32767), 0);
    ASSERT_EQ(soundFade(s, 500, 0, 0), 0);
    EXPECT_EQ(soundIsFading(s), 1);
    EXPECT_NE(soundFadeTimer(), 0u);
    for (int k = 1; k <= 20; ++k) {
        soundFadeTick();
        // A tick stands for 25 ms, so 500 ms is 20 steps of 32767 / 20 = 1638, cut to a whole
        // number. After 20 steps the volume is 7, and the next tick sets 0 and stops the sound.
        ASSERT_EQ(s->volume, 32767 - 1638 * k) << k;
    }
    EXPECT_EQ(soundIsPlaying(s), 1);
    soundFadeTick();
    EXPECT_EQ(soundIsPlaying(s), 0);
    EXPECT_EQ(s->volume, 0);
    EXPECT_EQ(soundIsFading(s), 0);
    EXPECT_NE(s->status & SOUND_STATUS_FADE_REMOVED, 0u);
    EXPECT_EQ(soundFadeTimer(), 0u) << "the timer goes with the last fade";
}

TEST_F(SoundFade, RisingFadeStopsWithinOneStepOfItsTarget)
{
    Sound* s = load("hum", pattern(200), SOUND_TYPE_LOOPING);
    ASSERT_EQ(soundSetVolume(s, 0), 0);
    ASSERT_EQ(soundFade(s, 1000, 10000, 0), 0);
    EXPECT_EQ(soundIsPlaying(s), 1) << "a fade starts a silent sound";
    int ticks = 0;
    while (soundIsFading(s) != 0 && ticks < 100) {
        soundFadeTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 40);
    // The step is 10000 / 40 = 250. After 39 ticks the volume is 9750, and the fortieth ends the
    // fade without the step that would reach the target.
    EXPECT_EQ(s->volume, 9750);
    EXPECT_EQ(soundIsPlaying(s), 1);
    EXPECT_NE(s->status & SOUND_STATUS_FADE_REMOVED, 0u);
}

TEST_F(SoundFade, PauseFadeRetargetAndZeroStep)
{
    Sound* s = load("hum", pattern(200), SOUND_TYPE_LOOPING);
    ASSERT_EQ(soundPlay(s, 0, 20000), 0);
    ASSERT_EQ(soundFade(s, 500, 0, 1), 0);
    for (int k = 0; k < 3; ++k) {
        soundFadeTick();
    }
    const int reached = s->volume;
    EXPECT_EQ(reached, 20000 - 3 * 1000);
    // Retargeted from where it stands, on the same node.
    ASSERT_EQ(soundFade(s, 1000, 20000, 1), 0);
    soundFadeTick();
    // Starting from 17000, the step is 3000 * 1000 / 40000 = 75, giving 17075. That is also the
    // volume the next fade starts from and must restore when it pauses.
    EXPECT_EQ(s->volume, reached + (20000 - reached) * 1000 / 40000);
    ASSERT_EQ(soundFade(s, 500, 0, 1), 0);
    while (soundIsFading(s) != 0) {
        soundFadeTick();
    }
    EXPECT_EQ(soundIsPaused(s), 1);
    EXPECT_EQ(soundIsPlaying(s), 0);
    EXPECT_EQ(s->volume, reached + (20000 - reached) * 1000 / 40000) << "paused at its pre-fade volume";

    Sound* quiet = load("tick", pattern(200), SOUND_TYPE_LOOPING);
    // 10 / 20 is 0 in whole numbers, so the volume could never move by steps.
    ASSERT_EQ(soundPlay(quiet, 0, 10), 0);
    ASSERT_EQ(soundFade(quiet, 500, 0, 0), 0);
    soundFadeTick();
    EXPECT_EQ(soundIsPlaying(quiet), 0) << "a step of 0 ends at the first tick";
    EXPECT_EQ(quiet->volume, 0);
}

TEST_F(SoundFade, ATimeOfZeroOrLessActsAtOnce)
{
    Sound* s = load("hum", pattern(200), SOUND_TYPE_LOOPING);
    // No timer is needed for these: the volume is set in the call, which also starts the sound,
    // and a target of 0 stops it.
    ASSERT_EQ(soundFade(s, -5, 12000, 0), 0);
    EXPECT_EQ(s->volume, 12000);
    EXPECT_EQ(soundIsPlaying(s), 1);
    ASSERT_EQ(soundFade(s, 0, 0, 0), 0);
    EXPECT_EQ(soundIsPlaying(s), 0);
    EXPECT_EQ(s->volume, 0);
    EXPECT_EQ(soundFadeTimer(), 0u);
    ASSERT_EQ(soundPlay(s, 0, 5000), 0);
    ASSERT_EQ(soundStop(s, 0), 0) << "a stop without time is at once";
}

TEST_F(SoundFade, FreeWhenFinishedSoundsAreFreedOnTheTimerThread)
{
    // Lets the fade timer call from its own thread, unlike in the tests above.
    host_time_set_manual(0);
    const int timers = host_time_event_count();
    // Looping keeps the data's end from finishing the sound, so only the timed stop can free it.
    Sound* s = load("shot", pattern(200), SOUND_TYPE_FREE_WHEN_DONE | SOUND_TYPE_LOOPING);
    ASSERT_EQ(soundPlay(s, 0, 32767), 0);
    ASSERT_EQ(soundStop(s, 100), 0);
    EXPECT_EQ(host_time_event_count(), timers + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for the timer event to go, which follows the last fade; the deadline keeps a stuck
    // timer from hanging the test.
    while (host_time_event_count() != timers && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The counter is a plain int written on the timer's thread, so it is read under the layer's
    // lock.
    soundLock();
    const int deleted = calls.deleted;
    soundUnlock();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(calls.deletedOffMain);
    EXPECT_EQ(host_time_event_count(), timers);
    EXPECT_EQ(soundFadeTimer(), 0u);
}

}  // namespace

}  // namespace sound_test
