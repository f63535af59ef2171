// The point manager's two doubly linked lists (puffs and emitters) share their link steps.
#pragma once

namespace pointmgr_list {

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

// Takes e out of the list; its own links are left as they were.
template <typename T>
void unlink(T*& head, T* e)
{
    if (e->prev != nullptr) {
        e->prev->next = e->next;
    } else {
        head = e->next;
    }
    if (e->next != nullptr) {
        e->next->prev = e->prev;
    }
}

}  // namespace pointmgr_list
