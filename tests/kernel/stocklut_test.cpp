/*
 * Checks the lookup tables that the kernel shares by kind and bit depth: who holds them, what they
 * contain and how they are cleared. A get adds a reference and a release takes one away, so tests
 * that leave the counts balanced do not disturb one another within the process.
 */
#include <gtest/gtest.h>
#include "talunk.h"

TEST(StockLut, SharedTablesAreCountedAndFreedOnTheLastRelease)
{
    BYTE* a = static_cast<BYTE*>(YqDibGetStockLUT(2, 8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(YqDibGetStockLUT(2, 8), a);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(a[i], i);
    // Two gets returned the same pointer, so two releases succeed and the third finds no reference
    // left.
    EXPECT_EQ(YqDibReleaseStockLUT(2, 8), S_OK);
    EXPECT_EQ(YqDibReleaseStockLUT(2, 8), S_OK);
    EXPECT_EQ(YqDibReleaseStockLUT(2, 8), E_INVALIDARG);

    EXPECT_EQ(YqDibGetStockLUT(0, 8), nullptr);
    EXPECT_EQ(YqDibGetStockLUT(9, 8), nullptr);
    EXPECT_EQ(YqDibGetStockLUT(2, 17), nullptr);
    EXPECT_EQ(YqDibReleaseStockLUT(2, 0), E_INVALIDARG);
}

TEST(StockLut, TableContents)
{
    BYTE* t = static_cast<BYTE*>(YqDibGetStockLUT(5, 1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 1);
    YqDibReleaseStockLUT(5, 1);

    BYTE* sq = static_cast<BYTE*>(YqDibGetStockLUT(7, 8));
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq[255], 255);
    EXPECT_EQ(sq[128], 64);
    YqDibReleaseStockLUT(7, 8);

    // 16-bit tables hold words; the inverse-square curve rises to full scale.
    WORD* inv = static_cast<WORD*>(YqDibGetStockLUT(8, 16));
    ASSERT_NE(inv, nullptr);
    // The last index is checked apart because the formula wraps there: 131070 - 65534 = 65536,
    // which masks to 0, while the table holds 65535. For i = 32768 it gives 65536 - 16384 = 49152.
    // The largest square, 65534 * 65534, still fits a DWORD.
    for (DWORD i = 0; i < 65535; ++i)
        ASSERT_EQ(inv[i], (WORD)((2 * i - ((i * i) >> 16)) & 0xFFFF)) << i;
    EXPECT_EQ(inv[65535], 65535);
    WORD* neg = static_cast<WORD*>(YqDibGetStockLUT(4, 12));
    ASSERT_NE(neg, nullptr);
    EXPECT_EQ(neg[0], 4095);
    EXPECT_EQ(neg[4095], 0);
    YqDibReleaseStockLUT(8, 16);
    YqDibReleaseStockLUT(4, 12);
}

TEST(StockLut, ClearingForgetsEveryTable)
{
    ASSERT_NE(YqDibGetStockLUT(3, 4), nullptr);
    EXPECT_EQ(DibClearStockLUTs(), 0);
    // The cell is empty again: a release finds no reference.
    EXPECT_EQ(YqDibReleaseStockLUT(3, 4), E_INVALIDARG);
}
