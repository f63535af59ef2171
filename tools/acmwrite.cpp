// acmwrite: writes compressed audio (".acm", or ".scm" for stereo) from 16-bit PCM.
//
//   acmwrite OUT [--levels L] [--rows R] [--rate HZ] [--channels N] [--amplitude A] SOURCE
//   SOURCE: wav FILE            a 16-bit PCM WAV file (its rate and channels are kept)
//           tone HZ SECONDS     a sine
//           chirp HZ0 HZ1 SECONDS   a sine sweeping linearly from HZ0 to HZ1
//           noise SECONDS       white noise from a fixed seed
//           notes SECONDS HZ... a tune: each frequency a note of SECONDS (0 a rest), softened at
//                               both ends so that notes and sections join without clicks
// Generated sources play the same on every channel. L = 0 stores the samples as they are; L > 0
// stores filter coefficients (exact unless a coefficient passes 16 bits, which is reported).
#include "tools/acmwrite.h"
#include "tools/write_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string out;
    int levels = 0;
    int rows = 0;
    int rate = 22050;
    int channels = 1;
    double amplitude = 8000.0;
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    }
    return v;
}

// The "fmt " and "data" chunks of a RIFF WAVE file of 16-bit PCM.
bool readWav(const char* path, Options& o, std::vector<int16_t>& samples)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "acmwrite: cannot open %s\n", path);
        return false;
    }
    std::vector<uint8_t> b;
    uint8_t chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        b.insert(b.end(), chunk, chunk + n);
    }
    std::fclose(f);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        std::fprintf(stderr, "acmwrite: %s is not a WAVE file\n", path);
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le(b, at + 4, 4);
        const size_t body = at + 8;
        if (size > b.size() - body) {
            break;
        }
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (le(b, body, 2) != 1 || le(b, body + 14, 2) != 16) {
                std::fprintf(stderr, "acmwrite: %s is not 16-bit PCM\n", path);
                return false;
            }
            o.channels = static_cast<int>(le(b, body + 2, 2));
            o.rate = static_cast<int>(le(b, body + 4, 4));
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && haveFormat) {
            for (size_t i = 0; i + 1 < size; i += 2) {
                samples.push_back(static_cast<int16_t>(le(b, body + i, 2)));
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    std::fprintf(stderr, "acmwrite: %s has no 16-bit PCM data\n", path);
    return false;
}

void generate(const Options& o, double seconds, double (*wave)(double t, const double* args), const double* args,
              std::vector<int16_t>& samples)
{
    const long frames = std::lround(seconds * o.rate);
    for (long i = 0; i < frames; ++i) {
        const double v = o.amplitude * wave(static_cast<double>(i) / o.rate, args);
        const long s = std::lround(std::fmax(-32768.0, std::fmin(32767.0, v)));
        for (int c = 0; c < o.channels; ++c) {
            samples.push_back(static_cast<int16_t>(s));
        }
    }
}

double tone(double t, const double* a)
{
    return std::sin(2.0 * M_PI * a[0] * t);
}

// Phase of a linear sweep over a[2] seconds.
double chirp(double t, const double* a)
{
    return std::sin(2.0 * M_PI * (a[0] * t + (a[1] - a[0]) * t * t / (2.0 * a[2])));
}

double noise(double, const double*)
{
    static uint32_t seed = 12345;
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<int32_t>(seed)) / 2147483648.0;
}

// A note's loudness: rising over its first 10 ms and falling over its last quarter.
double envelope(double t, double length)
{
    const double rise = std::fmin(1.0, t / 0.01);
    const double fall = std::fmin(1.0, (length - t) / (0.25 * length));
    return std::fmax(0.0, std::fmin(rise, fall));
}

void notes(const Options& o, double length, const std::vector<double>& tune, std::vector<int16_t>& samples)
{
    const long perNote = std::lround(length * o.rate);
    for (const double hz : tune) {
        for (long i = 0; i < perNote; ++i) {
            const double t = static_cast<double>(i) / o.rate;
            const double v = o.amplitude * envelope(t, length) * std::sin(2.0 * M_PI * hz * t);
            const long s = std::lround(std::fmax(-32768.0, std::fmin(32767.0, v)));
            for (int c = 0; c < o.channels; ++c) {
                samples.push_back(static_cast<int16_t>(s));
            }
        }
    }
}

int usage()
{
    std::fprintf(stderr, "usage: acmwrite OUT [--levels L] [--rows R] [--rate HZ] [--channels N] [--amplitude A]\n"
                         "                (wav FILE | tone HZ SECONDS | chirp HZ0 HZ1 SECONDS | noise SECONDS |\n"
                         "                 notes SECONDS HZ...)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return usage();
    }
    Options o;
    o.out = argv[1];
    int i = 2;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const int v = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--levels") == 0) {
            o.levels = v;
        } else if (std::strcmp(argv[i], "--rows") == 0) {
            o.rows = v;
        } else if (std::strcmp(argv[i], "--rate") == 0) {
            o.rate = v;
        } else if (std::strcmp(argv[i], "--channels") == 0) {
            o.channels = v;
        } else if (std::strcmp(argv[i], "--amplitude") == 0) {
            o.amplitude = std::atof(argv[i + 1]);
        } else {
            return usage();
        }
    }
    if (i >= argc) {
        return usage();
    }
    const std::string kind = argv[i];
    const int left = argc - i - 1;
    double args[3] = {};
    for (int k = 0; k < left && k < 3; ++k) {
        args[k] = std::atof(argv[i + 1 + k]);
    }
    std::vector<int16_t> samples;
    if (kind == "wav" && left == 1) {
        if (!readWav(argv[i + 1], o, samples)) {
            return 1;
        }
    } else if (kind == "tone" && left == 2) {
        generate(o, args[1], tone, args, samples);
    } else if (kind == "chirp" && left == 3) {
        generate(o, args[2], chirp, args, samples);
    } else if (kind == "noise" && left == 1) {
        generate(o, args[0], noise, args, samples);
    } else if (kind == "notes" && left >= 2 && args[0] > 0.0) {
        std::vector<double> tune;
        for (int k = 1; k < left; ++k) {
            tune.push_back(std::atof(argv[i + 1 + k]));
        }
        notes(o, args[0], tune, samples);
    } else {
        return usage();
    }
    if (o.levels < 0 || o.levels > 15 || o.channels < 1 || o.channels > 2 || o.rate <= 0 || o.rate > 65535) {
        std::fprintf(stderr, "acmwrite: levels 0..15, 1 or 2 channels and a rate up to 65535\n");
        return 2;
    }
    const int rows = o.rows > 0 ? o.rows : acmw::defaultRows(o.levels);
    if (rows > 4095 || (rows << o.levels) > kAcmMaxBlockValues) {
        std::fprintf(stderr, "acmwrite: blocks of at most 4095 rows and 2^20 values\n");
        return 2;
    }
    const acmw::Encoded e = acmw::encode(samples, o.channels, o.rate, o.levels, rows);
    if (e.clipped > 0) {
        std::fprintf(stderr, "acmwrite: %d coefficients held to 16 bits; the sound will not decode exactly\n",
                     e.clipped);
    }
    if (!tools::write_file(o.out, e.bytes)) {
        std::fprintf(stderr, "acmwrite: cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
