// Stand-ins for the input pump's calls that the keyboard translator makes, for test programs that
// link the translator without the pump. Weak: the pump's own definitions win wherever linked.
#include "zwk/input.h"

__attribute__((weak)) void input_pump_messages() {}

__attribute__((weak)) uint32_t input_last_run_time()
{
    return 0;
}

__attribute__((weak)) void input_clear_key_repeat() {}
