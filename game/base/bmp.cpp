/*
 * Loads PCX and 24-bit BMP pictures, converts them to 16-bit engine texels where asked, and writes
 * 16-bit pictures out as BMP. The image loaders pass names through the installed resolver and
 * choose a reader by extension, while pcxReadRgb, bmpRead and bmpWrite take the name as it stands.
 * Colour and mask pictures meet in imageRgbToTexels, which settles the texel kind and packs the
 * channels. Loads leave the last palette and kind in shared variables, so these must be read
 * before the next load. The pixel buffers come from malloc and belong to the caller.
 */
#include "game/base/bmp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/texture.h"
#include "game/base/pcx.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"

namespace {

// Together the two headers take 54 bytes, which is where bmpWrite puts its pixels.
constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;

ImagePathResolverFn g_resolver = nullptr;
// Keeps the palette of the last PCX that imageLoad read. It outlives later BMP loads, so
// g_lastPalettePointer is what tells whether the latest picture has a palette.
uint8_t g_lastPalette[768];
const uint8_t* g_lastPalettePointer = nullptr;
int g_lastAlphaKind = 0;

const char* resolve(const char* name)
{
    return g_resolver != nullptr ? g_resolver(name) : name;
}

std::string extensionOf(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    std::string ext = dot != nullptr ? dot + 1 : "";
    for (char& c : ext) {
        // tolower is undefined for negative values other than EOF, hence the cast through unsigned
        // char. "SHIP.BMP" gives "bmp".
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// Gives three bytes per pixel, red first and top row first for BMP, whichever reader is chosen; an
// unknown extension gives null.
uint8_t* loadRgb(const char* name, int* w, int* h)
{
    const std::string ext = extensionOf(name);
    if (ext == "pcx") {
        return pcxReadRgb(name, w, h);
    }
    if (ext == "bmp") {
        return bmpRead(name, w, h);
    }
    return nullptr;
}

}  // namespace

void imageSetPathResolver(ImagePathResolverFn fn)
{
    g_resolver = fn;
}
const uint8_t* imageGetLastPalette()
{
    return g_lastPalette;
}
const uint8_t* imageGetLastPalettePointer()
{
    return g_lastPalettePointer;
}
int imageGetLastAlphaKind()
{
    return g_lastAlphaKind;
}
void imageFree(void* pixels)
{
    std::free(pixels);
}

// The return type hides two layouts: a PCX gives one byte per pixel, a BMP two bytes per pixel
// that must be read as uint16_t. After a successful load, a non-null g_lastPalettePointer means
// the first.
uint8_t* imageLoad(const char* name, int* outWidth, int* outHeight)
{
    const char* path = resolve(name);
    const std::string ext = extensionOf(path);
    g_lastAlphaKind = 0;
    if (ext == "pcx") {
        // Read into a local first, so a failed load leaves the previously kept palette untouched.
        uint8_t palette[768];
        uint8_t* pixels = pcxRead(path, outWidth, outHeight, palette);
        if (pixels != nullptr) {
            std::memcpy(g_lastPalette, palette, sizeof palette);
            g_lastPalettePointer = g_lastPalette;
        }
        return pixels;
    }
    if (ext == "bmp") {
        int w = 0;
        int h = 0;
        uint8_t* rgb = bmpRead(path, &w, &h);
        if (rgb == nullptr) {
            return nullptr;
        }
        int kind = 0;
        // With neither mask nor alpha flag the texels come out as kind 0.
        uint16_t* texels = imageRgbToTexels(rgb, nullptr, &kind, w, h, 0);
        std::free(rgb);
        g_lastPalettePointer = nullptr;
        if (texels != nullptr && outWidth != nullptr && outHeight != nullptr) {
            *outWidth = w;
            *outHeight = h;
        }
        return reinterpret_cast<uint8_t*>(texels);
    }
    debug_print("imageLoad: %s is neither pcx nor bmp.\n", path);
    return nullptr;
}

uint8_t* imageLoadRemapped(const char* name, int* outWidth, int* outHeight)
{
    uint8_t* pixels = imageLoad(name, outWidth, outHeight);
    // Only 8-bit pictures have a palette to remap from; BMP texels are left as they are.
    if (pixels != nullptr && g_lastPalettePointer != nullptr && outWidth != nullptr && outHeight != nullptr) {
        // The pixels now index the engine's palette, while g_lastPalette still holds the file's
        // own colours, so the two no longer belong together after this.
        imageRemapToPalette(pixels, g_lastPalette, *outWidth, *outHeight);
    }
    return pixels;
}

// Looks up the engine's index once for each of the 255 colours and then translates the pixels in
// place through the table. Index 0 maps to itself whatever its colour is. A width or height of
// zero or less changes nothing.
void imageRemapToPalette(uint8_t* pixels, const uint8_t* palette, int width, int height)
{
    uint8_t map[256];
    map[0] = 0;
    for (int i = 1; i < 256; ++i) {
        map[i] = engineColourIndex(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    }
    const size_t n = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    for (size_t i = 0; i < n; ++i) {
        pixels[i] = map[pixels[i]];
    }
}

// Packs 8-bit channels into 16-bit texels, taking alpha from the brightness of a second picture of
// the same size. With a mask, the alpha flag forces kind 4; otherwise a non-zero *inOutKind is
// kept, and failing that the mask decides. Without a mask the kind is 0, whatever *inOutKind held.
uint16_t* imageRgbToTexels(const uint8_t* rgb, const uint8_t* alphaRgb, int* inOutKind, int width, int height,
                           int alphaFlag)
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> grey;
    int kind = 0;
    if (alphaRgb != nullptr) {
        grey.resize(n);
        bool partial = false;
        for (size_t i = 0; i < n; ++i) {
            // Weighted brightness, with weights that add up to 1. A mask pixel of 200, 0, 0 gives
            // 60, which lies within 16 to 239 and so counts as partly transparent.
            double g = alphaRgb[3 * i] * 0.30 + alphaRgb[3 * i + 1] * 0.59 + alphaRgb[3 * i + 2] * 0.11;
            g = g < 0.0 ? 0.0 : (g > 255.0 ? 255.0 : g);
            grey[i] = static_cast<uint8_t>(g);
            partial = partial || (grey[i] >= 16 && grey[i] <= 239);
        }
        if (alphaFlag != 0) {
            kind = 4;
        } else if (inOutKind != nullptr && *inOutKind != 0) {
            kind = *inOutKind;
        } else {
            // A mask of only near-black and near-white pixels gets kind 1; a single value in
            // between is enough for kind 4.
            kind = partial ? 4 : 1;
        }
    }
    // The bit layout depends on the kind, so the kind must be settled before any texel is packed.
    const PixelFormat f = texturePixelFormat(kind);
    auto* texels = static_cast<uint16_t*>(std::malloc(n * 2));
    if (texels == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        const int g = grey.empty() ? 0 : grey[i];
        // Multiplies before dividing, so the integer division loses only the last fraction: with a
        // maximum of 31, 255 becomes 31 and 128 becomes 3968 / 255 = 15.
        uint32_t t = static_cast<uint32_t>(rgb[3 * i] * f.redMax / 255) << f.redShift;
        t |= static_cast<uint32_t>(rgb[3 * i + 1] * f.greenMax / 255) << f.greenShift;
        t |= static_cast<uint32_t>(rgb[3 * i + 2] * f.blueMax / 255) << f.blueShift;
        t |= static_cast<uint32_t>(g * f.alphaMax / 255) << f.alphaShift;
        if (alphaFlag != 0 && f.alphaMax != 0) {
            // Sets the lowest alpha bit, so that no texel ends up with alpha 0 even where the mask
            // is black. Formats without alpha bits are left out, as the bit would fall outside an
            // alpha field.
            t |= 1u << f.alphaShift;
        }
        texels[i] = static_cast<uint16_t>(t);
    }
    if (inOutKind != nullptr) {
        *inOutKind = kind;
    }
    return texels;
}

uint16_t* imageLoadWithAlpha(const char* colourName, const char* alphaName, int* outWidth, int* outHeight,
                             int alphaFlag, int* outKind)
{
    int w = 0;
    int h = 0;
    // The colour file is fully read before the alpha name is resolved, so a resolver may hand back
    // the same buffer for both names.
    uint8_t* colour = loadRgb(resolve(colourName), &w, &h);
    if (colour == nullptr) {
        return nullptr;
    }
    uint8_t* alpha = nullptr;
    if (alphaName != nullptr && alphaName[0] != '\0') {
        int aw = 0;
        int ah = 0;
        alpha = loadRgb(resolve(alphaName), &aw, &ah);
        // An alpha picture that cannot be loaded is handled like one of the wrong size: the whole
        // load fails rather than going on without alpha. Freeing a null alpha is harmless.
        if (alpha == nullptr || aw != w || ah != h) {
            debug_print("Alpha channel / color channel size mismatch.\n");
            debug_print("(%s and %s).\n", colourName, alphaName);
            std::free(colour);
            std::free(alpha);
            return nullptr;
        }
    }
    g_lastPalettePointer = nullptr;
    // Asks for kind 4 with the flag, else leaves the choice open with 0. The call replaces this
    // with the kind actually used, which is what g_lastAlphaKind and outKind report.
    int kind = alphaFlag != 0 ? 4 : 0;
    uint16_t* texels = imageRgbToTexels(colour, alpha, &kind, w, h, alphaFlag);
    g_lastAlphaKind = kind;
    std::free(colour);
    std::free(alpha);
    if (texels == nullptr) {
        return nullptr;
    }
    if (outWidth != nullptr) {
        *outWidth = w;
    }
    if (outHeight != nullptr) {
        *outHeight = h;
    }
    if (outKind != nullptr) {
        *outKind = kind;
    }
    return texels;
}

uint8_t* pcxReadRgb(const char* name, int* outWidth, int* outHeight)
{
    int w = 0;
    int h = 0;
    uint8_t palette[768];
    // Reads through pcxRead rather than imageLoad, so the shared last palette stays as it was.
    uint8_t* pixels = pcxRead(name, &w, &h, palette);
    if (pixels == nullptr) {
        return nullptr;
    }
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* rgb = static_cast<uint8_t*>(std::malloc(n * 3));
    if (rgb != nullptr) {
        for (size_t i = 0; i < n; ++i) {
            // Each index selects three palette bytes: pixel value 5 copies bytes 15 to 17.
            std::memcpy(rgb + 3 * i, palette + 3 * pixels[i], 3);
        }
        if (outWidth != nullptr && outHeight != nullptr) {
            *outWidth = w;
            *outHeight = h;
        }
    }
    std::free(pixels);
    return rgb;
}

uint8_t* bmpRead(const char* name, int* outWidth, int* outHeight)
{
    const EngineFileHandle f = engineFileOpen(name, 0);
    // Both 0 and -1 count as a failed open.
    if (f == 0 || f == -1) {
        debug_print("Unable to open file %s.\n", name);
        return nullptr;
    }
    engineFileSeek(f, 0, kEngineSeekEnd);
    const int64_t fileSize = engineFileTell(f);
    engineFileSeek(f, 0, kEngineSeekSet);
    uint8_t header[kFileHeader + kInfoHeader];
    // Closes the file and gives null, but knows nothing of the pixel buffer, which the caller must
    // free first. The line is passed in because __LINE__ in here would name this lambda instead of
    // the failing read.
    auto shortRead = [&](int line) {
        debug_print("Unable to read data from %s.", name);
        debug_print("(File %s, line %d)", __FILE__, line);
        engineFileClose(f);
        return nullptr;
    };
    if (engineFileRead(f, header, kFileHeader) != kFileHeader) {
        return shortRead(__LINE__);
    }
    // The bytes "B" and "M" read as a little-endian number.
    if (bytes_le16(header) != 0x4D42) {
        debug_print("Invalid BMP file format.");
        engineFileClose(f);
        return nullptr;
    }
    if (engineFileRead(f, header + kFileHeader, kInfoHeader) != kInfoHeader) {
        return shortRead(__LINE__);
    }
    const uint8_t* info = header + kFileHeader;
    // Only the 40-byte information header is accepted; the field offsets below rely on it.
    if (bytes_le32(info) != kInfoHeader) {
        debug_print("Invalid information header in %s.\n", name);
        engineFileClose(f);
        return nullptr;
    }
    if (bytes_le16(info + 14) != 24) {
        debug_print("Error:  presently, only 24 bit bmp file support.\n");
        debug_print("(Caused by %s.)\n", name);
        engineFileClose(f);
        return nullptr;
    }
    if (bytes_le32(info + 16) != 0) {
        debug_print("Error:  presently, only uncompressed bmp file support.\n");
        debug_print("(Caused by %s.)\n", name);
        engineFileClose(f);
        return nullptr;
    }
    // Read as signed, because BMP uses a negative height for top-down pictures. Those fail the
    // size check below, so only bottom-up files get through.
    const int32_t width = static_cast<int32_t>(bytes_le32(info + 4));
    const int32_t height = static_cast<int32_t>(bytes_le32(info + 8));
    // The pixels start where the file header's offset says when that lies past the headers and
    // inside the file (a palette or a longer header may come between); otherwise right after.
    const uint32_t dataOffset = bytes_le32(header + 10);
    int64_t dataStart = kFileHeader + kInfoHeader;
    if (dataOffset > static_cast<uint32_t>(dataStart) && dataOffset < fileSize) {
        dataStart = dataOffset;
        // After the two header reads the file already stands at byte 54, so a seek is needed only
        // when the pixels start later.
        engineFileSeek(f, static_cast<int32_t>(dataStart), kEngineSeekSet);
    }
    const int64_t available = fileSize - dataStart;
    // The sizes must fit the file before anything is allocated.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height * 3 > available) {
        debug_print("bmpRead: %s claims %d x %d pixels, more than the file holds.\n", name, width, height);
        engineFileClose(f);
        return nullptr;
    }
    // Our screenshots pack the rows; standard files pad each row to four bytes.
    const size_t packedRow = static_cast<size_t>(width) * 3;
    // Rounds up to a multiple of four: a width of 5 gives 15 packed and 16 padded bytes.
    const size_t paddedRow = (packedRow + 3) & ~static_cast<size_t>(3);
    // Padded rows are assumed if the file is large enough for them. For 5 x 4 pixels that takes 64
    // bytes; with only 60 available the rows must be packed.
    const size_t rowStride = static_cast<int64_t>(paddedRow) * height <= available ? paddedRow : packedRow;
    const size_t total = packedRow * static_cast<size_t>(height);
    auto* rgb = static_cast<uint8_t*>(std::malloc(total));
    std::vector<uint8_t> row(rowStride);
    if (rgb == nullptr) {
        debug_print("MALLOC failure for %s.\n", name);
        engineFileClose(f);
        return nullptr;
    }
    for (int32_t y = 0; y < height; ++y) {
        // Reads whole rows including padding, so the next read starts at the next row; the copy
        // below uses only the first width * 3 bytes.
        if (engineFileRead(f, row.data(), static_cast<int32_t>(rowStride)) != static_cast<int32_t>(rowStride)) {
            std::free(rgb);
            return shortRead(__LINE__);
        }
        // Bottom-up blue, green, red rows become top-down red, green, blue.
        uint8_t* out = rgb + static_cast<size_t>(height - 1 - y) * packedRow;
        for (int32_t x = 0; x < width; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    engineFileClose(f);
    if (outWidth != nullptr && outHeight != nullptr) {
        *outWidth = width;
        *outHeight = height;
    }
    return rgb;
}

// Writes a 24-bit BMP from 16-bit pixels whose layout is given by a shift and a maximum per
// channel. Each maximum also serves as the bit mask after shifting, so it must be all ones, such
// as 31 or 63. Returns 1 only if everything was written, else 0.
int bmpWrite(const char* name, int width, int height, int pitchBytes, const uint16_t* pixels, int redMax, int redShift,
             int greenMax, int greenShift, int blueMax, int blueShift)
{
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        debug_print("bmpWrite: nothing to write to %s.\n", name);
        return 0;
    }
    const EngineFileHandle f = engineFileOpen(name, kEngineFileWrite);
    if (f == 0 || f == -1) {
        debug_print("Unable to open file %s.\n", name);
        return 0;
    }
    const uint32_t imageSize = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
    // Starts zeroed, so the fields not set below stay 0, among them the compression field that
    // bmpRead requires to be 0.
    uint8_t header[kFileHeader + kInfoHeader] = {};
    bytes_put_le16(header, 0x4D42);
    // The file size counts the 54 header bytes as well as the pixels.
    bytes_put_le32(header + 2, imageSize + 54);
    bytes_put_le32(header + 10, 54);
    bytes_put_le32(header + 14, kInfoHeader);
    bytes_put_le32(header + 18, static_cast<uint32_t>(width));
    bytes_put_le32(header + 22, static_cast<uint32_t>(height));
    bytes_put_le16(header + 26, 1);
    bytes_put_le16(header + 28, 24);
    bytes_put_le32(header + 34, imageSize);
    if (engineFileWrite(f, header, sizeof header) != static_cast<int32_t>(sizeof header)) {
        debug_print("Unable to write data to %s.", name);
        debug_print("(File %s, line %d)", __FILE__, __LINE__);
        engineFileClose(f);
        return 0;
    }
    auto* out = static_cast<uint8_t*>(std::malloc(imageSize));
    if (out == nullptr) {
        debug_print("MALLOC failure for %s.\n", name);
        engineFileClose(f);
        return 0;
    }
    // The pitch is in bytes. Dropping an odd last bit keeps each row start aligned for 16-bit
    // reads: 1281 becomes 1280.
    const size_t pitch = static_cast<size_t>(pitchBytes) & ~static_cast<size_t>(1);
    // Stretches a channel to 0 to 255: with a maximum of 31, 31 gives 255 and 16 gives 4080 / 31 =
    // 131. A maximum of 0 gives 0 instead of a division by zero.
    auto channel = [](uint16_t p, int shift, int max) { return max == 0 ? 0 : ((p >> shift) & max) * 255 / max; };
    uint8_t* o = out;
    // BMP stores the bottom row first and each pixel as blue, green, red, so the rows are walked
    // backwards.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            pitch * static_cast<size_t>(y));
        for (int x = 0; x < width; ++x) {
            *o++ = static_cast<uint8_t>(channel(row[x], blueShift, blueMax));
            *o++ = static_cast<uint8_t>(channel(row[x], greenShift, greenMax));
            *o++ = static_cast<uint8_t>(channel(row[x], redShift, redMax));
        }
    }
    const int32_t written = engineFileWrite(f, out, static_cast<int32_t>(imageSize));
    std::free(out);
    engineFileClose(f);
    return written == static_cast<int32_t>(imageSize) ? 1 : 0;
}
