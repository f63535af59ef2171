#include "game/scene/viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/lw.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ui/window.h"
#include "tests/engine/poly_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace viewer_test {

namespace {

constexpr int kViewX = 20;
constexpr int kViewY = 10;
constexpr int kViewW = 160;
constexpr int kViewH = 120;
constexpr float kHalf = 10.0f;  // cube half-size

uint32_t g_now = 0;
uint32_t clock_now()
{
    return g_now;
}

const char* scene_folder(const char*)
{
    return "";
}

int g_colour = 50;
int item_colour(ViewerItem*, int picked)
{
    return picked != 0 ? 99 : g_colour;
}

// Lights seen while the model renders.
struct RenderSight {
    int sceneLightsOn = -1;
    int viewerLightOn = -1;
    float ambient = -1.0f;
    // Of the frame's active list, which lights the vertices.
    int sceneLightsActive = -1;
    int viewerLightActive = -1;
};
RenderSight g_sight;
Light* g_sceneLights[2] = {};

bool is_active(const Light* light)
{
    for (Light* const* l = lightActiveList(); *l != nullptr; ++l) {
        if (*l == light) {
            return true;
        }
    }
    return false;
}

void look_at_lights()
{
    g_sight.sceneLightsOn = 0;
    g_sight.sceneLightsActive = 0;
    for (Light* l : g_sceneLights) {
        g_sight.sceneLightsOn += (l->flags & kLightOn) != 0 ? 1 : 0;
        g_sight.sceneLightsActive += is_active(l) ? 1 : 0;
    }
    Light* mine = viewerGetLight();
    g_sight.viewerLightOn = mine != nullptr && (mine->flags & kLightOn) != 0 ? 1 : 0;
    g_sight.viewerLightActive = mine != nullptr && is_active(mine) ? 1 : 0;
    g_sight.ambient = lightGetAmbient();
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        mathInitTables();
        lightInit();
        polyInit();
        g_now = 1000;
        engineSetTimeCallback(clock_now);
        slot_ = windowCreate("station", 0, 0, 200, 150, 0, 0);
        ASSERT_GE(slot_, 0);
        ASSERT_EQ(windowSelect("station"), slot_);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        g_colour = 50;

        model_ = polyfixture::makeCube(kHalf);
        ship_.model = model_;
        // Item 0 is the +x face (the one the camera first looks at), item 1 the -z face.
        parts_[0] = ResourceModelPart{model_, nullptr, &faces_[0], 1};
        parts_[1] = ResourceModelPart{model_, nullptr, &faces_[1], 1};
        for (int i = 0; i < 2; ++i) {
            resources_[i].modelParts = &parts_[i];
            resources_[i].modelPartCount = 1;
            items_[i] = &resources_[i];
        }
    }
    void TearDown() override
    {
        viewerReset();
        debug_set_output(nullptr);
        testui::stop();
        engineSetTimeCallback(nullptr);
        polyExit();
        lightShutdown();
        objFree(model_);
    }

    void open(ViewerItem** items, int count)
    {
        ASSERT_EQ(viewerOpen(&ship_, items, count, kViewX, kViewY, kViewW, kViewH, 0, item_colour, nullptr, nullptr),
                  0);
    }
    int frame(int request = -1)
    {
        int pick = request;
        const int state = viewerDraw(items_, 2, &pick);
        EXPECT_EQ(pick, -1);
        return state;
    }
    // Puts the pointer at a point of the viewport and feeds the button state.
    void mouse_at(int x, int y, int buttons)
    {
        int hx = 0;
        int hy = 0;
        mouse_get_position(&hx, &hy);
        mouse_feed_event(kViewX + x - hx, kViewY + y - hy, buttons);
    }
    void click_at(int x, int y)
    {
        mouse_at(x, y, 1);
        frame();
        mouse_at(x, y, 0);
        frame();
    }
    uint32_t face_colour(int face) const { return viewerGetCopy()->polygons[face].colour & 0xFF; }

    int slot_ = -1;
    Object3D* model_ = nullptr;
    Ship ship_{};
    int32_t faces_[2] = {1, 4};
    ResourceModelPart parts_[2]{};
    Resource resources_[2]{};
    ViewerItem* items_[2]{};
};

TEST_F(ViewerTest, OpensOnACopyAndDrawsItIntoTheWindow)
{
    open(items_, 2);
    Object3D* copy = viewerGetCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, model_);
    // The items now name the copy's node, and closing gives them back the model's.
    EXPECT_EQ(parts_[0].object, copy);
    EXPECT_EQ(parts_[0].saved, model_);
    EXPECT_EQ(copy->polygons[1].flags, 144u);
    EXPECT_EQ(face_colour(1), 50u);
    EXPECT_FLOAT_EQ(viewerGetDistance(), 1.75f * copy->radius);
    EXPECT_EQ(frame(), kViewerIdle);

    const uint8_t* window = win_get_buffer(windowGetId(slot_));
    const int pitch = windowGetWidth();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < windowGetHeight(); ++y) {
        for (int x = 0; x < pitch; ++x) {
            const bool in = x >= kViewX && x < kViewX + kViewW && y >= kViewY && y < kViewY + kViewH;
            (in ? inside : outside) += window[y * pitch + x] != 0 ? 1 : 0;
        }
    }
    // The default style draws the model's outline, and only inside the viewer's rectangle.
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);

    viewerClose(items_, 2);
    EXPECT_EQ(parts_[0].object, model_);
    EXPECT_EQ(parts_[0].saved, nullptr);
    EXPECT_EQ(viewerGetCopy(), nullptr);
    EXPECT_EQ(viewerGetLight(), nullptr);
}

TEST_F(ViewerTest, ZoomStaysBetweenHalfAndFourRadii)
{
    open(items_, 2);
    const float r = viewerGetCopy()->radius;
    for (int i = 0; i < 40; ++i) {
        viewerZoomBy(0.1f);
    }
    EXPECT_GE(viewerGetDistance(), 0.5f * r);
    EXPECT_LT(viewerGetDistance(), 0.5f * r / 0.9f);
    EXPECT_NEAR(vecLength(viewerGetCamera()->position), viewerGetDistance(), 1e-3f);
    for (int i = 0; i < 40; ++i) {
        viewerZoomBy(-0.1f);
    }
    EXPECT_LE(viewerGetDistance(), 4.0f * r);
    EXPECT_GT(viewerGetDistance(), 4.0f * r / 1.1f);

    struct Case {
        float zoom;
        float expected;  // radii; negative: the distance stays
    };
    const Case cases[] = {{0.5f, 0.875f}, {0.9f, -1.0f}, {-2.0f, -1.0f}, {0.0f, 1.75f}, {-1.0f, 3.5f}};
    for (const Case& c : cases) {
        const float before = viewerGetDistance();
        viewerSetZoom(c.zoom);
        EXPECT_NEAR(viewerGetDistance(), c.expected < 0.0f ? before : c.expected * r, 1e-3f) << c.zoom;
    }
}

TEST_F(ViewerTest, AClickPicksTheItemOfThePolygonHit)
{
    open(items_, 2);
    frame();
    click_at(kViewW / 2, kViewH / 2);
    EXPECT_EQ(viewerGetPicked(), 0);
    EXPECT_EQ(viewerGetState(), kViewerArrived);
    EXPECT_EQ(frame(), kViewerShown);
    EXPECT_EQ(face_colour(1), 99u);
    EXPECT_EQ(testdebug::text, "");

    // Selecting the other item from the shown state flies back out first.
    int pick = 1;
    EXPECT_EQ(viewerDraw(items_, 2, &pick), kViewerFlyOut);
    EXPECT_EQ(pick, 1);
    EXPECT_EQ(viewerGetPicked(), -1);
    EXPECT_EQ(face_colour(1), 50u);
}

TEST_F(ViewerTest, AHitOnNoItemIsReportedAndTreatedAsEmptySpace)
{
    faces_[0] = 3;  // no item holds the face the camera sees
    open(items_, 2);
    frame(1);
    frame();
    ASSERT_EQ(viewerGetPicked(), 1);
    ASSERT_EQ(face_colour(4), 99u);

    click_at(kViewW / 2, kViewH / 2);
    EXPECT_EQ(testdebug::text, "No resource found for given poly\n");
    EXPECT_EQ(viewerGetPicked(), -1);
    EXPECT_EQ(viewerGetState(), kViewerIdle);
    EXPECT_EQ(face_colour(4), 50u);

    // A click on empty space does the same without the report.
    testdebug::text.clear();
    frame(1);
    frame();
    ASSERT_EQ(viewerGetPicked(), 1);
    click_at(2, 2);
    EXPECT_EQ(testdebug::text, "");
    EXPECT_EQ(viewerGetPicked(), -1);
}

TEST_F(ViewerTest, ADragReleasedWhileMovingKeepsTheModelSpinning)
{
    open(nullptr, 0);
    frame();
    mouse_at(80, 60, 1);
    frame();
    // 5 pixels every 25 ms: each 50 ms sample holds 10.
    int x = 80;
    for (int i = 0; i < 6; ++i) {
        g_now += 25;
        x += 5;
        mouse_at(x, 60, 1);
        const int state = viewerDraw(nullptr, 0, nullptr);
        EXPECT_TRUE(state == kViewerReturn || state == kViewerDragging || state == kViewerIdle) << state;
    }
    EXPECT_EQ(viewerGetState(), kViewerDragging);
    int a = -1;
    int b = -1;
    viewerGetSpin(&a, &b);
    EXPECT_EQ(a, 0);
    mouse_at(x, 60, 0);
    EXPECT_EQ(viewerDraw(nullptr, 0, nullptr), kViewerIdle);
    viewerGetSpin(&a, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 0);

    // It keeps turning on its own.
    const Vec3 before = viewerGetCamera()->position;
    mouse_at(x, 60, 0);
    viewerDraw(nullptr, 0, nullptr);
    const Vec3 after = viewerGetCamera()->position;
    EXPECT_GT(vecDistance(before, after), 0.01f);
    EXPECT_NEAR(vecLength(after), viewerGetDistance(), 1e-2f);
}

TEST_F(ViewerTest, ADragHeldStillBeforeReleaseLeavesTheModelStill)
{
    open(nullptr, 0);
    frame();
    mouse_at(80, 60, 1);
    frame();
    mouse_at(90, 60, 1);
    viewerDraw(nullptr, 0, nullptr);
    for (int i = 0; i < 4; ++i) {
        g_now += 30;
        mouse_at(90, 60, 1);
        viewerDraw(nullptr, 0, nullptr);
    }
    mouse_at(90, 60, 0);
    viewerDraw(nullptr, 0, nullptr);
    int a = -1;
    int b = -1;
    viewerGetSpin(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(viewerGetState(), kViewerIdle);
    EXPECT_EQ(viewerGetPicked(), -1);
}

TEST_F(ViewerTest, IsolatedLightingLightsOnlyTheModelAndRestoresTheScene)
{
    g_sceneLights[0] = lightNew(1.0f, 0, 100, 0);
    g_sceneLights[1] = lightNew(0.5f, 100, 0, 0);
    for (Light* l : g_sceneLights) {
        lightOn(l);
    }
    lightSetAmbient(0.6f);
    // The space frame chose its lights before the viewer draws, with the viewer light off.
    lightUpdateActive();
    ASSERT_EQ(viewerOpen(&ship_, items_, 2, kViewX, kViewY, kViewW, kViewH, 0, item_colour, nullptr, look_at_lights),
              0);
    for (int i = 0; i < 3; ++i) {
        g_sight = RenderSight{};
        frame();
        EXPECT_EQ(g_sight.sceneLightsOn, 0);
        EXPECT_EQ(g_sight.viewerLightOn, 1);
        EXPECT_EQ(g_sight.sceneLightsActive, 0);
        EXPECT_EQ(g_sight.viewerLightActive, 1);
        EXPECT_FLOAT_EQ(g_sight.ambient, 0.1f);
        EXPECT_NE(g_sceneLights[0]->flags & kLightOn, 0u);
        EXPECT_NE(g_sceneLights[1]->flags & kLightOn, 0u);
        EXPECT_EQ(viewerGetLight()->flags & kLightOn, 0u);
        EXPECT_FLOAT_EQ(lightGetAmbient(), 0.6f);
        // The rest of the frame is lit as the scene chose.
        EXPECT_TRUE(is_active(g_sceneLights[0]) && is_active(g_sceneLights[1]));
        EXPECT_FALSE(is_active(viewerGetLight()));
    }
    // Switched off, the scene's lights stay as they are while the model renders, and the viewer
    // light lights it beside them.
    viewerSetIsolatedLighting(0);
    frame();
    EXPECT_EQ(g_sight.sceneLightsOn, 2);
    EXPECT_EQ(g_sight.sceneLightsActive, 2);
    EXPECT_EQ(g_sight.viewerLightActive, 1);
    EXPECT_FLOAT_EQ(g_sight.ambient, 0.6f);
}

// The copy shows the other ship as the viewing ship sees it: the view looks along +z with +x to
// the right and +y up, as the ship's own view does. Each case gives where the other's nose
// (its +z) and top (its +y) point in the viewer.
TEST_F(ViewerTest, AimFromShowsTheOtherAsTheShipSeesIt)
{
    struct Case {
        const char* what;
        float ownYaw;
        Vec3 at;
        float otherYaw;
        float otherPitch;
        Vec3 nose;
        Vec3 top;
    };
    constexpr float kQuarter = 1.5707963f;
    const Case cases[] = {
        {"ahead, flying away", 0, {0, 0, 1000}, 0, 0, {0, 0, 1}, {0, 1, 0}},
        {"ahead, coming on", 0, {0, 0, 1000}, 2 * kQuarter, 0, {0, 0, -1}, {0, 1, 0}},
        {"ahead, crossing to the right", 0, {0, 0, 1000}, kQuarter, 0, {1, 0, 0}, {0, 1, 0}},
        {"to the right, flying on", 0, {1000, 0, 0}, 0, 0, {-1, 0, 0}, {0, 1, 0}},
        {"overhead, flying on", 0, {0, 1000, 0}, 0, 0, {0, -1, 0}, {0, 0, 1}},
        {"ahead of a ship turned right", kQuarter, {1000, 0, 0}, kQuarter, 0, {0, 0, 1}, {0, 1, 0}},
        {"ahead, climbing away", 0, {0, 0, 1000}, 0, -kQuarter / 2, {0, 0.7071f, 0.7071f}, {0, 0.7071f, -0.7071f}},
    };
    open(items_, 2);
    Object3D* own = objNew();
    Object3D* far = objNew();
    Ship ownShip{};
    Ship otherShip{};
    ownShip.model = own;
    otherShip.model = far;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objSetPosition(own, 0, 0, 0);
        objSetOrientation(own, 0, c.ownYaw, 0);
        objSetPosition(far, c.at.x, c.at.y, c.at.z);
        objSetOrientation(far, c.otherPitch, c.otherYaw, 0);
        viewerAimFrom(&ownShip, &otherShip);
        const Mat3& shown = viewerGetCopy()->orientation;
        Vec3 nose;
        Vec3 top;
        matTransform(nose, shown, Vec3{0, 0, 1});
        matTransform(top, shown, Vec3{0, 1, 0});
        EXPECT_NEAR(nose.x, c.nose.x, 1e-3f);
        EXPECT_NEAR(nose.y, c.nose.y, 1e-3f);
        EXPECT_NEAR(nose.z, c.nose.z, 1e-3f);
        EXPECT_NEAR(top.x, c.top.x, 1e-3f);
        EXPECT_NEAR(top.y, c.top.y, 1e-3f);
        EXPECT_NEAR(top.z, c.top.z, 1e-3f);
    }
    EXPECT_FLOAT_EQ(viewerGetDistance(), 1.75f * viewerGetCopy()->radius);
    objFree(own);
    objFree(far);
}

TEST_F(ViewerTest, ItemColoursAreRefreshedEveryThreeSecondsWhileIdle)
{
    open(items_, 2);
    frame();
    g_colour = 60;
    g_now += 2999;
    frame();
    EXPECT_EQ(face_colour(1), 50u);
    g_now += 1;
    frame();
    EXPECT_EQ(face_colour(1), 60u);
    EXPECT_EQ(face_colour(4), 60u);
}

TEST_F(ViewerTest, AnItemWithACameraAnimationIsFlownToAndBackFrom)
{
    // A camera on the -z side that moves in from 40 to 25 over three frames and stops there.
    std::ofstream("cam.lws") << "LWSC\n1\n\nFirstFrame 0\nLastFrame 3\nFrameStep 1\nFramesPerSecond 30\n\n"
                                "AddNullObject camera\nObjectMotion (unnamed)\n  9\n  2\n"
                                "  0 0 -40 0 0 0 1 1 1\n  0 1 0 0 0\n"
                                "  0 0 -25 0 0 0 1 1 1\n  3 1 0 0 0\nEndBehavior 1\n";
    interpretSetPathHook(scene_folder);
    SceneAnimation* flight = animLoadSceneSimple(nullptr, "cam");
    interpretSetPathHook(nullptr);
    ASSERT_NE(flight, nullptr);
    ASSERT_EQ(flight->objectCount, 1);
    animSetTimed(flight, 0);  // one key frame per viewer frame
    resources_[1].cameraAnimation = flight;
    open(items_, 2);
    Viewport* view = viewerGetViewport();

    // From the +x side the camera swings a quarter turn toward the animation's first position.
    int pick = 1;
    std::vector<int> states;
    for (int i = 0; i < 40 && viewerGetState() != kViewerShown; ++i) {
        states.push_back(viewerDraw(items_, 2, &pick));
    }
    ASSERT_EQ(viewerGetState(), kViewerShown) << ::testing::PrintToString(states);
    EXPECT_EQ(pick, -1);
    EXPECT_EQ(viewerGetPicked(), 1);
    EXPECT_EQ(states.front(), kViewerSwing);
    const auto count = [&](int state) { return std::count(states.begin(), states.end(), state); };
    // 90 degrees in 6-degree steps, after the frame that prepares the swing.
    EXPECT_GE(count(kViewerSwing), 15);
    EXPECT_LE(count(kViewerSwing), 16);
    EXPECT_EQ(count(kViewerStartFlyIn), 1);
    EXPECT_EQ(count(kViewerFlyIn), 3);
    EXPECT_EQ(count(kViewerArrived), 1);
    EXPECT_EQ(viewportGetCamera(view), flight->objects[0]);
    EXPECT_NEAR(flight->objects[0]->position.z, -25.0f, 1e-3f);
    EXPECT_EQ(face_colour(4), 99u);

    // Another item flies back out first; then the viewer's own camera shows the model again.
    pick = 0;
    states.clear();
    do {
        states.push_back(viewerDraw(items_, 2, &pick));
    } while (states.size() < 10 && viewerGetState() != kViewerShown);
    EXPECT_EQ(count(kViewerFlyOut), 3);
    EXPECT_EQ(viewerGetState(), kViewerShown);
    EXPECT_EQ(viewerGetPicked(), 0);
    EXPECT_EQ(viewportGetCamera(view), viewerGetCamera());
    // It stands where the animation begins.
    EXPECT_NEAR(viewerGetCamera()->position.z, flight->objects[0]->position.z, 1e-3f);
    EXPECT_LT(viewerGetCamera()->position.z, -30.0f);
    EXPECT_EQ(face_colour(4), 50u);
    viewerClose(items_, 2);
    animFree(flight);
}

TEST_F(ViewerTest, RequestsWithoutItemsAreDropped)
{
    open(nullptr, 0);
    for (int request : {0, 3, -1}) {
        int pick = request;
        EXPECT_EQ(viewerDraw(nullptr, 0, &pick), kViewerIdle);
        EXPECT_EQ(pick, -1);
    }
    EXPECT_EQ(viewerGetPicked(), -1);
}

TEST_F(ViewerTest, OpeningWithoutAWindowOrModelFails)
{
    Ship empty{};
    EXPECT_EQ(viewerOpen(&empty, nullptr, 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(viewerOpen(&ship_, nullptr, 0, 150, 100, 100, 100, 0, nullptr, nullptr, nullptr), -1);
    windowDeleteAll();
    EXPECT_EQ(viewerOpen(&ship_, nullptr, 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(viewerGetViewport(), nullptr);
}

}  // namespace

// The stations' viewer owns its frame: on the 16-bit device the model is drawn on the back page and
// must reach the shown page, not be covered by the window's empty box; in the 8-bit modes it goes
// through the window. Each case probes the shown screen inside and outside the viewer's box.
class ViewerOwnFrame : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        win_system_exit();
        win_set_title("ui test");
        ASSERT_EQ(win_system_init(GetParam() == 16 ? screen_start_640x480x16 : screen_start_640x480, 0), 0);
        mathInitTables();
        lightInit();
        polyInit();
        engineSetTimeCallback(clock_now);
        slot_ = windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
        ASSERT_GE(slot_, 0);
        ASSERT_EQ(windowSelect("fullscreen"), slot_);
        model_ = polyfixture::makeCube(kHalf);
        for (int i = 0; i < model_->polygonCount; ++i) {
            model_->polygons[i].colour = 0x80FFFFFFu;  // white, as RGB on the device
        }
        ship_.model = model_;
        lightSetAmbient(0.5f);
    }
    void TearDown() override
    {
        viewerReset();
        d3d_FrameReset();
        testui::stop();
        engineSetTimeCallback(nullptr);
        polyExit();
        lightShutdown();
        objFree(model_);
    }
    // Pixels of the shown screen inside the box at (x, y, w, h) other than its cleared corner, and
    // pixels outside it other than black.
    void count_shown(int x, int y, int w, int h, int* inside, int* outside) const
    {
        *inside = 0;
        *outside = 0;
        const uint16_t* page16 = screen_get_front16();
        const uint8_t* page8 = screen_get_surface8();
        Rect32 pointer{};
        mouse_get_rect(&pointer);
        const auto at = [&](int i) { return GetParam() == 16 ? int{page16[i]} : int{page8[i]}; };
        const int clear = at(y * 640 + x);
        for (int py = 0; py < 480; ++py) {
            for (int px = 0; px < 640; ++px) {
                const int i = py * 640 + px;
                const bool in = px >= x && px < x + w && py >= y && py < y + h;
                const bool lit = at(i) != (in ? clear : 0);
                if (!in && px >= pointer.left && px <= pointer.right && py >= pointer.top && py <= pointer.bottom) {
                    continue;  // the pointer shown after the frame
                }
                (in ? *inside : *outside) += lit ? 1 : 0;
            }
        }
    }
    int slot_ = -1;
    Object3D* model_ = nullptr;
    Ship ship_{};
};

TEST_P(ViewerOwnFrame, TheModelShowsInItsBoxOnTheShownScreen)
{
    // The weapons station's box and its styles.
    constexpr int kX = 18;
    constexpr int kY = 17;
    constexpr int kW = 206;
    constexpr int kH = 184;
    // The model's own polygons on the device; the 8-bit modes' shading tables are not built here,
    // so there the default style's outline shows the model.
    if (GetParam() == 16) {
        viewerSetStyle(-1, -1);
    }
    viewerSetOwnFrame(1);
    ASSERT_EQ(viewerOpen(&ship_, nullptr, 0, kX, kY, kW, kH, 0, nullptr, nullptr, nullptr), 0);
    viewerSetIsolatedLighting(0);
    for (int frame = 0; frame < 3; ++frame) {
        viewerDraw(nullptr, 0, nullptr);
        int inside = 0;
        int outside = 0;
        count_shown(kX, kY, kW, kH, &inside, &outside);
        // The cube's face toward the camera covers about a quarter of the box; its outline less.
        EXPECT_GT(inside, GetParam() == 16 ? kW * kH / 8 : 200) << "frame " << frame;
        EXPECT_EQ(outside, 0) << "frame " << frame;
        // Drawing goes to the shown screen again, as before the frame.
        EXPECT_EQ(d3d_IsFrameOpen(), 0);
        EXPECT_EQ(screen_is_page_mode(), 0);
    }
    // Zoomed out, the smaller model leaves no trace of the last frame's larger one.
    viewerSetZoom(-1.0f);
    viewerDraw(nullptr, 0, nullptr);
    int inside = 0;
    int outside = 0;
    count_shown(kX, kY, kW, kH, &inside, &outside);
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, GetParam() == 16 ? kW * kH / 8 : 200);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, ViewerOwnFrame, ::testing::Values(16, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return "Bits" + std::to_string(info.param); });

}  // namespace viewer_test
