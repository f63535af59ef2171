// The demo's movies as procedural scenes, shared by mvewrite, mrawrite and the tests: the movie
// test (colour bars, a bouncing square and a tone), the credits' star field and the bridge
// monitor's sprite with its alpha mask.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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
    if (name == "monitor") {
        return {64, 48, 20, 10};
    }
    return {320, 200, 45, 15};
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
    if (name == "monitor") {
        // A scanning trace on a dark green screen.
        rect(0, 0, z.width, z.height, rgb6(0, 1, 0));
        for (int x = 0; x < z.width; ++x) {
            const int y = z.height / 2 + static_cast<int>(std::lround(14 * std::sin((x + n * 4) * 0.2)));
            rect(x, y, 1, 2, rgb6(1, 5, 1));
        }
        rect((n * 3) % z.width, 0, 2, z.height, rgb6(0, 3, 0));
        return f;
    }
    // The movie test: eight colour bars, a bouncing square and a frame counter of small boxes.
    const uint8_t bars[8] = {15, rgb6(5, 5, 0), rgb6(0, 5, 5), rgb6(0, 5, 0), rgb6(5, 0, 5), rgb6(5, 0, 0),
                             rgb6(0, 0, 5), 0};
    for (int i = 0; i < 8; ++i) {
        rect(i * z.width / 8, 0, z.width / 8, z.height * 2 / 3, bars[i]);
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

// The whole movie of a scene; `sixteen` writes it as RGB 5-5-5, `audio` adds a tone.
inline std::vector<uint8_t> sceneMovie(const std::string& name, bool sixteen, bool audio)
{
    const SceneSize z = sceneSize(name);
    const int rate = audio ? 22050 : 0;
    Writer w(z.width / 8, z.height / 8, z.fps, sixteen, rate);
    uint8_t pal[768];
    scenePalette(pal);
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
        if (audio) {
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
