// The demo's set-up page pictures as scripts/demo packs them: the normal picture leaves no hole
// (colour 0, where the backdrop shows) under any control the page places, for all 15 slot rows,
// and the pressed picture holds every button's pressed look at its own place and the pictures the
// page cuts from it (the slot states, the client's Lock Settings faces, the chat's arrows and
// thumb).
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct PagePlace {
    int x, y, w, h;
    std::string what;
};

struct PagePicture {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Pixels of the box that are colour 0.
    int holes(const PagePlace& b) const
    {
        int n = 0;
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (int x = b.x; x < b.x + b.w; ++x) {
                n += at(x, y) == 0 ? 1 : 0;
            }
        }
        return n;
    }
    bool same(const PagePlace& a, const PagePlace& b) const
    {
        for (int y = 0; y < a.h; ++y) {
            for (int x = 0; x < a.w; ++x) {
                if (at(a.x + x, a.y + y) != at(b.x + x, b.y + y)) {
                    return false;
                }
            }
        }
        return true;
    }
};

PagePicture loadPagePicture(const char* name)
{
    PagePicture p;
    uint8_t* pixels = imageLoad(name, &p.width, &p.height);
    if (pixels != nullptr) {
        p.pixels.assign(pixels, pixels + static_cast<size_t>(p.width) * p.height);
        imageFree(pixels);
    }
    return p;
}

class DemoSetUpPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = testtmp::layOutDemo("demo_lobby");
        ASSERT_FALSE(folder.empty()) << "scripts/demo failed";
        ASSERT_TRUE(testtmp::openDemoDatabase(folder));
        imageSetPathResolver(mainResolvePath);
        normal_ = loadPagePicture("mp/unpress1.gfx");
        pressed_ = loadPagePicture("mp/pressed1.gfx");
        for (const PagePicture* p : {&normal_, &pressed_}) {
            ASSERT_EQ(p->width, 640);
            ASSERT_EQ(p->height, 480);
        }
    }
    void TearDown() override
    {
        imageSetPathResolver(nullptr);
        testtmp::closeDemoDatabase();
    }

    PagePicture normal_;
    PagePicture pressed_;
};

// The page's buttons, with the pressed look at their own places.
const PagePlace kSetUpButtons[] = {{500, 121, 76, 16, "Settings"},
                                   {450, 399, 59, 19, "IP"},
                                   {510, 339, 91, 20, "Start"},
                                   {600, 400, 30, 18, "Help"},
                                   {516, 370, 77, 18, "Cancel"}};

// The buttons of slot row i (y = 57 + 19 i): race, ship, team, escorts.
std::vector<PagePlace> setUpRowButtons(int i)
{
    const int y = 57 + 19 * i;
    const std::string row = " of row " + std::to_string(i);
    return {{103, y, 53, 19, "race" + row},
            {166, y, 103, 19, "ship" + row},
            {277, y, 84, 19, "team" + row},
            {378, y, 41, 19, "escorts" + row}};
}

TEST_F(DemoSetUpPage, NoControlStandsOnTheBackdrop)
{
    std::vector<PagePlace> places(std::begin(kSetUpButtons), std::end(kSetUpButtons));
    places.push_back({103, 366, 298, 61, "chat list"});
    places.push_back({402, 366, 16, 61, "chat scroll bar"});
    places.push_back({50, 444, 298, 12, "chat input"});
    for (int j = 0; j < 8; ++j) {
        places.push_back({442, 150 + 16 * j, 180, 16, "description line " + std::to_string(j)});
    }
    for (int i = 0; i < 15; ++i) {
        const int y = 57 + 19 * i;
        places.push_back({3, y, 17, 15, "slot state of row " + std::to_string(i)});
        places.push_back({34, y + 5, 67, 16, "player name of row " + std::to_string(i)});
        for (const PagePlace& b : setUpRowButtons(i)) {
            places.push_back(b);
        }
    }
    for (const PagePlace& b : places) {
        EXPECT_EQ(normal_.holes(b), 0) << b.what;
    }
}

TEST_F(DemoSetUpPage, ThePressedPictureHoldsEveryPressedLookAndCutOut)
{
    std::vector<PagePlace> places(std::begin(kSetUpButtons), std::end(kSetUpButtons));
    for (int i = 0; i < 15; ++i) {
        for (const PagePlace& b : setUpRowButtons(i)) {
            places.push_back(b);
        }
    }
    const PagePlace states[] = {
        {3, 78, 17, 15, "Closed"}, {3, 96, 17, 15, "Open"}, {3, 115, 17, 15, "Computer"}, {3, 153, 17, 15, "Boot"}};
    const PagePlace lockUp{510, 310, 91, 20, "Lock Settings up"};
    const PagePlace lockDown{510, 287, 91, 20, "Lock Settings pressed"};
    places.insert(places.end(), std::begin(states), std::end(states));
    places.push_back(lockUp);
    places.push_back(lockDown);
    places.push_back({402, 366, 16, 12, "chat up arrow"});
    places.push_back({402, 415, 16, 12, "chat down arrow"});
    places.push_back({402, 378, 16, 12, "chat thumb"});
    // Colour 0 is transparent when cut: a face's darkest edge and its text may let the normal
    // picture through, the face itself may not.
    for (const PagePlace& b : places) {
        EXPECT_LT(pressed_.holes(b) * 4, b.w * b.h) << b.what;
    }
    // Each state reads as its own picture, and Lock Settings looks different when pressed.
    for (const PagePlace& a : states) {
        for (const PagePlace& b : states) {
            EXPECT_TRUE(&a == &b || !pressed_.same(a, b)) << a.what << " and " << b.what;
        }
    }
    EXPECT_FALSE(pressed_.same(lockUp, lockDown));
}

}  // namespace
