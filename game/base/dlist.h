// The link steps of the game's intrusive doubly linked lists (records with next and prev fields
// and a head pointer).
#pragma once

namespace dlist {

// Puts e at the head of the list.
template <typename T>
void pushFront(T*& head, T* e)
{
    e->prev = nullptr;
    e->next = head;
    if (head != nullptr) {
        head->prev = e;
    }
    head = e;
}

// Takes e out of the list; its own links are left as they were. A record without a predecessor
// moves the head only when it is the head.
template <typename T>
void unlink(T*& head, T* e)
{
    if (e->prev != nullptr) {
        e->prev->next = e->next;
    } else if (head == e) {
        head = e->next;
    }
    if (e->next != nullptr) {
        e->next->prev = e->prev;
    }
}

}  // namespace dlist
