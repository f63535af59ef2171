// The load and save screens' shared pieces: the colon-list reader of "savegame.sav" and the
// mission lists ("key:value" lines).
#pragma once

// Reads the file's "key:value" lines in order: values (the text after the first colon) and keys
// (the text before it) into arrays of separate copies, either output may be null. With checkFiles
// a line whose key names no file is skipped. Lines without a colon are skipped with a debug line.
// Returns the count; a file that does not open gives null arrays and 0.
int colonListRead(const char* fileName, char*** values, char*** keys, int* count, int checkFiles);
// Frees an array colonListRead made.
void colonListFree(char** list, int count);
