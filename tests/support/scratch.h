// Scratch folders for tests that write files.
#pragma once

#include <filesystem>

namespace testtmp {

// VH_TEST_TMP/<group>/<name of the running test>, emptied and created, so that each test starts
// from a folder no other test writes.
std::filesystem::path freshDir(const char* group);

} // namespace testtmp
