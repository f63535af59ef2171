// The sound device: one audio output and the buffers the sound layer plays into it, shaped the
// way the sound layer drives them (a primary buffer holding the output format, secondary buffers
// with their own format, cursors, locks, volume, pan and frequency). Our own mixer sums every
// playing secondary buffer into the output in the device's thread; it never calls game code.
// Results are HOST_DS_OK (0) or one of the HOST_DSERR codes.
#pragma once

#include <cstdint>

struct HostDirectSound;
struct HostSoundBuffer;

enum HostDsResult : int {
    HOST_DS_OK = 0,
    HOST_DSERR_ALLOCATED = 1,
    HOST_DSERR_BADFORMAT = 2,
    HOST_DSERR_INVALIDPARAM = 3,
    HOST_DSERR_OUTOFMEMORY = 4,
    HOST_DSERR_NODRIVER = 5,
    HOST_DSERR_INVALIDCALL = 6,
    HOST_DSERR_UNSUPPORTED = 7,
};

// Capability flags of a buffer description.
constexpr uint32_t HOST_DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t HOST_DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t HOST_DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t HOST_DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t HOST_DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
// Play flag, status bits, lock flag, device capabilities, cooperative level.
constexpr uint32_t HOST_DSBPLAY_LOOPING = 0x1;
constexpr uint32_t HOST_DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t HOST_DSBSTATUS_LOOPING = 0x4;
constexpr uint32_t HOST_DSBLOCK_ENTIREBUFFER = 0x2;
constexpr uint32_t HOST_DSCAPS_PRIMARYSTEREO = 0x2;
constexpr uint32_t HOST_DSCAPS_PRIMARY16BIT = 0x8;
constexpr int HOST_DSSCL_EXCLUSIVE = 3;

// Volume in hundredths of a decibel (0 full, -10000 silent); pan likewise, negative
// attenuating the right channel, positive the left.
constexpr int32_t HOST_DSBVOLUME_MIN = -10000;
constexpr int32_t HOST_DSBPAN_LEFT = -10000;
constexpr int32_t HOST_DSBPAN_RIGHT = 10000;

// PCM format: tag 1, 8-bit unsigned or 16-bit signed samples, mono or stereo.
struct HostWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};

struct HostBufferDesc {
    uint32_t size;  // 20
    uint32_t flags;
    uint32_t bufferBytes;
    uint32_t reserved;
    const HostWaveFormat* format;
};

// Opens the audio output (device null: the default one). Fails with HOST_DSERR_NODRIVER when
// no output can be opened; the game then runs silent.
int DirectSoundCreate(const void* device, HostDirectSound** out, void* outer);
void host_ds_release(HostDirectSound* ds);
int host_ds_set_cooperative_level(HostDirectSound* ds, void* window, int level);
int host_ds_get_caps(HostDirectSound* ds, uint32_t* flags);
int host_ds_create_buffer(HostDirectSound* ds, const HostBufferDesc* desc, HostSoundBuffer** out);
// A second buffer over the same sample data with its own cursors, volume and pan.
int host_ds_duplicate_buffer(HostDirectSound* ds, HostSoundBuffer* source, HostSoundBuffer** out);

void host_dsb_release(HostSoundBuffer* buffer);
int host_dsb_play(HostSoundBuffer* buffer, uint32_t flags);
int host_dsb_stop(HostSoundBuffer* buffer);
int host_dsb_get_status(HostSoundBuffer* buffer, uint32_t* status);
// Byte positions in the buffer; the write cursor runs a little ahead of the play cursor.
int host_dsb_get_current_position(HostSoundBuffer* buffer, uint32_t* play, uint32_t* write);
int host_dsb_set_current_position(HostSoundBuffer* buffer, uint32_t position);
// The region [offset, offset + bytes) of the ring, as two pieces when it passes the end.
int host_dsb_lock(HostSoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                  void** second, uint32_t* secondBytes, uint32_t flags);
int host_dsb_unlock(HostSoundBuffer* buffer, void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
int host_dsb_restore(HostSoundBuffer* buffer);
int host_dsb_set_volume(HostSoundBuffer* buffer, int32_t volume);
int host_dsb_get_volume(HostSoundBuffer* buffer, int32_t* volume);
int host_dsb_set_pan(HostSoundBuffer* buffer, int32_t pan);
int host_dsb_set_frequency(HostSoundBuffer* buffer, uint32_t rate);
int host_dsb_get_frequency(HostSoundBuffer* buffer, uint32_t* rate);
// Primary buffer only: the output format (reopens the output at the new rate).
int host_dsb_set_format(HostSoundBuffer* buffer, const HostWaveFormat* format);
int host_dsb_get_format(HostSoundBuffer* buffer, HostWaveFormat* format);

// Mixes the next frames of every playing buffer into out (16-bit stereo at the output rate),
// exactly as the device does, advancing their cursors. For tests and benchmarks.
void host_ds_mix(HostDirectSound* ds, int16_t* out, int frames);
// Non-zero: the device outputs silence and cursors move only through host_ds_mix.
void host_ds_set_manual_mix(int manual);
int host_ds_output_rate(HostDirectSound* ds);
// Under the stepped clock, non-zero: the device outputs silence and what the clock's steps mixed
// waits for host_ds_take_stepped instead, so a test hears exactly what the device would have
// played, the sounds moving on with the steps as they do unheard.
void host_ds_capture_stepped(int capture);
// Takes up to frames of what the steps mixed and not taken yet, oldest first (16-bit stereo at the
// output rate); the frames taken. The ring keeps about a third of a second: older frames are lost.
int host_ds_take_stepped(HostDirectSound* ds, int16_t* out, int frames);
