// For the fuzz targets whose readers open data files through the shell: the plain name resolver,
// tracked files and keyboard layout below take the place of the shell's own (include it in the
// target's one source file).
#pragma once

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "zwk/db.h"
#include "zwk/kb.h"

const char* mainResolvePath(const char* name)
{
    return name;
}

DbFile* trackedDbOpen(const char* name, const char* mode, const char*, int)
{
    return db_fopen(name, mode);
}

int trackedDbClose(DbFile* file)
{
    return db_fclose(file);
}

int keyboard_get_layout()
{
    return 0;
}
