// mvewrite OUT.mve SCENE [--bits 8|16] [--audio]: writes one of the demo's procedural movies
// (test, credits, the monitor clips monitor, radar and readout, the transmission varan) in our
// movie format.
#include "tools/mvescenes.h"
#include "tools/write_file.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mvewrite OUT.mve test|credits|monitor|radar|readout|varan [--bits 8|16] [--audio]\n");
        return 2;
    }
    bool sixteen = false;
    bool audio = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bits") == 0 && i + 1 < argc) {
            sixteen = std::strcmp(argv[++i], "16") == 0;
        } else if (std::strcmp(argv[i], "--audio") == 0) {
            audio = true;
        } else {
            std::fprintf(stderr, "mvewrite: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const std::string scene = argv[2];
    if (!mvew::sceneKnown(scene)) {
        std::fprintf(stderr, "mvewrite: unknown scene %s\n", argv[2]);
        return 2;
    }
    if (!tools::write_file(argv[1], mvew::sceneMovie(scene, sixteen, audio))) {
        std::fprintf(stderr, "mvewrite: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
