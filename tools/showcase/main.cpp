// Showcase: the game's own start-up, a 3D view filling the screen and the demo warship, loaded from
// its definition and drawn by the ships' pass of the game's render frame, turning as it recedes
// into the distance and comes back (switching to its far model and back on the way), over the
// starfield, with the demo's animated world objects around it,
// the demo escort run by the ship pass beside it (the warship going to red alert, reported at the end),
// explosions beside it now and then, the escort hit until it dies in its blasts and explodes, a looping ambience streamed from the demo data and a caption
// in the game font. Without the front end the bare
// game shows an empty screen; this shows what the renderer does meanwhile.
//
//   showcase [--8bit] [--hud] [--no-weapon-lights] [--stepped] [--frames N] [--shot FILE] [game switches]
//   showcase --cruiser [--stepped] [--frames N] [--shot FILE] [game switches]
//   showcase --ai NAME [--seed S] [--frames N] [--shot FILE] [game switches]
//
// --8bit     switch to the 640 x 480 8-bit mode: software rasterisers into the view's buffer
//            (outlines), instead of the 16-bit mode through the render device.
// --frames N stop after N frames; with --shot (default "showcase.bmp") the last shown picture is
//            written as a 24-bit BMP in the game folder.
// --hud      stage the HUD: a letterbox sequence (title, typed stardate and dialog) for its first
//            four seconds, then a timed message in the message box and flickering static.
// --no-weapon-lights  phaser beams, projectiles and explosions light nothing around them (the
//            game's own switches), to compare pictures with and without their light.
// --stepped  the clock moves 17 ms per input request instead of with the wall clock, so that two
//            runs show the same frames.
// --ai NAME  the named AI scenario (ai_scenarios.h) instead of the scene, its AI generator seeded
//            with S (default 1); with --frames it ends with a line of its figures. The ships'
//            learned memory (attack points ".atk", pairings ".mem") starts from the shipped data
//            and is thrown away at the end, so the figures do not depend on earlier runs; with
//            --learn DIR (a folder under the game folder) it is read from and kept in DIR.
// --net host NAME [--password P], --net join ADDRESS NAME [--password P]
//            instead of the scene, host or join a network game as NAME and show the 15 player
//            slots, at 60 frames a second; a joiner locks its slot and leaves at its last frame.
//            Session events go to standard output, then "net host: frames N joined J left L" or
//            "net join: frames N id I locked K". --players N: the host starts the game once N
//            joiners locked; then every copy flies its own warship round a course and says "hello
//            from NAME", and the end line gains "phase P remote R moved M chat C". A joiner whose
//            password is refused ends at once with exit code 1. --refuse-peers: this copy
//            makes and takes no peer connection (the host relays for it). --fight: the host adds
//            a computer slot escorting each joiner, flown by the joiner's copy; every warship
//            fires at the next player's (a joiner's starts with a tenth of its hull); a joiner
//            whose warship dies takes its escort at the ship change prompt ('0'); the mission
//            script netdemo.int runs and the ping table is measured. The end line gains "seen S
//            died D prompt P switched W callbacks C".
// --starmap  the demo system's star map in a window over the view (orbits, icons, the warship's
//            node, a course line); with --frames it ends with "starmap: icons I orbits O".
// --sprite   the demo's monitor movie sprite with its alpha over the view, under the animated
//            pointer; with --frames it ends with "movie sprite: frames F".
// --cruiser  instead of the scene, the demo cruiser at rest in front of the camera, a ship with a
//            reactor and a warp engine (cruiser.h), the "[Warp]" nacelles and their pulsing glow
//            lit by the engine's output. With --frames N (2 or more) its warp engine runs until
//            frame N-1, whose picture goes to FILE with "_on" before its extension, and is then
//            switched off as the engineering station does; the picture of frame N, the next, goes
//            to FILE with "_off". It ends with "cruiser: warp glow A at frame N-1, B at frame N".
//            Watched, the engine goes off and on again every three seconds.
// Escape, or closing the window, ends it.
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/ship_ais.h"
#include "game/scene/fire.h"
#include "game/ship/phaser.h"
#include "game/ship/shot.h"
#include "game/scene/objmgr.h"
#include "game/base/datafile.h"
#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "tools/showcase/hud.h"
#include "tools/showcase/net.h"
#include "tools/showcase/player.h"
#include "tools/showcase/sprite.h"
#include "game/base/fontmgr.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/ship/resource.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "host/host_time.h"
#include "host/host_video.h"
#include "host/host_window.h"
#include "tools/display_shot.h"
#include "tools/learn_folder.h"
#include "tools/showcase/ai_scenarios.h"
#include "tools/showcase/cruiser.h"
#include "tools/showcase/death.h"
#include "tools/showcase/fire.h"
#include "tools/showcase/starmap.h"
#include "tools/showcase/tractor.h"
#include "tools/showcase/firecontrol.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/input.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kCaptionHeight = 40;
// The HUD's display flag of its message box, the one HUD part the showcase keeps.
constexpr uint32_t kHudShowsMessages = 0x4000000;
constexpr int kEscape = 27;
// The demo model is some ten units long; the scene is laid out at game distances, where the
// engine's projected depth (0 at 128 units from the camera) is positive and sprites are drawn.
constexpr float kWorldScale = 20.0f;
// The patrol's orbit round the model: apoapsis straight behind it, the plane tilted up to the
// right; semi-axes in world units, the period in seconds, and the starting angle (in front of the
// model on the right, so that it comes round the near side first).
constexpr double kOrbitPhi = 0.0;
constexpr double kOrbitPsi = -0.4;
constexpr double kOrbitMajor = 11.0 * kWorldScale;
constexpr double kOrbitMinor = 7.0 * kWorldScale;
constexpr double kOrbitPeriod = 10.0;
constexpr double kOrbitStart = 2.2;

struct Options {
    bool eight_bit = false;
    bool hud = false;
    bool stepped = false;
    bool weapon_lights = true;
    bool starmap = false;
    bool sprite = false;
    bool cruiser = false;
    int frames = 0;
    std::string shot = "showcase.bmp";
    std::string ai;  // an AI scenario instead of the scene
    std::string learn;  // where an AI scenario keeps its learned memory; empty: a folder of its own
    int seed = 1;
    bool net = false;
    NetShowcaseOptions net_options;
    std::vector<char*> game_args;
};

// The warship's path: from this far in front of the camera out to that far and back, per cycle.
// Its far model takes over beyond 1500 units.
constexpr float kShipNear = 170.0f;
constexpr float kShipFar = 2400.0f;
constexpr double kShipCycle = 12.0;

struct Scene {
    Ship* ship = nullptr;
    Object3D* camera = nullptr;
    Light* light = nullptr;
    WorldObject* orbiter = nullptr;
    int view_slot = -1;
    int caption_slot = -1;
};

Options g_options;

Scene g_scene;
bool g_stop = false;
double g_next_explosion = 0.3;
double g_hud_start = 0.0;

constexpr const char* kUsage =
    "usage: showcase [--8bit] [--hud] [--no-weapon-lights] [--stepped] [--starmap] [--sprite] [--frames N] [--shot FILE] "
    "[game switches]\n"
    "       showcase --cruiser [--stepped] [--frames N] [--shot FILE] [game switches]\n"
    "       showcase --ai NAME [--seed S] [--learn DIR] [--frames N] [--shot FILE] [game switches]\n"
    "       showcase --net host NAME | --net join ADDRESS NAME [--password P] [--players N] [--refuse-peers] [--fight] "
    "[--frames N] [--shot FILE] [game switches]\n";

// The switches; false (having said why) for one it does not know or one without its value. Game
// switches (a single dash) go to the game, which checks them.
bool parse(int argc, char** argv, Options* out)
{
    Options& o = *out;
    o.game_args.push_back(argv[0]);
    const char* const valued[] = {"--frames", "--shot", "--ai", "--learn", "--seed", "--password", "--players", "--net"};
    for (int i = 1; i < argc; ++i) {
        for (const char* v : valued) {
            if (std::strcmp(argv[i], v) == 0 && (i + 1 >= argc || argv[i + 1][0] == '\0')) {
                std::fprintf(stderr, "showcase: %s needs a value\n", argv[i]);
                return false;
            }
        }
        if (std::strcmp(argv[i], "--8bit") == 0) {
            o.eight_bit = true;
        } else if (std::strcmp(argv[i], "--stepped") == 0) {
            o.stepped = true;
        } else if (std::strcmp(argv[i], "--no-weapon-lights") == 0) {
            o.weapon_lights = false;
        } else if (std::strcmp(argv[i], "--starmap") == 0) {
            o.starmap = true;
        } else if (std::strcmp(argv[i], "--sprite") == 0) {
            o.sprite = true;
        } else if (std::strcmp(argv[i], "--cruiser") == 0) {
            o.cruiser = true;
        } else if (std::strcmp(argv[i], "--hud") == 0) {
            o.hud = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            o.frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            o.shot = argv[++i];
        } else if (std::strcmp(argv[i], "--ai") == 0 && i + 1 < argc) {
            o.ai = argv[++i];
        } else if (std::strcmp(argv[i], "--learn") == 0 && i + 1 < argc) {
            o.learn = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            o.seed = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--net") == 0 && i + 2 < argc && std::strcmp(argv[i + 1], "host") == 0) {
            o.net = true;
            o.net_options.host = true;
            o.net_options.name = argv[i + 2];
            i += 2;
        } else if (std::strcmp(argv[i], "--net") == 0 && i + 3 < argc && std::strcmp(argv[i + 1], "join") == 0) {
            o.net = true;
            o.net_options.address = argv[i + 2];
            o.net_options.name = argv[i + 3];
            i += 3;
        } else if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
            o.net_options.password = argv[++i];
        } else if (std::strcmp(argv[i], "--players") == 0 && i + 1 < argc) {
            o.net_options.players = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--refuse-peers") == 0) {
            o.net_options.refusePeers = true;
        } else if (std::strcmp(argv[i], "--fight") == 0) {
            o.net_options.fight = true;
        } else if (std::strcmp(argv[i], "--net") == 0) {
            std::fprintf(stderr, "showcase: --net takes host NAME or join ADDRESS NAME\n");
            return false;
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "showcase: unknown switch %s\n", argv[i]);
            return false;
        } else {
            o.game_args.push_back(argv[i]);
        }
    }
    if (o.cruiser && o.frames == 1) {
        std::fprintf(stderr, "showcase: --cruiser takes two frames at least, one with the warp engine on\n");
        return false;
    }
    o.game_args.push_back(nullptr);
    return true;
}

// What the window shows, read back from the display, as a 24-bit BMP.
bool save_shown_picture(const std::string& name)
{
    if (!tools::save_display_bmp(name, "showcase")) {
        return false;
    }
    std::printf("showcase: %d frames, %.1f s, picture in %s\n", mainGetFrameCount(), timeGetSeconds(), name.c_str());
    return true;
}

// The caption bar under the view, made once; later calls write their text over it.
void draw_caption(const char* text)
{
    if (g_scene.caption_slot < 0) {
        g_scene.caption_slot = windowCreate("caption", 0, kHeight - kCaptionHeight, kWidth, kCaptionHeight, 0, 0);
    }
    if (windowSelectIndex(g_scene.caption_slot) == 0) {
        return;
    }
    uint8_t* pixels = windowGetBuffer();
    if (pixels == nullptr) {
        return;
    }
    std::memset(pixels, color_index_of_rgb555(0), static_cast<size_t>(kWidth) * kCaptionHeight);
    const int previous = font_get_current();
    font_select(kFontFirstNumber);
    const int x = (kWidth - fontTextWidth(text)) / 2;
    const int y = (kCaptionHeight - fontHeight()) / 2;
    const int white = color_index_of_rgb555(0x7FFF);
    fontDrawText8(pixels + y * kWidth + (x > 0 ? x : 0), text, kWidth, kWidth, 0x10000 | white);
    font_select(previous);
    win_draw_window(windowGetId(g_scene.caption_slot));
}

void scale_tree(Object3D* node, float factor = kWorldScale)
{
    for (; node != nullptr; node = node->nextSibling) {
        objScale(node, factor, factor, factor);
        node->position.x *= factor;
        node->position.y *= factor;
        node->position.z *= factor;
        scale_tree(node->firstChild, factor);
    }
}

// The demo's animated world objects, at their own size, nearer the camera than the model.
void place_demo_objects()
{
    struct Placement {
        const char* folder;
        float x, y, z;  // from the camera
    };
    static const Placement kPlacements[] = {
        {"beacon", -52.0f, -8.0f, 140.0f},
        {"gate", 80.0f, -4.0f, 210.0f},
        {"depot", -100.0f, 40.0f, 330.0f},
        {"patrol", 95.0f, -50.0f, 300.0f},
    };
    const Vec3 camera = g_scene.camera->position;
    for (const Placement& p : kPlacements) {
        WorldObject* object = objmgrNewObject(p.folder, camera.x + p.x, camera.y + p.y, camera.z + p.z);
        if (object == nullptr) {
            std::fprintf(stderr, "showcase: the demo object %s is not in the data\n", p.folder);
            continue;
        }
        object->flags |= kWorldDrawAnywhere;
        if (std::strcmp(p.folder, "patrol") == 0) {
            g_scene.orbiter = object;
        }
    }
}

// The demo escort, out beyond the objects. The frame's ship pass runs it with the warship, whose
// systems come on and whose red-alert Shields take it to red alert.
void place_demo_ships()
{
    const Vec3 camera = g_scene.camera->position;
    const char* file = shipCatalogFileForName("TVS Kite");
    Ship* ship = file != nullptr ? loadShipSystems(file, camera.x + 170.0f, camera.y - 20.0f, camera.z + 520.0f)
                                 : nullptr;
    if (ship == nullptr) {
        std::fprintf(stderr, "showcase: the demo ship TVS Kite is not in the data\n");
    }
}

// The warship's alert level and animation state as the ship pass left them.
void report_warship()
{
    const Ship* ship = g_scene.ship;
    if (ship == nullptr) {
        return;
    }
    const bool named = ship->animState >= 0 && ship->animState < ship->animStateCount;
    std::printf("showcase: %s at alert level %d, animation state \"%s\"\n", ship->name, ship->previousAlertLevel,
                named ? ship->animStateNames[ship->animState] : "");
}

// Two demo ships flown by the motion model round four waypoints behind the model, in opposite
// directions and a little apart in height; where they meet, the collision response throws them
// apart.
constexpr double kWaypoints[4][3] = {{-180.0, 40.0, 150.0}, {180.0, 40.0, 150.0}, {180.0, 40.0, 450.0},
                                     {-180.0, 40.0, 450.0}};
constexpr double kFlyerRise[2] = {0.0, 35.0};
constexpr float kFlyerScale = 6.0f;
constexpr float kFlyerSpeed = 120.0f;

struct Flyer {
    Ship* ship = nullptr;
    int next = 0;
    int step = 1;
};

Flyer g_flyers[2];

RVector waypoint(const Flyer& f)
{
    const int k = f.step > 0 ? 0 : 1;
    return {kWaypoints[f.next][0], kWaypoints[f.next][1] + kFlyerRise[k], kWaypoints[f.next][2]};
}

Ship* launch_flyer(const char* name, int from, int step)
{
    Object3D* model = objLoadModel("objects/scout.lwo", 0.0f, 0.0f, 0.0f);
    if (model == nullptr) {
        return nullptr;
    }
    scale_tree(model, kFlyerScale);
    Ship* ship = shipNew();
    std::snprintf(ship->name, sizeof ship->name, "%s", name);
    ship->model = model;
    objSetPosition(model, static_cast<float>(kWaypoints[from][0]),
                   static_cast<float>(kWaypoints[from][1] + kFlyerRise[step > 0 ? 0 : 1]),
                   static_cast<float>(kWaypoints[from][2]));
    for (int axis = 0; axis < 3; ++axis) {
        ship->maxAngularVelocity[axis] = 1.2f;
        ship->maxAngularAcceleration[axis] = 2.0f;
    }
    ship->maxAcceleration[2] = 80.0f;
    ship->mass = 500.0f;
    ship->radius = 30.0f;
    Resource* engine = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    if (engine != nullptr) {
        engine->functions[0].phigh = 100.0f;
        engine->functions[0].ohigh = kFlyerSpeed;
        engine->output = kFlyerSpeed;
        engine->currentPower = 100.0f;
        engine->flags |= kResOnline;
        ship->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
        if (ship->resources != nullptr) {
            ship->resources[0] = engine;
            ship->resourceCount = 1;
            ship->impulse = engine;
        } else {
            resourceFree(engine);
        }
    }
    GetShipAI(ship);
    ship->aiFlags |= kShipAIFlies;
    ship->velocity[2] = kFlyerSpeed;
    const int to = (from + step + 4) % 4;
    const float along[3] = {static_cast<float>(kWaypoints[to][0] - kWaypoints[from][0]), 0.0f,
                            static_cast<float>(kWaypoints[to][2] - kWaypoints[from][2])};
    PointFloatMatrixZAlong(&model->orientation.m[0][0], along, &model->orientation.m[0][0]);
    return ship;
}

void launch_flyers()
{
    g_flyers[0] = {launch_flyer("Arrow", 0, 1), 1, 1};
    g_flyers[1] = {launch_flyer("Dart", 1, -1), 0, -1};
}

// The helm: the set speed, and the turn rates that bring the nose where it may point after one
// frame of turning toward the next waypoint.
void steer_flyer(Flyer& f)
{
    Ship* ship = f.ship;
    const RVector at(ship->model->position.x, ship->model->position.y, ship->model->position.z);
    RVector dir = RVector::Difference(waypoint(f), at);
    if (dir.Normalize() < 60.0) {
        f.next = (f.next + f.step + 4) % 4;
        return;
    }
    const double dt = mainGetFrameSeconds() > 0.0 ? mainGetFrameSeconds() : 1e-6;
    RMatrix m;
    m.FromFloats(&ship->model->orientation.m[0][0]);
    const RVector nose = m.GetColumn(2);
    const RVector heading = ShipHeadingAfterTurnToward(ship, dir, dt);
    RVector axis = RVector::Cross(nose, heading);
    const double s = axis.Normalize();
    const RVector rates = m.RowTimes(RVector::Scaled(axis, std::atan2(s, RVector::Dot(nose, heading)) / dt));
    rates.ToFloats(ship->angularVelocity);
    ship->velocity[2] = kFlyerSpeed;
}

void fly_ships()
{
    Ship* a = g_flyers[0].ship;
    Ship* b = g_flyers[1].ship;
    for (Flyer& f : g_flyers) {
        if (f.ship != nullptr) {
            // The frame's ship pass moves it by the motion model.
            steer_flyer(f);
        }
    }
    if (a != nullptr && b != nullptr) {
        const Vec3 d{a->model->position.x - b->model->position.x, a->model->position.y - b->model->position.y,
                     a->model->position.z - b->model->position.z};
        if (vecLength(d) < a->radius + b->radius) {
            double kickA = 0.0;
            double kickB = 0.0;
            ShipCollisionResponse(a, b, kickA, kickB);
        }
    }
}

// The 3D view above the caption bar, seen from the scene's camera; false when it cannot be made.
bool attach_view()
{
    g_scene.view_slot = windowCreate("fullscreen", 0, 0, kWidth, kHeight, 0, 0);
    if (windowSelectIndex(g_scene.view_slot) == 0) {
        std::fprintf(stderr, "showcase: no window for the 3D view\n");
        return false;
    }
    std::memset(windowGetBuffer(), 0, static_cast<size_t>(kWidth) * kHeight);
    mainSetViewRect(0, 0, kWidth, kHeight - kCaptionHeight);
    Viewport* view = mainAttach3DView(g_scene.view_slot, 0, 0, kWidth, kHeight - kCaptionHeight);
    if (view == nullptr) {
        return false;
    }
    g_scene.camera = objNew();
    objSetPosition(g_scene.camera, 0.0f, 2.5f * kWorldScale, -16.0f * kWorldScale);
    objSetOrientation(g_scene.camera, 0.15f, 0.0f, 0.0f);
    viewportSetCamera(view, g_scene.camera);
    return true;
}

bool build_scene()
{
    if (!attach_view()) {
        return false;
    }

    const char* file = shipCatalogFileForName("TVS Vanguard");
    g_scene.ship = file != nullptr ? loadShipSystems(file, 0.0f, 0.0f, kShipNear - 16.0f * kWorldScale) : nullptr;
    if (g_scene.ship == nullptr || g_scene.ship->model == nullptr) {
        std::fprintf(stderr, "showcase: the demo warship is not in the data\n");
        return false;
    }
    // Ships are drawn in the current star system only.
    spaceGetCurrentLocation(g_scene.ship->quadrant, g_scene.ship->sector, g_scene.ship->system);
    showcasePlayerStart(g_scene.ship);
    // Its name on the hull, as the mission names its flagship once space is set up (which starts
    // the puff streams afresh); the engine glow comes with it.
    shipSetName(g_scene.ship, g_scene.ship->name);
    place_demo_objects();
    // The first demo system round the scene: its sun, planets and moon are built as ships.
    spaceSetPositionByName("Tarvos");
    place_demo_ships();
    launch_flyers();
    showcasePlayerTargets(g_scene.ship);
    // The showcase flies no bridge: the HUD's panels would stand empty, laid out for a full
    // 640 x 480 view, over the caption below this shorter one. Only the message box is kept.
    shipSetDisplayFlags(shipGetDisplayFlags() & kHudShowsMessages);
    g_scene.light = lightNew(1.0f, 800.0f, 1000.0f, -1200.0f);
    lightOn(g_scene.light);
    // The 8-bit rasterisers draw outlines; the device fills and shades.
    polySetRenderMode(g_options.eight_bit ? 2 : 6);
    draw_caption(g_options.eight_bit ? "Tarvesh Vornhall - 8-bit software renderer"
                                     : "Tarvesh Vornhall - 16-bit render device");
    windowSelectIndex(g_scene.view_slot);
    return true;
}

void free_scene()
{
    mainFree3DView();
    // The ship module frees its ships at shut-down.
    if (g_scene.light != nullptr) {
        lightFree(g_scene.light);
    }
    objFree(g_scene.camera);
    g_scene = Scene{};
}

// An explosion beside the model now and then, from the kinds the start-up read.
void maybe_explode(double t)
{
    if (t < g_next_explosion) {
        return;
    }
    g_next_explosion = t + 2.5;
    const float side = std::fmod(t, 5.0) < 2.5 ? 1.0f : -1.0f;
    // Beside the model and toward the camera, within the reach of the explosion's light.
    Vec3 at3{side * 5.0f * kWorldScale, 1.0f * kWorldScale, 2.0f * kWorldScale};
    if (g_scene.ship != nullptr) {
        const Vec3 model = g_scene.ship->model->position;
        at3 = Vec3{model.x + side * 3.0f * kWorldScale, model.y + 1.0f * kWorldScale, model.z - 2.0f * kWorldScale};
    }
    const float at[3] = {at3.x, at3.y, at3.z};
    int quadrant[3];
    int sector[3];
    int system[3];
    spaceGetCurrentLocation(quadrant, sector, system);
    // Each is heard by its effect id (severe, medium, small in turn), from where the camera is.
    static int next_sound = 0;
    const int sound = kSfxExplosionSevere + next_sound;
    next_sound = (next_sound + 1) % 3;
    // Sprite pixels are half a world unit at scale 1.
    fireAddExplosion(nullptr, nullptr, 0, at, quadrant, sector, system, 0.2f * kWorldScale, 1, 0, sound, nullptr);
}

// The patrol flies round the model, placed as the star systems place their moons and turned to
// face along its path.
void fly_orbit(double t)
{
    if (g_scene.orbiter == nullptr || g_scene.ship == nullptr) {
        return;
    }
    const float* focus = &g_scene.ship->model->position.x;
    float here[3];
    float ahead[3];
    OrbitPositionAtTime(focus, here, kOrbitPhi, kOrbitPsi, kOrbitMajor, kOrbitMinor, kOrbitStart, kOrbitPeriod, t);
    OrbitPositionAtTime(focus, ahead, kOrbitPhi, kOrbitPsi, kOrbitMajor, kOrbitMinor, kOrbitStart, kOrbitPeriod,
                        t + 0.05);
    const float along[3] = {ahead[0] - here[0], ahead[1] - here[1], ahead[2] - here[2]};
    Object3D* body = g_scene.orbiter->model;
    objSetPosition(body, here[0], here[1], here[2]);
    PointFloatMatrixZAlong(&body->orientation.m[0][0], along, &body->orientation.m[0][0]);
}

// Runs after the per-frame routine of each input request: turns the model, sets off
// explosions, counts frames.
void showcase_tick()
{
    const double t = timeGetSeconds();
    if (g_scene.ship != nullptr) {
        const float f = static_cast<float>(t);
        Object3D* model = g_scene.ship->model;
        objSetOrientation(model, 0.25f * std::sin(f * 0.7f), f * 0.8f, 0.1f);
        const float out = 0.5f - 0.5f * static_cast<float>(std::cos(2.0 * 3.14159265358979 * t / kShipCycle));
        model->position.z = g_scene.camera->position.z + kShipNear + out * (kShipFar - kShipNear);
    }
    fly_orbit(t);
    fly_ships();
    showcaseFire(g_scene.ship, t);
    showcaseDeath(g_scene.ship, t);
    showcaseTractor(g_scene.ship, t);
    showcase_fire_control(g_scene.ship, t);
    showcasePlayerTick(g_scene.ship, t);
    maybe_explode(t);
    if (g_options.starmap) {
        showcaseStarmapTick(g_scene.ship);
    }
    if (g_options.sprite) {
        showcaseSpriteTick();
    }
    if (g_options.hud) {
        showcaseHudTick(t - g_hud_start);
    }
    if (g_options.frames > 0 && mainGetFrameCount() >= g_options.frames) {
        // The input request that returns to the loop would draw one frame more: the picture and
        // the count are those of the frame asked for.
        g_stop = true;
        mainSuspendFrame();
    }
}

Sound* g_ambience = nullptr;

// The demo ambience, streamed and decoded from data.dat, fading in. The effect catalogue fills the
// volume table in the game; the showcase has none, so it fills the table itself.
void start_ambience()
{
    if (soundIsOpen() == 0) {
        return;
    }
    soundFillVolumeTable();
    // No options page has set the effect volume yet.
    sfxSetSetting(kSfxEffectVolume, 28000);
    g_ambience = soundAllocate(SOUND_TYPE_STREAMED | SOUND_TYPE_LOOPING, SOUND_MODE_16BIT);
    if (g_ambience == nullptr || soundLoad(g_ambience, "sounds\\ambience.acm") != 0 ||
        soundPlay(g_ambience, 500, 24000) != 0) {
        std::fprintf(stderr, "showcase: no ambience (%s)\n", soundErrorText(-1));
        soundDelete(g_ambience);
        g_ambience = nullptr;
    }
}

// Fades the ambience out and waits for the fade, which stops it.
void stop_ambience()
{
    if (g_ambience == nullptr) {
        return;
    }
    if (soundStop(g_ambience, 500) == 0) {
        for (int waited = 0; waited < 2000 && soundIsFading(g_ambience) != 0; waited += 20) {
            host_sleep_ms(20);
        }
    }
    soundDelete(g_ambience);
    g_ambience = nullptr;
}

// The frames the network mode ran: the input loop may run its background task once more after
// the last one asked for, which is not counted and does nothing.
int g_net_frames = 0;

void net_tick()
{
    if (g_stop) {
        return;
    }
    showcaseNetTick();
    ++g_net_frames;
    if ((g_options.frames > 0 && g_net_frames >= g_options.frames) || showcaseNetRefused()) {
        g_stop = true;
    }
}

// Hosts or joins until the frames are done (or Escape), then reports.
int run_net()
{
    if (!showcaseNetStart(g_options.net_options)) {
        return 1;
    }
    input_add_background_task(net_tick);
    while (!g_stop && mainQuitRequested() == 0) {
        if (windowGetInput() == kEscape) {
            break;
        }
    }
    input_remove_background_task(net_tick);
    showcaseNetFinish(g_net_frames);
    // A joiner whose password the host refused did not get in: that is a failed run.
    if (showcaseNetRefused()) {
        return 1;
    }
    if (g_stop && g_options.frames > 0 && !save_shown_picture(g_options.shot)) {
        return 1;
    }
    return 0;
}

// The warp glow scene (--cruiser).
struct CruiserRun {
    bool warp_on = true;
    bool switched = false;
    int on_frame = 0;
    float glow_on = -1.0f;
    bool failed = false;
};

CruiserRun g_cruiser;
constexpr double kCruiserToggleSeconds = 3.0;

// FILE with the mark before its extension: "shots/cruiser.bmp" and "_on" give "shots/cruiser_on.bmp".
std::string marked_shot(const std::string& file, const char* mark)
{
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return has_extension ? file.substr(0, dot) + mark + file.substr(dot) : file + mark;
}

void caption_warp(bool on)
{
    draw_caption(on ? "Tarvesh Vornhall - the cruiser, warp engine on"
                    : "Tarvesh Vornhall - the cruiser, warp engine off");
    windowSelectIndex(g_scene.view_slot);
}

void set_cruiser_warp(bool on)
{
    showcaseCruiserSetWarp(on);
    caption_warp(on);
    g_cruiser.warp_on = on;
}

// Runs after the per-frame routine of each input request: the frame just shown is the one counted.
void cruiser_tick()
{
    const int frame = mainGetFrameCount();
    if (g_options.frames <= 0) {
        const bool on = static_cast<long>(timeGetSeconds() / kCruiserToggleSeconds) % 2 == 0;
        if (on != g_cruiser.warp_on) {
            set_cruiser_warp(on);
        }
        return;
    }
    if (!g_cruiser.switched && frame >= g_options.frames - 1) {
        g_cruiser.switched = true;
        g_cruiser.on_frame = frame;
        g_cruiser.glow_on = showcaseCruiserWarpGlow();
        g_cruiser.failed = !save_shown_picture(marked_shot(g_options.shot, "_on"));
        set_cruiser_warp(false);
    }
    if (frame >= g_options.frames) {
        g_stop = true;
        mainSuspendFrame();
    }
}

int run_cruiser()
{
    if (!attach_view()) {
        return 1;
    }
    // A sun behind the camera, above it to the right.
    g_scene.light = lightNew(1.0f, 800.0f, 1000.0f, 1200.0f);
    lightOn(g_scene.light);
    lightUpdateActive();
    polySetRenderMode(6);
    shipSetDisplayFlags(shipGetDisplayFlags() & kHudShowsMessages);
    // Ships are drawn in the current star system: the demo's first.
    spaceSetPositionByName("Tarvos");
    if (!showcaseCruiserStart(g_scene.camera)) {
        return 1;
    }
    caption_warp(true);
    input_add_background_task(cruiser_tick);
    while (!g_stop && mainQuitRequested() == 0) {
        if (g_options.stepped) {
            host_clock_step(17);
        }
        if (windowGetInput() == kEscape) {
            break;
        }
    }
    input_remove_background_task(cruiser_tick);
    int result = g_cruiser.failed ? 1 : 0;
    if (g_stop) {
        const float glow_off = showcaseCruiserWarpGlow();
        if (!save_shown_picture(marked_shot(g_options.shot, "_off"))) {
            result = 1;
        }
        std::printf("cruiser: warp glow %.2f at frame %d, %.2f at frame %d\n", g_cruiser.glow_on,
                    g_cruiser.on_frame, glow_off, mainGetFrameCount());
    }
    showcaseCruiserStop();
    mainResumeFrame();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!parse(argc, argv, &g_options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (g_options.stepped) {
        host_set_stepped_clock(true, 1000);
    }
    if (host_init() != 0) {
        std::fprintf(stderr, "showcase: no display\n");
        return 1;
    }
    // Each mode keeps its own pace; a counted AI scenario runs as fast as it can.
    host_set_frame_pacing(0);
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    const int game_argc = static_cast<int>(g_options.game_args.size()) - 1;
    if (mainStartUp(game_argc, g_options.game_args.data()) != 0) {
        host_shutdown();
        return 0;
    }
    // The showcase stages its own scene: the front end's script, which start-up began, goes.
    interpretFreeAll();
    if (g_options.eight_bit && win_switch_mode(screen_start_640x480) != 0) {
        std::fprintf(stderr, "showcase: the 8-bit mode did not start\n");
        mainShutDown();
        host_shutdown();
        return 1;
    }
    int result = 1;
    const AiScenario* scenario = g_options.ai.empty() ? nullptr : FindAiScenario(g_options.ai.c_str());
    if (g_options.net) {
        result = run_net();
    } else if (g_options.cruiser) {
        result = run_cruiser();
    } else if (!g_options.ai.empty()) {
        tools::learn_in(g_options.learn);
        result = scenario != nullptr ? RunAiScenario(*scenario, g_options.seed, g_options.frames, g_options.shot.c_str())
                                     : (std::fprintf(stderr, "showcase: no AI scenario %s\n", g_options.ai.c_str()), 1);
    } else if (build_scene()) {
        if (!g_options.weapon_lights) {
            ExplosionLighting = 0;
            phaserLightsOff();
            shotLightsOff();
        }
        if (g_options.hud) {
            g_hud_start = timeGetSeconds();
            showcaseHudStart();
        }
        if (g_options.starmap) {
            showcaseStarmapStart(g_scene.ship);
        }
        if (g_options.sprite) {
            showcaseSpriteStart(windowGetCurrent());
        }
        input_add_background_task(showcase_tick);
        start_ambience();
        while (!g_stop && mainQuitRequested() == 0) {
            if (g_options.stepped) {
                host_clock_step(17);
            }
            if (windowGetInput() == kEscape) {
                break;
            }
        }
        input_remove_background_task(showcase_tick);
        showcaseHudStop();
        stop_ambience();
        result = 0;
        report_warship();
        showcaseTractorReport();
        showcaseDeathReport();
        if (g_stop && !save_shown_picture(g_options.shot)) {
            result = 1;
        }
        // The star map's and the sprite's figures end the output.
        std::fflush(stdout);
        showcaseStarmapStop(g_options.starmap && g_stop && g_options.frames > 0);
        showcaseSpriteStop(g_options.sprite && g_stop && g_options.frames > 0);
        mainResumeFrame();
    }
    showcase_fire_control_stop();
    free_scene();
    mainShutDown();
    host_shutdown();
    // A scenario's own learned memory goes with it.
    tools::learn_forget();
    return result;
}
