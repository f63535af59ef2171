// Writes the game's built-in key bindings as a binding set, through the game's own writer, so that
// the demo ships the "default.kbf" that the game would otherwise make on first entering space.
// Usage: kbfwrite FOLDER   (writes FOLDER/default.kbf)
#include "game/shell/key.h"
#include "tools/pack.h"
#include "zwk/db.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kbfwrite FOLDER\n");
        return 2;
    }
    // The game's files are written into a database's patch folder; an archive of one entry in a
    // scratch folder gives the database that makes FOLDER its patch folder.
    std::error_code ec;
    const std::filesystem::path scratch = std::filesystem::path(argv[1]) / ".kbfwrite";
    std::filesystem::create_directories(scratch, ec);
    std::vector<uint8_t> archive;
    const std::string packed = (scratch / "data.dat").string();
    DbDatabase* database = nullptr;
    if (pack::build_archive({{"x.txt", {'x'}, pack::Kind::Stored}}, archive, nullptr) &&
        pack::write_file(packed, archive)) {
        database = db_open_database(packed.c_str(), nullptr, argv[1], 0);
    }
    int written = 0;
    if (database != nullptr && db_use_database(database) == 0) {
        int* set = keyNewList(537);
        int* direct = keyNewList(264);
        int* shift = keyNewList(264);
        keyInstallDefaults(&set, &direct, &shift);
        written = keyWriteKbf("default.kbf", set, direct, shift);
        std::free(set);
        std::free(direct);
        std::free(shift);
        db_close_database(database);
    }
    std::filesystem::remove_all(scratch, ec);
    if (written == 0) {
        std::fprintf(stderr, "kbfwrite: cannot write %s/default.kbf\n", argv[1]);
        return 1;
    }
    return 0;
}
