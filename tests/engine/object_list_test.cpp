/*
 * Tests for ObjectList, a list whose position is a single cursor. Advance, SeekIndex and
 * ResolveHandle move that cursor, and InsertAfterCursor and RemoveAtCursor act at it. A cursor
 * index of -1 means unset: Advance then starts at the head, and an insert goes in before the first
 * item. The cases check where the cursor ends after each operation, that records start zeroed and
 * keep their address, and that a record's embedded list is freed with it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/object_list.h"

namespace {

struct Item {
    int value;
};

// A list of n items with values 0..n-1, cursor left on the last.
void Fill(ObjectList<Item>& list, int n) {
    // Each insert leaves the cursor on the new item, so the items go in in order, and an insert
    // into an empty list works too.
    for (int i = 0; i < n; ++i) list.InsertAfterCursor()->value = i;
}

std::vector<int> Values(ObjectList<Item>& list) {
    // Walking the list moves the cursor, so its index is saved and sought again afterwards; a
    // saved -1 makes SeekIndex unset it again.
    const int keep = list.CursorIndex();
    std::vector<int> values;
    list.Rewind();
    for (Item* item = list.Advance(); item; item = list.Advance()) values.push_back(item->value);
    list.SeekIndex(keep);
    return values;
}

TEST(ObjectList, AdvanceWalksFromTheHeadAndStaysOnTheLast) {
    ObjectList<Item> list;
    EXPECT_EQ(list.Advance(), nullptr);
    EXPECT_EQ(list.CursorIndex(), -1);
    Fill(list, 3);
    list.Rewind();
    EXPECT_EQ(list.Advance()->value, 0);
    EXPECT_EQ(list.Advance()->value, 1);
    EXPECT_EQ(list.Advance()->value, 2);
    EXPECT_EQ(list.Advance(), nullptr);
    EXPECT_EQ(list.CursorIndex(), 2);
    EXPECT_EQ(list.Current()->value, 2);
}

TEST(ObjectList, InsertAfterCursorAtHeadMiddleAndEnd) {
    ObjectList<Item> list;
    Fill(list, 3);
    list.Rewind();
    list.InsertAfterCursor()->value = 10;  // unset cursor: at the head
    EXPECT_EQ(list.CursorIndex(), 0);
    list.SeekIndex(1);
    list.InsertAfterCursor()->value = 11;  // after element 1
    EXPECT_EQ(list.CursorIndex(), 2);
    // 10 goes in at the head (cursor 0). SeekIndex(1) lands on the item valued 0, so 11 follows it
    // at index 2, giving 10, 0, 11, 1, 2.
    EXPECT_EQ(Values(list), (std::vector<int>{10, 0, 11, 1, 2}));
    EXPECT_EQ(list.Count(), 5);
}

TEST(ObjectList, InsertedRecordsAreZeroAndKeepTheirAddress) {
    ObjectList<Item> list;
    Item* first = list.InsertAfterCursor();
    EXPECT_EQ(first->value, 0);
    first->value = 7;
    Fill(list, 50);
    list.Rewind();
    EXPECT_EQ(list.Advance(), first);
    EXPECT_EQ(first->value, 7);
}

TEST(ObjectList, RemoveAtCursorMovesBackOrToTheNewHead) {
    struct Case {
        int removeAt;
        bool keepPosition;
        int cursorAfter;
        std::vector<int> values;
    };
    // In these cases the cursor ends on the item before the removed one, and keepPosition changes
    // the result only at the head: true puts the cursor on the new first item, false unsets it.
    const Case cases[] = {
        {1, false, 0, {0, 2}},
        {2, true, 1, {0, 1}},
        {0, true, 0, {1, 2}},   // the new first element
        {0, false, -1, {1, 2}},  // unset
    };
    for (const Case& c : cases) {
        ObjectList<Item> list;
        Fill(list, 3);
        list.SeekIndex(c.removeAt);
        list.RemoveAtCursor(c.keepPosition);
        EXPECT_EQ(list.CursorIndex(), c.cursorAfter) << c.removeAt << " " << c.keepPosition;
        EXPECT_EQ(Values(list), c.values);
        EXPECT_EQ(list.Count(), 2);
    }
    ObjectList<Item> list;
    Fill(list, 2);
    list.Rewind();
    list.RemoveAtCursor(true);  // unset cursor: nothing happens
    EXPECT_EQ(list.Count(), 2);
}

TEST(ObjectList, SeekIndexOutOfRangeUnsetsTheCursor) {
    ObjectList<Item> list;
    Fill(list, 5);
    for (int i : {4, 0, 3, 1, 2}) EXPECT_EQ(list.SeekIndex(i)->value, i);
    for (int bad : {-1, 5, 100}) {
        // The cursor is set first, so the check shows a bad seek unsets a cursor that was on an
        // item.
        list.SeekIndex(2);
        EXPECT_EQ(list.SeekIndex(bad), nullptr);
        EXPECT_EQ(list.CursorIndex(), -1);
        EXPECT_EQ(list.Current(), nullptr);
    }
}

TEST(ObjectList, ResolveHandleFindsOrLeavesTheCursorOnTheLast) {
    ObjectList<Item> list;
    EXPECT_EQ(ResolveHandle(&list, 1234), nullptr);
    EXPECT_EQ(list.CursorIndex(), -1);  // empty list: unset
    Fill(list, 4);
    list.SeekIndex(2);
    Item* second = list.Current();
    list.Rewind();
    EXPECT_EQ(ResolveHandle(&list, HandleOf(second)), second);
    EXPECT_EQ(list.CursorIndex(), 2);
    // Handle 0 matches no item: the search walks to the end and leaves the cursor on index 3.
    EXPECT_EQ(ResolveHandle(&list, 0), nullptr);
    EXPECT_EQ(list.CursorIndex(), 3);
    list.InsertAfterCursor()->value = 9;  // so a later insert appends
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 9}));
}

struct Owner {
    int tag;
    ObjectList<Item> inner;
};

TEST(ObjectList, EmbeddedListsComeAndGoWithTheirRecord) {
    ObjectList<Owner> owners;
    Owner* owner = owners.InsertAfterCursor();
    EXPECT_EQ(owner->inner.Count(), 0);
    Fill(owner->inner, 3);
    owners.RemoveAtCursor(false);  // frees the inner list (checked by the sanitizer build)
    EXPECT_EQ(owners.Count(), 0);
}

}  // namespace
