// LZSS decoding of a 16 MiB mixed file, packed whole and in 16384-byte blocks, beside zlib
// inflate of the same bytes; and opening 10,000 entries of a packed data file.
#include "tools/pack.h"
#include "zwk/db.h"
#include "zwk/lzss.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kMixedSize = 16u << 20;

// Text, model-like records of small numbers, runs and incompressible stretches, in turn.
const std::vector<uint8_t>& mixed()
{
    // Built once, on the first call, and then shared, so both decoders work on the same bytes. The
    // fixed seed makes the mixture repeatable, and the cost of generating it stays outside the
    // timed loops.
    static const std::vector<uint8_t> data = [] {
        std::mt19937 random(1234);
        const std::string words[] = {"shield ", "reactor ", "torpedo ", "bridge ", "sensor array ", "hull integrity ",
                                     "warp ",   "\r\n",     "= ",       "0.25 ",   "ship_",         "mission "};
        std::vector<uint8_t> out;
        out.reserve(kMixedSize);
        while (out.size() < kMixedSize) {
            switch (random() % 4) {
            case 0:
                for (int i = 0; i < 200; ++i) {
                    const std::string& w = words[random() % 12];
                    out.insert(out.end(), w.begin(), w.end());
                }
                break;
            case 1:
                // Each round adds 1,024 bytes in groups of four: two constant bytes, one below 64
                // and one that counts up. Neighbouring groups are alike but rarely equal.
                for (int i = 0; i < 256; ++i) {
                    const uint32_t v = random() % 64;
                    out.push_back(0);
                    out.push_back(uint8_t(v));
                    out.push_back(uint8_t(i));
                    out.push_back(0x3F);
                }
                break;
            case 2:
                // One run of 300 to 799 copies of a single byte, which is 0, 1 or 2.
                out.insert(out.end(), 300 + random() % 500, uint8_t(random() % 3));
                break;
            default:
                for (int i = 0; i < 256; ++i) {
                    out.push_back(uint8_t(random()));
                }
                break;
            }
        }
        // The last piece may overshoot the target, since the size is checked only between pieces;
        // this cuts it to exactly 16 MiB.
        out.resize(kMixedSize);
        return out;
    }();
    return data;
}

void BM_LzssDecode(benchmark::State& state)
{
    const bool blocks = state.range(0) != 0;
    const std::vector<uint8_t>& data = mixed();
    const std::vector<uint8_t> packed =
        blocks ? pack::encode_blocks(data.data(), data.size()) : pack::lzss_encode(data.data(), data.size());
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        if (!blocks) {
            benchmark::DoNotOptimize(lzss_unpack_memory(packed.data(), packed.size(), out.data(), out.size()));
        } else {
            // Two positions advance separately: in by the packed length of each block plus its two
            // header bytes, at by the fixed unpacked block size.
            size_t in = 0;
            for (size_t at = 0; at < data.size(); at += pack::kBlockSize) {
                // The last block may be shorter than the rest; the minimum keeps the decoder
                // inside out.
                const size_t len = std::min(pack::kBlockSize, data.size() - at);
                const unsigned h = (unsigned(packed[in]) << 8) | packed[in + 1];
                // The header is big-endian: the low 15 bits are the packed length and the top bit
                // marks a block stored as it is. Bytes 0x12 0x34 mean 4,660 packed bytes to
                // decode; 0xC0 0x00 means 16,384 bytes to copy, a full block that was stored.
                const size_t n = h & 0x7FFF;
                in += 2;
                if (h & 0x8000) {
                    std::memcpy(out.data() + at, packed.data() + in, n);
                } else {
                    lzss_unpack_memory(packed.data() + in, n, out.data() + at, len);
                }
                in += n;
            }
        }
        // Makes the compiler treat the output as read, so the writes to out cannot be dropped as
        // dead.
        benchmark::ClobberMemory();
    }
    // Compared after the loop, so the check adds nothing to the timing; it sees the output of the
    // last pass.
    if (out != data) {
        state.SkipWithError("decoded bytes differ");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // Packed size over original size, so smaller is better: 0.5 means the data shrank to half.
    state.counters["ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->ArgName("blocks")->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const std::vector<uint8_t>& data = mixed();
    // An upper bound for the buffer. compress2 replaces it with the length really used, and the
    // resize then trims the buffer to that.
    uLongf packed_size = compressBound(uLong(data.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
    packed.resize(packed_size);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        // Set again on every pass because uncompress takes the buffer's capacity from it and
        // overwrites it with the length produced.
        uLongf out_size = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &out_size, packed.data(), uLong(packed.size())));
        benchmark::ClobberMemory();
    }
    if (out != data) {
        state.SkipWithError("inflated bytes differ");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_DbFopen(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vh_bench_db";
    fs::create_directories(dir);
    const std::string dat = (dir / "many.dat").string();
    std::vector<pack::Input> inputs;
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%d/e%d.dat", i % 20, i);
        // Each entry holds its own number in two bytes, low byte first: entry 300 is f0/e300.dat
        // with bytes 44 and 1. The remainder spreads the 10,000 entries over 20 folders of 500.
        inputs.push_back({name, {uint8_t(i), uint8_t(i >> 8)}, pack::Kind::Stored});
        // The archive is built with forward slashes but the lookups use backslashes, so the timed
        // opens include whatever the database does to match the two forms.
        std::snprintf(name, sizeof name, "f%d\\e%d.dat", i % 20, i);
        names.emplace_back(name);
    }
    std::vector<uint8_t> file;
    pack::build_archive(inputs, file, nullptr);
    pack::write_file(dat, file);
    if (db_open_database(dat.c_str(), nullptr, nullptr, 0) == nullptr) {
        state.SkipWithError("cannot open the packed file");
        return;
    }
    for (auto _ : state) {
        for (const std::string& name : names) {
            // Nothing is read from the entry, so the figure is the cost of finding, opening and
            // closing it.
            DbFile* f = db_fopen(name.c_str(), "rb");
            benchmark::DoNotOptimize(f);
            db_fclose(f);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
    // The database is shut down before the folder that holds its file is deleted.
    db_shutdown();
    fs::remove_all(dir);
}
BENCHMARK(BM_DbFopen)->Unit(benchmark::kMillisecond);

}  // namespace
