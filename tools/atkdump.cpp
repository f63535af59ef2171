// atkdump: prints an attack-point file (".atk"): each point's position, nearest spot and mount
// lists, then its target entries as index paths.
// Usage: atkdump file.atk
#include "game/ai/targeting/atkfile.h"
#include "game/ai/targeting/attackpoint.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int toStdout(const char* text)
{
    return std::fputs(text, stdout);
}

void printPath(const int32_t* path)
{
    std::printf("(%d %d %d %d)", path[0], path[1], path[2], path[3]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: atkdump file.atk\n");
        return 2;
    }
    const std::filesystem::path file(argv[1]);
    // A bare name such as "a.atk" has no parent path, so the current folder stands in;
    // "data/a.atk" splits into folder "data" and name "a.atk".
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    if (db_open_database(nullptr, nullptr, folder.c_str(), 0) == nullptr) {
        std::fprintf(stderr, "atkdump: cannot open %s\n", folder.c_str());
        return 1;
    }
    AttackInfoList list;
    list.SetFileName(file.filename().c_str());
    // The result is kept rather than acted on at once: points that were read before a failure are
    // still listed, and only the closing line and the exit status tell the difference.
    const int complete = list.Read();
    int points = 0;
    // The reader keeps the points newest first; print them in file order.
    std::vector<const AttackInfo*> order;
    for (const AttackInfo* a = list.head; a != nullptr; a = a->next) {
        // Inserting at the front turns the chain 3, 2, 1 into 1, 2, 3. The vector borrows the
        // nodes, which the list still owns, so it must not be followed after FreePoints.
        order.insert(order.begin(), a);
    }
    // Set only after Read has returned, so debug text from the reading does not pass through
    // toStdout into the listing.
    debug_set_output(toStdout);
    for (const AttackInfo* a : order) {
        std::printf("Point %d\n", points++);
        a->Print(nullptr);
        std::printf("  Nearest spot ");
        printPath(a->nearestPath);
        std::printf(" location %d polygon %d\n", a->nearestLocation, a->nearestPolygon);
        for (const RTargetInfo* e = a->entries; e != nullptr; e = e->next) {
            std::printf("  Entry ");
            printPath(e->path);
            std::printf(" location %d polygon %d shield %d\n", e->location, e->polygon, e->shield);
        }
    }
    std::printf("%d points%s\n", points, complete != 0 ? "" : " (the file is missing, outdated or damaged)");
    list.FreePoints();
    db_shutdown();
    return complete != 0 ? 0 : 1;
}
