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

EngineImageLoaderFn g_remapLoader = nullptr;
EngineImageLoaderFn g_imageLoader = nullptr;
EngineAlphaImageLoaderFn g_alphaLoader = nullptr;
EngineMessageFn g_message = nullptr;
EngineFileOpenFn g_open = nullptr;
EngineFileCloseFn g_close = nullptr;
EngineFileReadFn g_read = nullptr;
EngineFileSeekFn g_seek = nullptr;
EngineFileWriteFn g_write = nullptr;
EngineFileTellFn g_tell = nullptr;
EngineTimeFn g_time = nullptr;
int32_t g_ticksPerSecond = 1;
EngineSecondsFn g_systemClock = nullptr;
EngineRandomFn g_random = nullptr;
uint32_t g_randomState = 0;

char g_messageBuffer[1024];
char g_statusText[512];

// These modules' texts never change.
constexpr const char* kPolyStatus = "poly: No errors\n";
constexpr const char* kObjectStatus = "object: No errors.\n";

void appendStatus(const char* text) {
    const size_t used = std::strlen(g_statusText);
    std::snprintf(g_statusText + used, sizeof g_statusText - used, "%s", text);
}

}  // namespace

void engineSetRemapImageLoader(EngineImageLoaderFn fn) { g_remapLoader = fn; }
void engineSetImageLoader(EngineImageLoaderFn fn) { g_imageLoader = fn; }
void engineSetAlphaImageLoader(EngineAlphaImageLoaderFn fn) { g_alphaLoader = fn; }
void engineSetMessageCallback(EngineMessageFn fn) { g_message = fn; }

void engineSetFileCallbacks(EngineFileOpenFn open, EngineFileCloseFn close, EngineFileReadFn read,
                            EngineFileSeekFn seek, EngineFileWriteFn write, EngineFileTellFn tell) {
    g_open = open;
    g_close = close;
    g_read = read;
    g_seek = seek;
    g_write = write;
    g_tell = tell;
}

void engineSetTimeCallback(EngineTimeFn fn) { g_time = fn; }
void engineSetTicksPerSecond(int32_t ticks) { g_ticksPerSecond = ticks; }
void engineSetSystemClock(EngineSecondsFn fn) { g_systemClock = fn; }

void engineResetCallbacks() {
    g_remapLoader = nullptr;
    g_imageLoader = nullptr;
    g_alphaLoader = nullptr;
    g_message = nullptr;
    engineSetFileCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_time = nullptr;
    g_ticksPerSecond = 1;
    g_systemClock = nullptr;
    g_random = nullptr;
    g_randomState = 0;
}

uint8_t engineColourIndex(int red, int green, int blue) {
    return color_index_of_rgb555(static_cast<uint32_t>(((red / 8) & 31) * 1024 + ((green / 8) & 31) * 32 + ((blue / 8) & 31)));
}

void engineSetRandomCallback(EngineRandomFn fn) { g_random = fn; }

int engineRandom() {
    if (g_random != nullptr) {
        return g_random();
    }
    g_randomState = g_randomState * 1103515245u + 12345u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

float engineRandomFloat(float limit) {
    return static_cast<float>(engineRandom() * static_cast<double>(limit) / 32768.0);
}

EngineFileHandle engineFileOpen(const char* name, int modeFlags) {
    return g_open != nullptr ? g_open(name, modeFlags) : 0;
}

void engineFileClose(EngineFileHandle handle) {
    if (g_close != nullptr) {
        g_close(handle);
    }
}

int32_t engineFileRead(EngineFileHandle handle, void* buffer, int32_t count) {
    return g_read != nullptr ? g_read(handle, buffer, count) : 0;
}

int32_t engineFileSeek(EngineFileHandle handle, int32_t offset, int origin) {
    return g_seek != nullptr ? g_seek(handle, offset, origin) : 0;
}

int32_t engineFileWrite(EngineFileHandle handle, const void* buffer, int32_t count) {
    return g_write != nullptr ? g_write(handle, buffer, count) : 0;
}

int32_t engineFileTell(EngineFileHandle handle) { return g_tell != nullptr ? g_tell(handle) : 0; }

uint8_t engineReadByte(EngineFileHandle handle) {
    uint8_t b = 0;
    engineFileRead(handle, &b, 1);
    return b;
}

uint16_t engineReadBE16(EngineFileHandle handle) {
    const uint16_t hi = engineReadByte(handle);
    return static_cast<uint16_t>((hi << 8) | engineReadByte(handle));
}

uint32_t engineReadBE32(EngineFileHandle handle) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | engineReadByte(handle);
    }
    return v;
}

float engineReadBEFloat(EngineFileHandle handle) {
    const uint32_t bits = engineReadBE32(handle);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void engineWriteByte(EngineFileHandle handle, uint8_t value) { engineFileWrite(handle, &value, 1); }

void engineWriteBE16(EngineFileHandle handle, uint16_t value) {
    engineWriteByte(handle, static_cast<uint8_t>(value >> 8));
    engineWriteByte(handle, static_cast<uint8_t>(value));
}

void engineWriteBE32(EngineFileHandle handle, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        engineWriteByte(handle, static_cast<uint8_t>(value >> shift));
    }
}

void engineWriteBEFloat(EngineFileHandle handle, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    engineWriteBE32(handle, bits);
}

void engineMessage(const char* format, ...) {
    if (g_message == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_messageBuffer, sizeof g_messageBuffer, format, args);
    va_end(args);
    g_message(g_messageBuffer);
}

uint32_t engineGetTime() {
    if (g_time != nullptr) {
        return g_time();
    }
    return static_cast<uint32_t>(std::time(nullptr));
}

int32_t engineGetTicksPerSecond() { return g_ticksPerSecond; }

double engineGetSystemSeconds() {
    return g_systemClock != nullptr ? g_systemClock() : host_tick_count() * 0.001;
}

uint8_t* engineLoadRemapImage(const char* name, int* outWidth, int* outHeight) {
    return g_remapLoader != nullptr ? g_remapLoader(name, outWidth, outHeight) : nullptr;
}

uint8_t* engineLoadImage(const char* name, int* outWidth, int* outHeight) {
    return g_imageLoader != nullptr ? g_imageLoader(name, outWidth, outHeight) : nullptr;
}

uint16_t* engineLoadAlphaImage(const char* colourName, const char* alphaName, int* outWidth,
                               int* outHeight, int alphaFlag, int* outKind) {
    if (g_alphaLoader == nullptr) {
        return nullptr;
    }
    return g_alphaLoader(colourName, alphaName, outWidth, outHeight, alphaFlag, outKind);
}

int engineInit() {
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

void engineExit() {
    spriteExit();
    objExitModule();
    polyExit();
    textureFreeAll();
    color_stop();
    lightShutdown();
}

const char* engineErrorText(int mask) {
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
