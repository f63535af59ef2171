// Text star-system files (".qvs"): one QV system per file, read once at start-up into its row of
// the QV systems (galaxy.h), with its bodies, their terrain effects and extra lines. Problems go
// to the debug output; the line in question is skipped or half applied, never the game stopped.
#pragma once

struct DbFile;
struct QVBody;
struct QVSystem;

// Reads the open file to its end or its first empty line into QV system number row and the
// system index. The caller opens and closes the file.
void spaceParseSystemText(DbFile* file, int row);

// Free what a body or a system record owns (strings, lists, arrays; not ships or models).
void spaceFreeQVBody(QVBody* body);
void spaceFreeQVSystemRecord(QVSystem* system);
