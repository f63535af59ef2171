/*
 * Tests the sound mixer and the periodic timers, on the machine's clock and on the stepped clock.
 * In most mixer tests the fixture turns on manual mixing, so sounds advance by the frames a test
 * asks for and samples can be compared exactly. The stepped tests turn that off and move time with
 * clock steps or stepped sleeps, after which they read cursors, status or captured frames. The
 * mixing mode, the capture mode and the clock are global switches, so each test that changes one
 * puts it back before the next runs.
 */
#include "host/host_audio.h"
#include "host/host_time.h"
#include "host/host_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture's output runs at this rate too, so a buffer made with it advances one source frame
// per output frame.
constexpr int kRate = 22050;

// Holds a device whose primary buffer sets the output to 16-bit stereo at kRate. Tests add sounds
// with make(), start them, and pull the result with mix().
class HostMixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ds_set_manual_mix(1);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), HOST_DS_OK);
        const HostBufferDesc desc{20, HOST_DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
        ASSERT_EQ(host_ds_create_buffer(ds, &desc, &primary), HOST_DS_OK);
        // In order: PCM, 2 channels, frames per second, bytes per second (22050 * 4 = 88200), 4
        // bytes per frame, 16 bits per sample.
        HostWaveFormat f{1, 2, kRate, kRate * 4, 4, 16, 0};
        ASSERT_EQ(host_dsb_set_format(primary, &f), HOST_DS_OK);
        ASSERT_EQ(host_ds_output_rate(ds), kRate);
    }
    void TearDown() override
    {
        // The sounds go first, then the primary buffer, and the device they were created from
        // last.
        for (HostSoundBuffer* b : buffers) {
            host_dsb_release(b);
        }
        host_dsb_release(primary);
        host_ds_release(ds);
        host_ds_set_manual_mix(0);
    }

    // A buffer of 16-bit samples (interleaved when stereo) at the given rate.
    HostSoundBuffer* make(const std::vector<int16_t>& samples, int channels, int rate, uint32_t caps = 0)
    {
        // Bytes per frame: 2 for mono, 4 for stereo. The format check refuses a block align that
        // disagrees with the channels and bits.
        const uint16_t align = static_cast<uint16_t>(2 * channels);
        HostWaveFormat f{1,
                         static_cast<uint16_t>(channels),
                         static_cast<uint32_t>(rate),
                         static_cast<uint32_t>(rate * align),
                         align,
                         16,
                         0};
        const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
        const HostBufferDesc desc{20, HOST_DSBCAPS_CTRLVOLUME | HOST_DSBCAPS_GETCURRENTPOSITION2 | caps, bytes, 0, &f};
        HostSoundBuffer* b = nullptr;
        EXPECT_EQ(host_ds_create_buffer(ds, &desc, &b), HOST_DS_OK);
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer, so a failed creation is handled by hand.
        if (b == nullptr) {
            return nullptr;
        }
        fill(b, 0, samples);
        buffers.push_back(b);
        return b;
    }

    static void fill(HostSoundBuffer* b, uint32_t offset, const std::vector<int16_t>& samples)
    {
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
        // A write that crosses the end of the ring comes back as two regions. The second region
        // continues the samples from byte n1, and n2 is 0 when the write does not wrap.
        ASSERT_EQ(host_dsb_lock(b, offset, bytes, &p1, &n1, &p2, &n2, 0), HOST_DS_OK);
        std::memcpy(p1, samples.data(), n1);
        if (n2 > 0) {
            std::memcpy(p2, reinterpret_cast<const uint8_t*>(samples.data()) + n1, n2);
        }
        ASSERT_EQ(host_dsb_unlock(b, p1, n1, p2, n2), HOST_DS_OK);
    }

    std::vector<int16_t> mix(int frames)
    {
        // Two samples per frame, left then right. The filler 12345 makes a frame the mixer did not
        // write stand out instead of passing for silence.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
        host_ds_mix(ds, out.data(), frames);
        return out;
    }

    HostDirectSound* ds = nullptr;
    HostSoundBuffer* primary = nullptr;
    // Each entry is one reference that TearDown releases. A test that releases a buffer itself
    // must also take it out of here, or it would be released twice.
    std::vector<HostSoundBuffer*> buffers;
};

// The factor is 10^(hundredths / 2000). A positive pan attenuates the left side, a negative one
// the right, and this adds to the volume: volume -600 with pan 600 gives the left -1200, a factor
// of 0.251, and the right -600, 0.501.
TEST_F(HostMixer, VolumeAndPanAttenuateInHundredthsOfADecibel)
{
    struct Case {
        int32_t volume;
        int32_t pan;
        double left;
        double right;
    };
    // 600 hundredths is a factor of about 0.5; 2000 a factor of 0.1.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},     {-600, 0, 0.501, 0.501}, {-2000, 0, 0.1, 0.1},      {-10000, 0, 0.0, 0.0},
        {0, -2000, 1.0, 0.1}, {0, 2000, 0.1, 1.0},     {-600, 600, 0.251, 0.501}, {0, -10000, 1.0, 0.0},
    };
    HostSoundBuffer* b = make(std::vector<int16_t>(256, 20000), 1, kRate, HOST_DSBCAPS_CTRLPAN);
    for (const Case& c : cases) {
        ASSERT_EQ(host_dsb_set_volume(b, c.volume), HOST_DS_OK);
        ASSERT_EQ(host_dsb_set_pan(b, c.pan), HOST_DS_OK);
        // Each case starts again from the first frame, so the eight cases cannot run the 256-frame
        // buffer out.
        ASSERT_EQ(host_dsb_set_current_position(b, 0), HOST_DS_OK);
        ASSERT_EQ(host_dsb_play(b, 0), HOST_DS_OK);
        const std::vector<int16_t> out = mix(4);
        EXPECT_NEAR(out[0], 20000 * c.left, 40) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], 20000 * c.right, 40) << c.volume << " " << c.pan;
    }
    // Volume can only attenuate, so anything above 0 is refused; pan stops at -10000.
    EXPECT_EQ(host_dsb_set_volume(b, 1), HOST_DSERR_INVALIDPARAM);
    EXPECT_EQ(host_dsb_set_pan(b, -10001), HOST_DSERR_INVALIDPARAM);
    ASSERT_EQ(host_dsb_set_volume(b, -1234), HOST_DS_OK);
    int32_t volume = 0;
    ASSERT_EQ(host_dsb_get_volume(b, &volume), HOST_DS_OK);
    EXPECT_EQ(volume, -1234);
}

TEST_F(HostMixer, VoicesSumAndClampOnceAtTheEnd)
{
    HostSoundBuffer* a = make(std::vector<int16_t>(64, 30000), 1, kRate);
    HostSoundBuffer* b = make(std::vector<int16_t>(64, 30000), 1, kRate);
    HostSoundBuffer* c = make(std::vector<int16_t>(64, -30000), 1, kRate);
    for (HostSoundBuffer* v : {a, b, c}) {
        ASSERT_EQ(host_dsb_play(v, 0), HOST_DS_OK);
    }
    // 30000 + 30000 - 30000: a clamp per voice would give 2767.
    EXPECT_EQ(mix(1)[0], 30000);
    ASSERT_EQ(host_dsb_stop(c), HOST_DS_OK);
    // Without c the sum is 60000, which is cut to the 16-bit maximum. Index 1 is the right side: a
    // mono voice sounds on both.
    EXPECT_EQ(mix(1)[1], 32767);
}

// The read position moves by source rate / output rate per output frame, and a position between
// two source frames gives a value between them.
TEST_F(HostMixer, LowerRatesAreInterpolatedAndStereoKeepsItsSides)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 32; ++i) {
        ramp.push_back(static_cast<int16_t>(i * 1000));
    }
    // At half the output rate each output frame moves half a source frame, so the ramp's steps of
    // 1000 come out as steps of 500.
    HostSoundBuffer* b = make(ramp, 1, kRate / 2, HOST_DSBCAPS_CTRLFREQUENCY);
    ASSERT_EQ(host_dsb_play(b, 0), HOST_DS_OK);
    std::vector<int16_t> out = mix(8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[2 * i], i * 500) << i;
    }
    // The frequency doubles: one source frame per output frame from where it stands.
    ASSERT_EQ(host_dsb_set_frequency(b, kRate), HOST_DS_OK);
    out = mix(2);
    // Eight half steps left the position at source frame 4, whose value is 4000. Changing the
    // frequency must not move it.
    EXPECT_EQ(out[0], 4000);
    EXPECT_EQ(out[2], 5000);
    uint32_t play = 0;
    ASSERT_EQ(host_dsb_get_current_position(b, &play, nullptr), HOST_DS_OK);
    // Cursors count bytes: 4 frames at the old rate and 2 at the new make 6 frames of 2 bytes.
    EXPECT_EQ(play, 6u * 2);

    HostSoundBuffer* s = make({1000, -1000, 3000, -3000, 5000, -5000}, 2, kRate * 2);
    // The ramp is still playing and would be added to the stereo sound, so it is silenced first.
    ASSERT_EQ(host_dsb_set_volume(b, HOST_DSBVOLUME_MIN), HOST_DS_OK);
    ASSERT_EQ(host_dsb_play(s, 0), HOST_DS_OK);
    // At twice the output rate every second source frame is passed over: frames 0 and 2 are heard,
    // and the 3000 pair is not.
    out = mix(2);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -1000);
    EXPECT_EQ(out[2], 5000);
    EXPECT_EQ(out[3], -5000);
}

TEST_F(HostMixer, OneShotBuffersStopAtTheirEndAndLoopingOnesWrap)
{
    HostSoundBuffer* once = make({100, 200, 300}, 1, kRate);
    HostSoundBuffer* loop = make({1, 2, 3}, 1, kRate);
    ASSERT_EQ(host_dsb_play(once, 0), HOST_DS_OK);
    ASSERT_EQ(host_dsb_play(loop, HOST_DSBPLAY_LOOPING), HOST_DS_OK);
    const std::vector<int16_t> out = mix(7);
    // Both sounds add up for three frames (100 + 1, 200 + 2, 300 + 3); then the one-shot is over
    // and the loop goes on alone from its start.
    const int expected[] = {101, 202, 303, 1, 2, 3, 1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << i;
    }
    uint32_t status = 0;
    ASSERT_EQ(host_dsb_get_status(once, &status), HOST_DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(host_dsb_get_status(loop, &status), HOST_DS_OK);
    EXPECT_EQ(status, HOST_DSBSTATUS_PLAYING | HOST_DSBSTATUS_LOOPING);
    uint32_t play = 0;
    uint32_t write = 0;
    ASSERT_EQ(host_dsb_get_current_position(loop, &play, &write), HOST_DS_OK);
    // Seven frames in a ring of three leave the cursor at frame 1, which is byte 2. The write
    // cursor also stays inside the 6 bytes.
    EXPECT_EQ(play, 2u);
    EXPECT_LT(write, 6u);
}

// Under the stepped clock the device plays what the clock's steps mixed: a sound's cursor and
// its end follow the steps, whatever time passes on the wall meanwhile.
TEST_F(HostMixer, UnderTheSteppedClockSoundsMoveOnlyWithTheSteps)
{
    // The fixture turned manual mixing on; here the clock's steps have to do the mixing instead.
    host_ds_set_manual_mix(0);
    host_set_stepped_clock(true, 1000);
    ASSERT_EQ(host_dsb_play(primary, HOST_DSBPLAY_LOOPING), HOST_DS_OK);
    // A tenth of a second of sound.
    HostSoundBuffer* b = make(std::vector<int16_t>(kRate / 10, 1000), 1, kRate);
    ASSERT_EQ(host_dsb_play(b, 0), HOST_DS_OK);
    uint32_t play = 0;
    uint32_t write = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_EQ(host_dsb_get_current_position(b, &play, &write), HOST_DS_OK);
    EXPECT_EQ(play, 0u) << "the wall clock's time moved the sound";
    host_clock_step(40);
    ASSERT_EQ(host_dsb_get_current_position(b, &play, &write), HOST_DS_OK);
    // 22050 * 40 / 1000 is 882 frames, so the cursor stands at byte 1764.
    EXPECT_EQ(play, 2u * (kRate * 40 / 1000)) << "40 ms of 16-bit frames";
    // 40 + 59 = 99 ms of a sound that lasts 2205 frames, or 100 ms.
    host_sleep_ms(59);  // a wait on the stepped clock is a step too
    uint32_t status = 0;
    ASSERT_EQ(host_dsb_get_status(b, &status), HOST_DS_OK);
    EXPECT_EQ(status, HOST_DSBSTATUS_PLAYING) << "a millisecond is left";
    host_clock_step(1);
    ASSERT_EQ(host_dsb_get_status(b, &status), HOST_DS_OK);
    EXPECT_EQ(status, 0u) << "the sound ended with the steps";
    host_set_stepped_clock(false, 0);
}

// With no audio device at all, the stepped clock still gets a device, a silent one: its sounds start,
// run and end on the steps as a real device's do, so a game waiting on them plays the same with
// or without sound hardware. On the machine's clock there is no such device.
TEST(HostSilentDevice, UnderTheSteppedClockSoundsEndOnTheStepsWithoutAnAudioDevice)
{
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // The text is copied because setenv may change or free what getenv pointed to. Afterwards the
    // old pointer serves only to tell whether the variable was set.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HostDirectSound* ds = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), HOST_DSERR_NODRIVER) << "on the machine's clock";
    EXPECT_EQ(ds, nullptr);

    // The clock has to be stepped before the device is created, since the choice of a silent
    // device is made there.
    host_set_stepped_clock(true, 1000);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), HOST_DS_OK);
    const HostBufferDesc primaryDesc{20, HOST_DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    HostSoundBuffer* primary = nullptr;
    ASSERT_EQ(host_ds_create_buffer(ds, &primaryDesc, &primary), HOST_DS_OK);
    HostWaveFormat rate{1, 2, kRate, kRate * 4, 4, 16, 0};
    EXPECT_EQ(host_dsb_set_format(primary, &rate), HOST_DS_OK);
    ASSERT_EQ(host_dsb_play(primary, HOST_DSBPLAY_LOOPING), HOST_DS_OK);
    // A tenth of a second of sound.
    const std::vector<int16_t> samples(kRate / 10, 1000);
    HostWaveFormat f{1, 1, kRate, kRate * 2, 2, 16, 0};
    const HostBufferDesc desc{20, HOST_DSBCAPS_GETCURRENTPOSITION2, static_cast<uint32_t>(samples.size() * 2), 0, &f};
    HostSoundBuffer* b = nullptr;
    ASSERT_EQ(host_ds_create_buffer(ds, &desc, &b), HOST_DS_OK);
    ASSERT_EQ(host_dsb_play(b, 0), HOST_DS_OK);
    // One step of 99 ms and one of 1 ms add up to the sound's 2205 frames, so it must still play
    // after the first and be over after the second.
    host_clock_step(99);
    uint32_t status = 0;
    ASSERT_EQ(host_dsb_get_status(b, &status), HOST_DS_OK);
    EXPECT_EQ(status, HOST_DSBSTATUS_PLAYING) << "a millisecond is left";
    host_clock_step(1);
    ASSERT_EQ(host_dsb_get_status(b, &status), HOST_DS_OK);
    EXPECT_EQ(status, 0u) << "the sound ended with the steps";
    host_dsb_release(b);
    host_dsb_release(primary);
    host_ds_release(ds);
    host_set_stepped_clock(false, 0);
    // A variable that was not set before is removed again, so later tests find the environment as
    // it was.
    if (previous != nullptr) {
        setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

// Listened to under the stepped clock, the steps' mix waits for the test: the device takes none
// of it, every step's share is there (25 ms at 22050 Hz is 551.25 frames: the quarters add up),
// and the sounds move on exactly as they do unheard.
TEST_F(HostMixer, ACapturedStepMixIsTakenByTheTestNotTheDevice)
{
    host_ds_set_manual_mix(0);
    host_ds_capture_stepped(1);
    host_set_stepped_clock(true, 1000);
    ASSERT_EQ(host_dsb_play(primary, HOST_DSBPLAY_LOOPING), HOST_DS_OK);
    // A full second of sound, so it is still playing after the 100 ms of steps.
    HostSoundBuffer* b = make(std::vector<int16_t>(kRate, 1000), 1, kRate);
    ASSERT_EQ(host_dsb_play(b, 0), HOST_DS_OK);
    for (int step = 0; step < 4; ++step) {
        host_clock_step(25);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the device's callback runs meanwhile
    std::vector<int16_t> out(2 * 4096, 0);
    // The frames are taken in two calls to show that a partial take leaves the rest queued. The
    // second call writes behind the first 2000 stereo frames, at sample 4000.
    EXPECT_EQ(host_ds_take_stepped(ds, out.data(), 2000), 2000);
    EXPECT_EQ(host_ds_take_stepped(ds, out.data() + 2 * 2000, 4096 - 2000), 205) << "100 ms is 2205 frames";
    EXPECT_EQ(host_ds_take_stepped(ds, out.data(), 4096), 0) << "nothing is taken twice";
    EXPECT_EQ(out[0], 1000);
    // The right side of the last frame taken, number 2204: the steps left no gap at the end.
    EXPECT_EQ(out[2 * 2204 + 1], 1000);
    uint32_t play = 0;
    ASSERT_EQ(host_dsb_get_current_position(b, &play, nullptr), HOST_DS_OK);
    EXPECT_EQ(play, 2u * 2205u);
    host_set_stepped_clock(false, 0);
    host_ds_capture_stepped(0);
}

TEST_F(HostMixer, LocksPastTheEndOfTheRingComeInTwoRegions)
{
    HostSoundBuffer* b = make(std::vector<int16_t>(8, 0), 1, kRate);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // The ring holds 16 bytes. Eight bytes from offset 12 are 12 to 15 and then 0 to 3, so the
    // second region starts at the ring's base, 12 bytes before the first.
    ASSERT_EQ(host_dsb_lock(b, 12, 8, &p1, &n1, &p2, &n2, 0), HOST_DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 12);
    ASSERT_EQ(host_dsb_unlock(b, p1, n1, p2, n2), HOST_DS_OK);
    // With this flag the offset 4 and the length 100 are ignored, and the whole ring comes as one
    // region.
    ASSERT_EQ(host_dsb_lock(b, 4, 100, &p1, &n1, &p2, &n2, HOST_DSBLOCK_ENTIREBUFFER), HOST_DS_OK);
    EXPECT_EQ(n1, 16u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    // An offset equal to the size is already outside, and a length may not exceed the ring, even
    // by one byte.
    EXPECT_EQ(host_dsb_lock(b, 16, 2, &p1, &n1, &p2, &n2, 0), HOST_DSERR_INVALIDPARAM);
    EXPECT_EQ(host_dsb_lock(b, 0, 17, &p1, &n1, &p2, &n2, 0), HOST_DSERR_INVALIDPARAM);

    // Written across the end, the samples play in ring order.
    fill(b, 12, {5, 6, 7, 8});
    ASSERT_EQ(host_dsb_set_current_position(b, 12), HOST_DS_OK);
    // Byte 12 is frame 6, so the last two of the four frames lie past the end. Without looping the
    // sound would stop after 5 and 6.
    ASSERT_EQ(host_dsb_play(b, HOST_DSBPLAY_LOOPING), HOST_DS_OK);
    const std::vector<int16_t> out = mix(4);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(out[4], 7);
    EXPECT_EQ(out[6], 8);
}

TEST_F(HostMixer, DuplicatesShareDataButNotCursorsOrVolume)
{
    HostSoundBuffer* b = make({1000, 2000, 3000, 4000}, 1, kRate);
    HostSoundBuffer* d = nullptr;
    ASSERT_EQ(host_ds_duplicate_buffer(ds, b, &d), HOST_DS_OK);
    ASSERT_EQ(host_dsb_set_current_position(b, 4), HOST_DS_OK);
    ASSERT_EQ(host_dsb_set_volume(b, HOST_DSBVOLUME_MIN), HOST_DS_OK);
    // Written through the original after the duplicate was made, so hearing 7000 from the
    // duplicate proves that they share one block of samples.
    fill(b, 0, {7000});
    // The original goes away; its duplicate keeps the data.
    host_dsb_release(b);
    // The original was the only entry and has just been released. The duplicate takes its place so
    // that TearDown releases it.
    buffers.erase(buffers.begin());
    buffers.push_back(d);
    ASSERT_EQ(host_dsb_play(d, 0), HOST_DS_OK);
    const std::vector<int16_t> out = mix(2);
    // With a shared cursor this would be 3000, the frame at byte 4; with a shared volume it would
    // be silence.
    EXPECT_EQ(out[0], 7000);
    EXPECT_EQ(out[2], 2000);
}

TEST_F(HostMixer, EightBitSamplesAreCentredAndBadFormatsRefused)
{
    HostWaveFormat f{1, 1, kRate, kRate, 1, 8, 0};
    const HostBufferDesc desc{20, HOST_DSBCAPS_CTRLVOLUME, 4, 0, &f};
    HostSoundBuffer* b = nullptr;
    ASSERT_EQ(host_ds_create_buffer(ds, &desc, &b), HOST_DS_OK);
    buffers.push_back(b);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(host_dsb_lock(b, 0, 4, &p1, &n1, nullptr, nullptr, 0), HOST_DS_OK);
    // Eight-bit samples are unsigned around 0x80 and are widened by (value - 0x80) * 256: 0xC0
    // gives 0x4000, 0x00 gives -32768, and 0xFF gives 0x7F00, not the full 32767.
    const uint8_t bytes[4] = {0x80, 0xC0, 0x00, 0xFF};
    std::memcpy(p1, bytes, 4);
    ASSERT_EQ(host_dsb_play(b, 0), HOST_DS_OK);
    const std::vector<int16_t> out = mix(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 0x4000);
    EXPECT_EQ(out[4], -32768);
    EXPECT_EQ(out[6], 0x7F00);

    // Each row spoils one thing in an otherwise usable request, so a refusal points to that one
    // check.
    struct Bad {
        HostWaveFormat format;
        uint32_t bytes;
    };
    const Bad bad[] = {
        {{2, 1, kRate, kRate * 2, 2, 16, 0}, 16},  // not PCM
        {{1, 3, kRate, kRate * 6, 6, 16, 0}, 16},  // three channels
        {{1, 1, kRate, kRate * 3, 3, 24, 0}, 16},  // 24 bits
        {{1, 1, 50, 100, 2, 16, 0}, 16},           // rate too low
        {{1, 2, kRate, kRate * 4, 2, 16, 0}, 16},  // block align disagrees
        {{1, 1, kRate, kRate * 2, 2, 16, 0}, 0},   // empty
    };
    for (const Bad& x : bad) {
        const HostBufferDesc d{20, HOST_DSBCAPS_CTRLVOLUME, x.bytes, 0, &x.format};
        HostSoundBuffer* none = nullptr;
        EXPECT_EQ(host_ds_create_buffer(ds, &d, &none), HOST_DSERR_BADFORMAT);
        EXPECT_EQ(none, nullptr);
    }
    // Controls not asked for are refused.
    EXPECT_EQ(host_dsb_set_pan(b, 0), HOST_DSERR_INVALIDCALL);
    // The buffer was created with volume control alone, so even values that would be in range are
    // refused.
    EXPECT_EQ(host_dsb_set_frequency(b, 11025), HOST_DSERR_INVALIDCALL);
}

TEST(HostTimer, RunsPeriodicallyUntilKilledFromEitherThread)
{
    static std::atomic<int> ticks{0};
    ticks = 0;
    // A lambda without captures can be passed as a plain function; the counter reaches it through
    // the user argument. It is atomic because the test reads it while the timer's thread counts.
    auto proc = [](uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
        ++*reinterpret_cast<std::atomic<int>*>(user);
    };
    // Counts are compared with this one, so timers that already exist do not matter.
    const int before = host_time_event_count();
    const uint32_t id = host_time_set_event(5, 1, proc, reinterpret_cast<uintptr_t>(&ticks), HOST_TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(host_time_event_count(), before + 1);
    // Waiting for three ticks rather than a fixed time keeps a slow machine from failing the test.
    while (ticks < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(host_time_kill_event(id), 0);
    const int after = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks, after) << "no tick after the kill returned";
    // The id is no longer known after the first kill, which returns 1 instead of 0.
    EXPECT_EQ(host_time_kill_event(id), 1);
    EXPECT_EQ(host_time_event_count(), before);

    // A timer that kills itself from its own procedure.
    static std::atomic<uint32_t> self{0};
    static std::atomic<int> selfTicks{0};
    selfTicks = 0;
    // It kills by the id it is handed, not by self: the first call may come before
    // host_time_set_event has returned and self has been assigned.
    auto selfKill = [](uint32_t timer, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
        ++selfTicks;
        host_time_kill_event(timer);
    };
    self = host_time_set_event(2, 1, selfKill, 0, HOST_TIME_PERIODIC);
    ASSERT_NE(self.load(), 0u);
    while (host_time_event_count() != before) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The 10 ms wait spans five periods, so a timer that survived its own kill would have counted
    // further.
    EXPECT_EQ(selfTicks, 1);
}

// Under the stepped clock a timer keeps the steps' time: no call by the machine's time, one call a
// period of steps on the stepping thread, the remainder carried to the next step, and a
// procedure may kill its own timer there.
TEST(HostTimer, UnderTheSteppedClockTimersRunOnTheSteps)
{
    struct Count {
        int ticks = 0;
        std::thread::id thread;
        uint32_t killAt = 0;
    };
    // Static so that the procedure can reach it without a capture. It is reset below because
    // statics outlive a run of the test.
    static Count count;
    count = Count{};
    auto proc = [](uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
        ++count.ticks;
        count.thread = std::this_thread::get_id();
        // A killAt of 0 means the timer is left running.
        if (count.killAt != 0 && static_cast<uint32_t>(count.ticks) == count.killAt) {
            host_time_kill_event(id);
        }
    };
    const int before = host_time_event_count();
    host_set_stepped_clock(true, 1000);
    const uint32_t id = host_time_set_event(40, 10, proc, 0, HOST_TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count.ticks, 0) << "the machine's time ran the timer";
    host_clock_step(25);
    // 25 ms is short of the 40 ms period. The next 25 make 50, which gives one call and leaves 10
    // ms over.
    EXPECT_EQ(count.ticks, 0);
    host_clock_step(25);
    EXPECT_EQ(count.ticks, 1);
    EXPECT_EQ(count.thread, std::this_thread::get_id());
    host_sleep_ms(110);  // a wait on the stepped clock: 10 left over and 110 make three periods
    EXPECT_EQ(count.ticks, 4);
    count.killAt = 5;
    // 400 ms holds ten periods, but the first of them brings the fifth call, which kills the
    // timer. The other nine must not run within the same step.
    host_clock_step(400);
    EXPECT_EQ(count.ticks, 5) << "the timer killed itself at its fifth call";
    EXPECT_EQ(host_time_event_count(), before);
    EXPECT_EQ(host_time_kill_event(id), 1);
    host_set_stepped_clock(false, 0);
}

}  // namespace
