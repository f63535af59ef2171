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
// The whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Opens the game's database on a one-file archive dir/data.dat, with dir/patch as the folder of
// loose files that a test writes; false where either step fails.
bool openPatchDatabase(const std::filesystem::path& dir);

// Lays out the demo game (scripts/demo: executables, data.dat and loose files) in
// VH_TEST_TMP/<group>/game, beside an empty folder VH_TEST_TMP/<group>/empty for loose files;
// returns VH_TEST_TMP/<group>, or an empty path when the layout fails.
std::filesystem::path layOutDemo(const char* group);

// Opens the game's database on <folder>/game/data.dat with <folder>/empty as its loose files, and
// installs the game's path and engine file hooks over it; false when the database does not open.
bool openDemoDatabase(const std::filesystem::path& folder);
// Undoes openDemoDatabase: the engine's file hooks, the script handles and path hook, every
// tracked file, the database and the resolver's kept names.
void closeDemoDatabase();

}  // namespace testtmp
