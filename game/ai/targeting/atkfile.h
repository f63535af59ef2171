// Attack-point files: a ship type's attack points stored beside its ship file (".atk"), read
// back on later runs and rewritten whenever they are missing, outdated or do not fit the ship.
// Big-endian: version 114, point count, then the point records.
#pragma once

#include <cstdint>

class AttackInfo;

constexpr int kAtkVersion = 114;

class AttackInfoList {
public:
    AttackInfoList() = default;
    ~AttackInfoList();
    AttackInfoList(const AttackInfoList&) = delete;
    AttackInfoList& operator=(const AttackInfoList&) = delete;

    AttackInfoList* next = nullptr;
    AttackInfoList* previous = nullptr;
    char fileName[128] = {};  // the resolved path of the type's file
    AttackInfo* head = nullptr;  // owned
    int32_t written = 0;         // computed here: written back when freed

    // Stores the name, cut to 127 characters.
    void SetFileName(const char* name);
    // 1 when the file was read to the end of its points (a count of 0 included); 0 when it is
    // missing, of another version, cut short or damaged (a negative count included). Points read
    // before a failure stay in the list, in the reverse order of the file.
    int Read();
    // Writes every point in list order; a file that cannot be opened is not written.
    void Write() const;
    void FreePoints();
};
