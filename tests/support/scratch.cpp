#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "tools/pack.h"
#include "zwk/db.h"

namespace testtmp {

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
    std::ofstream(path, std::ios::binary) << bytes;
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

}  // namespace testtmp
