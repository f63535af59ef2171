/*
 * Keeps a log of message texts and, separately, how many of the newest ones are still on display.
 * Texts sit in a linked list, newest first; each displayed line is represented by a timed event
 * whose expiry shortens the display by one. The two are not linked: adding a text does not show
 * it, and the visible texts are found by taking as many of the newest as there are events.
 * historyInit must run before texts are stored, and historyShutdown releases everything.
 */
#include "game/base/history.h"

#include "game/base/eventq.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDefaultLifetimeMs = 5000;

struct Node {
    char* text;
    Node* next;
};

struct State {
    Node* head = nullptr;  // sentinels; the list runs newest to oldest between them
    Node* tail = nullptr;
    int count = 0;
    int max_length = 0;
    // Entries from 0 to visible_count - 1 are pending events; the rest of the array is null.
    TimedEvent** visible = nullptr;  // oldest first
    int visible_capacity = 0;
    int visible_count = 0;
    int lifetime_ms = kDefaultLifetimeMs;
    int default_lifetime_ms = kDefaultLifetimeMs;
};

State g;

char* copy_text(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

void drop_oldest_visible()
{
    if (g.visible_count <= 0) {
        return;
    }
    std::memmove(g.visible, g.visible + 1, sizeof(TimedEvent*) * (g.visible_capacity - 1));
    g.visible[g.visible_capacity - 1] = nullptr;
    --g.visible_count;
}

// Removes the front entry whichever event fired, which relies on lines running out in the order
// they were shown.
void expire_line(void* /*data*/)
{
    drop_oldest_visible();
}

// The array grows but does not shrink, and if memory runs out the old one stays in use.
bool grow_visible(int capacity)
{
    if (capacity <= g.visible_capacity) {
        return true;
    }
    auto* grown = static_cast<TimedEvent**>(std::realloc(g.visible, sizeof(TimedEvent*) * capacity));
    if (grown == nullptr) {
        return false;
    }
    for (int i = g.visible_capacity; i < capacity; ++i) {
        grown[i] = nullptr;
    }
    g.visible = grown;
    g.visible_capacity = capacity;
    return true;
}

// The newest n texts, copied oldest first.
char** copy_newest(int n, int* count)
{
    *count = 0;
    if (n <= 0 || g.head == nullptr) {
        return nullptr;
    }
    // The caller owns the array and its strings, both allocated with malloc. An entry is null if
    // its copy failed.
    auto** out = static_cast<char**>(std::malloc(sizeof(char*) * n));
    if (out == nullptr) {
        return nullptr;
    }
    // Fills from the back: for n 3 and the newest texts D, C, B it sets out[2], out[1], out[0]. n
    // must not exceed the number of stored texts, or the front entries would stay unset; both
    // callers ensure this.
    int i = n - 1;
    for (Node* node = g.head->next; node != g.tail && i >= 0; node = node->next, --i) {
        out[i] = copy_text(node->text);
    }
    *count = n;
    return out;
}

}  // namespace

void historyInit(int visibleCapacity, int maxLength, int lifetimeSeconds)
{
    historyShutdown();
    g.head = new Node{nullptr, nullptr};
    g.tail = new Node{nullptr, nullptr};
    g.head->next = g.tail;
    g.count = 0;
    g.max_length = maxLength;
    g.visible_count = 0;
    grow_visible(visibleCapacity);
    // The default survives a shutdown, so a lifetime accepted earlier by historyConfigure applies
    // again here when none is given.
    g.lifetime_ms = lifetimeSeconds <= 0 ? g.default_lifetime_ms : lifetimeSeconds * 1000;
}

void historyAdd(const char* text)
{
    if (g.head == nullptr || text == nullptr) {
        return;
    }
    char* copy = copy_text(text);
    if (copy == nullptr) {
        return;
    }
    g.head->next = new Node{copy, g.head->next};
    ++g.count;
    // With a maximum of 100 the hundredth text pushes out the oldest, leaving 99. One removal per
    // call is enough because the maximum does not shrink while texts are stored.
    if (g.count >= g.max_length) {
        Node* before = g.head;
        // The list has no backward links, so reaching the node before the oldest takes a walk
        // through it.
        while (before->next != g.tail && before->next->next != g.tail) {
            before = before->next;
        }
        Node* oldest = before->next;
        if (oldest != g.tail) {
            before->next = g.tail;
            std::free(oldest->text);
            delete oldest;
            --g.count;
        }
    }
}

void historyShow()
{
    if (g.visible_capacity <= 0) {
        return;
    }
    if (g.visible_count == g.visible_capacity) {
        // Cancels the event before its entry goes; otherwise it would still fire later and take a
        // newer line off the display.
        eventQueueRemove(g.visible[0]);
        drop_oldest_visible();
    }
    TimedEvent* event = eventQueueAdd(expire_line, nullptr, static_cast<uint32_t>(g.lifetime_ms), __FILE__, __LINE__);
    if (event == nullptr) {
        return;
    }
    g.visible[g.visible_count] = event;
    ++g.visible_count;
}

void historyShowLines(int n)
{
    for (int i = 0; i < n; ++i) {
        historyShow();
    }
}

char** historyGetAll(int* count)
{
    return copy_newest(g.count, count);
}

char** historyGetVisible(int* count)
{
    // More lines can be shown than texts are stored, so the smaller number counts.
    const int n = g.visible_count < g.count ? g.visible_count : g.count;
    return copy_newest(n, count);
}

int historyIsEmpty()
{
    return g.count == 0 ? 1 : 0;
}

double historyGetLifetime()
{
    return g.lifetime_ms * 0.001;
}

void historyConfigure(int visibleCapacity, int maxLength, float lifetimeSeconds)
{
    grow_visible(visibleCapacity);
    if (maxLength > g.max_length) {
        g.max_length = maxLength;
    }
    // A lifetime outside 0.5 to 10 seconds falls back to 5 seconds and leaves the stored default
    // unchanged.
    if (lifetimeSeconds >= 0.5f && lifetimeSeconds <= 10.0f) {
        g.lifetime_ms = static_cast<int>(lifetimeSeconds * 1000.0f);
        g.default_lifetime_ms = g.lifetime_ms;
    } else {
        g.lifetime_ms = kDefaultLifetimeMs;
    }
}

// Pending events are cancelled as well, since they would otherwise shorten the display of lines
// shown later. The sentinels and the array remain for further use.
void historyClear()
{
    for (int i = 0; i < g.visible_count; ++i) {
        eventQueueRemove(g.visible[i]);
        g.visible[i] = nullptr;
    }
    g.visible_count = 0;
    if (g.head != nullptr) {
        Node* node = g.head->next;
        while (node != g.tail) {
            Node* next = node->next;
            std::free(node->text);
            delete node;
            node = next;
        }
        g.head->next = g.tail;
    }
    g.count = 0;
}

void historyShutdown()
{
    // Has to come first, as it still reads the event array and the sentinels freed below.
    historyClear();
    delete g.head;
    delete g.tail;
    g.head = nullptr;
    g.tail = nullptr;
    std::free(g.visible);
    g.visible = nullptr;
    g.visible_capacity = 0;
}

int historyVisibleCount()
{
    return g.visible_count;
}
