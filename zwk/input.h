// Input pump: the calls the keyboard translator makes into it.
#pragma once

#include <cstdint>

void input_pump_messages();
uint32_t input_last_run_time();
void input_clear_key_repeat();
