#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "talunk.h"

namespace {

// A pointer list of the letters of `s` (the pointers are the letters' addresses
// in a fixed table, so they compare and print easily).
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

HYQLIST makeList(LONG itemSize, DWORD options, LONG initial = 0, LONG grow = 0)
{
    HYQLIST l = nullptr;
    EXPECT_EQ(YqList_CreateExZ(&l, itemSize, initial, grow, options, 0, 0, 0), S_OK);
    return l;
}

void fillLetters(HYQLIST l, const char* s)
{
    for (; *s; ++s) {
        const void* p = &kLetters[*s - 'A'];
        ASSERT_EQ(YqList_InsertList(l, -1, &p, 1), S_OK);
    }
}

std::string letters(HYQLIST l)
{
    std::string out;
    for (LONG i = 0; i < l->count; ++i)
        out += *reinterpret_cast<const char**>(l->storage + i * l->itemSize)[0];
    return out;
}

void* ptrAt(HYQLIST l, LONG i) { return reinterpret_cast<void**>(l->storage)[i]; }

int intAt(HYQLIST l, LONG i) { return *reinterpret_cast<int*>(l->storage + i * l->itemSize); }

bool slotsZeroFrom(HYQLIST l, LONG from)
{
    for (size_t b = size_t(from) * l->itemSize; b < size_t(l->allocated) * l->itemSize; ++b)
        if (l->storage[b])
            return false;
    return true;
}

// Comparators on fixed-size items whose first 32 bits are an int key; a
// criterion of -1 reverses the order.
int WINAPI compareInts(LONG_PTR criterion, LPVOID a, LPVOID b)
{
    int x = *static_cast<int*>(a), y = *static_cast<int*>(b);
    int c = x < y ? -1 : x > y ? 1 : 0;
    return criterion == -1 ? -c : c;
}

int WINAPI findInt(LPVOID key, LPVOID item)
{
    return *static_cast<int*>(key) - *static_cast<int*>(item);
}

int WINAPI compareLetters(LONG_PTR, LPVOID a, LPVOID b)
{
    return *static_cast<char*>(a) - *static_cast<char*>(b);
}

}  // namespace

TEST(KernelList, CreationOptionsAndItemSizes)
{
    struct Case {
        LONG size;
        DWORD options;
        HRESULT hr;
        LONG itemSize;
        DWORD reported;
    } cases[] = {
        {10, 0x4, S_OK, 12, 0x40000004},
        {12, 0x4, S_OK, 12, 0x40000004},
        {1, 0x80000004, S_OK, 4, 0xC0000004},
        {10, 0, S_OK, LONG(sizeof(void*)), 0x40000000},
        {4, 0x2, S_OK, LONG(sizeof(void*)), 0x40000002},
        {4, 0x10000002, S_OK, LONG(sizeof(void*)), 0x50000002},
        {4, 0x40000000, S_OK, LONG(sizeof(void*)), 0x40000000},
        {16, 0x6, E_FAIL, 0, 0},
        {0, 0x4, E_INVALIDARG, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " options 0x" << std::hex << c.options);
        HYQLIST l = reinterpret_cast<HYQLIST>(1);
        EXPECT_EQ(YqList_CreateExZ(&l, c.size, 0, 0, c.options, 0, 0, 0), c.hr);
        if (FAILED(c.hr)) {
            EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(l->itemSize, c.itemSize);
        EXPECT_NE(l->storage, nullptr);
        EXPECT_EQ(YqList_GetCreateOptions(l), c.reported);
        EXPECT_EQ(memcmp(&l->signature, "QIRN", 4), 0);
        EXPECT_EQ(YqList_GetThreadOwner(l), GetCurrentThreadId());
        EXPECT_EQ((l->heap != nullptr), (c.options & 0x10000002) == 0x10000002);
        EXPECT_EQ(YqList_Destroy(l), S_OK);
    }
    EXPECT_EQ(YqList_Destroy(nullptr), S_OK);
}

TEST(KernelList, AllocationGrowsInWholeSteps)
{
    struct Case {
        LONG initial, grow, allocated, step;
    } cases[] = {
        {5, 16, 16, 16}, {0, 0, 16, 16}, {-3, -1, 16, 16}, {2, 2, 4, 4},
        {17, 16, 32, 16}, {1, 100000, 66560, 66560}, {40, 6, 42, 6},
    };
    for (const Case& c : cases) {
        HYQLIST l = makeList(4, 0, c.initial, c.grow);
        EXPECT_EQ(l->allocated, c.allocated) << c.initial << "/" << c.grow;
        EXPECT_EQ(l->growStep, c.step);
        YqList_Destroy(l);
    }

    // 20 items at once into a list of 16 slots: 16 + 16 * ceil(20 / 16).
    HYQLIST l = makeList(4, 0, 5, 16);
    std::vector<void*> items(20);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = reinterpret_cast<void*>(0x1000 + i);
    ASSERT_EQ(YqList_InsertList(l, 0, items.data(), 20), S_OK);
    EXPECT_EQ(l->allocated, 48);
    EXPECT_EQ(l->count, 20);
    for (LONG i = 0; i < 20; ++i)
        EXPECT_EQ(ptrAt(l, i), items[i]);
    EXPECT_TRUE(slotsZeroFrom(l, 20));
    YqList_Destroy(l);
}

TEST(KernelList, InsertAtIndexAndAppend)
{
    HYQLIST l = makeList(0, 0);
    fillLetters(l, "ACE");
    const void* b = &kLetters[1];
    const void* d = &kLetters[3];
    const void* xy[2] = {&kLetters[23], &kLetters[24]};
    EXPECT_EQ(YqList_InsertList(l, 1, &b, 1), S_OK);
    EXPECT_EQ(YqList_InsertList(l, 3, &d, 1), S_OK);
    EXPECT_EQ(letters(l), "ABCDE");
    EXPECT_EQ(YqList_InsertList(l, 99, xy, 2), S_OK);   // beyond the count appends
    EXPECT_EQ(YqList_InsertList(l, -7, xy, 1), S_OK);   // negative index appends
    EXPECT_EQ(YqList_InsertList(l, 0, xy, 0), S_OK);    // nothing to insert
    EXPECT_EQ(letters(l), "ABCDEXYX");
    EXPECT_EQ(YqList_InsertList(l, 0, xy, -2), S_OK);   // negative counts copy too
    EXPECT_EQ(letters(l), "XYABCDEXYX");
    EXPECT_EQ(YqList_InsertList(l, 0, nullptr, 1), E_FAIL);
    EXPECT_EQ(YqList_InsertList(l, 0, nullptr, -1), E_FAIL);  // no pending item
    EXPECT_TRUE(YqList_IsValidIndexSlow(l, 9));
    EXPECT_FALSE(YqList_IsValidIndexSlow(l, 10));
    EXPECT_FALSE(YqList_IsValidIndexSlow(l, -1));
    YqList_Destroy(l);
}

TEST(KernelList, InsertFromItsOwnStorageSurvivesGrowth)
{
    HYQLIST l = makeList(4, 0x4, 4, 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(YqList_InsertList(l, -1, &i, 1), S_OK);
    ASSERT_EQ(l->allocated, 4);
    ASSERT_EQ(YqList_InsertList(l, 0, l->storage, 4), S_OK);  // storage moves while growing
    ASSERT_EQ(l->count, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(intAt(l, i), i % 4);
    YqList_Destroy(l);
}

TEST(KernelList, DeleteRules)
{
    HYQLIST l = makeList(0, 0);
    fillLetters(l, "ABCDE");
    EXPECT_EQ(YqList_DeleteList(l, 5, 1, FALSE), E_FAIL);
    EXPECT_EQ(YqList_DeleteList(l, -1, 1, FALSE), E_FAIL);
    EXPECT_EQ(YqList_DeleteList(l, 2, 0, FALSE), S_OK);
    EXPECT_EQ(YqList_DeleteList(l, -1, -1, FALSE), E_FAIL);  // no pending item
    EXPECT_EQ(letters(l), "ABCDE");
    EXPECT_EQ(YqList_DeleteList(l, 1, 2, FALSE), S_OK);
    EXPECT_EQ(letters(l), "ADE");
    EXPECT_TRUE(slotsZeroFrom(l, 3));
    EXPECT_EQ(YqList_DeleteList(l, 2, 50, FALSE), S_OK);  // clipped to the end
    EXPECT_EQ(letters(l), "AD");
    fillLetters(l, "XYZ");
    EXPECT_EQ(YqList_DeleteList(l, 3, -1, FALSE), S_OK);  // to the end
    EXPECT_EQ(letters(l), "ADX");
    EXPECT_EQ(YqList_DeleteList(l, 3, -1, FALSE), S_OK);  // empty tail
    EXPECT_EQ(YqList_DeleteList(l, 4, -1, FALSE), E_FAIL);
    EXPECT_EQ(YqList_DeleteList(l, 0, -1, FALSE), S_OK);
    EXPECT_EQ(l->count, 0);
    EXPECT_TRUE(slotsZeroFrom(l, 0));
    YqList_Destroy(l);
}

TEST(KernelList, ShrinkGivesBackWholeSteps)
{
    HYQLIST l = makeList(4, 0x4, 4, 8);
    ASSERT_EQ(YqList_ArrayForceItemCount(l, 40, 0), S_OK);
    ASSERT_EQ(l->allocated, 40);
    // 35 spare slots: four steps of 8 go back.
    EXPECT_EQ(YqList_DeleteList(l, 5, -1, TRUE), S_OK);
    EXPECT_EQ(l->allocated, 8);
    EXPECT_EQ(l->count, 5);
    ASSERT_EQ(YqList_ArrayForceItemCount(l, 30, 0), S_OK);
    ASSERT_EQ(l->allocated, 32);
    EXPECT_EQ(YqList_ShrinkAllocated(l, 1), S_OK);  // one spare of 2: a whole step is too much
    EXPECT_EQ(l->allocated, 32);
    EXPECT_EQ(YqList_DeleteList(l, 20, 5, FALSE), S_OK);  // no shrink asked
    EXPECT_EQ(l->allocated, 32);
    EXPECT_EQ(YqList_ShrinkAllocated(l, 9), S_OK);  // 7 spare: a whole step of 8 is too much
    EXPECT_EQ(l->allocated, 32);
    EXPECT_EQ(YqList_DeleteList(l, 16, -1, FALSE), S_OK);
    EXPECT_EQ(YqList_ShrinkAllocated(l, -1), S_OK);  // 16 spare
    EXPECT_EQ(l->allocated, 16);
    // A deleted-to-nothing list with shrink still works afterwards.
    EXPECT_EQ(YqList_DeleteList(l, 0, -1, TRUE), S_OK);
    int v = 7;
    EXPECT_EQ(YqList_InsertList(l, 0, &v, 1), S_OK);
    EXPECT_EQ(intAt(l, 0), 7);
    YqList_Destroy(l);
}

TEST(KernelList, ForceItemCountKeepsCutBytes)
{
    HYQLIST p = makeList(0, 0);
    EXPECT_EQ(YqList_ArrayForceItemCount(p, 3, 0), E_FAIL);
    YqList_Destroy(p);

    HYQLIST l = makeList(6, 0x4, 4, 4);  // 8-byte items
    ASSERT_EQ(l->itemSize, 8);
    EXPECT_EQ(YqList_ArrayForceItemCount(l, 10, 0), S_OK);
    EXPECT_EQ(l->count, 10);
    EXPECT_EQ(l->allocated, 12);
    EXPECT_TRUE(slotsZeroFrom(l, 0));
    for (int i = 0; i < 10; ++i)
        *reinterpret_cast<int*>(l->storage + i * 8) = 100 + i;
    EXPECT_EQ(YqList_ArrayForceItemCount(l, 4, 0), S_OK);
    EXPECT_EQ(l->count, 4);
    EXPECT_EQ(YqList_ArrayForceItemCount(l, 12, 0), S_OK);
    EXPECT_EQ(intAt(l, 9), 109);   // cut bytes come back
    EXPECT_EQ(intAt(l, 11), 0);    // never used
    EXPECT_EQ(YqList_ArrayForceItemCount(l, -1, 0), E_INVALIDARG);
    EXPECT_EQ(l->count, 12);
    YqList_Destroy(l);
}

TEST(KernelList, MoveRange)
{
    struct Case {
        LONG from, to, count;
        HRESULT hr;
        const char* result;
    } cases[] = {
        {0, 3, 2, S_OK, "CDEAB"},  {3, 0, 2, S_OK, "DEABC"},  {1, 2, 3, S_OK, "AEBCD"},
        {4, 0, 1, S_OK, "EABCD"},  {0, 4, 1, S_OK, "BCDEA"},  {2, 2, 2, S_OK, "ABCDE"},
        {1, 0, -1, S_OK, "BCDEA"}, {0, -3, 2, S_OK, "ABCDE"}, {1, -3, 2, S_OK, "BCADE"},
        {0, 1, 0, S_OK, "ABCDE"},  {-1, 0, 1, E_INVALIDARG, "ABCDE"},
        {0, 4, 2, E_FAIL, "ABCDE"}, {4, 0, 2, E_FAIL, "ABCDE"}, {6, 0, -1, E_FAIL, "ABCDE"},
    };
    for (const Case& c : cases) {
        HYQLIST l = makeList(0, 0x80000000);
        fillLetters(l, "ABCDE");
        EXPECT_EQ(YqList_MoveRange(l, c.from, c.to, c.count), c.hr) << c.from << "," << c.to << "," << c.count;
        EXPECT_EQ(letters(l), c.result) << c.from << "," << c.to << "," << c.count;
        YqList_Destroy(l);
    }

    // Blocks larger than the local buffer go through a global block.
    HYQLIST l = makeList(12, 0x4);
    std::vector<int> ref;
    for (int i = 0; i < 200; ++i) {
        int item[3] = {i, -i, i * 7};
        ASSERT_EQ(YqList_InsertList(l, -1, item, 1), S_OK);
        ref.push_back(i);
    }
    ASSERT_EQ(YqList_MoveRange(l, 150, 10, 50), S_OK);
    std::rotate(ref.begin() + 10, ref.begin() + 150, ref.end());
    for (LONG i = 0; i < 200; ++i) {
        int* item = reinterpret_cast<int*>(l->storage + i * 12);
        ASSERT_EQ(item[0], ref[i]);
        ASSERT_EQ(item[2], ref[i] * 7);
    }
    YqList_Destroy(l);
}

TEST(KernelList, UnsortedSearches)
{
    HYQLIST p = makeList(0, 0);
    fillLetters(p, "ABCAB");
    const void* a = &kLetters[0];
    EXPECT_EQ(YqList_FindSpecificItemRange(p, 0, -1, a), 0);
    EXPECT_EQ(YqList_FindSpecificItemRange(p, 1, -1, a), 3);
    EXPECT_EQ(YqList_FindSpecificItemRange(p, 1, 2, a), -1);
    EXPECT_EQ(YqList_FindSpecificItemRange(p, -5, 100, &kLetters[2]), 2);
    EXPECT_EQ(YqList_FindSpecificItemRange(p, 5, -1, a), -1);
    EXPECT_EQ(YqList_FindSpecificItemRange(p, 0, -1, &kLetters[25]), -1);
    YqList_Destroy(p);

    HYQLIST f = makeList(12, 0x4);
    for (int i = 0; i < 6; ++i) {
        int item[3] = {i % 3, i, 42};
        ASSERT_EQ(YqList_InsertList(f, -1, item, 1), S_OK);
    }
    int wanted[3] = {1, 4, 42};
    EXPECT_EQ(YqList_FindSpecificItemRange(f, 0, -1, wanted), 4);  // all bytes compared
    int key = 2;
    EXPECT_EQ(YqList_FindItemRange(f, 0, -1, &key, findInt), 2);
    EXPECT_EQ(YqList_FindItemRange(f, 3, -1, &key, findInt), 5);
    EXPECT_EQ(YqList_FindItemRange(f, 3, 2, &key, findInt), -1);
    EXPECT_EQ(YqList_FindItemRange(f, 0, 0, &key, findInt), -1);
    key = 9;
    EXPECT_EQ(YqList_FindItemRange(f, 0, -1, &key, findInt), -1);
    YqList_Destroy(f);
}

TEST(KernelList, SortedSearchesAgreeWithLowerBound)
{
    // Sorted lists of even keys 0, 2, 4, ...: every key from -1 to 2n + 1.
    for (int n = 0; n <= 17; ++n) {
        HYQLIST l = makeList(4, 0x4);
        for (int i = 0; i < n; ++i) {
            int v = 2 * i;
            ASSERT_EQ(YqList_InsertList(l, -1, &v, 1), S_OK);
        }
        for (int key = -1; key <= 2 * n + 1; ++key) {
            LONG lower = key <= 0 ? 0 : std::min<LONG>(n, (key + 1) / 2);
            EXPECT_EQ(YqList_FindSortedInsertIndexRange(l, &key, 0, -1, compareInts), lower)
                << "n " << n << " key " << key;
            LONG found = (key >= 0 && key % 2 == 0 && key / 2 < n) ? key / 2 : -1;
            EXPECT_EQ(YqList_FindSortedItemRange(l, &key, 0, -1, compareInts), found)
                << "n " << n << " key " << key;
        }
        YqList_Destroy(l);
    }

    HYQLIST l = makeList(4, 0x4);
    for (int v : {10, 20, 30, 40, 50, 60}) {
        ASSERT_EQ(YqList_InsertList(l, -1, &v, 1), S_OK);
    }
    int key = 35;
    EXPECT_EQ(YqList_FindSortedInsertIndexRange(l, &key, 2, 2, compareInts), 3);
    EXPECT_EQ(YqList_FindSortedInsertIndexRange(l, &key, 4, -1, compareInts), 4);
    EXPECT_EQ(YqList_FindSortedInsertIndexRange(l, &key, 7, -1, compareInts), -1);
    EXPECT_EQ(YqList_FindSortedInsertIndexRange(l, &key, 6, -1, compareInts), 6);
    key = 50;
    EXPECT_EQ(YqList_FindSortedItemRange(l, &key, 0, 4, compareInts), -1);  // outside the range
    EXPECT_EQ(YqList_FindSortedItemRange(l, &key, 3, 3, compareInts), 4);
    EXPECT_EQ(YqList_FindSortedItemRange(l, &key, 6, -1, compareInts), -1);
    // The recorded criterion reaches the comparator: a descending list.
    ASSERT_EQ(YqList_Sort(l, -1, compareInts), S_OK);
    EXPECT_EQ(intAt(l, 0), 60);
    key = 20;
    EXPECT_EQ(YqList_FindSortedItemRange(l, &key, 0, -1, compareInts), 4);
    key = 25;
    EXPECT_EQ(YqList_FindSortedInsertIndexRange(l, &key, 0, -1, compareInts), 4);
    YqList_Destroy(l);
}

TEST(KernelList, SortOrdersAndRecordsTheCriterion)
{
    std::mt19937 rng(7);
    HYQLIST l = makeList(12, 0x4, 4, 4);
    std::vector<int> keys(57);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = int(i) * 3 - 50;
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int k : keys) {
        int item[3] = {k, k * 2, ~k};
        ASSERT_EQ(YqList_InsertList(l, -1, item, 1), S_OK);
    }
    EXPECT_EQ(YqList_Sort(l, 77, compareInts), S_OK);
    EXPECT_EQ(YqList_GetSortCriteria(l), 77);
    std::sort(keys.begin(), keys.end());
    for (LONG i = 0; i < l->count; ++i) {
        int* item = reinterpret_cast<int*>(l->storage + i * 12);
        ASSERT_EQ(item[0], keys[i]);
        ASSERT_EQ(item[1], keys[i] * 2);  // items move whole
        ASSERT_EQ(item[2], ~keys[i]);
    }
    EXPECT_EQ(YqList_Sort(l, 5, nullptr), S_OK);  // records only
    EXPECT_EQ(YqList_GetSortCriteria(l), 5);
    EXPECT_EQ(intAt(l, 0), keys[0]);
    YqList_Destroy(l);

    // Two equal items trade places: the first of equal greatest goes last.
    char a1 = 'A', a2 = 'A';
    HYQLIST p = makeList(0, 0);
    void* two[2] = {&a1, &a2};
    ASSERT_EQ(YqList_InsertList(p, -1, two, 2), S_OK);
    EXPECT_EQ(YqList_Sort(p, 0, compareLetters), S_OK);
    EXPECT_EQ(ptrAt(p, 0), &a2);
    EXPECT_EQ(ptrAt(p, 1), &a1);
    YqList_Destroy(p);
}

TEST(KernelList, SortToInsertsEachItemInOrder)
{
    HYQLIST src = makeList(0, 0);
    fillLetters(src, "QDMAZK");
    HYQLIST dst = makeList(0, 0x80000000);
    fillLetters(dst, "CX");
    EXPECT_EQ(YqList_SortTo(dst, src, 9, compareLetters), S_OK);
    EXPECT_EQ(letters(dst), "ACDKMQXZ");
    EXPECT_EQ(YqList_GetSortCriteria(dst), 9);
    EXPECT_EQ(letters(src), "QDMAZK");  // the source is untouched

    // A destination that owns its items cannot take them: that is a failure.
    HYQLIST owned = makeList(0, 0x2);
    EXPECT_EQ(YqList_SortTo(owned, src, 3, compareLetters), E_FAIL);
    EXPECT_EQ(owned->count, 0);
    EXPECT_EQ(YqList_GetSortCriteria(owned), 3);
    HYQLIST fixed = makeList(12, 0x4);
    EXPECT_EQ(YqList_SortTo(fixed, src, 0, compareLetters), E_INVALIDARG);
    EXPECT_EQ(YqList_SortTo(src, src, 0, compareLetters), E_INVALIDARG);
    YqList_Destroy(fixed);
    YqList_Destroy(owned);
    YqList_Destroy(dst);
    YqList_Destroy(src);
}

TEST(KernelList, OwnedItemsAndThePendingItem)
{
    for (DWORD options : {0x2u, 0x10000002u, 0x80000002u}) {
        SCOPED_TRACE(testing::Message() << "options 0x" << std::hex << options);
        HYQLIST l = makeList(0, options);
        void* mine[3] = {nullptr, nullptr, nullptr};
        for (void*& m : mine) {
            // Items the caller hands over must come from the list's own heap.
            if (l->heap)
                m = HeapAlloc(l->heap, HEAP_ZERO_MEMORY, 16);
            else
                m = calloc(1, 16);
        }
        EXPECT_EQ(YqList_InsertList(l, -1, mine, 3), E_FAIL);
        EXPECT_EQ(YqList_InsertList(l, -1, mine, -3), S_OK);
        EXPECT_EQ(l->count, 3);

        EXPECT_EQ(YqList_InsertList(l, -1, nullptr, -1), E_FAIL);
        void* item = nullptr;
        ASSERT_EQ(YqList_AllocItem(l, 24, &item), S_OK);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(l->pendingItem, item);
        const BYTE zero[24] = {};
        EXPECT_EQ(memcmp(item, zero, 24), 0);
        void* second = reinterpret_cast<void*>(1);
        EXPECT_EQ(YqList_AllocItem(l, 8, &second), E_FAIL);  // one pending at a time
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(YqList_InsertList(l, 1, nullptr, -1), S_OK);
        EXPECT_EQ(ptrAt(l, 1), item);
        EXPECT_EQ(l->pendingItem, nullptr);
        EXPECT_EQ(YqList_InsertList(l, -1, nullptr, -1), E_FAIL);

        // A pending item can be dropped again.
        ASSERT_EQ(YqList_AllocItem(l, 8, &item), S_OK);
        EXPECT_EQ(YqList_DeleteList(l, -1, -1, FALSE), S_OK);
        EXPECT_EQ(YqList_DeleteList(l, -1, -1, FALSE), E_FAIL);

        // A pending item inserted by its pointer is no longer pending.
        ASSERT_EQ(YqList_AllocItem(l, 8, &item), S_OK);
        EXPECT_EQ(YqList_InsertList(l, 0, &item, -1), S_OK);
        EXPECT_EQ(l->pendingItem, nullptr);
        EXPECT_EQ(ptrAt(l, 0), item);

        // Other items inserted meanwhile leave the pending item pending.
        ASSERT_EQ(YqList_AllocItem(l, 8, &item), S_OK);
        void* extra = l->heap ? HeapAlloc(l->heap, HEAP_ZERO_MEMORY, 8) : calloc(1, 8);
        EXPECT_EQ(YqList_InsertList(l, -1, &extra, -1), S_OK);
        EXPECT_EQ(l->pendingItem, item);
        EXPECT_EQ(YqList_DeleteList(l, -1, -1, FALSE), S_OK);

        const char text[] = "kernel list item";
        LONG at = 99;
        EXPECT_EQ(YqList_AllocAndInsertItem(l, text, sizeof(text), 2, &at), S_OK);
        EXPECT_EQ(at, 2);
        EXPECT_STREQ(static_cast<char*>(ptrAt(l, 2)), text);
        EXPECT_EQ(YqList_AllocAndInsertItem(l, nullptr, 40, 1000, &at), S_OK);
        EXPECT_EQ(at, l->count - 1);
        EXPECT_EQ(YqList_AllocAndInsertItem(l, nullptr, 40, -1, &at), S_OK);
        EXPECT_EQ(at, l->count - 1);
        EXPECT_EQ(l->count, 9);

        EXPECT_EQ(YqList_ReAllocItem(l, 2, 4000), S_OK);
        EXPECT_STREQ(static_cast<char*>(ptrAt(l, 2)), text);
        EXPECT_GE(YqList_AllocSize(l, 2), 4000u);
        if (l->heap) {  // private heap growth is zero-filled
            const BYTE* grown = static_cast<BYTE*>(ptrAt(l, 2));
            EXPECT_TRUE(std::all_of(grown + sizeof(text), grown + 4000, [](BYTE b) { return b == 0; }));
            EXPECT_TRUE(HeapValidate(l->heap, 0, ptrAt(l, 2)));
        }
        EXPECT_EQ(YqList_ReAllocItem(l, 9, 10), E_FAIL);
        SIZE_T total = YqList_AllocSize(l, -1);
        EXPECT_GE(total, 4000u + 40u + 40u + 24u + sizeof(tYQLIST) + l->allocated * sizeof(void*));

        EXPECT_EQ(YqList_DeleteList(l, 0, 4, TRUE), S_OK);
        EXPECT_EQ(l->count, 5);
        EXPECT_LT(YqList_AllocSize(l, -1), total - 4000);
        EXPECT_EQ(YqList_Destroy(l), S_OK);
    }

    HYQLIST plain = makeList(0, 0);
    void* item = reinterpret_cast<void*>(1);
    EXPECT_EQ(YqList_AllocItem(plain, 8, &item), E_FAIL);
    EXPECT_EQ(item, nullptr);
    LONG at = 5;
    EXPECT_EQ(YqList_AllocAndInsertItem(plain, nullptr, 8, 0, &at), E_FAIL);
    EXPECT_EQ(at, -1);
    EXPECT_EQ(YqList_ReAllocItem(plain, 0, 8), E_FAIL);
    YqList_Destroy(plain);
}

TEST(KernelList, PrivateHeapIsFreedWithTheList)
{
    HYQLIST l = makeList(0, 0x10000002);
    ASSERT_NE(l->heap, nullptr);
    HANDLE heap = l->heap;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(YqList_AllocAndInsertItem(l, nullptr, 1000, -1, nullptr), S_OK);
    for (LONG i = 0; i < l->count; ++i)
        ASSERT_TRUE(HeapValidate(heap, 0, ptrAt(l, i)));
    // Deleted items go back to the heap.
    auto busyBlocks = [heap]() {
        int busy = 0;
        PROCESS_HEAP_ENTRY e = {};
        while (HeapWalk(heap, &e))
            if ((e.wFlags & PROCESS_HEAP_ENTRY_BUSY) && e.cbData >= 1000)
                ++busy;
        return busy;
    };
    EXPECT_EQ(busyBlocks(), 100);
    ASSERT_EQ(YqList_DeleteList(l, 10, 40, FALSE), S_OK);
    EXPECT_EQ(busyBlocks(), 60);
    void* pending = nullptr;
    ASSERT_EQ(YqList_AllocItem(l, 64, &pending), S_OK);
    EXPECT_EQ(YqList_Destroy(l), S_OK);
    // The process no longer lists the heap.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    EXPECT_EQ(std::find(heaps.begin(), heaps.end(), heap), heaps.end());
}

TEST(KernelList, RecordQueries)
{
    HYQLIST l = makeList(0, 0);
    EXPECT_TRUE(YqList_IsList(l, sizeof(tYQLIST)));
    EXPECT_FALSE(YqList_IsList(l, sizeof(tYQLIST) - 4));
    EXPECT_FALSE(YqList_IsList(nullptr, sizeof(tYQLIST)));
    tYQLIST fake = {};
    EXPECT_FALSE(YqList_IsList(&fake, sizeof(tYQLIST)));

    const LONG_PTR big = LONG_PTR(0x123456789ABCDEF0LL);
    EXPECT_EQ(YqList_SetUserData(l, big), 0);
    EXPECT_EQ(YqList_SetUserData(l, 5), big);
    EXPECT_EQ(YqList_GetUserData(l), 5);

    EXPECT_EQ(YqList_SetThreadOwner(l, 1234), S_OK);
    EXPECT_EQ(YqList_GetThreadOwner(l), 1234u);
    EXPECT_EQ(YqList_SetThreadOwner(l, 0), S_OK);
    EXPECT_EQ(YqList_GetThreadOwner(l), GetCurrentThreadId());

    EXPECT_EQ(YqList_AllocSize(l, -1), GlobalSize(l->storageBlock) + sizeof(tYQLIST));
    HYQLIST f = makeList(10, 0x4);
    ASSERT_EQ(YqList_ArrayForceItemCount(f, 3, 0), S_OK);
    EXPECT_EQ(YqList_AllocSize(f, 2), 12u);
    EXPECT_EQ(YqList_AllocSize(f, 3), 0u);
    YqList_Destroy(f);

    char name[8] = "junk";
    EXPECT_EQ(YqList_GetFileAndLine(l, name, 0), -1);
    EXPECT_STREQ(name, "");
    YqList_Destroy(l);
}

namespace {

struct Appender {
    HYQLIST list;
    int base;
};

DWORD WINAPI appendMany(LPVOID arg)
{
    Appender* a = static_cast<Appender*>(arg);
    for (int i = 0; i < 2000; ++i) {
        int v = a->base + i;
        if (FAILED(YqList_InsertList(a->list, i % 3 == 0 ? 0 : -1, &v, 1)))
            return 1;
        if (i % 7 == 0) {
            // Several calls made atomic by holding the list's own lock.
            EnterCriticalSection(&a->list->cs);
            int first = *reinterpret_cast<int*>(a->list->storage);
            HRESULT hr = YqList_DeleteList(a->list, 0, 1, TRUE);
            if (SUCCEEDED(hr))
                hr = YqList_InsertList(a->list, -1, &first, 1);
            LeaveCriticalSection(&a->list->cs);
            if (FAILED(hr))
                return 1;
        }
    }
    return 0;
}

HYQLIST g_reentrant;

int WINAPI reentrantCompare(LONG_PTR, LPVOID a, LPVOID b)
{
    // Comparators run inside the lock and may call the list again.
    if (!YqList_IsValidIndexSlow(g_reentrant, 0) || YqList_GetUserData(g_reentrant) != 11)
        return 0;
    return compareInts(0, a, b);
}

DWORD WINAPI insertOne(LPVOID arg)
{
    int v = 99;
    return DWORD(YqList_InsertList(static_cast<HYQLIST>(arg), -1, &v, 1));
}

}  // namespace

TEST(KernelList, LockedListUnderThreads)
{
    HYQLIST l = makeList(4, 0x80000004, 0, 4);
    Appender work[6];
    HANDLE threads[6];
    for (int t = 0; t < 6; ++t) {
        work[t] = {l, t * 100000};
        threads[t] = CreateThread(nullptr, 0, appendMany, &work[t], 0, nullptr);
        ASSERT_NE(threads[t], nullptr);
    }
    WaitForMultipleObjects(6, threads, TRUE, INFINITE);
    for (HANDLE h : threads) {
        DWORD rc = 1;
        GetExitCodeThread(h, &rc);
        EXPECT_EQ(rc, 0u);
        CloseHandle(h);
    }
    ASSERT_EQ(l->count, 6 * 2000);
    std::vector<int> seen;
    for (LONG i = 0; i < l->count; ++i)
        seen.push_back(intAt(l, i));
    std::sort(seen.begin(), seen.end());
    for (int t = 0, k = 0; t < 6; ++t)
        for (int i = 0; i < 2000; ++i, ++k)
            ASSERT_EQ(seen[k], t * 100000 + i);

    // A holder of the list's lock keeps other threads out until it leaves.
    EnterCriticalSection(&l->cs);
    HANDLE h = CreateThread(nullptr, 0, insertOne, l, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 200), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(l->count, 6 * 2000);
    LeaveCriticalSection(&l->cs);
    EXPECT_EQ(WaitForSingleObject(h, 5000), DWORD(WAIT_OBJECT_0));
    CloseHandle(h);
    EXPECT_EQ(l->count, 6 * 2000 + 1);

    // Re-entrant calls from a comparator (on a short list: the sort is quadratic).
    ASSERT_EQ(YqList_DeleteList(l, 400, -1, TRUE), S_OK);
    g_reentrant = l;
    YqList_SetUserData(l, 11);
    EXPECT_EQ(YqList_Sort(l, 0, reentrantCompare), S_OK);
    for (LONG i = 1; i < l->count; ++i)
        ASSERT_LE(intAt(l, i - 1), intAt(l, i));
    int key = intAt(l, 123);
    EXPECT_EQ(YqList_FindSortedItemRange(l, &key, 0, -1, reentrantCompare), 123);
    YqList_Destroy(l);
}
