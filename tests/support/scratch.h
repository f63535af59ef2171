// Scratch folders for tests that write files.
#pragma once

#include <filesystem>
#include <string>

namespace testtmp {

// VH_TEST_TMP/<group>/<name of the running test>, emptied and created, so that each test starts
// from a folder no other test writes.
std::filesystem::path freshDir(const char* group);

// Writes bytes to path, making its folders first.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Opens the game's database on a one-file archive dir/data.dat, with dir/patch as the folder of
// loose files that a test writes; false where either step fails.
bool openPatchDatabase(const std::filesystem::path& dir);

}  // namespace testtmp
