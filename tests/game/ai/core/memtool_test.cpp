// The memory-file tool against the game's reader: what memtool writes from text the game reads,
// and memtool's dump gives the text back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/ai/core/ria_memory.h"
#include "game/ai/motion/rmath.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// The path ends in a slash because fixture names are appended to it directly. Fixtures come from
// the source tree, the tool from the build tree.
const std::string kFixtures = std::string(VH_SOURCE_DIR) + "/tests/game/ai/core/fixtures/";
const std::string kTool = std::string(VH_BINARY_DIR) + "/memtool";

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes a text fixture through the tool and the game's reader. Written() makes the .mem file in a
// fresh directory, ReadInto() hands its bytes to the reader, and Dumped() prints that same file,
// so it needs Written() for the same fixture first. The memory directories are global and are
// freed after each test.
class MemoryFileTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        dir_ = testtmp::freshDir("memtool");
    }
    void TearDown() override { RMemoryDirectory::FreeAll(); }

    // The fixture written by the tool; the bytes, or empty when the tool failed.
    std::string Written(const char* fixture)
    {
        const fs::path out = dir_ / (std::string(fixture) + ".mem");
        const std::string command = kTool + " write " + kFixtures + fixture + ".memtxt " + out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadAll(out);
    }
    // Runs the dump; its exit code, and the text in *text.
    int Dumped(const char* fixture, std::string* text)
    {
        const fs::path out = dir_ / (std::string(fixture) + ".txt");
        const std::string command =
            kTool + " dump " + (dir_ / (std::string(fixture) + ".mem")).string() + " > " + out.string();
        const int status = std::system(command.c_str());
        *text = ReadAll(out);
        // std::system gives a wait status, not the exit code, so the code is taken out before a
        // test compares it with 2.
        return WEXITSTATUS(status);
    }
    // A fresh file record of the fixtures' pairing, read from the bytes.
    RMemoryFile* ReadInto(const std::string& bytes, bool* ok)
    {
        // Freeing first makes the record below a new, empty one, so nodes of an earlier fixture
        // aren't counted. Record pointers from an earlier call are dead after this.
        RMemoryDirectory::FreeAll();
        RMemoryFile* f = RMemoryDirectory::GetOrCreate("ships\\frig")->GetOrCreateFile("frigcrui");
        *ok = f->Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return f;
    }

    fs::path dir_;
};

int CountNodes(const RMemoryFile* f)
{
    int n = 0;
    for (const RMemoryNode* node = f->FirstNode(); node != nullptr; node = node->NextInFile()) {
        ++n;
    }
    return n;
}

TEST_F(MemoryFileTool, WrittenFilesReadBackAndDumpToTheSameText)
{
    bool ok = false;
    RMemoryFile* f = ReadInto(Written("frigcrui"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(CountNodes(f), 2);
    const RMemoryNode* fight = f->FindNode("FightPlan", 3, 1);
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->RewardWeights()[2], -1.125);
    // 0.1 has no exact binary form, so the expected value is the float widened to double; -1.125
    // above is exact and needs no cast.
    EXPECT_EQ(fight->HarmWeights()[0], static_cast<double>(0.1f));
    ASSERT_NE(f->FindNode("HideBehindPlanetPlan", 0, 2), nullptr);

    std::string text;
    EXPECT_EQ(Dumped("frigcrui", &text), 0);
    std::string expected;
    std::ifstream source(kFixtures + "frigcrui.memtxt");
    for (std::string line; std::getline(source, line);) {
        // Comments and blank lines don't survive the tool, so they are left out of the expected
        // text. The remaining lines must already be written just as the dump prints them.
        if (!line.empty() && line[0] != '#') {
            expected += line + "\n";
        }
    }
    EXPECT_EQ(text, expected);
}

TEST_F(MemoryFileTool, BrokenFixturesKeepTheWholeNodesBeforeTheFault)
{
    for (const char* fixture : {"cut_short", "nan_weight"}) {
        SCOPED_TRACE(fixture);
        // Starts as true, so the false below must come from the reader.
        bool ok = true;
        RMemoryFile* f = ReadInto(Written(fixture), &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(CountNodes(f), 1);
        EXPECT_NE(f->FindNode("FightPlan", 1, 1), nullptr);
    }
    std::string text;
    // Nodes count from 0: node 0 was read whole, which is the one node counted above, and node 1
    // is the broken one.
    EXPECT_EQ(Dumped("cut_short", &text), 2) << "the dump says where the file breaks";
    EXPECT_NE(text.find("# broken: node 1 cut short"), std::string::npos) << text;
}

}  // namespace
