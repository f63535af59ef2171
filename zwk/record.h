// Input recording and playback: every scan code and mouse event that reaches the library is
// stamped with the input cycle and the time since the recording began and written to a file of
// the file database; playback feeds such a file back into the keyboard translator and the mouse
// at the recorded pace, each event in the cycle and at the place in it where it came live: keys at
// the input pump's message pump, before the cycle's background tasks; the mouse either at a read
// of the background tasks (the game's frame reads it over its view) or at the cycle's own poll,
// after them. Driven once per input cycle by the input pump, which also marks where each cycle
// begins; the keyboard and mouse append records while recording.
#pragma once

#include <cstdint>

struct DbFile;

// State word: idle, recording or playing, with the stop bit added while a stop is pending.
constexpr int32_t kRecordRecording = 0;
constexpr int32_t kRecordPlaying = 1;
constexpr int32_t kRecordIdle = 2;
constexpr int32_t kRecordStopBit = INT32_MIN;

// Record types.
constexpr int32_t kRecordStart = 1;
constexpr int32_t kRecordKey = 2;
constexpr int32_t kRecordMouse = 3;
// A mouse event read by the cycle's background tasks, before the input pump counted the cycle.
constexpr int32_t kRecordFrameMouse = 4;
// Added to the start record's layout (its third value) when the recording keeps the keys held
// across the game's flushes (their presses and releases then recorded at the flush): a playback
// without it flushes them as the recording did.
constexpr int32_t kRecordKeepsHeldKeys = 0x100;

// Playback stop flags: what live input ends a playback.
constexpr int kPlaybackStopOnKey = 1;
constexpr int kPlaybackStopOnMotion = 2;
constexpr int kPlaybackStopOnButton = 4;

// End reasons handed to the end callback.
constexpr int kPlaybackEndedRanOut = 1;
constexpr int kPlaybackEndedByInput = 2;

// Records held in memory and the batch size of reads.
constexpr int kRecordBufferSize = 4096;
// Records buffered before they are written out.
constexpr int kRecordFlushAt = 4095;

// The pump's result when it fed a recorded mouse event in this cycle.
constexpr int kRecordFedMouse = 3;

// One record. Start: a, b the pointer hotspot, c the keyboard layout. Key: a the scan code.
// Mouse and frame mouse: a dx, b dy, c the raw buttons.
// The cycle: the count of input cycles the pump had counted when the event came. A frame mouse
// event comes inside a cycle before the pump counts it: its cycle is that one, the count after.
struct InputRecord {
    int32_t type;
    int32_t time;
    int32_t cycle;
    int32_t a;
    int32_t b;
    int32_t c;
};

using PlaybackEndFn = void (*)(int reason);

int input_record_start(const char* name);
int input_playback_start(const char* name, int stop_flags, PlaybackEndFn on_end);
int input_record_stop();
int32_t input_record_state();
int input_record_pump();
// Called by the input pump where a cycle begins, before its background tasks: until the cycle's
// input_record_pump, mouse events are the background tasks' reads.
void input_record_begin_cycle();
int input_record_flush();
int input_record_write(const InputRecord* record, DbFile* file);
int input_record_read(InputRecord* record, DbFile* file);

// For the keyboard translator and the mouse: whether a recording or a playback is under way
// (no stop pending), and the records they append.
bool input_is_recording();
bool input_is_playing();
// Whether the playback's recording keeps keys held across the game's flushes.
bool input_playback_keeps_held_keys();
void input_record_key(uint8_t scan);
void input_record_mouse(int dx, int dy, int buttons);

// For the input pump, where live keys reach the keyboard: a playback feeds the key records of the
// current cycle there.
void input_playback_feed_keys();
// For the mouse's reads during the cycle's background tasks: a playback feeds the frame mouse
// records of the cycle there, in order, while no other record is due first. Whether any was fed;
// false outside a playback or once the cycle's pump has run.
bool input_playback_feed_frame_mouse();
// The stop flags of a running playback; 0 until its start record has played.
int input_playback_stop_flags();
// Live input ends the playback: the stop is requested with reason 2.
void input_playback_interrupt();

// Ends a recording or playback at once (records written, file closed): for shut-down.
void input_record_shutdown();
// Records buffered and not yet written; for tests.
int input_record_buffered();
// Back to idle with nothing allocated, without writing or calling back; for tests.
void input_record_reset();
