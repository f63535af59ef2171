#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace testtmp
