// Data-path resolver: turns a data file's name ("thud.sdf", "main.int") into the relative path,
// with backslashes, under which the file database finds it. The extension selects the folder
// and sometimes a different stored extension; some kinds take a configured folder (config.h).
#pragma once

// Results stay valid for the rest of the run: each distinct result is kept once. Passing a
// result back in returns it unchanged. A result longer than kResolveMax characters is refused
// with the empty text.
const char* mainResolvePath(const char* name);
// Forgets every kept result; earlier results are invalid afterwards.
void mainResolvePathReset();

constexpr int kResolveMax = 259;

// The packed data file "data.dat" is in the current folder, whether or not it reads.
bool mainPackedDataPresent();
