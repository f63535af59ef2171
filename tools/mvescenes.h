// The demo's movies as procedural scenes, shared by mvewrite, mrawrite and the tests: the movie
// test (colour bars, a bouncing square and a tone), the credits' star field, the bridge monitors'
// sprite clips (a scanning trace, a radar sweep, a sensor read-out) with their alpha mask, and the
// long-range transmission of Tarvos Command.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/game_palette.h"
#include "tools/glyphs5x7.h"
#include "tools/mvewrite.h"

namespace mvew {

struct SceneSize {
    int width;  // pixels, a multiple of 16
    int height;
    int frames;
    int fps;
};

inline SceneSize sceneSize(const std::string& name)
{
    if (name == "credits") {
        return {320, 240, 60, 10};
    }
    // The bridge monitors' clips: one size, so that a monitor chains any of them; 10 frames a
    // second, the rate the bridge plays its sprites at.
    if (name == "monitor" || name == "radar" || name == "readout") {
        return {64, 48, 40, 10};
    }
    // The transmission lasts as long as the movie test's movie, which the mission played before it,
    // and carries sound as it does: its sound paces it the same way.
    if (name == "varan") {
        return {208, 104, 45, 15};
    }
    return {320, 200, 45, 15};
}

// The scenes known to the writers.
inline bool sceneKnown(const std::string& name)
{
    return name == "test" || name == "credits" || name == "monitor" || name == "radar" || name == "readout" ||
           name == "varan";
}

// Scenes drawn in the game's own palette: a movie sprite's frames are shown through the palette of
// the window it plays in (a sprite's stream applies no palette), and the transmission keeps the
// view's colours while it plays in the mission window.
inline bool sceneInGamePalette(const std::string& name)
{
    return name == "monitor" || name == "radar" || name == "readout" || name == "varan";
}

// The game palette's colour cube entry of levels 0..5 a channel.
inline uint8_t cube(int r, int g, int b)
{
    return static_cast<uint8_t>(r * 36 + g * 6 + b);
}

// The game palette's grey of level 0..23 (8 + 10 x level).
inline uint8_t grey(int level)
{
    return static_cast<uint8_t>(216 + level);
}

// A palette of 8 grey steps, 6 x 6 x 6 colours and a blue ramp, 0..63 a channel.
inline void scenePalette(uint8_t* pal)
{
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = pal + i * 3;
        if (i < 16) {
            e[0] = e[1] = e[2] = static_cast<uint8_t>(i * 63 / 15);
        } else if (i < 16 + 216) {
            const int c = i - 16;
            e[0] = static_cast<uint8_t>(c / 36 * 63 / 5);
            e[1] = static_cast<uint8_t>(c / 6 % 6 * 63 / 5);
            e[2] = static_cast<uint8_t>(c % 6 * 63 / 5);
        } else {
            e[0] = 0;
            e[1] = 0;
            e[2] = static_cast<uint8_t>((i - 232) * 63 / 23);
        }
    }
}

inline uint8_t rgb6(int r, int g, int b)
{
    return static_cast<uint8_t>(16 + r * 36 + g * 6 + b);
}

// The game palette, 0..63 a channel, as a movie carries it.
inline void gamePalette6(uint8_t* pal)
{
    const std::vector<uint8_t> p = tools::game_palette();
    for (int i = 0; i < 768; ++i) {
        pal[i] = static_cast<uint8_t>(p[static_cast<size_t>(i)] >> 2);
    }
}

// A small painter over an 8-bit frame: boxes, single pixels, lines, discs and the 5 x 7 glyphs, all
// cut at the frame's edges.
struct Painter {
    std::vector<uint8_t>& f;
    int width;
    int height;

    void put(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            f[static_cast<size_t>(y) * width + x] = c;
        }
    }
    void rect(int x0, int y0, int w, int h, uint8_t c)
    {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x0 + w, width); ++x) {
                f[static_cast<size_t>(y) * width + x] = c;
            }
        }
    }
    void line(int x0, int y0, int x1, int y1, uint8_t c)
    {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            put(x0 + (n > 0 ? (x1 - x0) * i / n : 0), y0 + (n > 0 ? (y1 - y0) * i / n : 0), c);
        }
    }
    // An ellipse centred at (cx, cy) with radii rx, ry, filled.
    void disc(int cx, int cy, int rx, int ry, uint8_t c)
    {
        for (int y = -ry; y <= ry; ++y) {
            for (int x = -rx; x <= rx; ++x) {
                if (x * x * ry * ry + y * y * rx * rx <= rx * rx * ry * ry) {
                    put(cx + x, cy + y, c);
                }
            }
        }
    }
    void text(int x, int y, uint8_t c, const char* s)
    {
        for (; *s != '\0'; ++s, x += 6) {
            const int g = static_cast<unsigned char>(*s) - 32;
            if (g < 0 || g >= 95) {
                continue;
            }
            for (int col = 0; col < 5; ++col) {
                for (int row = 0; row < 7; ++row) {
                    if ((kGlyphs[g][col] >> row) & 1) {
                        put(x + col, y + row, c);
                    }
                }
            }
        }
    }
};

// The scanning trace: a spot sweeps the screen left to right once in 32 frames, drawing a pulse
// trace that glows where it has just passed and fades behind it, over a dim graticule.
inline void monitorTrace(Painter& p, int n)
{
    p.rect(0, 0, p.width, p.height, cube(0, 1, 0));
    for (int x = 8; x < p.width; x += 8) {
        for (int y = 2; y < p.height; y += 2) {
            p.put(x, y, cube(0, 2, 0));
        }
    }
    for (int y = 8; y < p.height; y += 8) {
        for (int x = 2; x < p.width; x += 2) {
            p.put(x, y, cube(0, 2, 0));
        }
    }
    const int head = (n * 2) % p.width;
    const int sweep = n * 2 / p.width;
    auto level = [&](int x, int pass) {
        // A slow swell with a sharp pulse every 32 pixels, a little different on each pass.
        const double swell = 6 * std::sin((x + pass * 11) * 0.1);
        const int k = (x + pass * 7) % 32;
        const int pulse = k == 14 ? -14 : k == 15 ? 12 : k == 16 ? -4 : 0;
        return p.height / 2 + static_cast<int>(std::lround(swell)) + pulse;
    };
    int prev = 0;
    for (int x = 0; x < p.width; ++x) {
        const bool fresh = x <= head;
        const int y = level(x, fresh ? sweep : sweep - 1);
        const int age = fresh ? head - x : head + p.width - x;
        const uint8_t c = age < 6 ? cube(3, 5, 3) : age < 20 ? cube(1, 5, 1) : age < 44 ? cube(0, 4, 0) : cube(0, 3, 0);
        if (x > 0 && x != head + 1) {
            p.line(x - 1, prev, x, y, c);
        }
        p.put(x, y, c);
        prev = y;
    }
    p.rect(head, level(head, sweep) - 1, 2, 3, cube(5, 5, 5));
}

// The radar: a sweep line turning once in the clip's 40 frames over range rings, lighting three
// contacts as it passes them.
inline void monitorRadar(Painter& p, int n)
{
    p.rect(0, 0, p.width, p.height, cube(0, 0, 1));
    const int cx = p.width / 2;
    const int cy = p.height / 2;
    for (int r = 6; r <= 18; r += 6) {
        for (int a = 0; a < 64; ++a) {
            const double t = a * 2 * 3.14159265358979 / 64;
            p.put(cx + static_cast<int>(std::lround(r * 1.3 * std::cos(t))),
                  cy + static_cast<int>(std::lround(r * std::sin(t))), cube(0, 1, 2));
        }
    }
    p.line(cx - 24, cy, cx + 24, cy, cube(0, 1, 2));
    p.line(cx, cy - 19, cx, cy + 19, cube(0, 1, 2));
    const double turn = 2 * 3.14159265358979 / 40;
    // The fading wedge behind the line, then the line.
    for (int k = 5; k >= 0; --k) {
        const double a = (n - k * 0.35) * turn;
        const uint8_t c = k == 0 ? cube(2, 5, 5) : k < 3 ? cube(0, 3, 4) : cube(0, 2, 3);
        p.line(cx, cy, cx + static_cast<int>(std::lround(24 * std::cos(a))),
               cy + static_cast<int>(std::lround(19 * std::sin(a))), c);
    }
    static constexpr double kContacts[3][2] = {{0.9, 14}, {2.6, 8}, {4.4, 17}};
    for (const auto& contact : kContacts) {
        const double since = std::fmod(n * turn - contact[0] + 4 * 3.14159265358979, 2 * 3.14159265358979);
        const int x = cx + static_cast<int>(std::lround(contact[1] * 1.3 * std::cos(contact[0])));
        const int y = cy + static_cast<int>(std::lround(contact[1] * std::sin(contact[0])));
        const uint8_t c = since < 0.8 ? cube(5, 5, 2) : since < 2.5 ? cube(4, 3, 0) : cube(1, 1, 1);
        p.rect(x - 1, y - 1, 2, 2, c);
    }
}

// The sensor read-out: six level bars drifting slowly under a caption and a ticking counter.
inline void monitorReadout(Painter& p, int n)
{
    p.rect(0, 0, p.width, p.height, grey(0));
    p.rect(0, 0, p.width, 9, cube(1, 0, 0));
    p.text(2, 1, cube(5, 4, 1), "SCAN");
    for (int i = 0; i < 6; ++i) {
        const double v = 0.55 + 0.35 * std::sin(n * 0.157 * (1 + i % 3) + i * 1.7);
        const int h = static_cast<int>(std::lround(v * 28));
        const int x = 4 + i * 10;
        p.rect(x, 14, 7, 28, grey(2));
        for (int y = 0; y < h; y += 2) {
            const uint8_t c = y >= 22 ? cube(5, 1, 0) : y >= 15 ? cube(5, 4, 0) : cube(1, 4, 1);
            p.rect(x, 41 - y, 7, 1, c);
        }
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", (n * 7 + 120) % 1000);
    p.text(44, 1, cube(5, 5, 3), digits);
}

// The transmission: Tarvos Command's commander on a comm screen, speaking (her mouth moves while
// the subtitles run), under a banner and over a signal meter; the picture rolls in from static in
// its first frames and breaks up again in its last.
inline void transmission(Painter& p, int n, int frames)
{
    p.rect(0, 0, p.width, p.height, cube(0, 0, 1));
    // The room behind her: a bulkhead with a lit panel and the patrol's emblem.
    p.rect(0, 12, p.width, 80, cube(0, 1, 1));
    p.rect(150, 24, 44, 40, cube(0, 1, 2));
    for (int y = 28; y < 60; y += 6) {
        p.rect(154, y, 36, 2, (y / 6 + n / 8) % 3 == 0 ? cube(1, 3, 4) : cube(0, 2, 3));
    }
    p.disc(30, 44, 14, 14, cube(1, 1, 2));
    p.disc(30, 44, 10, 10, cube(0, 1, 1));
    p.line(22, 44, 38, 44, cube(3, 3, 4));
    p.line(30, 36, 30, 52, cube(3, 3, 4));
    // Shoulders and uniform, with the rank bar.
    p.disc(104, 100, 46, 24, cube(1, 1, 2));
    p.rect(58, 92, 92, 12, cube(1, 1, 2));
    p.rect(96, 78, 16, 14, cube(4, 3, 2));
    p.rect(76, 88, 12, 3, cube(5, 4, 1));
    p.rect(120, 88, 12, 3, cube(5, 4, 1));
    // The head: hair, face, eyes and the mouth, which opens and closes while she speaks.
    p.disc(104, 52, 19, 24, cube(2, 1, 0));
    p.disc(104, 56, 15, 20, cube(4, 3, 2));
    p.rect(89, 30, 30, 8, cube(2, 1, 0));
    const bool blink = n % 23 == 0;
    p.rect(96, 52, 5, blink ? 1 : 2, cube(1, 0, 0));
    p.rect(108, 52, 5, blink ? 1 : 2, cube(1, 0, 0));
    p.line(104, 56, 103, 62, cube(3, 2, 1));
    const bool speaking = n >= 4 && n < frames - 5 && (n / 2) % 3 != 2;
    p.rect(99, 67, 11, speaking ? 3 : 1, cube(2, 0, 0));
    // The banner and the signal meter.
    p.rect(0, 0, p.width, 12, cube(1, 0, 0));
    p.text(4, 3, cube(5, 4, 1), "TARVOS COMMAND");
    p.text(p.width - 50, 3, n % 10 < 6 ? cube(5, 1, 0) : cube(2, 0, 0), "LIVE");
    p.rect(0, 92, p.width, 12, grey(1));
    p.text(4, 95, cube(4, 4, 5), "CMDR I. VARAN");
    for (int i = 0; i < 8; ++i) {
        const int h = 2 + static_cast<int>(std::lround(3 + 3 * std::sin(n * 0.9 + i * 1.3)));
        p.rect(150 + i * 6, 102 - h, 4, h, i < 6 ? cube(1, 4, 1) : cube(4, 4, 0));
    }
    // Scan lines, and static at the start and the end of the signal.
    for (int y = 13; y < 92; y += 3) {
        for (int x = (y / 3) % 2; x < p.width; x += 2) {
            uint8_t& c = p.f[static_cast<size_t>(y) * p.width + x];
            c = c >= 216 ? c : cube(std::max(c / 36 - 1, 0), std::max(c / 6 % 6 - 1, 0), std::max(c % 6 - 1, 0));
        }
    }
    const int noisy = n < 4 ? 4 - n : n >= frames - 4 ? n - (frames - 5) : 0;
    uint32_t seed = 977u + static_cast<uint32_t>(n) * 7919u;
    for (int i = 0; i < noisy * 900; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % static_cast<uint32_t>(p.width));
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % static_cast<uint32_t>(p.height));
        p.put(x, y, grey(static_cast<int>((seed >> 20) % 24)));
    }
}

// Frame n of a scene, 8-bit.
inline std::vector<uint8_t> sceneFrame(const std::string& name, int n)
{
    const SceneSize z = sceneSize(name);
    std::vector<uint8_t> f(static_cast<size_t>(z.width) * z.height, 0);
    auto rect = [&](int x0, int y0, int w, int h, uint8_t c) {
        for (int y = std::max(y0, 0); y < std::min(y0 + h, z.height); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x0 + w, z.width); ++x) {
                f[static_cast<size_t>(y) * z.width + x] = c;
            }
        }
    };
    if (name == "credits") {
        // Stars drifting down at three speeds.
        uint32_t seed = 12345;
        for (int i = 0; i < 90; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int x = static_cast<int>(seed >> 8) % z.width;
            seed = seed * 1103515245u + 12345u;
            const int y0 = static_cast<int>(seed >> 8) % z.height;
            const int speed = 1 + i % 3;
            rect(x, (y0 + n * speed * 2) % z.height, 1 + i % 2, 1 + i % 2, static_cast<uint8_t>(5 + speed * 3));
        }
        return f;
    }
    Painter painter{f, z.width, z.height};
    if (name == "monitor") {
        monitorTrace(painter, n);
        return f;
    }
    if (name == "radar") {
        monitorRadar(painter, n);
        return f;
    }
    if (name == "readout") {
        monitorReadout(painter, n);
        return f;
    }
    if (name == "varan") {
        transmission(painter, n, z.frames);
        return f;
    }
    // The movie test: seven colour bars across the whole frame, a bouncing square and a frame
    // counter of small boxes.
    const uint8_t bars[7] = {15, rgb6(5, 5, 0), rgb6(0, 5, 5), rgb6(0, 5, 0), rgb6(5, 0, 5), rgb6(5, 0, 0),
                             rgb6(0, 0, 5)};
    for (int i = 0; i < 7; ++i) {
        const int left = i * z.width / 7;
        rect(left, 0, (i + 1) * z.width / 7 - left, z.height * 2 / 3, bars[i]);
    }
    rect(0, z.height * 2 / 3, z.width, z.height / 3, 2);
    const int period = 2 * (z.width - 40);
    const int pos = (n * 12) % period;
    const int sx = pos < z.width - 40 ? pos : period - pos;
    const int sy = 30 + static_cast<int>(std::lround(20 * std::sin(n * 0.4)));
    rect(sx, sy, 40, 40, 255);
    for (int i = 0; i < n % 16; ++i) {
        rect(8 + i * 16, z.height - 20, 12, 12, rgb6(5, 3, 0));
    }
    return f;
}

// The alpha of the monitor sprite: a rounded screen with a soft edge.
inline std::vector<uint8_t> monitorAlpha(int width, int height)
{
    std::vector<uint8_t> a(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = std::max(std::abs(x + 0.5 - width / 2.0) - (width / 2.0 - 10), 0.0);
            const double dy = std::max(std::abs(y + 0.5 - height / 2.0) - (height / 2.0 - 10), 0.0);
            const double d = std::sqrt(dx * dx + dy * dy);
            a[static_cast<size_t>(y) * width + x] =
                d < 6 ? 255 : d >= 10 ? 0 : static_cast<uint8_t>(std::lround(255 * (10 - d) / 4));
        }
    }
    return a;
}

// The whole movie of a scene; `sixteen` writes it as RGB 5-5-5, `audio` adds its sound (the
// transmission's channel, a rising tone for the others).
inline std::vector<uint8_t> sceneMovie(const std::string& name, bool sixteen, bool audio)
{
    const SceneSize z = sceneSize(name);
    const int rate = audio ? 22050 : 0;
    Writer w(z.width / 8, z.height / 8, z.fps, sixteen, rate);
    uint8_t pal[768];
    if (sceneInGamePalette(name)) {
        gamePalette6(pal);
    } else {
        scenePalette(pal);
    }
    w.setPalette(pal);
    double phase = 0;
    for (int n = 0; n < z.frames; ++n) {
        const std::vector<uint8_t> f8 = sceneFrame(name, n);
        std::vector<uint8_t> frame = f8;
        if (sixteen) {
            frame.resize(f8.size() * 2);
            for (size_t i = 0; i < f8.size(); ++i) {
                const uint8_t* e = pal + f8[i] * 3;
                const auto c = static_cast<uint16_t>((e[0] >> 1) << 10 | (e[1] >> 1) << 5 | (e[2] >> 1));
                frame[i * 2] = static_cast<uint8_t>(c);
                frame[i * 2 + 1] = static_cast<uint8_t>(c >> 8);
            }
        }
        std::vector<int16_t> samples;
        if (audio && name == "varan") {
            // The channel: a two-note chirp as it opens and closes, a low carrier hum between.
            uint32_t seed = 4711u + static_cast<uint32_t>(n);
            const bool chirp = n < 3 || n >= z.frames - 3;
            const double hz = chirp ? ((n % 3) < 2 ? 1320.0 : 990.0) : 110.0;
            for (int i = 0; i < rate / z.fps; ++i) {
                seed = seed * 1103515245u + 12345u;
                const double hiss = (static_cast<int>((seed >> 16) & 0x3FF) - 512) * 1.5;
                samples.push_back(static_cast<int16_t>(std::lround((chirp ? 5000 : 900) * std::sin(phase) + hiss)));
                phase += 2 * 3.14159265358979 * hz / rate;
            }
        } else if (audio) {
            // A tone stepping up a note each second.
            const double hz = 330.0 * std::pow(2.0, (n / z.fps) / 12.0);
            for (int i = 0; i < rate / z.fps; ++i) {
                samples.push_back(static_cast<int16_t>(std::lround(6000 * std::sin(phase))));
                phase += 2 * 3.14159265358979 * hz / rate;
            }
        }
        w.addFrame(frame.data(), samples);
    }
    return w.finish();
}

inline std::vector<uint8_t> sceneAlpha(const std::string& name)
{
    const SceneSize z = sceneSize(name);
    const std::vector<uint8_t> a = monitorAlpha(z.width, z.height);
    return alphaFile(z.width, z.height, std::vector<std::vector<uint8_t>>(static_cast<size_t>(z.frames), a));
}

}  // namespace mvew
