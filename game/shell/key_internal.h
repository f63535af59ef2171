// What the binding files of the key module share with its core.
#pragma once

void key_set_kind(int function, int kind);
void key_take_maps(int* direct, int* shift);
void key_clear_stack_and_maps();
void key_set_defaults_in_use(int value);
