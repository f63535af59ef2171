/*
 * Gives tests folders of their own and databases opened on archives inside them. Both folder
 * makers root their paths at VH_TEST_TMP, or /tmp when it is unset, and wipe what an earlier run
 * left. For the demo, layOutDemo comes first, its result goes to openDemoDatabase, and
 * closeDemoDatabase takes the hooks and the database down again.
 */
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/engine.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "tools/pack.h"
#include "zwk/db.h"

namespace testtmp {

// Must be called while a test runs, since current_test_info is null otherwise. The path holds the
// test's name but not its suite, so suites with tests of the same name need different groups.
std::filesystem::path freshDir(const char* group)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / group /
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed before this returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool openPatchDatabase(const std::filesystem::path& dir)
{
    std::vector<uint8_t> file;
    if (!pack::build_archive({{"x.txt", {'x'}, pack::Kind::Stored}}, file, nullptr) ||
        !pack::write_file((dir / "data.dat").string(), file)) {
        return false;
    }
    return db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0) != nullptr;
}

std::filesystem::path layOutDemo(const char* group)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const std::filesystem::path folder = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / group;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "empty");
    const std::string cmd = std::string(VH_SOURCE_DIR "/scripts/demo ") + VH_BINARY_DIR + " " +
                            (folder / "game").string() + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? folder : std::filesystem::path();
}

bool openDemoDatabase(const std::filesystem::path& folder)
{
    const std::filesystem::path data = folder / "game" / "data.dat";
    if (db_open_database(data.c_str(), nullptr, (folder / "empty").c_str(), 0) == nullptr) {
        return false;
    }
    // Hooks are installed only after the open succeeds, so a failure leaves none to undo.
    interpretSetPathHook(mainResolvePath);
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    return true;
}

void closeDemoDatabase()
{
    // The engine's file hooks go before the tracked files and the database behind them are closed.
    engineResetCallbacks();
    interpretHandlesReset();
    interpretSetPathHook(nullptr);
    trackedCloseAll();
    db_shutdown();
    mainResolvePathReset();
}

}  // namespace testtmp
