// Process entry: hands the argument vector to the platform library's entry point.
#include "zwk/winmain.h"

int main(int argc, char** argv)
{
    // The entry point answers 1 when the game ran and 0 when start-up stopped early; on this
    // system a run that ended in order exits with 0.
    return WinMain(argc, argv) == 1 ? 0 : 1;
}
