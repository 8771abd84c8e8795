// ObjectList: the doubly linked list with a cursor that holds every kind of
// engine record, and the handles that name records.
//
// A record never moves while it is in its list, so its address is its handle
// for as long as it is there. Inserted records are value-initialised: plain
// fields are zero, and a record that embeds a list of its own gets it empty;
// removing an element destroys the record with whatever it embeds.
#pragma once

#include <cube/engine.h>

#include <cstdint>
#include <initializer_list>

// ObjectHandle (<cube/engine.h>): the address of a record; 0 names no
// object. Handles are compared by value.

// The tag in the first field of the records that carry one.
enum ObjectKind : std::int32_t {
    KindMesh = 1,
    KindCamera = 4,
    KindLight = 5,
};

template <class T>
ObjectHandle HandleOf(const T* record) {
    return reinterpret_cast<ObjectHandle>(record);
}

template <class T>
class ObjectList {
public:
    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() {
        for (Node* chain : {head_, retired_}) {
            while (chain) {
                Node* next = chain->next;
                delete chain;
                chain = next;
            }
        }
    }

    // Unsets the cursor.
    void Rewind() {
        cursor_ = nullptr;
        cursorIndex_ = -1;
    }

    // Moves to the first element (cursor unset) or the next one; stays on
    // the last. Returns the record now under the cursor, or null when there
    // was no first or no next element.
    T* Advance() {
        if (cursor_ == nullptr) {
            if (head_ == nullptr) return nullptr;
            cursor_ = head_;
            cursorIndex_ = 0;
            return &cursor_->record;
        }
        if (cursor_->next == nullptr) return nullptr;
        cursor_ = cursor_->next;
        ++cursorIndex_;
        return &cursor_->record;
    }

    // Links a new, value-initialised record after the cursor (at the head when
    // the cursor is unset) and puts the cursor on it.
    T* InsertAfterCursor() {
        Node* node = new Node{};
        if (cursor_ == nullptr) {
            node->next = head_;
            if (head_) head_->prev = node;
            head_ = node;
        } else {
            node->prev = cursor_;
            node->next = cursor_->next;
            if (cursor_->next) cursor_->next->prev = node;
            cursor_->next = node;
        }
        if (node->next == nullptr) tail_ = node;
        cursor_ = node;
        ++cursorIndex_;
        ++count_;
        return &node->record;
    }

    // Removes the element under the cursor; the cursor goes to the previous
    // element. When the first element was removed, the cursor goes to the new
    // first element if keepPosition, else it is unset. Nothing happens while
    // the cursor is unset.
    void RemoveAtCursor(bool keepPosition) { delete Unlink(keepPosition); }

    // Unlinks the element under the cursor as RemoveAtCursor does, but keeps
    // its storage until the list itself goes: the record's address, which is
    // its handle, then names no other record for as long as the list lives.
    // For the objects a program removes, whose handles it may still hold.
    void RetireAtCursor(bool keepPosition) {
        Node* node = Unlink(keepPosition);
        if (node == nullptr) return;
        node->prev = nullptr;
        node->next = retired_;
        retired_ = node;
    }

    // Puts the cursor on element i (0-based), walking from whichever of the
    // head, the tail and the cursor is nearest. Out of range: cursor unset,
    // result null.
    T* SeekIndex(int i) {
        if (i < 0 || i >= count_) {
            Rewind();
            return nullptr;
        }
        Node* node = head_;
        int at = 0;
        if (count_ - 1 - i < i) {
            node = tail_;
            at = count_ - 1;
        }
        if (cursor_ && Distance(cursorIndex_, i) < Distance(at, i)) {
            node = cursor_;
            at = cursorIndex_;
        }
        for (; at < i; ++at) node = node->next;
        for (; at > i; --at) node = node->prev;
        cursor_ = node;
        cursorIndex_ = i;
        return &node->record;
    }

    int Count() const { return count_; }
    // Position of the cursor from the head; -1 when it is unset.
    int CursorIndex() const { return cursorIndex_; }
    // The record under the cursor, or null.
    T* Current() const { return cursor_ ? &cursor_->record : nullptr; }

private:
    struct Node {
        Node* prev = nullptr;
        Node* next = nullptr;
        T record{};
    };

    static int Distance(int a, int b) { return a < b ? b - a : a - b; }

    // Takes the element under the cursor out of the list and moves the
    // cursor as RemoveAtCursor says; null while the cursor is unset.
    Node* Unlink(bool keepPosition) {
        Node* node = cursor_;
        if (node == nullptr) return nullptr;
        if (node->prev) node->prev->next = node->next;
        else head_ = node->next;
        if (node->next) node->next->prev = node->prev;
        else tail_ = node->prev;
        --count_;
        if (node->prev) {
            cursor_ = node->prev;
            --cursorIndex_;
        } else if (keepPosition && head_) {
            cursor_ = head_;
            cursorIndex_ = 0;
        } else {
            cursor_ = nullptr;
            cursorIndex_ = -1;
        }
        return node;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    Node* retired_ = nullptr;  // unlinked by RetireAtCursor, freed with the list
    int cursorIndex_ = -1;
    int count_ = 0;
};

// Walks the list from its head to the record whose address is handle and
// leaves the cursor on it. Not found: null, with the cursor on the last
// element (unset when the list is empty or absent).
template <class T>
T* ResolveHandle(ObjectList<T>* list, ObjectHandle handle) {
    if (list == nullptr) return nullptr;
    list->Rewind();
    for (T* record = list->Advance(); record; record = list->Advance())
        if (HandleOf(record) == handle) return record;
    return nullptr;
}
