/*
 * Stores each announcement text as a string pool index in the ship's record slots; setting a
 * record gives up its old entries first, and reading turns a slot back into text.
 */
#include "game/ship/ship_messages.h"

#include "game/base/strings.h"
#include "game/ship/ship.h"

namespace {

void release(Ship* ship, int record)
{
    for (int32_t& slot : ship->messageRecords[record]) {
        if (slot != 0) {
            strmgrReleaseString(slot - 1);
            // Clearing the slot makes a repeated release skip it, so no pool entry is given back
            // twice.
            slot = 0;
        }
    }
}

void set_record(Ship* ship, int record, const char* first, const char* second, const char* third)
{
    if (ship == nullptr) {
        return;
    }
    release(ship, record);
    const char* texts[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        const int index = texts[i] != nullptr ? strmgrAddString(texts[i]) : -1;
        // Slots hold index plus one: pool index 0 is stored as 1, and a null text's -1 becomes 0,
        // the empty mark that shipNew's zeroed memory already carries.
        ship->messageRecords[record][i] = index + 1;
    }
}

}  // namespace

void shipSetDeathMsg(Ship* ship, const char* first, const char* second, const char* third)
{
    set_record(ship, kShipDeathRecord, first, second, third);
}

void shipSetDisabledMsg(Ship* ship, const char* first, const char* second, const char* third)
{
    set_record(ship, kShipDisabledRecord, first, second, third);
}

const char* shipGetMessageText(const Ship* ship, int record, int i)
{
    if (ship == nullptr || record < 0 || record > 1 || i < 0 || i > 2) {
        return nullptr;
    }
    const int32_t slot = ship->messageRecords[record][i];
    return slot != 0 ? strmgrGetString(slot - 1) : nullptr;
}

// Needs a non-null ship, and must run before shipFree zeroes the record, which would lose the
// indices.
void shipFreeMessageRecords(Ship* ship)
{
    release(ship, kShipDeathRecord);
    release(ship, kShipDisabledRecord);
}
