// The FLIC chunk decoder, apart from file handling so that it can be checked on its own. All
// fields are little-endian.
#include "game/base/flic.h"

#include "zwk/bytes.h"
#include "zwk/debug.h"

#include <cstddef>
#include <cstring>

namespace {

// Red and blue are scaled to five bits, while green already fits its six. 63, 63, 63 gives 31, 63,
// 31, or 0xFFFF; a red of 32 becomes 15.
uint16_t pack(int r, int g, int b)
{
    // Components 0..63 to RGB565.
    return static_cast<uint16_t>((r * 31 / 63) << 11 | g << 5 | (b * 31 / 63));
}

// Each packet holds a number of entries to skip, a count and that many colours. index runs on
// across packets: skip 10 and count 2 set entries 10 and 11, and a following skip of 5 continues
// at 17.
void palette_chunk(FlicAnimation* a, ByteReader& in, bool full_range)
{
    const int packets = in.le16();
    int index = 0;
    for (int p = 0; p < packets && in.ok(); ++p) {
        index += in.u8();
        int count = in.u8();
        // The count is one byte, so 0 stands for a full table of 256.
        if (count == 0) {
            count = 256;
        }
        for (int i = 0; i < count && in.ok(); ++i) {
            int c[3];
            for (int& v : c) {
                v = in.u8();
                // Both forms end up in 0..63, as pack expects: a full-range 255 becomes 63.
                v = full_range ? v >> 2 : v & 63;
            }
            // Tested after all three components are read, so a colour cut short is never stored.
            // Running past entry 255 just ends the chunk.
            if (!in.ok() || index >= 256) {
                return;
            }
            for (int k = 0; k < 3; ++k) {
                a->palette[index][k] = static_cast<uint8_t>(c[k]);
            }
            a->colours[index] = pack(c[0], c[1], c[2]);
            ++index;
        }
    }
}

// Drops pixels outside the image. Callers still advance x and read their bytes, so a run over the
// edge doesn't put the reader out of step.
void put(const FlicImage& im, int x, int y, int v)
{
    if (x >= 0 && y >= 0 && x < im.width && y < im.height) {
        im.pixels[static_cast<ptrdiff_t>(y) * im.pitch + x] = static_cast<uint8_t>(v);
    }
}

void delta_chunk(FlicAnimation* a, ByteReader& in)
{
    const FlicImage& im = a->image;
    const int lines = in.le16();
    int y = 0;
    // lines counts only lines that carry a packet count; the skip words read below don't use it
    // up.
    for (int line = 0; line < lines && in.ok() && y < im.height; ++line) {
        int packets = 0;
        for (;;) {
            const int word = in.le16();
            if (!in.ok()) {
                return;
            }
            // The top two bits tell the words apart. 0xFFFD, for example, skips 0x10000 - 0xFFFD =
            // 3 lines.
            if ((word & 0xC000) == 0xC000) {
                y += 0x10000 - word;  // a negative line skip
            } else if ((word & 0xC000) == 0x8000) {
                // Packets write pixels in pairs, so the last pixel of an odd width is given on its
                // own in the low byte.
                put(im, im.width - 1, y, word & 0xFF);
            } else {
                packets = word;
                break;
            }
        }
        int x = 0;
        for (int p = 0; p < packets && in.ok(); ++p) {
            x += in.u8();
            // 3 means six pixels follow as they are; -3 means the next two bytes are repeated
            // three times, also six pixels.
            const int count = in.s8();
            if (count >= 0) {
                for (int i = 0; i < count * 2 && in.ok(); ++i) {
                    put(im, x++, y, in.u8());
                }
            } else {
                const int lo = in.u8();
                const int hi = in.u8();
                for (int i = 0; i < -count && in.ok(); ++i) {
                    put(im, x++, y, lo);
                    put(im, x++, y, hi);
                }
            }
        }
        ++y;
    }
}

void byte_run_chunk(FlicAnimation* a, ByteReader& in)
{
    const FlicImage& im = a->image;
    for (int y = 0; y < im.height && in.ok(); ++y) {
        in.u8();  // packet count, unreliable in wide frames
        int x = 0;
        // The width ends the row, not the packet count, so the next row starts right after the
        // packet that fills this one.
        while (x < im.width && in.ok()) {
            // The sign works the other way round from delta_chunk: 5 repeats the next byte five
            // times, -3 copies the next three bytes.
            const int count = in.s8();
            if (count >= 0) {
                const int v = in.u8();
                for (int i = 0; i < count; ++i) {
                    put(im, x++, y, v);
                }
            } else {
                for (int i = 0; i < -count && in.ok(); ++i) {
                    put(im, x++, y, in.u8());
                }
            }
        }
    }
}

void copy_chunk(FlicAnimation* a, ByteReader& in)
{
    const FlicImage& im = a->image;
    for (int y = 0; y < im.height; ++y) {
        // Read row by row because pitch, not width, separates the rows. A short read leaves the
        // remaining rows as they were, and the caller notices through the reader.
        if (!in.read(im.pixels + static_cast<ptrdiff_t>(y) * im.pitch, static_cast<size_t>(im.width))) {
            return;
        }
    }
}

}  // namespace

int flicApplyChunks(FlicAnimation* a, const uint8_t* data, uint32_t size, int chunkCount)
{
    if (a == nullptr || (data == nullptr && size > 0)) {
        return -1;
    }
    ByteReader frame(data, size);
    for (int c = 0; c < chunkCount; ++c) {
        const uint32_t start = static_cast<uint32_t>(frame.pos());
        const uint32_t chunkSize = frame.le32();
        const int type = frame.le16();
        // chunkSize includes its own 6-byte header, so anything smaller would make the subtraction
        // below wrap.
        if (!frame.ok() || chunkSize < 6 || chunkSize > size - start) {
            debug_print("flicApplyChunks: chunk %d of size %u does not fit its frame\n", c, chunkSize);
            return -1;
        }
        // Each chunk gets its own reader, so a decoder can't run on into the chunk after it.
        ByteReader in(data + start + 6, chunkSize - 6);
        switch (type) {
        case 4:
            palette_chunk(a, in, true);
            break;
        case 11:
            palette_chunk(a, in, false);
            break;
        case 7:
            delta_chunk(a, in);
            break;
        case 13:
            for (int y = 0; y < a->image.height; ++y) {
                std::memset(a->image.pixels + static_cast<ptrdiff_t>(y) * a->image.pitch, 0,
                            static_cast<size_t>(a->image.width));
            }
            break;
        case 15:
            byte_run_chunk(a, in);
            break;
        case 16:
            copy_chunk(a, in);
            break;
        default:
            break;
        }
        // Whatever the chunk drew before its data ran out stays in the image.
        if (!in.ok()) {
            debug_print("flicApplyChunks: chunk %d (type %d) is cut short\n", c, type);
            return -1;
        }
        // Goes by the declared size, not by where the decoder stopped, so unread bytes and chunks
        // of other types are passed over.
        frame.seek(start + chunkSize);
    }
    return 0;
}
