// Windows half of the A-buffer interop test (tests/kernel/interop/abuffer_test.py):
// each job of jobs.bin (a render state and triangles or polygons) is drawn
// with a uniform grey 16-bit texture onto a cleared 16-bit destination, so
// that each pixel's first channel is 128 x its count of covered sub-pixels.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "dib_fixture.h"
#include "interopfiles.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

const LONG kW = 64, kH = 48;

// jobs.bin: per job a header {render state, primitive count}, then per
// primitive {vertex count, then seven floats per vertex}.
struct Reader {
    const std::vector<BYTE>& b;
    size_t at = 0;
    bool take(void* out, size_t n)
    {
        if (at + n > b.size())
            return false;
        memcpy(out, b.data() + at, n);
        at += n;
        return true;
    }
};

}  // namespace

TEST(DISABLED_ABufferInterop, RunJobs)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    const std::vector<BYTE> jobs = interopRead(dir + "\\jobs.bin");
    Reader r{jobs};
    TestDib tex(31, 2, 2);
    WORD* t = (WORD*)tex.bits();
    for (int i = 0; i < 16; ++i)
        t[i] = 8192;
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    ab->Init();
    for (int job = 0; r.at < jobs.size(); ++job) {
        LONG head[2];
        ASSERT_TRUE(r.take(head, sizeof(head)));
        TestDib dst(31, kW, kH);
        std::unique_ptr<A_BUFFER_PARAM> p(new A_BUFFER_PARAM());
        p->pDstHeader = dst.h;
        p->pTexHeader[0] = tex.h;
        p->nTextures = 1;
        p->eRenderState = head[0];
        p->fOpacity = 1.0f;
        ASSERT_EQ(ab->BeginFrame(p.get()), 1);
        for (LONG k = 0; k < head[1]; ++k) {
            LONG n;
            ASSERT_TRUE(r.take(&n, 4));
            ASSERT_TRUE(n >= 3 && n <= 36);
            Yq3DPoly poly = {};
            ASSERT_TRUE(r.take(poly.v, sizeof(Yq3DVertex) * n));
            poly.nVertices = n;
            if (n == 3) {
                Yq3DTriangle tri = {};
                memcpy(tri.v, poly.v, sizeof(tri.v));
                ab->DrawTriangle(&tri);
            } else {
                ab->DrawPoly(&poly);
            }
        }
        ab->EndFrame();
        ASSERT_TRUE(interopWrite(dir + "\\out_" + std::to_string(job) + ".raw", dst.bits(), dst.size()));
    }
    ab->Cleanup();
}
