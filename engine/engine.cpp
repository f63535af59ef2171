/*
 * Routes the engine's requests for files, messages, time, random numbers and images to callbacks
 * held in one table, g_imports. Each wrapper tests its slot when called and falls back to a
 * default if it is empty, so callbacks can be installed in any order but take effect only for
 * later calls. The big-endian readers and writers are built byte by byte on the file wrappers.
 * engineInit starts the modules and returns failure bits, which engineErrorText turns into text.
 * The table and both text buffers are shared without locking.
 */
#include "engine/engine.h"
#include "engine/poly.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/light.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "host/host_time.h"
#include "zwk/color.h"

namespace {

// The braces null every callback, while the two tick rates keep their member default of 1.
EngineImports g_imports{};
uint32_t g_randomState = 0;

// Reused by each engineMessage call, so a callback that wants to keep the text must copy it.
char g_messageBuffer[1024];
char g_statusText[512];

// These modules' texts never change.
constexpr const char* kPolyStatus = "poly: No errors\n";
constexpr const char* kObjectStatus = "object: No errors.\n";

// snprintf gets the room that is left and cuts longer text. The buffer stays terminated, so used
// is at most 511 and the size passed is at least 1.
void appendStatus(const char* text)
{
    const size_t used = std::strlen(g_statusText);
    std::snprintf(g_statusText + used, sizeof g_statusText - used, "%s", text);
}

}  // namespace

const EngineImports& engineImports()
{
    return g_imports;
}

void engineSetRemapImageLoader(EngineImageLoaderFn fn)
{
    g_imports.remapImageLoader = fn;
}
void engineSetImageLoader(EngineImageLoaderFn fn)
{
    g_imports.imageLoader = fn;
}
void engineSetAlphaImageLoader(EngineAlphaImageLoaderFn fn)
{
    g_imports.alphaImageLoader = fn;
}
void spriteSetImageKindSource(EngineImageKindFn fn)
{
    g_imports.imageKind = fn;
}
void engineSetMessageCallback(EngineMessageFn fn)
{
    g_imports.message = fn;
}

// Replaces all six slots together; a null argument empties its slot.
void engineSetFileCallbacks(EngineFileOpenFn open, EngineFileCloseFn close, EngineFileReadFn read,
                            EngineFileSeekFn seek, EngineFileWriteFn write, EngineFileTellFn tell)
{
    g_imports.fileOpen = open;
    g_imports.fileClose = close;
    g_imports.fileRead = read;
    g_imports.fileSeek = seek;
    g_imports.fileWrite = write;
    g_imports.fileTell = tell;
}

void engineSetTimeCallback(EngineTimeFn fn)
{
    g_imports.clock.time = fn;
}
// Stored unchecked: engineGetTicksPerSecond returns it as it is, while engineGetSeconds treats
// values below 1 as 1.
void engineSetTicksPerSecond(int32_t ticks)
{
    g_imports.clock.ticksPerSecond = ticks;
}
void engineSetSystemClock(EngineSecondsFn fn)
{
    g_imports.clock.systemSeconds = fn;
}
void engineSetFrameTimeCallback(EngineSecondsFn fn)
{
    g_imports.clock.frameTime = fn;
}

void engineSetMotionClock(EngineTimeFn frameLength, uint32_t unitsPerSecond)
{
    g_imports.clock.frameLength = frameLength;
    g_imports.clock.frameTicksPerSecond = unitsPerSecond > 0 ? unitsPerSecond : 1;
}

void engineSetRandomCallback(EngineRandomFn fn)
{
    g_imports.random = fn;
}

// The fallback generator is reseeded too, so its sequence starts over.
void engineResetCallbacks()
{
    g_imports = EngineImports{};
    g_randomState = 0;
}

// Each channel keeps its top five bits: 255, 128, 0 gives 31 * 1024 + 16 * 32 + 0 = 32256.
// Channels should be 0..255; the mask wraps larger values instead of limiting them, so 256 counts
// as 0.
uint8_t engineColourIndex(int red, int green, int blue)
{
    return color_index_of_rgb555(
        static_cast<uint32_t>(((red / 8) & 31) * 1024 + ((green / 8) & 31) * 32 + ((blue / 8) & 31)));
}

int engineRandom()
{
    if (g_imports.random != nullptr) {
        return g_imports.random();
    }
    // Linear congruential step, relying on unsigned wrap at 32 bits. Bits 16 to 30 are returned
    // because the low bits of such a generator repeat quickly. From state 0 the first results are
    // 0 and 21468.
    g_randomState = g_randomState * 1103515245u + 12345u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

float engineRandomFloat(float limit)
{
    // Dividing by 32768, one more than the largest random value, keeps the limit itself out of
    // reach: 16384 with limit 2 gives 1. An installed callback must stay within 0..32767 for this
    // to hold.
    return static_cast<float>(engineRandom() * static_cast<double>(limit) / 32768.0);
}

EngineFileHandle engineFileOpen(const char* name, int modeFlags)
{
    return g_imports.fileOpen != nullptr ? g_imports.fileOpen(name, modeFlags) : 0;
}

void engineFileClose(EngineFileHandle handle)
{
    if (g_imports.fileClose != nullptr) {
        g_imports.fileClose(handle);
    }
}

int32_t engineFileRead(EngineFileHandle handle, void* buffer, int32_t count)
{
    return g_imports.fileRead != nullptr ? g_imports.fileRead(handle, buffer, count) : 0;
}

// Any previous content of out is dropped, even when the open fails.
bool engineFileReadAll(const char* name, std::vector<uint8_t>& out)
{
    out.clear();
    const EngineFileHandle f = engineFileOpen(name, 0);
    if (f == 0 || f == -1) {
        return false;
    }
    // The length is found by seeking to the end and asking for the position; the second seek must
    // come before the read, or it would start at the end.
    engineFileSeek(f, 0, kEngineSeekEnd);
    const int32_t size = engineFileTell(f);
    engineFileSeek(f, 0, kEngineSeekSet);
    if (size > 0) {
        out.resize(static_cast<size_t>(size));
        const int32_t got = engineFileRead(f, out.data(), size);
        // A short or failed read shrinks the vector to the bytes that arrived, and the function
        // still returns true. Callers that need a full file must check the size.
        out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    engineFileClose(f);
    return size >= 0;
}

int32_t engineFileSeek(EngineFileHandle handle, int32_t offset, int origin)
{
    return g_imports.fileSeek != nullptr ? g_imports.fileSeek(handle, offset, origin) : 0;
}

int32_t engineFileWrite(EngineFileHandle handle, const void* buffer, int32_t count)
{
    return g_imports.fileWrite != nullptr ? g_imports.fileWrite(handle, buffer, count) : 0;
}

int32_t engineFileTell(EngineFileHandle handle)
{
    return g_imports.fileTell != nullptr ? g_imports.fileTell(handle) : 0;
}

uint8_t engineReadByte(EngineFileHandle handle)
{
    // Stays 0 if nothing is read, so the end of the file looks like a zero byte to the readers
    // built on this.
    uint8_t b = 0;
    engineFileRead(handle, &b, 1);
    return b;
}

uint16_t engineReadBE16(EngineFileHandle handle)
{
    // The high byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated. Bytes 0x12, 0x34 give 0x1234.
    const uint16_t hi = engineReadByte(handle);
    return static_cast<uint16_t>((hi << 8) | engineReadByte(handle));
}

uint32_t engineReadBE32(EngineFileHandle handle)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | engineReadByte(handle);
    }
    return v;
}

float engineReadBEFloat(EngineFileHandle handle)
{
    const uint32_t bits = engineReadBE32(handle);
    float f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void engineWriteByte(EngineFileHandle handle, uint8_t value)
{
    engineFileWrite(handle, &value, 1);
}

void engineWriteBE16(EngineFileHandle handle, uint16_t value)
{
    engineWriteByte(handle, static_cast<uint8_t>(value >> 8));
    engineWriteByte(handle, static_cast<uint8_t>(value));
}

void engineWriteBE32(EngineFileHandle handle, uint32_t value)
{
    // shift must be signed, since the loop ends when it reaches -8.
    for (int shift = 24; shift >= 0; shift -= 8) {
        engineWriteByte(handle, static_cast<uint8_t>(value >> shift));
    }
}

void engineWriteBEFloat(EngineFileHandle handle, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    engineWriteBE32(handle, bits);
}

void engineMessage(const char* format, ...)
{
    // Without a callback the formatting is skipped altogether. Otherwise text beyond 1023
    // characters is cut.
    if (g_imports.message == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_messageBuffer, sizeof g_messageBuffer, format, args);
    va_end(args);
    g_imports.message(g_messageBuffer);
}

uint32_t engineGetTime()
{
    if (g_imports.clock.time != nullptr) {
        return g_imports.clock.time();
    }
    // Calendar seconds match the default rate of 1, so a time callback with another unit needs
    // engineSetTicksPerSecond as well.
    return static_cast<uint32_t>(std::time(nullptr));
}

int32_t engineGetTicksPerSecond()
{
    return g_imports.clock.ticksPerSecond;
}

double engineGetSeconds()
{
    const int32_t ticks = g_imports.clock.ticksPerSecond;
    // 2500 ticks at 1000 a second give 2.5. A rate of 0 or less would spoil the division and is
    // replaced by 1.
    return static_cast<double>(engineGetTime()) / static_cast<double>(ticks > 0 ? ticks : 1);
}

double engineGetFrameTime()
{
    if (g_imports.clock.frameTime != nullptr) {
        return g_imports.clock.frameTime();
    }
    return engineGetSeconds();
}

double engineGetSystemSeconds()
{
    const EngineSecondsFn clock = g_imports.clock.systemSeconds;
    return clock != nullptr ? clock() : host_tick_count() * 0.001;
}

uint8_t* engineLoadRemapImage(const char* name, int* outWidth, int* outHeight)
{
    return g_imports.remapImageLoader != nullptr ? g_imports.remapImageLoader(name, outWidth, outHeight) : nullptr;
}

uint8_t* engineLoadImage(const char* name, int* outWidth, int* outHeight)
{
    return g_imports.imageLoader != nullptr ? g_imports.imageLoader(name, outWidth, outHeight) : nullptr;
}

uint16_t* engineLoadAlphaImage(const char* colourName, const char* alphaName, int* outWidth, int* outHeight,
                               int alphaFlag, int* outKind)
{
    // Without a loader the output arguments are not written, so callers must test the result
    // before using them.
    if (g_imports.alphaImageLoader == nullptr) {
        return nullptr;
    }
    return g_imports.alphaImageLoader(colourName, alphaName, outWidth, outHeight, alphaFlag, outKind);
}

// A failing module does not stop the later ones from being started; 0 means that all six
// succeeded.
int engineInit()
{
    int failures = 0;
    if (color_start() == 0) {
        failures |= kEngineFailColour;
    }
    if (lightInit() == 0) {
        failures |= kEngineFailLight;
    }
    if (textureInit() == 0) {
        failures |= kEngineFailTexture;
    }
    if (polyInit() == 0) {
        failures |= kEngineFailPoly;
    }
    if (objInitModule() == 0) {
        failures |= kEngineFailObject;
    }
    if (spriteInit() == 0) {
        failures |= kEngineFailSprite;
    }
    return failures;
}

// Shuts down every module whatever engineInit returned. Sprites, objects, polygons and textures go
// in the reverse of their start order; colour goes before light.
void engineExit()
{
    spriteExit();
    objExitModule();
    polyExit();
    textureFreeAll();
    color_stop();
    lightShutdown();
}

// The text sits in a static buffer that the next call overwrites. Several bits join their texts in
// the order tested here.
const char* engineErrorText(int mask)
{
    g_statusText[0] = '\0';
    if ((mask & kEngineFailColour) != 0) {
        appendStatus(color_get_error());
    }
    if ((mask & kEngineFailLight) != 0) {
        appendStatus(lightErrorText());
    }
    if ((mask & kEngineFailTexture) != 0) {
        appendStatus(textureGetErrorText());
    }
    if ((mask & kEngineFailPoly) != 0) {
        appendStatus(kPolyStatus);
    }
    if ((mask & kEngineFailObject) != 0) {
        appendStatus(kObjectStatus);
    }
    if (g_statusText[0] == '\0') {
        appendStatus("No errors\n");
    }
    return g_statusText;
}
