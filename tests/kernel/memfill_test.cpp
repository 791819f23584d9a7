/*
 * Fills runs of DWORDs between guard values and checks that the asked count is written and nothing
 * beside it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "talunk.h"

TEST(KernelMemFill, StoresExactlyCountWords)
{
    for (SIZE_T count : {SIZE_T(0), SIZE_T(1), SIZE_T(3), SIZE_T(4), SIZE_T(17), SIZE_T(1000)}) {
        // With count 0 the two guards are neighbours, so even one stray word would hit the back
        // one.
        std::vector<DWORD> buf(count + 2, 0x5A5A5A5Au);
        YqSetMemoryDWords(buf.data() + 1, 0xDEADBEEFu, count);
        EXPECT_EQ(buf.front(), 0x5A5A5A5Au) << count;
        EXPECT_EQ(buf.back(), 0x5A5A5A5Au) << count;
        for (SIZE_T i = 1; i <= count; ++i)
            ASSERT_EQ(buf[i], 0xDEADBEEFu) << count << " at " << i;
    }
    // Unaligned destinations are filled byte-exactly.
    BYTE bytes[16];
    memset(bytes, 0xEE, sizeof(bytes));
    YqSetMemoryDWords(bytes + 1, 0x04030201u, 2);
    // Each word is stored low byte first, so two words cover bytes 1 to 8.
    const BYTE expect[16] = {0xEE, 1, 2, 3, 4, 1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(memcmp(bytes, expect, sizeof(bytes)), 0);
}
