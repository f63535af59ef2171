/*
 * Checks how reward and harm weights, grouped in named nodes, are kept in .mem files on disk.
 * MemBytes and Header build the expected or broken bytes, which go into a scratch patch folder and
 * are loaded through RMemoryDirectory, RMemoryFile and RMemoryNode in that order. Loaded files and
 * nodes stay on global lists, so FreeAll has to stand between a save and a reload, or a test would
 * see memory instead of the disk. Numbers in a file are big-endian, names end in NUL, and weights
 * are doubles in memory but singles on disk.
 */
#include "game/ai/core/ria_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/ai/motion/rmath.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace ria_memory_test {

namespace fs = std::filesystem;

namespace {

// Builds ".mem" bytes field by field, so broken files are easy to state.
struct MemBytes {
    std::string b;
    // High byte first: 101 becomes 00 65, the two bytes the first test looks for at the start of a
    // saved file.
    MemBytes& u16(uint16_t v)
    {
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v & 0xff);
        return *this;
    }
    MemBytes& text(const std::string& t)
    {
        b += t;
        b += '\0';
        return *this;
    }
    MemBytes& f32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        uint8_t p[4];
        bytes_put_be32(p, bits);
        b.append(reinterpret_cast<char*>(p), 4);
        return *this;
    }
    // Layout is name, reward count, reward weights, harm count, harm weights. Both counts come
    // from the vectors; cut-off nodes are spelled out with text, u16 and f32 instead.
    MemBytes& node(const std::string& name, std::vector<float> reward, std::vector<float> harm)
    {
        text(name).u16(static_cast<uint16_t>(reward.size()));
        for (float f : reward) {
            f32(f);
        }
        u16(static_cast<uint16_t>(harm.size()));
        for (float f : harm) {
            f32(f);
        }
        return *this;
    }
};

// The count is written as given and not compared with the nodes appended later, which lets a test
// promise two nodes and supply one.
MemBytes Header(uint16_t version, const char* dir, const char* file, uint16_t count)
{
    MemBytes m;
    m.u16(version).text(dir).text(file).u16(count);
    return m;
}

std::string ReadDisk(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int CountNodes(const RMemoryFile* f)
{
    int n = 0;
    for (const RMemoryNode* node = f->FirstNode(); node != nullptr; node = node->NextInFile()) {
        ++n;
    }
    return n;
}

class MemoryFile : public ::testing::Test {
protected:
    fs::path dir;
    fs::path patch;

    void SetUp() override
    {
        RMathReset();
        dir = testtmp::freshDir("memfile");
        patch = dir / "patch";
        fs::create_directories(patch);
        ASSERT_NE(db_open_database(nullptr, nullptr, (patch.string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        // Memory files and nodes outlive the test body, so they are freed here; a leftover would
        // turn up in the next test's lookups.
        RMemoryDirectory::FreeAll();
        EXPECT_EQ(RMemoryFile::First(), nullptr);
        EXPECT_EQ(RMemoryNode::First(), nullptr);
        debug_set_output(nullptr);
        db_close_all();
    }
    void Put(const char* name, const std::string& bytes) { testtmp::writeFile(patch / "frig" / name, bytes); }
};

TEST_F(MemoryFile, WritesSinglePrecisionAndReadsItBack)
{
    fs::create_directories(patch / "frig");
    RMemoryDirectory* d = RMemoryDirectory::GetOrCreate("frig");
    RMemoryFile* f = d->GetOrCreateFile("frigcrui");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FirstNode(), nullptr);
    RMemoryNode* a = f->GetOrCreateNode("AttackPlan", 3, 2);
    RMemoryNode* empty = f->GetOrCreateNode("Idle", 0, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(f->Flags() & RMemoryFile::kAltered, RMemoryFile::kAltered);
    EXPECT_EQ(f->GetOrCreateNode("attackplan", 3, 2), a) << "names compare without regard to case";
    // A node is identified by its name and both counts together, so the file now holds three
    // nodes, two of them called AttackPlan.
    EXPECT_NE(f->GetOrCreateNode("AttackPlan", 3, 1), a) << "other counts make another node";
    a->RewardWeights()[0] = 0.1;  // not exact in single precision
    a->HarmWeights()[1] = 1.0 / 3.0;
    // Copied now because FreeAll below destroys the node that holds these weights.
    const double weights[3] = {a->RewardWeights()[0], a->RewardWeights()[1], a->RewardWeights()[2]};
    RMemoryFile::SaveAll();
    EXPECT_NE(testdebug::text.find("Writing file frig\\frigcrui.mem.\n"), std::string::npos) << testdebug::text;
    const std::string disk = ReadDisk(patch / "frig" / "frigcrui.mem");
    ASSERT_GE(disk.size(), 2u);
    EXPECT_EQ(disk.substr(0, 2), std::string("\x00\x65", 2));
    EXPECT_FALSE(fs::exists(patch / "frig" / "frigcrui.mem.tmp"));

    RMemoryDirectory::FreeAll();
    RMemoryFile* back = RMemoryDirectory::GetOrCreate("FRIG")->GetOrCreateFile("FrigCrui");
    // Nodes are stored newest first and a stored node replaces an earlier one of the same name,
    // whatever its counts: the oldest AttackPlan is the one that remains.
    EXPECT_EQ(CountNodes(back), 2);
    // Loading creates nodes too, yet must not leave the file marked altered, or the next SaveAll
    // would rewrite it for nothing.
    EXPECT_EQ(back->Flags(), 0u);
    RMemoryNode* b = back->FindNode("AttackPlan", 3, 2);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 3; ++i) {
        // The weight passed through single precision on its way to disk, so 0.1 returns as about
        // 0.1000000015. Widening a float loses nothing, so the comparison can be exact.
        EXPECT_EQ(b->RewardWeights()[i], static_cast<double>(static_cast<float>(weights[i])));
    }
    EXPECT_EQ(b->HarmWeights()[1], static_cast<double>(1.0f / 3.0f));
    RMemoryNode* idle = back->FindNode("idle", 0, 1);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->RewardWeights(), nullptr);
}

TEST_F(MemoryFile, OldVersionReadsEmptyAndIsRewrittenCurrent)
{
    Put("frigcrui.mem", Header(100, "frig", "frigcrui", 1).node("Old", {0.5f}, {}).b);
    RMemoryFile* f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    EXPECT_EQ(f->FirstNode(), nullptr);
    RMemoryFile::SaveAll();
    EXPECT_EQ(ReadDisk(patch / "frig" / "frigcrui.mem").substr(0, 2), std::string("\x00\x64", 2))
        << "unaltered: untouched";
    f->GetOrCreateNode("New", 1, 0);
    RMemoryFile::SaveAll();
    const std::string disk = ReadDisk(patch / "frig" / "frigcrui.mem");
    // The test doesn't set New's starting weight, so the expected bytes take it from memory,
    // narrowed as the writer does. Old is absent because it was not loaded.
    EXPECT_EQ(
        disk,
        Header(101, "frig", "frigcrui", 1).node("New", {static_cast<float>(f->FirstNode()->RewardWeights()[0])}, {}).b);
}

TEST_F(MemoryFile, FallsBackToAnotherFileOfTheFolderNamingThisOne)
{
    Put("aaaa.mem", Header(101, "frig", "other", 1).node("Wrong", {1.0f}, {}).b);
    Put("zzzz.mem", Header(101, "FRIG", "frigcrui", 1).node("Right", {2.0f}, {}).b);
    RMemoryFile* f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    // The first file that opens is the one used, even when its header names another file.
    EXPECT_EQ(f->FirstNode(), nullptr);
    fs::remove(patch / "frig" / "aaaa.mem");
    // The empty result above is still in memory, so it has to be freed before the folder is
    // searched again.
    RMemoryDirectory::FreeAll();
    f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    ASSERT_NE(f->FindNode("Right", 1, 0), nullptr);
    EXPECT_EQ(f->FindNode("Right", 1, 0)->RewardWeights()[0], 2.0);
}

TEST_F(MemoryFile, LaterDuplicateWins)
{
    Put("frigcrui.mem", Header(101, "frig", "frigcrui", 3)
                            .node("Twice", {1.0f}, {})
                            .node("Other", {}, {})
                            .node("TWICE", {2.0f, 3.0f}, {})
                            .b);
    // Three stored nodes become two: while loading, the name alone decides, so TWICE with two
    // weights replaces Twice with one. FindNode also compares the counts, so asking for one weight
    // finds nothing.
    RMemoryFile* f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    EXPECT_EQ(CountNodes(f), 2);
    EXPECT_EQ(f->FindNode("twice", 1, 0), nullptr);
    ASSERT_NE(f->FindNode("twice", 2, 0), nullptr);
    EXPECT_EQ(f->FindNode("twice", 2, 0)->RewardWeights()[1], 3.0);
}

TEST_F(MemoryFile, BrokenFilesKeepOnlyWholeNodes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::string good = Header(101, "frig", "frigcrui", 2).node("Good", {1.0f}, {0.5f}).b;
    const std::string longName(64, 'n');
    struct Case {
        const char* what;
        std::string bytes;
        int nodes;
    };
    // The first six cases end at the header and give no nodes. In the others Good is whole and
    // what follows is cut short, absent, not finite or named too long, so one node remains. A
    // count of 0xffff is -1 as a signed 16-bit number.
    const Case cases[] = {
        {"empty file", "", 0},
        {"N = 0", Header(101, "frig", "frigcrui", 0).b, 0},
        {"negative count", Header(101, "frig", "frigcrui", 0xffff).b, 0},
        {"other directory", Header(101, "corv", "frigcrui", 1).node("A", {1.0f}, {}).b, 0},
        {"other file", Header(101, "frig", "frigcorv", 1).node("A", {1.0f}, {}).b, 0},
        {"directory name without NUL", MemBytes().u16(101).b + std::string(200, 'f'), 0},
        {"cut inside the reward weights", good + MemBytes().text("Cut").u16(2).f32(1.0f).b, 1},
        {"cut before H", good + MemBytes().text("Cut").u16(0).b, 1},
        {"cut inside a name", good + "Cu", 1},
        {"fewer nodes than counted", good, 1},
        {"infinite weight", good + MemBytes().node("Bad", {inf}, {}).b, 1},
        {"NaN harm weight", good + MemBytes().node("Bad", {}, {std::nanf("")}).b, 1},
        {"name of 64 characters", good + MemBytes().node(longName, {1.0f}, {}).b, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("frigcrui.mem", c.bytes);
        RMemoryFile* f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(CountNodes(f), c.nodes);
        if (c.nodes == 1) {
            const RMemoryNode* n = f->FindNode("Good", 1, 1);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->HarmWeights()[0], 0.5);
        }
        // Without this the next round would be handed the file already in memory and not read its
        // new bytes.
        RMemoryDirectory::FreeAll();
    }
    EXPECT_EQ(RMemoryNode::First(), nullptr);
}

TEST_F(MemoryFile, NamesLongerThanTheirFieldsAreRefused)
{
    // The limits are 31 characters for directory and file names and 63 for node names. One more
    // gives null, not a shortened name that could clash with another.
    EXPECT_EQ(RMemoryDirectory::GetOrCreate(std::string(32, 'd').c_str()), nullptr);
    RMemoryDirectory* d = RMemoryDirectory::GetOrCreate(std::string(31, 'd').c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetOrCreateFile(std::string(32, 'f').c_str()), nullptr);
    RMemoryFile* f = d->GetOrCreateFile("frigcrui");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetOrCreateNode(std::string(64, 'n').c_str(), 1, 1), nullptr);
    EXPECT_NE(f->GetOrCreateNode(std::string(63, 'n').c_str(), 1, 1), nullptr);
}

TEST_F(MemoryFile, FailedWriteKeepsTheOldFile)
{
    const std::string old = Header(101, "frig", "frigcrui", 1).node("Old", {1.0f}, {}).b;
    Put("frigcrui.mem", old);
    RMemoryFile* f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    ASSERT_EQ(CountNodes(f), 1);
    f->GetOrCreateNode("New", 2, 2);
    // A folder where the new contents would go makes the open fail.
    fs::create_directories(patch / "frig" / "frigcrui.mem.tmp");
    testdebug::text.clear();
    EXPECT_FALSE(f->Write());
    EXPECT_EQ(ReadDisk(patch / "frig" / "frigcrui.mem"), old);
    EXPECT_NE(testdebug::text.find("could not be opened for writing"), std::string::npos) << testdebug::text;
    // With the obstacle gone the same object can be written: the failed attempt must leave its
    // nodes in memory. The reload then finds both Old and New.
    fs::remove(patch / "frig" / "frigcrui.mem.tmp");
    EXPECT_TRUE(f->Write());
    RMemoryDirectory::FreeAll();
    EXPECT_EQ(CountNodes(RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui")), 2);
}

TEST_F(MemoryFile, MatchesReportsEachDisagreement)
{
    RMemoryDirectory* d = RMemoryDirectory::GetOrCreate("frig");
    RMemoryFile* f = d->GetOrCreateFile("frigcrui");
    RMemoryFile* other = RMemoryDirectory::GetOrCreate("corv")->GetOrCreateFile("corvfrig");
    RMemoryNode* n = f->GetOrCreateNode("Attack", 3, 2);
    EXPECT_TRUE(n->Matches("ATTACK", 3, 2, f));
    EXPECT_EQ(testdebug::text, "");
    // All five properties differ, and checking goes on after the first mismatch. In the messages
    // the node's own name, path and file come first, but for the two counts the argument does: 4
    // was asked for, 3 is stored.
    EXPECT_FALSE(n->Matches("Flee", 4, 1, other));
    EXPECT_EQ(testdebug::text, "Nodename Attack doesn't agree with Flee\n"
                               "NREwardParams 4 doesn't agree with 3\n"
                               "NHarmParams 1 doesn't agree with 2\n"
                               "Pathname frig doesn't agree with corv\n"
                               "Filename frigcrui doesn't agree with corvfrig\n");
}

TEST_F(MemoryFile, AverageErrorsCountOnlyUpdatedNodes)
{
    RMemoryFile* f = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    RMemoryNode* a = f->GetOrCreateNode("A", 1, 1);
    f->GetOrCreateNode("B", 1, 1);
    // -1 stands for no updates yet; a real average can't be negative because magnitudes are
    // summed.
    EXPECT_EQ(f->AverageRewardError(), -1.0);
    a->AddError(-1.0, 2.0);
    a->AddError(3.0, -4.0);
    // The magnitudes 1 and 3 average to 2, where signed errors would give 1; harm gives (2 + 4) /
    // 2 = 3. B has no updates and is left out, otherwise the file's average would fall to 1.
    EXPECT_EQ(a->AverageRewardError(), 2.0);
    EXPECT_EQ(f->AverageRewardError(), 2.0);
    EXPECT_EQ(f->AverageHarmError(), 3.0);
}

}  // namespace

}  // namespace ria_memory_test
