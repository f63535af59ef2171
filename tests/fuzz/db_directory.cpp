// libFuzzer target: a packed data file of arbitrary bytes is opened, and every entry its
// directory names is opened, read, sought in and closed. Damage must give errors, never a crash.
// Fuzz layers: zwk
#include "zwk/db.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <random>

// Writes the input to a scratch file, opens that as the database and walks its folder table,
// rebuilding each name from the folder and file keys so that lookup by name is exercised too.
// Wildcard and directory listings follow, and the shutdown closes the database before the next
// input rewrites the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input's file, removed when the fuzzer exits.
    static const struct Scratch {
        // The random suffix keeps fuzzers running side by side from overwriting each other's file.
        std::string path = "/tmp/vh_fuzz_db_" + std::to_string(std::random_device{}()) + ".dat";
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    DbDatabase* database = db_open_database(path.c_str(), nullptr, nullptr, 0);
    if (database == nullptr) {
        return 0;
    }
    uint8_t buffer[4096];
    for (int i = 0; i < database->folders.count; ++i) {
        const AssocArray& files = database->files[i];
        // The folder table and the file lists run in parallel, so one index serves both. The cap
        // of 64 files bounds the work per folder.
        for (int j = 0; j < files.count && j < 64; ++j) {
            std::string name = std::string(database->folders.entries[i].key) + "\\" + files.entries[j].key;
            // An empty folder key gives "\A.TXT", which becomes "A.TXT".
            if (name[0] == '\\') {
                name.erase(0, 1);
            }
            for (const char* mode : {"rb", "r"}) {
                DbFile* file = db_fopen(name.c_str(), mode);
                if (file == nullptr) {
                    continue;
                }
                int rounds = 0;
                // Stops after 64 reads, at most 256 KiB, however long the entry claims to be.
                while (db_fread(buffer, 1, sizeof buffer, file) > 0 && ++rounds < 64) {
                }
                db_fseek(file, db_file_size(file) / 2, kDbSeekSet);
                db_fgetc(file);
                db_fseek(file, 1, kDbSeekSet);
                char line[64];
                db_fgets(line, sizeof line, file);
                db_fclose(file);
            }
            if (i == 0 && j == 0) {
                DbEntry info{};
                // The size comes from the input, so it is capped at 1 MiB before it sizes an
                // allocation.
                if (db_file_info(name.c_str(), &info) == 0 && info.size <= 1u << 20) {
                    std::string whole(info.size, '\0');
                    db_open_packed_entry(name.c_str(), whole.data(), int32_t(whole.size()));
                }
            }
        }
    }
    char** names = nullptr;
    if (db_list_files("*.TXT", &names, nullptr, 0) > 0) {
        db_free_file_list(&names, nullptr);
    }
    char** dirs = nullptr;
    if (db_list_dirs(".", &dirs) > 0) {
        db_free_dir_list(&dirs);
    }
    db_shutdown();
    return 0;
}
