// Scenario "sun": the camera looks at the Tarvos sun from 6, 3, 2, 1.5 (the sun to one side, then
// centred) and 1.1 radii of its centre, holding each pose for a few frames, and keeps the picture
// of each pose as sun_6.bmp, sun_3.bmp, sun_2.bmp, sun_15side.bmp, sun_15.bmp and sun_11.bmp in the current
// folder. The player's ship stands far behind the camera, out of view. Figures: the sun's radius
// and the pictures kept.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "tools/display_shot.h"
#include "tools/showcase/ai_scenarios.h"

namespace {

struct Pose {
    float radii;  // camera distance from the sun's centre
    float side;   // how far (in radii) the look point lies beside the sun's centre
    const char* shot;
};
constexpr Pose kPoses[] = {
    {6.0f, 0.0f, "sun_6.bmp"},      {3.0f, 0.0f, "sun_3.bmp"},  {2.0f, 0.0f, "sun_2.bmp"},
    {1.5f, 0.9f, "sun_15side.bmp"}, {1.5f, 0.0f, "sun_15.bmp"}, {1.1f, 0.0f, "sun_11.bmp"},
};
constexpr int kPoseFrames = 4;

struct SunRun {
    Ship* sun = nullptr;
    int kept = 0;
};

SunRun g_sun;

bool Start()
{
    g_sun = SunRun{};
    const int here[3] = {0, 0, 0};
    QVSystem* tarvos = spaceFindSystem(here, here);
    for (int i = 0; tarvos != nullptr && i < tarvos->bodyCount; ++i) {
        if (tarvos->bodies[i] != nullptr && std::strcmp(tarvos->bodies[i]->name, "Tarvos") == 0) {
            g_sun.sun = tarvos->bodies[i]->orbit.ship;
        }
    }
    if (g_sun.sun == nullptr || g_sun.sun->model == nullptr) {
        std::fprintf(stderr, "showcase: the demo has no Tarvos sun\n");
        return false;
    }
    const Vec3& c = g_sun.sun->model->position;
    Ship* player = AiScenarioShip("TVS Vanguard", "Vanguard", c.x, c.y, c.z - 60000.0f);
    if (player == nullptr) {
        return false;
    }
    shipSetPlayer(player);
    return true;
}

void Frame(int frame)
{
    const int pose = (frame - 1) / kPoseFrames;
    if (g_sun.sun == nullptr || pose >= static_cast<int>(std::size(kPoses))) {
        return;
    }
    // The picture on show is the frame before this one, drawn with this pose already.
    if ((frame - 1) % kPoseFrames == kPoseFrames - 1 && tools::save_display_bmp(kPoses[pose].shot, "showcase")) {
        ++g_sun.kept;
    }
    const Vec3& c = g_sun.sun->model->position;
    const float r = g_sun.sun->model->radius;
    const Pose& p = kPoses[pose];
    const float at[3] = {c.x, c.y, c.z - r * p.radii};
    const float look[3] = {c.x + r * p.side, c.y + r * p.side * 0.4f, c.z};
    AiScenarioAimCamera(at, look);
}

void Figures(char* out, size_t size)
{
    std::snprintf(out, size, "radius %.0f kept %d", g_sun.sun != nullptr ? g_sun.sun->model->radius : 0.0f, g_sun.kept);
}

}  // namespace

extern const AiScenario kAiSun = {
    "sun", Start, Frame, Figures, {0.0f, 0.0f, -60000.0f}, {0.0f, 0.0f, 0.0f},
};
