/*
 * Exercises a file layer that serves names from a packed archive and from a directory of loose
 * files, where the loose copy wins. A test builds an archive with pack_files, puts loose files
 * under patch with write_disk, opens the database and compares what the db_ calls return. The
 * archive must exist before open() and is rewritten only once the databases are closed. Open
 * databases and files are state shared by the db_ calls, so TearDown shuts the layer down after
 * each test.
 */
#include "zwk/db.h"

#include "tools/pack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        b = uint8_t(random());
    }
    return out;
}

std::vector<uint8_t> text_bytes(size_t n)
{
    const std::string line = "The reactor hums; shields at 40%, warp core nominal.\r\n";
    std::vector<uint8_t> out;
    // Each round adds 55 bytes, the 54-byte line and a changing digit. For n = 100 two rounds give
    // 110 bytes and the resize cuts off 10.
    for (size_t i = 0; out.size() < n; ++i) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back(uint8_t('0' + i % 10));
    }
    out.resize(n);
    return out;
}

std::vector<uint8_t> bytes_of(const std::string& s)
{
    return {s.begin(), s.end()};
}

void write_disk(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct DbTest : ::testing::Test {
    fs::path dir;
    fs::path patch;
    std::string dat;

    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "db" / info->name();
        fs::remove_all(dir);
        patch = dir / "patch";
        fs::create_directories(patch);
        dat = (dir / "data.dat").string();
    }
    void TearDown() override { db_shutdown(); }

    void pack_files(const std::vector<pack::Input>& inputs)
    {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(pack::build_archive(inputs, file, &error)) << error;
        ASSERT_TRUE(pack::write_file(dat, file));
    }
    DbDatabase* open(bool with_patch = true)
    {
        // The patch path is passed with a trailing slash. The temporary string lives until the
        // call returns, so its pointer is valid during the call but not afterwards.
        return db_open_database(dat.c_str(), nullptr, with_patch ? (patch.string() + "/").c_str() : nullptr, 0);
    }
    std::vector<uint8_t> read_all(const char* name, const char* mode = "rb")
    {
        DbFile* f = db_fopen(name, mode);
        EXPECT_NE(f, nullptr) << name;
        if (f == nullptr) {
            return {};
        }
        // Asks for ten bytes more than the file holds, so the read must stop by itself. The
        // overshoot also makes db_feof report 1 for a loose file, which an exact read would not.
        std::vector<uint8_t> out(size_t(db_file_size(f)) + 10);
        out.resize(db_fread(out.data(), 1, out.size(), f));
        EXPECT_EQ(db_feof(f), 1);
        db_fclose(f);
        return out;
    }
};

TEST_F(DbTest, SmallestPackedFileMatchesTheLayout)
{
    pack_files({{"a.txt", bytes_of("abc"), pack::Kind::Stored}});
    // The three data bytes start at 95 and end the file: 95 + 3 = 98. A change to the archive's
    // layout shifts these numbers.
    EXPECT_EQ(fs::file_size(dat), 98u);
    ASSERT_NE(open(false), nullptr);
    DbEntry entry{};
    ASSERT_EQ(db_find_entry("A.TXT", &entry), 0);
    EXPECT_EQ(entry.flags, 0x20u);
    EXPECT_EQ(entry.offset, 95u);
    EXPECT_EQ(entry.size, 3u);
    EXPECT_EQ(read_all("a.txt"), bytes_of("abc"));
}

TEST_F(DbTest, AllEntryKindsRoundTrip)
{
    struct Data {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The sizes aim at block edges: 40000 bytes make blocks of 16384, 16384 and 7232, exact.bin
    // fills one block with nothing left over, and empty.txt has no data. Random bytes resist
    // packing, while the repeated text shrinks well.
    const Data data[] = {
        {"random.bin", random_bytes(40000, 1)}, {"text.txt", text_bytes(40000)}, {"empty.txt", {}},
        {"exact.bin", text_bytes(16384)},       {"small.txt", text_bytes(100)},
    };
    const pack::Kind kinds[] = {pack::Kind::Stored, pack::Kind::Whole, pack::Kind::Blocks};
    std::vector<pack::Input> inputs;
    for (pack::Kind kind : kinds) {
        for (const Data& d : data) {
            inputs.push_back({"k" + std::to_string(int(kind)) + "/" + d.name, d.bytes, kind});
        }
    }
    pack_files(inputs);
    ASSERT_NE(open(false), nullptr);
    for (pack::Kind kind : kinds) {
        for (const Data& d : data) {
            const std::string name = "k" + std::to_string(int(kind)) + "\\" + d.name;
            SCOPED_TRACE(name);
            EXPECT_EQ(read_all(name.c_str()), d.bytes);

            DbEntry info{};
            ASSERT_EQ(db_file_info(name.c_str(), &info), 0);
            EXPECT_EQ(info.flags, uint32_t(kind) | kDbPacked);
            EXPECT_EQ(info.size, d.bytes.size());

            std::vector<uint8_t> whole(d.bytes.size() + 1);
            ASSERT_EQ(db_open_packed_entry(name.c_str(), whole.data(), int32_t(whole.size())), 0);
            whole.resize(d.bytes.size());
            EXPECT_EQ(whole, d.bytes);

            // Byte by byte through the same path the number readers use.
            DbFile* f = db_fopen(name.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            std::vector<uint8_t> bytes;
            // A data byte of 0xFF must come back as 255. Returned as -1 it would end this loop
            // early and the comparison below would fail.
            for (int c = db_fgetc(f); c >= 0; c = db_fgetc(f)) {
                bytes.push_back(uint8_t(c));
            }
            EXPECT_EQ(bytes, d.bytes);
            db_fclose(f);
        }
    }
}

TEST_F(DbTest, LooseFileTakesPrecedenceAndIgnoresLetterCase)
{
    pack_files({{"maps/alpha.map", bytes_of("packed"), pack::Kind::Whole},
                {"maps/beta.map", bytes_of("beta"), pack::Kind::Whole}});
    // The spelling on disk differs from the packed name and from both names asked for, so finding
    // it takes a search that ignores case.
    write_disk(patch / "Maps" / "Alpha.MAP", bytes_of("loose"));
    ASSERT_NE(open(), nullptr);
    DbFile* f = db_fopen("maps\\alpha.map", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->flags & kDbLoose);
    db_fclose(f);
    EXPECT_EQ(read_all("MAPS/ALPHA.MAP"), bytes_of("loose"));
    EXPECT_EQ(read_all("maps\\beta.map"), bytes_of("beta"));
    DbEntry info{};
    ASSERT_EQ(db_file_info("maps\\alpha.map", &info), 0);
    EXPECT_EQ(info.flags, kDbLoose);
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(db_fopen("maps\\gamma.map", "rb"), nullptr);
}

TEST_F(DbTest, SeekingInsideBlockEntries)
{
    const auto data = text_bytes(40000);
    pack_files({{"big.txt", data, pack::Kind::Blocks}});
    ASSERT_NE(open(false), nullptr);
    DbFile* f = db_fopen("big.txt", "rb");
    ASSERT_NE(f, nullptr);
    struct Step {
        int32_t offset;
        int origin;
        int32_t expect_at;
    };
    // The order matters, because each db_fgetc moves the position on by one. After byte 39999 is
    // read the position is 40000, so -30000 from there lands on 10000. The offsets also jump back
    // across blocks and touch their edges: 16383 ends the first block and 32768 begins the third.
    const Step steps[] = {
        {20000, kDbSeekSet, 20000}, {100, kDbSeekSet, 100},     {-1, kDbSeekEnd, 39999}, {-30000, kDbSeekCur, 10000},
        {32768, kDbSeekSet, 32768}, {16383, kDbSeekSet, 16383}, {0, kDbSeekSet, 0},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(db_fseek(f, s.offset, s.origin), 0) << s.offset;
        EXPECT_EQ(db_ftell(f), s.expect_at);
        EXPECT_EQ(db_fgetc(f), data[size_t(s.expect_at)]) << s.expect_at;
    }
    // Seeking to the size itself is allowed and counts as end of file; one past it or below zero
    // is refused. The handle stays usable after a refusal.
    EXPECT_EQ(db_fseek(f, 40000, kDbSeekSet), 0);
    EXPECT_EQ(db_feof(f), 1);
    EXPECT_EQ(db_fgetc(f), -1);
    EXPECT_EQ(db_fseek(f, 40001, kDbSeekSet), -1);
    EXPECT_EQ(db_fseek(f, -1, kDbSeekSet), -1);
    db_rewind(f);
    std::vector<uint8_t> all(40000);
    EXPECT_EQ(db_fread(all.data(), 1, all.size(), f), all.size());
    EXPECT_EQ(all, data);
    db_fclose(f);
}

TEST_F(DbTest, TextModeFoldsCarriageReturnLineFeed)
{
    const auto bytes = bytes_of("a\r\nb\rc\r");
    for (pack::Kind kind : {pack::Kind::Stored, pack::Kind::Whole, pack::Kind::Blocks}) {
        pack_files({{"t.txt", bytes, kind}});
        ASSERT_NE(open(false), nullptr);
        DbFile* f = db_fopen("t.txt", "r");
        ASSERT_NE(f, nullptr);
        std::string got;
        int32_t after_line_feed = -1;
        for (int c = db_fgetc(f); c >= 0; c = db_fgetc(f)) {
            got.push_back(char(c));
            if (c == '\n') {
                after_line_feed = db_ftell(f);
            }
        }
        EXPECT_EQ(got, "a\nb\rc\r");
        // db_ftell counts bytes of the file, not characters delivered: a, CR and LF fill positions
        // 0 to 2, so it gives 3 after two characters. A CR without a following LF, even at the
        // very end, is kept.
        EXPECT_EQ(after_line_feed, 3);
        db_rewind(f);
        char line[16];
        ASSERT_NE(db_fgets(line, sizeof line, f), nullptr);
        EXPECT_STREQ(line, "a\n");
        db_fclose(f);
        db_close_all();
    }
}

TEST_F(DbTest, EndOfFileDiffersBetweenLooseAndPacked)
{
    pack_files({{"p.txt", bytes_of("xy"), pack::Kind::Stored}});
    write_disk(patch / "l.txt", bytes_of("xy"));
    ASSERT_NE(open(), nullptr);
    DbFile* p = db_fopen("p.txt", "rb");
    DbFile* l = db_fopen("l.txt", "rb");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(l, nullptr);
    uint8_t two[2];
    EXPECT_EQ(db_fread(two, 1, 2, p), 2u);
    EXPECT_EQ(db_fread(two, 1, 2, l), 2u);
    // A packed file reports its end once the last byte is read. A loose one does so only after a
    // read that finds nothing, as C streams do.
    EXPECT_EQ(db_feof(p), 1);
    EXPECT_EQ(db_feof(l), 0);
    EXPECT_EQ(db_fgetc(l), -1);
    EXPECT_EQ(db_feof(l), 1);
    EXPECT_EQ(db_ungetc('y', p), 'y');
    EXPECT_EQ(db_fgetc(p), 'y');
    db_fclose(p);
    db_fclose(l);
}

TEST_F(DbTest, WritingGoesToLooseFilesOnly)
{
    pack_files({{"p.txt", bytes_of("packed"), pack::Kind::Whole}});
    ASSERT_NE(open(false), nullptr);
    // Without a loose directory there is nowhere to write, so this open fails.
    EXPECT_EQ(db_fopen("new.txt", "w"), nullptr);
    db_close_all();
    ASSERT_NE(open(), nullptr);
    DbFile* p = db_fopen("p.txt", "rb");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(db_fwrite("zz", 1, 2, p), 0u);
    EXPECT_EQ(db_fputs("zz", p), -1);
    EXPECT_EQ(db_fputc('z', p), -1);
    EXPECT_EQ(db_fprintf(p, "%d", 1), -1);
    EXPECT_EQ(db_write_be16(p, 1), -1);
    db_fclose(p);

    DbFile* w = db_fopen("saves\\..\\..\\escape.txt", "w");
    EXPECT_EQ(w, nullptr);
    fs::create_directories(patch / "SaveGame");
    w = db_fopen("savegame\\slot1.sav", "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(db_write_be16(w, 0x1234), 0);
    EXPECT_EQ(db_write_be32(w, uint32_t(258)), 0);
    EXPECT_EQ(db_fprintf(w, "%s", "ok"), 2);
    db_fclose(w);
    EXPECT_TRUE(fs::exists(patch / "SaveGame" / "slot1.sav"));
    DbFile* r = db_fopen("SAVEGAME/SLOT1.SAV", "rb");
    ASSERT_NE(r, nullptr);
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    EXPECT_EQ(db_read_be16(r, &v16), 0);
    EXPECT_EQ(db_read_be32(r, &v32), 0);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(v32, 258u);
    uint8_t rest[2];
    EXPECT_EQ(db_read_bytes(r, rest, 2), 0);
    EXPECT_EQ(db_read_u8(r, rest), -1);
    db_fclose(r);
}

TEST_F(DbTest, NamesStayInsideTheDataTree)
{
    // Exists one level above patch, so the names that climb to it with .. fail because they are
    // refused and not because nothing is there. The @ prefix must not hide the climb behind it.
    write_disk(dir / "outside.txt", bytes_of("secret"));
    write_disk(patch / "inside.txt", bytes_of("fine"));
    ASSERT_NE(db_open_database(nullptr, nullptr, (patch.string() + "/").c_str(), 0), nullptr);
    for (const char* name : {"..\\outside.txt", "../outside.txt", "a\\..\\..\\outside.txt", "@..\\outside.txt",
                             "/etc/passwd", "\\etc\\passwd", "c:\\outside.txt"}) {
        EXPECT_EQ(db_fopen(name, "rb"), nullptr) << name;
        EXPECT_EQ(db_fopen(name, "w"), nullptr) << name;
        DbEntry info{};
        EXPECT_EQ(db_file_info(name, &info), -1) << name;
    }
    EXPECT_EQ(read_all(".\\INSIDE.TXT"), bytes_of("fine"));
    char path[256];
    ASSERT_TRUE(db_map_disk_path("", "x\\y.txt", path, sizeof path));
    EXPECT_STREQ(path, "x/y.txt");
    EXPECT_FALSE(db_map_disk_path("", "x\\y.txt", path, 4));
}

TEST_F(DbTest, DamagedEntriesAreErrors)
{
    // Random blocks are stored, so the forged block headers below still lie inside the entry.
    pack_files({{"blocks.txt", random_bytes(40000, 5), pack::Kind::Blocks},
                {"whole.txt", text_bytes(40000), pack::Kind::Whole}});
    ASSERT_NE(open(false), nullptr);
    DbEntry blocks{};
    DbEntry whole{};
    ASSERT_EQ(db_find_entry("BLOCKS.TXT", &blocks), 0);
    ASSERT_EQ(db_find_entry("WHOLE.TXT", &whole), 0);
    db_close_all();
    std::vector<uint8_t> original(fs::file_size(dat));
    std::ifstream(dat, std::ios::binary)
        .read(reinterpret_cast<char*>(original.data()), std::streamsize(original.size()));

    // Starts from the intact bytes each time, so one kind of damage does not carry over into the
    // next. The replacement must fit before the end of the file.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        auto copy = original;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + std::ptrdiff_t(at));
        pack::write_file(dat, copy);
    };
    // A stored block claiming 32767 bytes for a 16384-byte buffer.
    patched(blocks.offset, {0xFF, 0xFF});
    ASSERT_NE(open(false), nullptr);
    std::vector<uint8_t> out(40000);
    DbFile* f = db_fopen("blocks.txt", "rb");
    ASSERT_NE(f, nullptr);
    // Opening succeeds and the damage is found on reading. The read delivers nothing and sets end
    // of file, so a loop that reads until the end still stops.
    EXPECT_EQ(db_fread(out.data(), 1, out.size(), f), 0u);
    EXPECT_EQ(db_feof(f), 1);
    db_fclose(f);
    EXPECT_EQ(db_open_packed_entry("blocks.txt", out.data(), int32_t(out.size())), -1);
    db_close_all();

    // A packed block whose matches run on past 16384 bytes.
    std::vector<uint8_t> flood = {0x3F, 0xFF};
    // The header 3F FF has its top bit clear, so the block is packed, with a length of 0x3FFF =
    // 16383. A group takes 17 bytes, one zero byte and eight pairs; 963 groups fit and hold 7704
    // matches. Even at three bytes each they would produce 23112 bytes.
    for (int i = 0; i + 17 <= 0x3FFF; i += 17) {
        flood.push_back(0x00);
        for (int k = 0; k < 8; ++k) {
            flood.push_back(0x00);
            flood.push_back(0x0F);
        }
    }
    patched(blocks.offset, flood);
    ASSERT_NE(open(false), nullptr);
    f = db_fopen("blocks.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(db_fread(out.data(), 1, out.size(), f), 0u);
    db_fclose(f);
    db_close_all();

    // A whole entry whose data is cut off by the end of the file.
    auto cut = original;
    cut.resize(whole.offset + 10);
    pack::write_file(dat, cut);
    ASSERT_NE(open(false), nullptr);
    // The directory is intact, so the database opens. A Whole entry already fails at db_fopen,
    // unlike the damaged block entry above, which fails on reading.
    EXPECT_EQ(db_fopen("whole.txt", "rb"), nullptr);
    db_close_all();

    // A directory that is not one.
    pack::write_file(dat, random_bytes(200, 3));
    EXPECT_EQ(open(false), nullptr);
}

TEST_F(DbTest, OpenFileAndDatabaseLimits)
{
    pack_files({{"a.txt", bytes_of("abc"), pack::Kind::Stored}});
    DbDatabase* first = open(false);
    ASSERT_NE(first, nullptr);
    std::vector<DbFile*> files;
    for (int i = 0; i < 32; ++i) {
        files.push_back(db_fopen("a.txt", "rb"));
        ASSERT_NE(files.back(), nullptr);
    }
    EXPECT_EQ(db_fopen("a.txt", "rb"), nullptr);
    for (DbFile* f : files) {
        db_fclose(f);
    }
    for (int i = 1; i < kDbMaxDatabases; ++i) {
        ASSERT_NE(open(false), nullptr);
    }
    EXPECT_EQ(open(false), nullptr);
    EXPECT_EQ(db_count_databases(), kDbMaxDatabases);
    // Opening more databases leaves the current one in place. Closing it does not promote another,
    // so db_fopen fails although others are still open.
    EXPECT_EQ(db_get_current_database(), first);
    EXPECT_EQ(db_close_database(first), 0);
    EXPECT_EQ(db_close_database(first), -1);
    EXPECT_EQ(db_get_current_database(), nullptr);
    EXPECT_EQ(db_use_database(first), -1);
    EXPECT_EQ(db_fopen("a.txt", "rb"), nullptr);
    EXPECT_EQ(db_set_allocators(std::malloc, nullptr, std::free), -1);
}

TEST_F(DbTest, ListingsMergePackedAndLooseNames)
{
    pack_files({{"maps/b.map", bytes_of("b"), pack::Kind::Stored},
                {"maps/a.map", bytes_of("first line\nsecond"), pack::Kind::Whole},
                {"maps/x.txt", bytes_of("x"), pack::Kind::Stored},
                {"maps/deep/d.map", bytes_of("d"), pack::Kind::Stored},
                {"ships/obc/s.txt", bytes_of("s"), pack::Kind::Stored}});
    write_disk(patch / "maps" / "a.map", bytes_of("loose first\n"));
    write_disk(patch / "maps" / "a_very_long_loose_name.map", bytes_of("long\n"));
    fs::create_directories(patch / "maps" / "extra");
    ASSERT_NE(open(), nullptr);
    char** names = nullptr;
    char** lines = nullptr;
    // Loose and packed names are merged and sorted without regard to case. maps/a.map exists in
    // both places but appears once, with its packed name and the first line of the loose copy.
    // Files in deep are not included.
    ASSERT_EQ(db_list_files("maps\\*.map", &names, &lines, 32), 3);
    EXPECT_STREQ(names[0], "A.MAP");
    EXPECT_STREQ(names[1], "a_very_long_loose_name.map");
    EXPECT_STREQ(names[2], "B.MAP");
    EXPECT_STREQ(lines[0], "loose first");
    EXPECT_STREQ(lines[1], "long");
    db_free_file_list(&names, &lines);
    EXPECT_EQ(names, nullptr);
    // A refused pattern and one without matches look alike: a count of 0 and a null list. The
    // extension is compared whole, so .ma does not find .map.
    for (const char* bad : {"maps\\*.ma", "maps\\x*.map", "..\\*.map"}) {
        EXPECT_EQ(db_list_files(bad, &names, nullptr, 0), 0) << bad;
        EXPECT_EQ(names, nullptr);
    }

    char** dirs = nullptr;
    // Archive folders are listed at all depths, and SHIPS appears although no file lies directly
    // in it. The loose maps/extra is absent here but does show up when maps itself is listed, with
    // names relative to it.
    ASSERT_EQ(db_list_dirs(".", &dirs), 4);
    // The count sits in an int 16 bytes before the first pointer, so dirs is not the start of its
    // memory block and must go back through db_free_dir_list.
    EXPECT_EQ(reinterpret_cast<int*>(reinterpret_cast<uint8_t*>(dirs) - 16)[0], 4);
    std::vector<std::string> got(dirs, dirs + 4);
    EXPECT_EQ(got, (std::vector<std::string>{"MAPS", "MAPS\\DEEP", "SHIPS", "SHIPS\\OBC"}));
    db_free_dir_list(&dirs);
    ASSERT_EQ(db_list_dirs("maps", &dirs), 2);
    EXPECT_STREQ(dirs[0], "DEEP");
    EXPECT_STREQ(dirs[1], "extra");
    db_free_dir_list(&dirs);
    EXPECT_EQ(dirs, nullptr);
}

TEST_F(DbTest, NameHashSkipsNamesNotOnDisk)
{
    pack_files({{"a.txt", bytes_of("packed"), pack::Kind::Stored}});
    // Has to come before open(), which walks the disk names and fills the bitmap.
    db_enable_name_hash();
    ASSERT_NE(open(), nullptr);
    // Appears on disk after the walk: the bitmap still says "not there".
    write_disk(patch / "a.txt", bytes_of("loose"));
    EXPECT_EQ(read_all("a.txt"), bytes_of("packed"));
    // Only the part after the last separator counts: adding x\a.txt is enough for a.txt to be
    // looked for on disk again.
    EXPECT_EQ(db_hash_add_name("x\\a.txt", '\\'), 0);
    EXPECT_EQ(read_all("a.txt"), bytes_of("loose"));
    fs::remove(patch / "a.txt");
    EXPECT_EQ(db_rehash_all(), 0);
    EXPECT_EQ(read_all("a.txt"), bytes_of("packed"));
}

TEST_F(DbTest, ReadProgressSplitsLargeReads)
{
    // A lambda without captures can serve as a plain function pointer, so the list it fills is
    // static. It is cleared because it outlives one run.
    static std::vector<int32_t> calls;
    calls.clear();
    const auto data = random_bytes(40000, 9);
    pack_files({{"r.bin", data, pack::Kind::Blocks}});
    ASSERT_NE(open(false), nullptr);
    db_set_read_progress([](int32_t bytes) { calls.push_back(bytes); }, 10000);
    EXPECT_EQ(read_all("r.bin"), data);
    // read_all asks for 40010 bytes, but only the 40000 present are split into steps, so there is
    // no fifth call for the other ten.
    EXPECT_EQ(calls, (std::vector<int32_t>{10000, 10000, 10000, 10000}));
    int32_t stored = 0;
    int32_t size = 0;
    uint8_t* buffer = nullptr;
    ASSERT_EQ(db_load_file("r.bin", &stored, &size, &buffer), 0);
    EXPECT_EQ(size, 40000);
    // Random blocks are stored unpacked with a header before each, so the entry takes more room
    // than its contents.
    EXPECT_GT(stored, 40000);
    db_free_buffer(buffer);
}

TEST_F(DbTest, DirectoryReadThroughTheDatabaseItself)
{
    pack_files({{"a.txt", bytes_of("abc"), pack::Kind::Stored}, {"sub/b.txt", bytes_of("b"), pack::Kind::Stored}});
    fs::copy_file(dat, patch / "inner.dat");
    ASSERT_NE(db_open_database(nullptr, nullptr, (patch.string() + "/").c_str(), 0), nullptr);
    DbFile* f = db_fopen("inner.dat", "rb");
    ASSERT_NE(f, nullptr);
    AssocArray folders{};
    ASSERT_EQ(assoc_array_init(&folders, 0, 40, nullptr), 0);
    // The root folder's key is empty, which the database's line reader cannot deliver.
    EXPECT_EQ(assoc_array_db_read(f, &folders, nullptr), -1);
    assoc_array_free(&folders);
    db_fclose(f);
}

}  // namespace
