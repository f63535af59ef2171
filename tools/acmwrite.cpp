// acmwrite: writes compressed audio (".acm", or ".scm" for stereo) from 16-bit PCM.
//
//   acmwrite OUT [--levels L] [--rows R] [--rate HZ] [--channels N] [--amplitude A] SOURCE
//   SOURCE: wav FILE            a 16-bit PCM WAV file (its rate and channels are kept)
//           tone HZ SECONDS     a sine
//           chirp HZ0 HZ1 SECONDS   a sine sweeping linearly from HZ0 to HZ1
//           noise SECONDS       white noise from a fixed seed
//           notes SECONDS HZ... a tune: each frequency a note of SECONDS (0 a rest), softened at
//                               both ends so that notes and sections join without clicks
//           song STYLE BPM ROOT REPEAT CHORD...
//                               a music section: the chords (semitones above ROOT Hz, "m" behind
//                               for minor), one bar of four beats each, played REPEAT times by
//                               the band of STYLE (fight, danger, calm, win, lose, tie, title,
//                               opening: the title without drums, sting)
//           voice SECONDS HZ    speech-like babble: voiced syllables at HZ with moving vowels
//           rumble HZ SECONDS   an engine's or a room's drone: HZ with its harmonics over low
//                               noise, every partial whole cycles long so that it loops
// Generated sources play the same on every channel, but for songs, whose voices stand apart. L = 0 stores the samples as they are; L > 0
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


// A small band for the music's sections. Every voice is added into a stereo buffer at its place
// (pan -1 left .. 1 right); notes are cut at the section's end, so sections join on the beat.
class Band {
public:
    Band(int rate, double seconds, uint32_t seed)
        : rate_(rate), left_(static_cast<size_t>(std::lround(seconds * rate)), 0.0), right_(left_), seed_(seed)
    {
    }
    double random()
    {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<double>(seed_ >> 8) / 16777216.0;
    }
    // A tone of partials (amplitude of harmonic k at k - 1), its loudness rising over attack and
    // falling exponentially with the decay time (0: held to the end, then released).
    void tone(double at, double length, double hz, double volume, double pan, const std::vector<double>& partials,
              double attack, double decay)
    {
        const long from = std::lround(at * rate_);
        const long count = std::lround(length * rate_);
        // Each partial's sine by the two-term recurrence, s[n+1] = 2 cos(w) s[n] - s[n-1]; partials
        // above the rate's half are left out.
        struct Partial {
            double amplitude, step, now, before;
        };
        std::vector<Partial> sines;
        for (size_t k = 0; k < partials.size(); ++k) {
            const double w = 2.0 * M_PI * hz * static_cast<double>(k + 1) / rate_;
            if (partials[k] != 0.0 && w < M_PI) {
                sines.push_back(Partial{partials[k], 2.0 * std::cos(w), 0.0, -std::sin(w)});
            }
        }
        const double fall = decay > 0.0 ? std::exp(-1.0 / (decay * rate_)) : 1.0;
        double level = 1.0;
        for (long i = 0; i < count && from + i < static_cast<long>(left_.size()); ++i) {
            const double t = static_cast<double>(i) / rate_;
            const double env = std::fmin(1.0, t / attack) * level * std::fmin(1.0, (length - t) / 0.03);
            level *= fall;
            double v = 0.0;
            for (Partial& p : sines) {
                v += p.amplitude * p.now;
                const double next = p.step * p.now - p.before;
                p.before = p.now;
                p.now = next;
            }
            add(from + i, v * env * volume, pan);
        }
    }
    // A drum: a falling sine (kick), or noise over a body (snare), or bright short noise (hat).
    void kick(double at, double volume)
    {
        const long from = std::lround(at * rate_);
        double phase = 0.0;
        for (long i = 0; i < rate_ / 4 && from + i < static_cast<long>(left_.size()); ++i) {
            const double t = static_cast<double>(i) / rate_;
            phase += 2.0 * M_PI * (45.0 + 90.0 * std::exp(-t / 0.03)) / rate_;
            add(from + i, std::sin(phase) * std::exp(-t / 0.09) * volume, 0.0);
        }
    }
    void snare(double at, double volume, double pan)
    {
        const long from = std::lround(at * rate_);
        for (long i = 0; i < rate_ / 5 && from + i < static_cast<long>(left_.size()); ++i) {
            const double t = static_cast<double>(i) / rate_;
            const double v = (random() * 2.0 - 1.0) * 0.8 + 0.5 * std::sin(2.0 * M_PI * 190.0 * t);
            add(from + i, v * std::exp(-t / 0.05) * volume, pan);
        }
    }
    void hat(double at, double volume, double pan)
    {
        const long from = std::lround(at * rate_);
        double last = 0.0;
        for (long i = 0; i < rate_ / 20 && from + i < static_cast<long>(left_.size()); ++i) {
            const double t = static_cast<double>(i) / rate_;
            const double n = random() * 2.0 - 1.0;
            add(from + i, (n - last) * 0.5 * std::exp(-t / 0.012) * volume, pan);
            last = n;
        }
    }
    void write(double amplitude, int channels, std::vector<int16_t>& samples) const
    {
        for (size_t i = 0; i < left_.size(); ++i) {
            const double l = std::fmax(-32768.0, std::fmin(32767.0, amplitude * left_[i]));
            const double r = std::fmax(-32768.0, std::fmin(32767.0, amplitude * right_[i]));
            if (channels == 2) {
                samples.push_back(static_cast<int16_t>(std::lround(l)));
                samples.push_back(static_cast<int16_t>(std::lround(r)));
            } else {
                samples.push_back(static_cast<int16_t>(std::lround((l + r) / 2.0)));
            }
        }
    }

private:
    void add(long at, double v, double pan)
    {
        left_[static_cast<size_t>(at)] += v * std::fmin(1.0, 1.0 - pan);
        right_[static_cast<size_t>(at)] += v * std::fmin(1.0, 1.0 + pan);
    }
    int rate_;
    std::vector<double> left_;
    std::vector<double> right_;
    uint32_t seed_;
};

struct Chord {
    int root = 0;  // semitones above the song's root
    bool minor = false;
};

double pitch(double root, int semitones)
{
    return root * std::pow(2.0, semitones / 12.0);
}

// The section: each chord one bar of four beats, the progression played repeat times, the parts
// of the style's band written over it.
bool song(const Options& o, const std::string& style, double bpm, double root, int repeat,
          const std::vector<Chord>& chords, std::vector<int16_t>& samples)
{
    static const std::vector<double> kBass{1.0, 0.45, 0.2};
    static const std::vector<double> kSquare{1.0, 0.0, 0.33, 0.0, 0.2};
    static const std::vector<double> kPad{1.0, 0.15, 0.1};
    static const std::vector<double> kBrass{1.0, 0.6, 0.45, 0.3, 0.2};
    static const std::vector<double> kBell{1.0, 0.0, 0.25, 0.0, 0.0, 0.12};
    const double beat = 60.0 / bpm;
    const double bar = 4.0 * beat;
    const int bars = repeat * static_cast<int>(chords.size());
    uint32_t seed = static_cast<uint32_t>(bpm * 131 + root * 7);
    for (const char c : style) {
        seed = seed * 31u + static_cast<unsigned char>(c);
    }
    Band band(o.rate, bars * bar, seed);
    for (int b = 0; b < bars; ++b) {
        const Chord& ch = chords[static_cast<size_t>(b) % chords.size()];
        const double t0 = b * bar;
        const int third = ch.minor ? 3 : 4;
        const int tones[4] = {ch.root, ch.root + third, ch.root + 7, ch.root + 12};
        const double side = (b % 2 == 0) ? -0.5 : 0.5;
        if (style == "fight") {
            for (int e = 0; e < 8; ++e) {
                band.tone(t0 + e * beat / 2, beat / 2, pitch(root, ch.root - 12 + ((e % 4 == 3) ? 12 : 0)), 0.32, 0.0,
                          kBass, 0.004, 0.25);
                band.hat(t0 + e * beat / 2, e % 2 == 0 ? 0.18 : 0.1, 0.4);
            }
            for (const double k : {0.0, 1.5, 2.0}) {
                band.kick(t0 + k * beat, 0.6);
            }
            band.snare(t0 + beat, 0.3, -0.1);
            band.snare(t0 + 3 * beat, 0.3, -0.1);
            for (int s = 0; s < 16; ++s) {
                const int up[8] = {0, 1, 2, 3, 2, 1, 2, 3};
                const int n = tones[up[s % 8]] + 12;
                band.tone(t0 + s * beat / 4, beat / 4, pitch(root, n), (b / 2) % 2 == 0 ? 0.12 : 0.16, side, kSquare,
                          0.003, 0.08);
            }
            if (b % 4 == 3) {
                band.tone(t0, bar, pitch(root, tones[2] + 12), 0.12, -side, kBrass, 0.05, 0.0);
            }
        } else if (style == "danger") {
            // A pulsing bass in eighths under a heartbeat, a creeping figure of half steps two
            // octaves up that answers itself across the stereo field, a held tritone and ticking
            // sixteenths: tense, but heard as music over the engines, not as one more drone.
            for (int e = 0; e < 8; ++e) {
                band.tone(t0 + e * beat / 2, beat / 2, pitch(root, ch.root - 12 + ((e % 4 == 3) ? 1 : 0)), 0.2, 0.0,
                          kBass, 0.004, 0.2);
            }
            band.kick(t0, 0.45);
            band.kick(t0 + beat / 4, 0.3);
            band.kick(t0 + 2 * beat, 0.45);
            band.kick(t0 + 2 * beat + beat / 4, 0.3);
            band.snare(t0 + 3 * beat, 0.15, 0.2);
            const int creep[8] = {0, 1, 0, 3, 0, 1, 6, 3};
            for (int e = 0; e < 8; ++e) {
                band.tone(t0 + e * beat / 2, beat / 2, pitch(root, ch.root + 24 + creep[(e + b) % 8]), 0.1,
                          (e % 2 == 0) ? side : -side, kSquare, 0.005, 0.18);
            }
            for (int s = 0; s < 16; ++s) {
                band.hat(t0 + s * beat / 4, s % 4 == 2 ? 0.14 : 0.07, -0.5);
            }
            band.tone(t0, bar, pitch(root, tones[1] + 12), 0.08, -0.6, kPad, 0.4, 0.0);
            band.tone(t0, bar, pitch(root, ch.root + 18), 0.06, 0.6, kPad, 0.6, 0.0);
        } else if (style == "calm" || style == "lose" || style == "tie") {
            const double soft = style == "lose" ? 0.8 : 1.0;
            for (int k = 0; k < 3; ++k) {
                band.tone(t0, bar, pitch(root, tones[k]), 0.1 * soft, -0.6 + 0.6 * k, kPad, 0.5, 0.0);
            }
            band.tone(t0, bar, pitch(root, ch.root - 12), 0.22 * soft, 0.0, kBass, 0.05, style == "lose" ? 1.5 : 0.8);
            const int notesInBar = style == "tie" ? 8 : 4;
            for (int n = 0; n < notesInBar; ++n) {
                if (style == "lose" && n % 2 == 1) {
                    continue;
                }
                const int pick = static_cast<int>(band.random() * 4.0) % 4;
                band.tone(t0 + n * bar / notesInBar, bar / notesInBar * 2, pitch(root, tones[pick] + 12), 0.11 * soft,
                          side, kBell, 0.005, style == "tie" ? 0.3 : 0.7);
            }
            if (style == "tie") {
                for (int e = 0; e < 8; ++e) {
                    band.hat(t0 + e * beat / 2, 0.07, 0.3);
                }
                band.kick(t0, 0.35);
                band.kick(t0 + 2 * beat, 0.35);
            }
        } else if (style == "win") {
            for (const double at : {0.0, 1.5, 2.0}) {
                for (int k = 0; k < 3; ++k) {
                    band.tone(t0 + at * beat, at == 0.0 ? 1.5 * beat : beat / 2, pitch(root, tones[k]), 0.09,
                              -0.4 + 0.4 * k, kBrass, 0.01, 0.6);
                }
            }
            for (int e = 0; e < 8; ++e) {
                band.tone(t0 + e * beat / 2, beat / 2, pitch(root, tones[e % 4] + 12), 0.1, side, kSquare, 0.005, 0.2);
                band.hat(t0 + e * beat / 2, 0.1, 0.3);
            }
            band.tone(t0, bar, pitch(root, ch.root - 12), 0.25, 0.0, kBass, 0.01, 0.6);
            band.kick(t0, 0.5);
            band.kick(t0 + 2 * beat, 0.5);
            band.snare(t0 + beat, 0.25, 0.0);
            band.snare(t0 + 3 * beat, 0.25, 0.0);
        } else if (style == "title" || style == "opening") {
            // The title's theme: a broad pad and bass under a bell arpeggio, a brass line every
            // other bar, and a steady beat; the opening is the same band without the drums and
            // the brass, the pad swelling in.
            const bool full = style == "title";
            for (int k = 0; k < 3; ++k) {
                band.tone(t0, bar, pitch(root, tones[k]), 0.08, -0.6 + 0.6 * k, kPad, full ? 0.3 : 1.2, 0.0);
            }
            band.tone(t0, bar, pitch(root, ch.root - 12), 0.24, 0.0, kBass, 0.02, 1.2);
            band.tone(t0 + 2.5 * beat, 1.5 * beat, pitch(root, ch.root - 12 + 7), 0.16, 0.0, kBass, 0.02, 0.6);
            for (int e = 0; e < 8; ++e) {
                const int up[8] = {0, 1, 2, 3, 2, 1, 2, 1};
                band.tone(t0 + e * beat / 2, beat, pitch(root, tones[up[e]] + 12), 0.12, (e % 2 == 0) ? -0.4 : 0.4,
                          kBell, 0.004, 0.5);
            }
            if (full) {
                if (b % 2 == 1) {
                    band.tone(t0, 2 * beat, pitch(root, tones[2]), 0.1, 0.2, kBrass, 0.06, 0.0);
                    band.tone(t0 + 2 * beat, 2 * beat, pitch(root, tones[3]), 0.1, 0.2, kBrass, 0.06, 0.0);
                }
                band.kick(t0, 0.5);
                band.kick(t0 + 2.5 * beat, 0.35);
                band.snare(t0 + beat, 0.2, 0.1);
                band.snare(t0 + 3 * beat, 0.2, 0.1);
                for (int e = 0; e < 8; ++e) {
                    band.hat(t0 + e * beat / 2, e % 2 == 0 ? 0.1 : 0.06, -0.3);
                }
            } else {
                band.kick(t0, 0.3);
                for (int q = 0; q < 4; ++q) {
                    band.hat(t0 + q * beat + beat / 2, 0.06, -0.3);
                }
            }
        } else if (style == "sting") {
            for (int k = 0; k < 4; ++k) {
                band.tone(t0 + k * beat / 4, bar - k * beat / 4, pitch(root, tones[k]), 0.12, -0.6 + 0.4 * k, kBrass,
                          0.01, bar / 2);
            }
            band.tone(t0, bar, pitch(root, ch.root - 12), 0.3, 0.0, kBass, 0.01, bar / 2);
            band.kick(t0, 0.5);
        } else {
            return false;
        }
    }
    band.write(o.amplitude, o.channels, samples);
    return true;
}

// Speech-like babble: syllables of a voiced buzz whose vowel (two formants) moves, with short
// gaps between the words.
void voice(const Options& o, double seconds, double hz, std::vector<int16_t>& samples)
{
    static const double kVowels[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
    Band band(o.rate, seconds, static_cast<uint32_t>(hz * 977 + seconds * 1000));
    double at = 0.05;
    while (at < seconds - 0.15) {
        const double length = 0.12 + 0.14 * band.random();
        const int vowel = static_cast<int>(band.random() * 5.0) % 5;
        const double lift = 1.0 + 0.1 * (band.random() - 0.5);
        std::vector<double> partials;
        // The buzz's harmonics, loudest near the vowel's two formants.
        for (int k = 1; k * hz * lift < 3000.0; ++k) {
            const double f = k * hz * lift;
            const double a = std::exp(-std::pow((f - kVowels[vowel][0]) / 150.0, 2)) +
                             0.6 * std::exp(-std::pow((f - kVowels[vowel][1]) / 200.0, 2)) + 0.05 / k;
            partials.push_back(a);
        }
        band.tone(at, std::fmin(length, seconds - at), hz * lift, 0.35, 0.0, partials, 0.02, length);
        at += length + (band.random() < 0.25 ? 0.12 : 0.02);
    }
    band.write(o.amplitude, o.channels, samples);
}

// A drone that loops without a seam: the tone's partials are whole cycles over the length, and
// the noise under it is faded in and out over its first and last twentieth.
void rumble(const Options& o, double hz, double seconds, std::vector<int16_t>& samples)
{
    const long frames = std::lround(seconds * o.rate);
    const double base = std::round(hz * seconds) / seconds;
    uint32_t seed = 4242;
    double low = 0.0;
    std::vector<double> noise(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        low += 0.02 * ((static_cast<double>(seed >> 8) / 8388608.0 - 1.0) - low);
        noise[static_cast<size_t>(i)] = low;
    }
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / o.rate;
        double v = 0.5 * std::sin(2.0 * M_PI * base * t) + 0.25 * std::sin(4.0 * M_PI * base * t) +
                   0.12 * std::sin(6.0 * M_PI * base * t);
        // The noise crossfaded with itself half a loop away, so its ends meet.
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / frames);
        v += 3.0 * (w * noise[static_cast<size_t>(i)] + (1.0 - w) * noise[static_cast<size_t>((i + frames / 2) % frames)]);
        v *= 1.0 + 0.15 * std::sin(2.0 * M_PI * std::round(seconds * 2.0) / seconds * t);
        const long s = std::lround(std::fmax(-32768.0, std::fmin(32767.0, o.amplitude * v / 1.6)));
        for (int c = 0; c < o.channels; ++c) {
            samples.push_back(static_cast<int16_t>(s));
        }
    }
}

int usage()
{
    std::fprintf(stderr, "usage: acmwrite OUT [--levels L] [--rows R] [--rate HZ] [--channels N] [--amplitude A]\n"
                         "                (wav FILE | tone HZ SECONDS | chirp HZ0 HZ1 SECONDS | noise SECONDS |\n"
                         "                 notes SECONDS HZ... | song STYLE BPM ROOT REPEAT CHORD... |\n"
                         "                 voice SECONDS HZ | rumble HZ SECONDS)\n");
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
    } else if (kind == "song" && left >= 5 && args[1] > 0.0 && args[2] > 0.0 && std::atoi(argv[i + 4]) > 0) {
        std::vector<Chord> chords;
        for (int k = 5; k < left + 1; ++k) {
            char* end = nullptr;
            Chord c;
            c.root = static_cast<int>(std::strtol(argv[i + k], &end, 10));
            c.minor = end != nullptr && *end == 'm';
            chords.push_back(c);
        }
        if (!song(o, argv[i + 1], args[1], args[2], std::atoi(argv[i + 4]), chords, samples)) {
            return usage();
        }
    } else if (kind == "voice" && left == 2 && args[0] > 0.0 && args[1] > 0.0) {
        voice(o, args[0], args[1], samples);
    } else if (kind == "rumble" && left == 2 && args[0] > 0.0 && args[1] > 0.0) {
        rumble(o, args[0], args[1], samples);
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
