// Writes an IFF picture of chunky 8-bit pixels (BMHD, CMAP, BODY) showing a generated scene: a
// sky gradient, stars and a ringed planet. Usage: iffwrite OUT.iff WIDTH HEIGHT [--packed]
// (--packed compresses the body with ByteRun1).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Paints a scene into one byte per pixel and wraps it in IFF chunks. The pixels are palette
// indices, so the painting loop relies on the three colour ranges set up before it. Rows then go
// into the body one by one, raw or through pack_row, and the chunks are gathered in their own
// buffer first because the FORM header needs their total size. The put helpers write the high byte
// first, as IFF requires.
void put_id(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

void put32be(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void put16be(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// ByteRun1 of one row: runs of 3 or more repeat, the rest go literally.
void pack_row(const uint8_t* row, int width, std::vector<uint8_t>& out)
{
    int i = 0;
    while (i < width) {
        int run = 1;
        // The cap of 128 keeps the control byte within its range: 257 - 128 = 129, while a run of
        // 3 gives 254.
        while (i + run < width && run < 128 && row[i + run] == row[i]) {
            ++run;
        }
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        int start = i;
        int count = 0;
        // Here fewer than three equal bytes start at i, so the first pass takes at least one byte
        // and count - 1 cannot go below 0. The row 5 5 7 7 7 becomes 1 5 5 254 7: a literal of
        // two, then a run of three.
        while (i < width && count < 128) {
            int ahead = 1;
            while (i + ahead < width && ahead < 3 && row[i + ahead] == row[i]) {
                ++ahead;
            }
            // Stops before a run of three so that the outer loop can pack it; pairs stay in the
            // literal.
            if (ahead >= 3) {
                break;
            }
            ++i;
            ++count;
        }
        out.push_back(static_cast<uint8_t>(count - 1));
        out.insert(out.end(), row + start, row + start + count);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: iffwrite OUT.iff WIDTH HEIGHT [--packed]\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const bool packed = argc == 5 && std::strcmp(argv[4], "--packed") == 0;
    // Text that is not a number comes out of atoi as 0 and is refused here too. The upper limit
    // also keeps both sizes within the header's 16-bit fields.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "iffwrite: bad size\n");
        return 2;
    }
    // 0..127 sky from black to deep blue, 128..191 planet oranges, 192..255 greys for stars.
    std::vector<uint8_t> cmap(768);
    for (int i = 0; i < 128; ++i) {
        cmap[i * 3] = static_cast<uint8_t>(i / 8);
        cmap[i * 3 + 1] = static_cast<uint8_t>(i / 4);
        cmap[i * 3 + 2] = static_cast<uint8_t>(i * 2);
    }
    for (int i = 0; i < 64; ++i) {
        cmap[(128 + i) * 3] = static_cast<uint8_t>(60 + i * 3);
        cmap[(128 + i) * 3 + 1] = static_cast<uint8_t>(30 + i * 2);
        cmap[(128 + i) * 3 + 2] = static_cast<uint8_t>(10 + i);
    }
    for (int i = 0; i < 64; ++i) {
        cmap[(192 + i) * 3] = cmap[(192 + i) * 3 + 1] = cmap[(192 + i) * 3 + 2] = static_cast<uint8_t>(i * 4 + 3);
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    const double cx = width * 0.68;
    const double cy = height * 0.55;
    const double radius = height * 0.28;
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The last row reaches index 127, the end of the sky range; a picture one row high
            // divides by 1 instead of 0.
            uint8_t v = static_cast<uint8_t>(y * 127 / (height > 1 ? height - 1 : 1));
            const double dx = x - cx;
            const double dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double ring = std::fabs(dy - dx * 0.25) < radius * 0.06 && std::fabs(dx) < radius * 1.8 &&
                                (d > radius || dy - dx * 0.25 > 0);
            if (d < radius) {
                // Light falls from upper left to lower right. The centre has light 1.0, so shade
                // 40 and index 168; the clamp keeps the shade inside the 64 planet entries.
                const double light = 1.0 - (dx + dy) / (2.5 * radius);
                int shade = static_cast<int>(light * 40.0);
                shade = shade < 0 ? 0 : (shade > 63 ? 63 : shade);
                v = static_cast<uint8_t>(128 + shade);
            } else if (ring) {
                v = 200;
            } else {
                // The generator advances only for sky pixels and starts from a fixed seed, so the
                // same size gives the same stars on each run.
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 97 == 0) {
                    // Stars use indices 224 to 255, the brighter half of the greys.
                    v = static_cast<uint8_t>(224 + (seed >> 8) % 32);
                }
            }
            pixels[static_cast<size_t>(y) * width + x] = v;
        }
    }
    std::vector<uint8_t> body;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width;
        if (packed) {
            pack_row(row, width, body);
        } else {
            body.insert(body.end(), row, row + width);
        }
    }
    std::vector<uint8_t> form;
    put_id(form, "PBM ");
    put_id(form, "BMHD");
    // The length counts the fields up to the next chunk id: 8 bytes of size and position, 4 single
    // bytes, 2, 2 single bytes, then 4.
    put32be(form, 20);
    put16be(form, width);
    put16be(form, height);
    put16be(form, 0);
    put16be(form, 0);
    form.push_back(8);
    form.push_back(0);
    form.push_back(packed ? 1 : 0);
    form.push_back(0);
    put16be(form, 0);
    form.push_back(1);
    form.push_back(1);
    put16be(form, width);
    put16be(form, height);
    put_id(form, "CMAP");
    put32be(form, 768);
    form.insert(form.end(), cmap.begin(), cmap.end());
    put_id(form, "BODY");
    put32be(form, static_cast<uint32_t>(body.size()));
    form.insert(form.end(), body.begin(), body.end());
    // Chunks are padded to an even length. The pad byte is left out of the BODY length but counted
    // in the FORM size, which is taken afterwards.
    if (body.size() % 2 != 0) {
        form.push_back(0);
    }
    std::vector<uint8_t> out;
    put_id(out, "FORM");
    put32be(out, static_cast<uint32_t>(form.size()));
    out.insert(out.end(), form.begin(), form.end());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
        std::fprintf(stderr, "iffwrite: cannot write %s\n", argv[1]);
        if (f != nullptr) {
            std::fclose(f);
        }
        return 1;
    }
    std::fclose(f);
    return 0;
}
