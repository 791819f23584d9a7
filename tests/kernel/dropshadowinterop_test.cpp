// Windows half of the drop shadow interop test (tests/kernel/interop/dropshadow_test.py):
// draws the shadow of src.raw into a copy of dst.raw for each job of
// jobs.bin and writes the result.
#include <gtest/gtest.h>
#include <string.h>
#include "dib_fixture.h"
#include "interopfiles.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

// One job: offsets, radius, three colour floats, a rectangle flag and the
// rectangle (14-bit units); 56 bytes.
#pragma pack(push, 4)
struct Job {
    double dx, dy, radius;
    float colour[3];
    LONG hasRect;
    RECT rect;
};
#pragma pack(pop)
static_assert(sizeof(Job) == 56, "job record");

const LONG kDstW = 40, kDstH = 30, kSrcW = 20, kSrcH = 15;

}  // namespace

TEST(DISABLED_DropShadowInterop, RunJobs)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    const std::vector<BYTE> jobs = interopRead(dir + "\\jobs.bin");
    const std::vector<BYTE> src = interopRead(dir + "\\src.raw"), dst = interopRead(dir + "\\dst.raw");
    ASSERT_EQ(jobs.size() % sizeof(Job), 0u);
    TestDib s(29, kSrcW, kSrcH), d(29, kDstW, kDstH);
    ASSERT_EQ(src.size(), s.size());
    ASSERT_EQ(dst.size(), d.size());
    memcpy(s.bits(), src.data(), src.size());
    for (size_t i = 0; i < jobs.size() / sizeof(Job); ++i) {
        Job j;
        memcpy(&j, jobs.data() + i * sizeof(Job), sizeof(Job));
        memcpy(d.bits(), dst.data(), dst.size());
        tYQDROPSHADOWPARAMS p = {};
        p.dOffsetX = j.dx;
        p.dOffsetY = j.dy;
        memcpy(p.fColour, j.colour, sizeof(p.fColour));
        p.dRadius = j.radius;
        ASSERT_EQ(YqDropShadow(d.h, d.bits(), 0, j.hasRect ? &j.rect : nullptr, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0,
                               &p),
                  S_OK)
            << "job " << i;
        ASSERT_TRUE(interopWrite(dir + "\\out_" + std::to_string(i) + ".raw", d.bits(), d.size()));
    }
}
