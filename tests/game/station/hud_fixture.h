// Shared set-up of the HUD tests: a 640 x 480 16-bit render device whose back buffer the game
// fonts draw into as well, block fonts written to a scratch folder, read-back helpers, and a
// script procedure that records the integers the HUD calls it with.
#pragma once

#include "engine/engine.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/base/fontmgr.h"
#include "game/station/hud_pictures.h"
#include "tests/engine/device_fixture.h"
#include "tools/aafwrite.h"
#include "zwk/db.h"
#include "zwk/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace hudtest {

constexpr int kGlyphWidth = 9;
constexpr int kGlyphHeight = 14;  // ascent; no descent
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Fonts 100 + n for each n: every printable character a solid 9 x 14 block, spacing 1, blank 9.
inline void writeBlockFonts(const std::filesystem::path& dir, std::initializer_list<int> slots)
{
    aaf::Font f;
    f.ascent = kGlyphHeight;
    f.spacing = 1;
    f.spaceWidth = kGlyphWidth;
    for (int c = 33; c < 127; ++c) {
        f.glyphs[c].width = kGlyphWidth;
        f.glyphs[c].height = kGlyphHeight;
        f.glyphs[c].levels.assign(kGlyphWidth * kGlyphHeight, 7);
    }
    const std::vector<uint8_t> bytes = aaf::encode(f);
    for (int n : slots) {
        ASSERT_TRUE(aaf::write_file((dir / ("font" + std::to_string(n) + ".aaf")).string(), bytes));
    }
}

// The device and the fonts; open in SetUp, close in TearDown.
class Screen {
public:
    bool open(const std::filesystem::path& fontDir, std::initializer_list<int> fontSlots)
    {
        if (db_open_database(nullptr, nullptr, (fontDir.string() + "/").c_str(), 0) == nullptr) {
            return false;
        }
        writeBlockFonts(fontDir, fontSlots);
        if (fontInit() != 0 || font_register_manager(fontManager()) != 0) {
            return false;
        }
        font_select(kFontFirstNumber + *fontSlots.begin());
        if (!testdevice::open(&dd_, 640, 480) || d3d_BeginFrame() != 1 || d3d_EndFrame() != 1) {
            return false;
        }
        fontUseRenderTarget();
        return true;
    }
    void close()
    {
        fontSetBackBuffer(nullptr, nullptr);
        testdevice::close(dd_);
        fontShutdown();
        font_reset();
        db_shutdown();
    }
    uint16_t pixel(int x, int y) const
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        uint16_t p = 0;
        std::memcpy(&p, g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch + x * 2, 2);
        d3d_UnlockBuffer();
        return p;
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1) that are not black.
    int inked(int x0, int y0, int x1, int y1) const
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            const auto* row =
                reinterpret_cast<const uint16_t*>(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch);
            for (int x = x0; x < x1; ++x) {
                n += row[x] != 0 ? 1 : 0;
            }
        }
        d3d_UnlockBuffer();
        return n;
    }
    void clear() const
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        for (int y = 0; y < 480; ++y) {
            std::memset(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch, 0, 640 * 2);
        }
        d3d_UnlockBuffer();
    }

private:
    HostDirectDraw* dd_ = nullptr;
};

// The HUD picture set read from the gfx folder of the screen's scratch folder (open the screen
// first) through the game's own path resolver and file hooks; releasePictures undoes it.
inline void loadPictures()
{
    mainResolvePathReset();
    imageSetPathResolver(mainResolvePath);
    engineResetCallbacks();
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    hudFreePictures();
    hudLoadPictures();
}
inline void releasePictures()
{
    hudFreePictures();
    engineResetCallbacks();
    imageSetPathResolver(nullptr);
    trackedCloseAll();
}

// Procedure 1 of kListener appends its integer argument to heard through the opcode kHeardOp,
// which a test registers with interpretAddOpcode(kHeardOp, heardOp).
constexpr uint16_t kHeardOp = 0x8250;
inline std::vector<int> heard;
inline void heardOp(ScriptProgram* program)
{
    uint16_t tag = 0;
    uint32_t value = 0;
    interpretPopValue(program, &tag, &value);
    heard.push_back(static_cast<int>(value));
}
constexpr const char* kListener = ".entry\n halt\n.proc heard 1\n push_base\n push 0\n fetch\n op 0x8250\n"
                                  " push 0\n leave\n";

}  // namespace hudtest
