/*
 * Keeps a title buffer and two singly linked lists of heap blocks in file-level state that all the
 * functions here share. Adding copies the caller's strings into a new block and hangs it on the
 * tail, so the caller keeps its own text. Readers get pointers straight into the lists, which hold
 * only until the matching clear or a reset frees the blocks.
 */
#include "game/base/debrief.h"

#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kStartTitle = "Mission 0 - Mission name";

char g_title[kDebriefTitleMax + 1] = "Mission 0 - Mission name";
DebriefBlock* g_debrief = nullptr;
DebriefBlock* g_objectives = nullptr;

char* copyText(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text) + 1;
    auto* out = static_cast<char*>(std::malloc(n));
    if (out != nullptr) {
        std::memcpy(out, text, n);
    }
    return out;
}

// Steps from the head pointer to each next field in turn, so an empty list and a filled one end in
// the same store.
void append(DebriefBlock** list, DebriefBlock* block)
{
    while (*list != nullptr) {
        list = &(*list)->next;
    }
    *list = block;
}

// Takes over file and frees it when the block can't be allocated. calloc leaves next null, which
// append needs to end the list.
DebriefBlock* newBlock(const char* text, char* file, int32_t value)
{
    auto* block = static_cast<DebriefBlock*>(std::calloc(1, sizeof(DebriefBlock)));
    if (block == nullptr) {
        debug_print("mainAddDebriefBlock: out of memory\n");
        std::free(file);
        return nullptr;
    }
    block->text = copyText(text);
    block->file = file;
    block->value = value;
    return block;
}

void freeList(DebriefBlock** list)
{
    DebriefBlock* block = *list;
    while (block != nullptr) {
        DebriefBlock* next = block->next;
        std::free(block->text);
        std::free(block->file);
        std::free(block);
        block = next;
    }
    *list = nullptr;
}

}  // namespace

void mainSetDebriefTitle(const char* text)
{
    if (text != nullptr) {
        std::snprintf(g_title, sizeof g_title, "%s", text);
    }
}

const char* mainGetDebriefTitle()
{
    return g_title;
}

void mainAddDebriefBlock(const char* text, const char* soundName)
{
    // The joined name is a temporary, so it is copied to the heap, where freeList can later free
    // it: "alarm" becomes "alarm.scd".
    char* file = soundName != nullptr ? copyText((std::string(soundName) + ".scd").c_str()) : nullptr;
    if (DebriefBlock* block = newBlock(text, file, 0)) {
        append(&g_debrief, block);
    }
}

void mainAddObjectiveBlock(const char* text, int32_t value)
{
    if (DebriefBlock* block = newBlock(text, nullptr, value)) {
        append(&g_objectives, block);
    }
}

const DebriefBlock* mainGetDebriefBlocks()
{
    return g_debrief;
}

const DebriefBlock* mainGetObjectiveBlocks()
{
    return g_objectives;
}

void mainClearDebriefBlocks()
{
    freeList(&g_debrief);
}

void mainClearObjectiveBlocks()
{
    freeList(&g_objectives);
}

void mainResetDebrief()
{
    mainClearDebriefBlocks();
    mainClearObjectiveBlocks();
    std::snprintf(g_title, sizeof g_title, "%s", kStartTitle);
}
