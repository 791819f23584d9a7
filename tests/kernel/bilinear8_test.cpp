// The SSE2 bilinear sample against the plain reference.
#include <gtest/gtest.h>
#include "../../kernel/compositing/bilinear8.h"

// Feeds both routines the same 200000 sets of four pixels and weights and demands equal bytes; the
// fixed seed makes a failure repeatable.
TEST(ScaleBilinear8, Sse2EqualsPlain)
{
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int n = 0; n < 200000; ++n) {
        BYTE p[4][4];
        for (auto& px : p)
            for (BYTE& c : px)
                c = (BYTE)next();
        if (n % 7 == 0)
            for (auto& px : p)
                for (BYTE& c : px)
                    c = 255;
        // Weights run from 0 to 16384 inclusive. Random draws seldom hit the ends, so the next
        // lines force them.
        LONG fx = (LONG)(next() % 16385), fy = (LONG)(next() % 16385);
        if (n % 11 == 0) fx = 0;
        if (n % 13 == 0) fy = 16384;
        BYTE a[4], b[4];
        talunk::compositing::bilinear8Plain(a, p[0], p[1], p[2], p[3], fx, fy);
        talunk::compositing::bilinear8Sse2(b, p[0], p[1], p[2], p[3], fx, fy);
        ASSERT_EQ(memcmp(a, b, 4), 0) << "fx " << fx << " fy " << fy;
    }
}
