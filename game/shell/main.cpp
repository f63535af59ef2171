#include "game/station/hud.h"
#include "game/station/hud_pictures.h"
#include "game/shell/main.h"
#include "game/station/encyclopedia.h"
#include "game/station/gauge.h"

#include "game/ai/targeting/resparams.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "engine/cloak.h"
#include "engine/d3d.h"
#include "game/scene/debris.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "game/base/clock.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/scene/fire.h"
#include "game/scene/objmgr.h"
#include "game/base/icon.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/base/flic.h"
#include "game/base/fontmgr.h"
#include "zwk/font.h"
#include "game/shell/key.h"
#include "game/shell/keyfunc.h"
#include "game/base/keymap.h"
#include "game/base/memdebug.h"
#include "game/base/misc.h"
#include "game/shell/render.h"
#include "game/shell/shipedit.h"
#include "game/shell/view.h"
#include "game/shell/space_setup.h"
#include "game/sound/space_sound.h"
#include "game/base/audio.h"
#include "game/base/debrief.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_module.h"
#include "game/sound/acm.h"
#include "game/sound/music.h"
#include "game/sound/soundfx.h"
#include "game/space/space.h"
#include "game/sound/sound.h"
#include "game/ui/credits.h"
#include "game/ui/mainmenu.h"
#include "game/ui/optionpage.h"
#include "game/ui/options.h"
#include "game/ui/uisound.h"
#include "game/ui/window_text.h"
#include "game/sound/mousemgr.h"
#include "game/sound/movie.h"
#include "game/sound/moviespr.h"
#include "game/base/nevs.h"
#include "game/base/strings.h"
#include "game/base/bmp.h"
#include "game/base/eventq.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/shell/overlay.h"
#include "game/ui/winmgr.h"
#include "host/host_net.h"
#include "host/host_sys.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "zwk/input.h"
#include "zwk/memory.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kMinimumFreeBytes = 0xC00000;

MainOptions g_options{};
std::string g_start_folder;
std::string g_program_folder;
HostLock* g_autorun_mutex = nullptr;
DbDatabase* g_database = nullptr;
FILE* g_second_debug_file = nullptr;

// What the configuration files set beyond the option word: the difficulty for the AI and
// "efxvolume" (the movie volume that the sound page writes there) through the option map, and
// "musicvolume", the music's.
void applyConfigVolumes()
{
    optionsApplyConfig();
    if (mainConfig().haveMusicVolume != 0) {
        musicSetVolume(mainConfig().musicVolume);
    }
}

void set_default_options()
{
    g_options = MainOptions{};
    std::snprintf(g_options.debug_file, sizeof g_options.debug_file, "%s", "qvdbg.txt");
    g_options.hardware_3d_sound = true;
    g_options.ship_loader_flag = true;
    mainSetOptions(g_options);
}

const char* program_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

void close_autorun_mutex()
{
    host_lock_close(g_autorun_mutex);
    g_autorun_mutex = nullptr;
}

// The C library's allocators in the platform library's shapes.
void* plain_alloc(uint32_t size)
{
    return std::malloc(size);
}

void* plain_realloc(void* block, uint32_t size)
{
    return std::realloc(block, size);
}

void plain_free(void* block)
{
    std::free(block);
}

// The mono screen's cells are written to this file in the program folder when the game exits.
constexpr const char* kMonoDumpFile = "qvmono.txt";

// The debug file is made before the file database opens, in the program folder.
void create_debug_file(const char* name)
{
    FILE* f = std::fopen(name, "w");
    if (f != nullptr) {
        std::fclose(f);
    }
}

int debugger_output(const char* text)
{
    std::fputs(text, stderr);
    return 0;
}

void engine_message_to_debug(const char* text)
{
    debug_write(text);
}

void select_debug_output()
{
    switch (g_options.debug_target) {
    case MAIN_DEBUG_MONO:
        debug_use_mono();
        engineSetMessageCallback(engine_message_to_debug);
        break;
    case MAIN_DEBUG_FILE:
        debug_set_output(mainDebugFileWrite);
        engineSetMessageCallback(engine_message_to_debug);
        break;
    case MAIN_DEBUG_WINDOW:
        debug_set_output(win_debug_window);
        engineSetMessageCallback(engine_message_to_debug);
        break;
    case MAIN_DEBUG_DEBUGGER:
        debug_set_output(debugger_output);
        engineSetMessageCallback(engine_message_to_debug);
        break;
    default:
        break;
    }
}

// Start-up in its fixed order. Subsystems join at their step as they are built.
// In a network game the stardate counts the host's time.
uint32_t stardate_ticks()
{
    return netIsMultiplayer() ? netGetTime() : host_tick_count();
}

void startUp(int argc, char** argv, bool* usage_return)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    mainInstallDriverServices();
    win_set_title("Tarvesh Vornhall v1.00");
    mathInitTables();
    host_show_system_cursor(0);

    if (host_lock_create("TessarandGenericAutorunMutex", &g_autorun_mutex) != HOST_LOCK_CREATED) {
        debugPrintf("Couldn't create mutex\n");
    }
    randomSetSeed(0);

    char folder[512];
    g_start_folder = host_get_cwd(folder, sizeof folder) == 0 ? folder : "";
    const std::string program = argc > 0 ? argv[0] : "";
    const size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) {
        g_program_folder.assign(1, '.');
    } else if (slash == 0) {
        g_program_folder.assign(1, '/');
    } else {
        g_program_folder.assign(program, 0, slash);
    }
    host_set_cwd(g_program_folder.c_str());
    mainClearConfigPaths();
    objSetTexturePath("");

    uint64_t free_bytes = 0;
    if (host_disk_free(".", &free_bytes) == 0 && mainDiskSpaceTooLow(free_bytes)) {
        host_show_system_cursor(1);
        host_message_box("Insufficient disk space to run Farlight: Tarvesh Vornhall.", "Low Disk Space Notification",
                         HOST_MB_ERROR | HOST_MB_TOPMOST);
        std::exit(1);
    }
    polySetRenderMode(6);

    switch (mainParseCommandLine(argc, argv, &g_options)) {
    case MAIN_CMD_USAGE_RETURN:
        mainPrintUsage(program.c_str());
        close_autorun_mutex();
        *usage_return = true;
        return;
    case MAIN_CMD_USAGE_EXIT:
        // A mistyped switch is an error: the game does not start on a guess.
        mainPrintUsage(program.c_str(), stderr);
        close_autorun_mutex();
        std::exit(2);
    default:
        break;
    }
    mainSetOptions(g_options);
    if (g_options.debug_target == MAIN_DEBUG_FILE) {
        create_debug_file(g_options.debug_file);
    }
    if (g_options.debug_target == MAIN_DEBUG_MONO) {
        // Nothing shows the mono screen: its last 25 lines go to a file beside the program at exit.
        char here[512];
        if (host_get_cwd(here, sizeof here) == 0) {
            debug_dump_mono_at_exit((std::string(here) + "/" + kMonoDumpFile).c_str());
        }
    }
    if (g_options.second_debug_file) {
        g_second_debug_file = std::fopen("qvdbg2.txt", "w");
        if (g_second_debug_file != nullptr) {
            std::setvbuf(g_second_debug_file, nullptr, _IONBF, 0);
        }
    }

    input_set_focus_callback(mainFocusNotify);
    imageSetPathResolver(mainResolvePath);
    engineSetRemapImageLoader(imageLoadRemapped);
    engineSetImageLoader(imageLoad);
    engineSetAlphaImageLoader(imageLoadWithAlpha);
    spriteSetImageKindSource(imageGetLastAlphaKind);
    screen_set_palette_hook(mainScreenRestored);
    interpretSetOutputHook(win_debug_window);
    interpretSetPathHook(mainResolvePath);
    shipSetFireService(shipFireInGunneryArc);
    mainInstallViewHooks();
    color_set_name_mapper(mainResolvePath);
    db_set_allocators(std::malloc, strdup, std::free);
    assoc_array_set_allocators(std::malloc, std::realloc, std::free);

    g_database = db_open_database("data.dat", nullptr, "", 0);
    // A data file that is there but does not read whole stops the game with a word to the
    // player: started from a desktop there is no terminal to read.
    if (g_database != nullptr ? db_count_damaged_entries(g_database) > 0 : mainPackedDataPresent()) {
        win_fatal_message("The data file data.dat is damaged: it does not read whole.");
        std::exit(1);
    }
    if (g_database == nullptr) {
        g_database = db_open_database(nullptr, nullptr, "", 0);
    }
    if (g_database == nullptr) {
        std::printf("Error initializing database subsystem\n");
        std::exit(1);
    }
    db_use_database(g_database);

    memory_set_allocators(plain_alloc, plain_realloc, plain_free);
    windowSystemStart(1, 1);
    // Ahead of the scripts' key filter: Escape closes an open order menu before a script's key.
    windowAddInputFilter(keyEscapeClosesVerbalMenu);
    gaugesStart();

    mainReadConfig("oxb.cfg");
    joystickInit();
    mainSetLanguage(mainConfig().language);

    strmgrInit();
    miscRemoveMissionData();
    stringsInit();
    mainReadConfig("options.cfg");
    // The lobby's names from the options file (a "-n" name stays).
    if (mainConfig().defaultPlayerName[0] != '\0') {
        netSetDefaultPlayerName(mainConfig().defaultPlayerName);
    }
    if (mainConfig().defaultGameName[0] != '\0') {
        netSetDefaultGameName(mainConfig().defaultGameName);
    }
    applyConfigVolumes();
    hudLoadLayout("thud.sdf");
    mainReadKeyAndOptionMaps();

    input_set_pause_key(-1, nullptr);
    if (fontInit() == 0 && font_register_manager(fontManager()) == 0) {
        font_select(kFontFirstNumber);
    }
    fontUseRenderTarget();
    select_debug_output();

    acmInstall();
    if (sfxGetSetting(kSfxEffectsOn) != 0 && !g_options.silent) {
        mainInitSound(1);
        if (sfxGetSetting(kSfxMusicOn) != 0) {
            mainStartMusic();
        }
    } else {
        mainInitSound(0);
    }

    // The movie player: its callbacks, the subtitle font and the language's subtitle files.
    movieInit(1);
    movieSetSubtitleFont(104);
    movieSetNameMapper(mainLanguageName);
    movieSpritesInit();

    keyInitFunctions();
    keyfuncInstall();
    keyResetSets();

    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    engineSetMotionClock(mainGetFrameMs, 1000);
    engineSetFrameTimeCallback(mainGetFrameTime);
    engineSetRandomCallback(randomNext);
    const int engineFailures = engineInit();
    if (engineFailures != 0) {
        soundClose();
        std::printf("%s\n", engineErrorText(engineFailures));
        close_autorun_mutex();
        std::exit(1);
    }
    engineSetTimeCallback(timeGetMs);
    engineSetTicksPerSecond(1000);
    engineSetSystemClock(timeGetSystemSeconds);
    interpretInit();
    interpretSetTimeSource(timeGetMs, 1000);
    nevs_initonce();
    eventQueueInit();

    // One-time set-up of objects and ships.
    objmgrLoadDefinitions();
    objmgrStartObjects();
    shipCatalogInit();
    shipModuleInit();
    if (mainNullShipMade() == 0) {
        mainMakeNullShip();
    }
    sfxLoadDefinitions();
    fireLoadExplosions();
    spaceInit();
    hudLoadPictures();
    flicBufferAlloc();
    debrisInit();
    cloakInitTables();
    if (!netStartup()) {
        debugPrintf("The network layer did not start: no multiplayer.\n");
        // A network game asked for on the command line cannot be played: say why and stop,
        // rather than open a lobby that can reach no one.
        const NetCommandLine& asked = netCommandLineRequests();
        if (asked.host || asked.join) {
            std::fprintf(stderr, "the network game cannot start: game port %u: %s\n", netStreamPort(),
                         host_net_error_text());
            std::fprintf(stderr, "(another copy may hold the port: give each copy its own VH_NET_ADDRESS, "
                                 "or VH_NET_PORT)\n");
            close_autorun_mutex();
            std::exit(1);
        }
    }
    host_make_dir("savegame");
    dialogSetReplyWindow(0, 0, 0, 0, "dlg3x3.gfx");
    dialogSetOptionWindow(0, 0, 0, 0, "dlg3x3.gfx");
    dialogSetBorder();
    mainSaveDrawHooks();
    menuArtLoad();
    uiSoundsLoad();

    // The view goes back to the player's ship when the ship it follows dies.
    shipAddDiedCallback(mainShipDied);
    mouseShow();
    input_add_background_task(mainFrame);
    ReadResourceParametersFile();

    debugPrintf(forceFeedbackInit() != 0 ? "No force-feedback.\n" : "Force-feedback support detected!\n");

    libraryCreate("MeridianLib");
    librarySetDatabaseLocation("MeridianLib", nullptr);

    interpretStartProgram("main.int");
}

void shutDown()
{
    forceFeedbackShutdown();
    // The closing pictures ("dframes"); without them this returns at once. Their input loop runs
    // frames, and no script may run in them: a front end still waiting would open its modal main
    // menu inside the shut-down.
    interpretSetRunSwitch(false);
    closingSlidesRun();
    netShutdown();
    if (mainGetRenderedFrames() > 0 && mainGetRenderedSeconds() > 0.0) {
        debugPrintf("Frames per second:  %g.\n", mainGetRenderedFrames() / mainGetRenderedSeconds());
    }
    interpretFreeAll();
    if (!mainJoystickEnabled()) {
        mainWriteConfig("options.cfg", "joystick = -1");
    }
    mainFree3DView();
    libraryUnload("MeridianLib");
    keyShutdown();
    interpretReset();
    interpretShutdown();
    nevs_free();
    miscRemoveMissionData();
    spaceShutdown();
    if (mainInSpace() != 0) {
        mainLeaveSpace();
    }
    fireClose();
    hudFreePictures();
    uiSoundsFree();
    menuArtFree();
    mainSetViewShip(nullptr);
    if (mainNullShipMade() != 0) {
        mainForgetNullShip();
    }
    objmgrShutdown();
    shipCatalogShutdown();
    eventQueueFree();
    fontShutdown();
    stringsClose();
    gaugesStop();
    movieSpritesShutdown();
    movieShutdown();
    // The music's database and its open section file go before every database is closed.
    musicClose();
    windowSystemStop();
    flicBufferFree();
    engineExit();
    cloakShutdown();
    sfxStopAllEffects();
    sfxStopQueued(-1, 0, 0);
    sfxUnload();
    soundClose();
    AudioShutdown();
    iconMgrClose();
    spriteExit();
    mainResetDebrief();
    strmgrFree();
    if (g_second_debug_file != nullptr) {
        std::fclose(g_second_debug_file);
        g_second_debug_file = nullptr;
    }
    host_set_cwd(g_start_folder.c_str());
    close_autorun_mutex();
    winmain_close_mutex();
    memdebugReport();
}

void dispatch(int code)
{
    keyDispatch(miscPollInput(code));
}

}  // namespace

void mainRouteInput(int code)
{
    if (code == kInputMouse) {
        // Mouse events serve only ship-edit mode.
        if (mainShipEditMode() != 0) {
            mainEditPaintClick();
        }
        return;
    }
    if (code == kInputNone) {
        return;
    }
    // In a network game Enter opens the chat line, which then sees every code first; the fire
    // keys rest while it is open, except for a code the line passes on.
    if (code == 13 && netIsMultiplayer() != 0 && !netChatIsShown()) {
        netChatShow(true);
        keySetFireEnabled(0);
    }
    const bool chatting = netChatIsShown();
    const int chat = chatting ? netChatKey(code) : -1;
    if (chat == 0) {
        netChatShow(false);
        keySetFireEnabled(1);
    } else if (chat < 0) {
        // The ship change prompt takes the codes the chat line does not.
        const int prompt = !chatting && netShipPromptIsShown() ? netShipPromptKey(code) : -1;
        if (prompt == 0) {
            netShipPromptShow(false);
            keySetFireEnabled(1);
            return;
        }
        if (prompt == 1) {
            return;
        }
        if (chatting) {
            keySetFireEnabled(1);
        }
        dispatch(code);
        if (chatting && netChatIsShown()) {
            keySetFireEnabled(0);
        }
    }
}

void mainLoop()
{
    while (!mainQuitRequested()) {
        mainRouteInput(windowGetInput());
        promptRun();
    }
}

int mainParseCommandLine(int argc, char** argv, MainOptions* options)
{
    int i = 1;
    // Switches are read while at least two arguments remain (the program path counts).
    while (argc - i >= 1 && argv[i][0] == '-') {
        const char* arg = argv[i];
        switch (arg[1]) {
        case '3':
            options->hardware_3d_sound = false;
            break;
        case 'c':
        case 'n':
            if (i + 1 >= argc) {
                // A value switch with nothing after it has nothing to consume.
                std::fprintf(stderr, "%s needs a %s after it\n", arg, arg[1] == 'c' ? "host address" : "name");
                return MAIN_CMD_USAGE_EXIT;
            }
            if (arg[1] == 'c') {
                CommandLineJoinGame(argv[i + 1]);
            } else {
                CommandLineSetPlayerName(argv[i + 1]);
            }
            ++i;
            break;
        case 'd':
            switch (arg[2]) {
            case 'm':
            case '+':
                options->debug_target = MAIN_DEBUG_MONO;
                break;
            case 'w':
                options->debug_target = MAIN_DEBUG_WINDOW;
                break;
            case 'f':
                options->debug_target = MAIN_DEBUG_FILE;
                std::snprintf(options->debug_file, sizeof options->debug_file, "%s",
                              arg[3] != '\0' ? arg + 3 : "qvdbg.txt");
                break;
            case 'd':
                options->debug_target = MAIN_DEBUG_DEBUGGER;
                break;
            case '-':
                options->debug_target = MAIN_DEBUG_NONE;
                break;
            default:
                break;
            }
            break;
        case 'D':
        case 'E':
            break;
        case 'F':
            options->second_debug_file = true;
            break;
        case 'h':
        case '?':
            return MAIN_CMD_USAGE_RETURN;
        case 's':
            if (arg[2] == 'e') {
                CommandLineHostGame();
            } else {
                options->silent = true;
            }
            break;
        case 't':
            options->ship_loader_flag = false;
            break;
        default:
            std::fprintf(stderr, "unknown switch %s\n", arg);
            return MAIN_CMD_USAGE_EXIT;
        }
        ++i;
    }
    return MAIN_CMD_CONTINUE;
}

void mainPrintUsage(const char* program_path, std::FILE* out)
{
    std::fprintf(out, "Usage: %s [-{switch}]\n", program_name(program_path));
    std::fputs("Valid switches:\n"
               "-h, -?     This screen\n"
               "-s         play without sound\n"
               "-se        host a network game\n"
               "-c HOST    join the network game hosted at HOST\n"
               "-n NAME    your name in a network game\n"
               "-df[FILE]  debug output to FILE (qvdbg.txt when none is given)\n"
               "-dm, -d+   debug output to an 80 x 25 text screen, written to qvmono.txt at exit\n"
               "-dw        debug output to a debug window\n"
               "-dd        debug output to standard error\n"
               "-d-        no debug output\n"
               "-F         also keep the second debug file qvdbg2.txt\n"
               "-3         software 3D sound\n"
               "-t         every ship load starts from an empty texture memory\n"
               "-D..., -E  accepted, no effect\n",
               out);
}

void mainSetLanguage(int language)
{
    keyboard_set_layout(language);
    // Translated texts run longer: buttons and wrapped text step down to smaller fonts.
    if (language != 0) {
        windowSetAutoFit(1);
        windowSetAutoFitFloor(kFontFirstNumber);
    }
}

int mainDiskSpaceTooLow(uint64_t free_bytes)
{
    return free_bytes < kMinimumFreeBytes ? 1 : 0;
}

int mainDebugFileWrite(const char* text)
{
    // The file database reports a refused name (an absolute -df path) on this same output: such a
    // line is dropped instead of recursing without end.
    static bool writing = false;
    if (writing) {
        return 1;
    }
    writing = true;
    DbFile* f = trackedDbOpen(g_options.debug_file, "a", __FILE__, __LINE__);
    if (f != nullptr) {
        db_fputs(text, f);
        trackedDbClose(f);
    }
    writing = false;
    return 1;
}

void mainFocusNotify(int active)
{
    if (mainGet3DView() != nullptr) {
        mainPauseGame(active != 0 ? 0 : 1);
    }
    d3d_ClearTextureCache();
    hudResetPolygonTextures();
}

int mainScreenRestored()
{
    d3d_ClearColorTableCache();
    d3d_ClearTextureCache();
    hudResetPolygonTextures();
    return 0;
}

void mainReadKeyAndOptionMaps()
{
    keymapReadFunctions("keyfuncs.dat");
    keymapRead("default.kmf");
    keymapRead("custom.kmf");
    // The shipped volumes until the option maps give theirs; the player's map overrides the
    // shipped one row by row.
    sfxSetDefaultVolumes();
    optionMapLoad("defoptns.kmf");
    optionMapLoad("options.kmf");
}

void mainInstallDriverServices()
{
    mainSetDriverServices({viewPauseGame, viewCreate3DView, viewSetGameDrawHooks, viewRestoreDrawHooks, spaceSetupEnter,
                           spaceSetupLeave, keyClearScriptMenu, keyNameExitProgram, keyRunExitProgram,
                           keyStartScriptMenu, keyAddScriptItem, promptSetScriptProcedure});
    keymapSetFunctions(keyGetIdentifier(0), kKeyIdentifiers, keyVerbalOrder);
    timeSetStardateSource(stardate_ticks);
    mainJoystickSetCalibrationRequest(optionCalibrationStart);
}

int mainStartUp(int argc, char** argv)
{
    set_default_options();
    bool usage_return = false;
    startUp(argc, argv, &usage_return);
    return usage_return ? 1 : 0;
}

void mainShutDown()
{
    shutDown();
}

int gameMain(int argc, char** argv)
{
    if (mainStartUp(argc, argv) != 0) {
        return 0;
    }
    mainLoop();
    mainShutDown();
    return 0;
}
