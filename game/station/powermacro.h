// Power macros: a ship's eight recorded power distributions (".pmc" text files: the player's copy
// in "macros", the shipped copy in the ship's own "macros" folder), and the file handling that the
// damage-control macros (".dmc") share with them.
#pragma once

struct DbFile;
struct Resource;
struct Ship;

constexpr int kMacroNameSize = 80;
constexpr int kPowerMacros = 8;

// Applies power macro n (0..7) of the ship: the user copy, else the shipped copy. Another n, a
// null ship or no file is reported and ignored; a bad line or an unknown system skips that line.
void loadPowerMacro(Ship* ship, int n);
// Records the ship's engineering rows as power macro n under the given name (the user copy,
// written whole before it replaces the old one). 1 when written.
int savePowerMacro(Ship* ship, int n, const char* name);
// The name of power macro n (the first line of its file, 79 characters at most, without its line
// end) into a buffer of kMacroNameSize bytes; empty when there is no such macro or no file.
void powerMacroName(char* buffer, Ship* ship, int n);

// The scale of the weapons station's tractor-beam slider; 8 unless set.
int engTractorSliderScale();
void engSetTractorSliderScale(int value);
// Switches the resource on when value reaches its powerLow, else off.
void resourceSwitchForPower(Resource* resource, float value);

// ---- Macro files, shared by power and damage-control macros (ext "pmc" or "dmc") ----

// "macros/<file>NN.<ext>" and "ships/<folder>/macros/<file>NN.<ext>", resolved; false when the
// ship has no file name.
bool macroPaths(const Ship* ship, int n, const char* ext, char* user, char* shipped, int size);
// Opens macro n for reading: the user copy, else the shipped copy (null when neither opens). The
// tried name goes to `opened` (kMacroPathSize bytes) when given.
constexpr int kMacroPathSize = 300;
DbFile* macroOpen(const Ship* ship, int n, const char* ext, char* opened);
// The first line of macro n without its line end; false (buffer emptied) when no file opens.
bool macroReadName(char* buffer, const Ship* ship, int n, const char* ext);
// Reads the next line into a kMacroNameSize buffer (a longer line's rest is dropped); false at
// the end of the file.
bool macroReadLine(char* line, DbFile* file);
// Removes the line end and splits a macro line at its first count - 1 colons, skipping blanks
// after each colon; false when the line has fewer fields.
bool macroSplit(char* line, char** fields, int count);
// Replaces the first line of macro n (user copy first, then shipped copy) with name and writes the
// whole result as the user copy. Macros without a file are not created. 1 when written.
int macroRewriteName(const Ship* ship, int n, const char* ext, const char* name);
// Applies macro n of `count` (range checked, a null ship refused, the user copy else the shipped
// copy): each entry line after the name line, comments skipped, goes to apply. `what` names the
// loader in its debug lines ("loadPowerMacro"). false when nothing was read.
using MacroEntryFn = void (*)(Ship* ship, char* line);
bool macroApply(Ship* ship, int n, int count, const char* ext, const char* what, MacroEntryFn apply);
// Records macro n of `count` as the user copy: the name line, then write's entries (false from
// write: a failed write). `what` names the saver in its debug lines. 1 when written.
using MacroWriteFn = bool (*)(DbFile* file, Ship* ship);
int macroSave(Ship* ship, int n, int count, const char* ext, const char* what, const char* name, MacroWriteFn write);
// Writing a macro's user copy: open a file beside it, write, then commit, which renames it over
// the old copy only when every write succeeded; a failed commit leaves the old copy.
DbFile* macroBeginWrite(const char* user);
int macroCommitWrite(DbFile* file, const char* user);
