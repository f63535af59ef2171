// Process entry: hands the argument vector to the platform library's entry point.
#include "zwk/winmain.h"

int main(int argc, char** argv)
{
    return WinMain(argc, argv);
}
