#include "zwk/winmain.h"

int WinMain(int, char**)
{
    return 0;
}
