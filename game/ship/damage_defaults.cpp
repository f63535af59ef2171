/*
 * Keeps the named default damage parameters in a singly linked list that owns its records.
 * Defining one splits a colon-separated line, refuses short lines and names already present, and
 * appends a heap record; lookups walk the list from the front. Pointers handed out stay valid
 * until the whole list is freed.
 */
#include "game/ship/damage_defaults.h"

#include "game/ship/resource.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

RDamageParameterDefault* g_defaults = nullptr;

}  // namespace

int resourceDefineDamageParameters(const char* text)
{
    char copy[256];
    // strtok_r writes into its input, so the split runs on a copy; text beyond 255 characters is
    // cut, and null becomes an empty line that fails the field count.
    std::snprintf(copy, sizeof copy, "%s", text != nullptr ? text : "");
    char* fields[4] = {};
    int n = 0;
    char* save = nullptr;
    for (char* t = strtok_r(copy, ":", &save); t != nullptr && n < 4; t = strtok_r(nullptr, ":", &save)) {
        fields[n++] = strTrim(t);
    }
    if (n < 4) {
        debug_print("%s has insufficient arguments.\n", n > 0 ? fields[0] : "");
        return 0;
    }
    if (resourceFindDamageParameters(fields[0]) != nullptr) {
        debug_print("***  Warning:  duplicate definition of damage parameter %s ignored.\n", fields[0]);
        return 0;
    }
    auto* d = new RDamageParameterDefault{};
    std::snprintf(d->name, sizeof d->name, "%.63s", fields[0]);
    d->damageHurtsParent = static_cast<float>(std::atof(fields[1]));
    d->parentDamageHurtsMe = static_cast<float>(std::atof(fields[2]));
    d->parentDamageControlHelpsMe = static_cast<float>(std::atof(fields[3]));
    // The walk stops on the null link itself, so an empty list and a filled one are extended in
    // the same way.
    RDamageParameterDefault** tail = &g_defaults;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = d;
    return 1;
}

const RDamageParameterDefault* resourceFindDamageParameters(const char* name)
{
    for (const RDamageParameterDefault* d = g_defaults; d != nullptr && name != nullptr; d = d->next) {
        if (strcasecmp(d->name, name) == 0) {
            return d;
        }
    }
    return nullptr;
}

void resourceFreeDamageParameters()
{
    while (g_defaults != nullptr) {
        RDamageParameterDefault* next = g_defaults->next;
        delete g_defaults;
        g_defaults = next;
    }
}
