#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <stdlib.h>
#include <vector>

#include "talunk.h"

namespace {

std::vector<DWORD> draw(HYQRAND r, size_t n)
{
    std::vector<DWORD> out(n);
    for (DWORD& w : out)
        w = YqRandStep(r);
    return out;
}

// Rank over GF(2) of a set of 32-bit words.
int rankGF2(std::vector<DWORD> rows)
{
    int rank = 0;
    for (int bit = 31; bit >= 0; --bit) {
        DWORD mask = 1u << bit;
        auto pivot = std::find_if(rows.begin() + rank, rows.end(), [&](DWORD w) { return (w & mask) != 0; });
        if (pivot == rows.end())
            continue;
        std::swap(rows[size_t(rank)], *pivot);
        for (size_t i = 0; i < rows.size(); ++i)
            if (i != size_t(rank) && (rows[i] & mask))
                rows[i] ^= rows[size_t(rank)];
        ++rank;
    }
    return rank;
}

}  // namespace

TEST(KernelRandom, SeedingBuildsTheTableFromTheRuntimeGenerator)
{
    HYQRAND r = YqRandCreate(12345);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->j, 0);
    EXPECT_EQ(r->k, 103);
    for (int i = 0; i < 249; ++i)
        ASSERT_EQ(r->next[i], i + 1);
    EXPECT_EQ(r->next[249], 0);

    // The same runtime generator, seeded alike, in this thread: words are
    // made from the last index down, three values each, then the diagonal.
    srand(12345);
    DWORD expect[250];
    for (int n = 249; n >= 0; --n) {
        DWORD r1 = DWORD(rand()), r2 = DWORD(rand()), r3 = DWORD(rand());
        expect[n] = (r1 << 17) + (r2 << 2) + r3;
    }
    for (int b = 0; b < 32; ++b)
        expect[3 + 7 * b] = (expect[3 + 7 * b] & (0xFFFFFFFFu >> b)) | (0x80000000u >> b);
    for (int n = 0; n < 250; ++n)
        ASSERT_EQ(r->words[n], expect[n]) << "word " << n;

    // The diagonal words: word 3 has its top bit, word 10 bit 30 without bit 31.
    EXPECT_TRUE(r->words[3] & 0x80000000u);
    EXPECT_TRUE(r->words[10] & 0x40000000u);
    EXPECT_FALSE(r->words[10] & 0x80000000u);
    std::vector<DWORD> diagonal;
    for (int b = 0; b < 32; ++b)
        diagonal.push_back(r->words[3 + 7 * b]);
    EXPECT_EQ(rankGF2(diagonal), 32);
    YqRandFree(r);
}

TEST(KernelRandom, SequenceFollowsTheLaggedRecurrence)
{
    HYQRAND r = YqRandCreate(99);
    ASSERT_NE(r, nullptr);
    std::vector<DWORD> x(r->words, r->words + 250);  // x[0..249]: the table
    std::vector<DWORD> out = draw(r, 5000);
    x.insert(x.end(), out.begin(), out.end());
    // x[n] = x[n - 250] ^ x[n - 147] for every generated word.
    for (size_t n = 250; n < x.size(); ++n)
        ASSERT_EQ(x[n], x[n - 250] ^ x[n - 147]) << "step " << n - 250;
    EXPECT_EQ(r->j, LONG(5000 % 250));
    EXPECT_EQ(r->k, LONG((103 + 5000) % 250));

    // Every bit is used about half of the time.
    for (int bit = 0; bit < 32; ++bit) {
        int ones = 0;
        for (DWORD w : out)
            ones += (w >> bit) & 1;
        EXPECT_NEAR(ones, 2500, 250) << "bit " << bit;
    }
    YqRandFree(r);
}

TEST(KernelRandom, SameSeedSameSequence)
{
    HYQRAND a = YqRandCreate(7);
    HYQRAND b = YqRandCreate(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(draw(a, 300), draw(b, 300));
    YqRandSeed(a, 42);
    YqRandSeed(b, 42);
    EXPECT_EQ(draw(a, 1000), draw(b, 1000));
    HYQRAND c = YqRandCreate(42);
    std::vector<DWORD> fresh = draw(c, 10);
    YqRandSeed(a, 42);
    EXPECT_EQ(draw(a, 10), fresh);  // re-seeding restarts the sequence
    YqRandFree(a);
    YqRandFree(b);
    YqRandFree(c);
    YqRandFree(nullptr);
}
