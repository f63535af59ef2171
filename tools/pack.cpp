// pack: writes a packed data file ("data.dat", "music.dat") from a folder. Entries are stored,
// packed whole or packed in 16384-byte blocks; by default each file gets the kind that suits it.
#include "tools/pack.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    pack::Kind kind = pack::Kind::Auto;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-k") == 0) {
        const char* k = argv[arg + 1];
        if (std::strcmp(k, "stored") == 0) {
            kind = pack::Kind::Stored;
        } else if (std::strcmp(k, "whole") == 0) {
            kind = pack::Kind::Whole;
        } else if (std::strcmp(k, "blocks") == 0) {
            kind = pack::Kind::Blocks;
        } else if (std::strcmp(k, "auto") != 0) {
            std::fprintf(stderr, "pack: unknown kind %s\n", k);
            return 2;
        }
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "Usage: %s [-k auto|stored|whole|blocks] OUTPUT FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<pack::Input> inputs;
    std::vector<std::string> folders;
    std::vector<uint8_t> file;
    std::string error;
    if (!pack::collect_folder(argv[arg + 1], kind, inputs, folders, &error) ||
        !pack::build_archive(inputs, file, &error, folders)) {
        std::fprintf(stderr, "pack: %s\n", error.c_str());
        return 1;
    }
    if (!pack::write_file(argv[arg], file)) {
        std::fprintf(stderr, "pack: cannot write %s\n", argv[arg]);
        return 1;
    }
    std::printf("pack: %zu files, %zu bytes written to %s\n", inputs.size(), file.size(), argv[arg]);
    return 0;
}
