/*
 * Loads a picture file whole into memory and unpacks its run-length pixels into a heap block that
 * the caller then owns. pcxRead checks the header and the claimed sizes first, decodes row by row
 * through a scratch line, and fills the palette and size outputs only at the end. A failure
 * therefore returns null and leaves those outputs as they were.
 */
#include "game/base/pcx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteBlock = 769;  // marker byte 12, then 768 palette bytes
// One encoded byte pair gives at most 63 pixels.
constexpr uint64_t kMaxRun = 63;

}  // namespace

uint8_t* pcxRead(const char* name, int* outWidth, int* outHeight, uint8_t* outPalette)
{
    std::vector<uint8_t> file;
    if (!engineFileReadAll(name, file)) {
        debug_print("pcxRead: unable to open %s.\n", name);
        return nullptr;
    }
    if (file.size() < kHeaderSize) {
        debug_print("pcxRead: %s is too short for a PCX header.\n", name);
        return nullptr;
    }
    const uint8_t* h = file.data();
    const int version = h[1];
    if (h[3] != 8) {
        debug_print("*** Warning *** %s is not an 8bpp pcx file.\n", name);
    }
    // The corners are inclusive, hence the + 1: x from 0 to 319 gives 320. Corners in the wrong
    // order give zero or less, which is refused below.
    const int width = bytes_le16(h + 8) - bytes_le16(h + 4) + 1;
    const int height = bytes_le16(h + 10) - bytes_le16(h + 6) + 1;
    // Bytes per stored row times the number of colour planes. This can differ from width, so
    // decoding goes by this length and not by the pixel count.
    const size_t lineLength = static_cast<size_t>(bytes_le16(h + 66)) * h[65];
    size_t dataEnd = file.size();
    bool hasPalette = false;
    // The palette tail is cut off the data so that it is never decoded as pixels. In a 1000-byte
    // file the marker must be at 231, and the picture data then ends there.
    if (version == 5 && file.size() >= kHeaderSize + kPaletteBlock && file[file.size() - kPaletteBlock] == 12) {
        hasPalette = true;
        dataEnd = file.size() - kPaletteBlock;
    }
    if (width <= 0 || height <= 0 || lineLength == 0) {
        debug_print("pcxRead: %s has an empty picture.\n", name);
        return nullptr;
    }
    // Sizes that the encoded data cannot possibly fill are refused before allocating.
    if (static_cast<uint64_t>(lineLength) * static_cast<uint64_t>(height) > (dataEnd - kHeaderSize) * kMaxRun) {
        debug_print("pcxRead: %s claims %d x %d pixels but is too short.\n", name, width, height);
        return nullptr;
    }
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 1));
    std::vector<uint8_t> line(lineLength);
    if (pixels == nullptr) {
        debug_print("pcxRead: no memory for %s.\n", name);
        return nullptr;
    }
    size_t pos = kHeaderSize;
    int runLeft = 0;  // a run may continue into the next line
    uint8_t runValue = 0;
    // Padding past width is dropped. If the stored row is shorter than width, the rest of the row
    // keeps the zeros from calloc.
    const size_t keep = lineLength < static_cast<size_t>(width) ? lineLength : static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        size_t x = 0;
        while (x < lineLength) {
            if (runLeft == 0) {
                if (pos >= dataEnd) {
                    debug_print("pcxRead: %s ends in the middle of its picture.\n", name);
                    std::free(pixels);
                    return nullptr;
                }
                const uint8_t b = file[pos++];
                // Two set top bits mark a run: 0xC5 0x07 gives five pixels of 7, while 0x20 is one
                // pixel by itself. A run count of 0 uses up its two bytes and draws nothing.
                if ((b & 0xC0) == 0xC0) {
                    if (pos >= dataEnd) {
                        debug_print("pcxRead: %s ends in the middle of a run.\n", name);
                        std::free(pixels);
                        return nullptr;
                    }
                    runLeft = b & 0x3F;
                    runValue = file[pos++];
                    continue;
                }
                runLeft = 1;
                runValue = b;
            }
            line[x++] = runValue;
            --runLeft;
        }
        std::memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), line.data(), keep);
    }
    if (outPalette != nullptr) {
        if (hasPalette) {
            std::memcpy(outPalette, file.data() + file.size() - 768, 768);
        } else {
            std::memset(outPalette, 255, 768);
        }
    }
    if (outWidth != nullptr) {
        *outWidth = width;
    }
    if (outHeight != nullptr) {
        *outHeight = height;
    }
    return pixels;
}
