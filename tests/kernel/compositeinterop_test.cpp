// Windows half of the composite interop test (tests/kernel/interop/composite_test.py):
// runs the jobs of jobs.bin through YqDibComposite on 8-bit and float
// bitmaps read from the scratch folder and writes each result.
#include <gtest/gtest.h>
#include <string.h>
#include "dib_fixture.h"
#include "interopfiles.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

// One job of jobs.bin, 52 bytes.
#pragma pack(push, 4)
struct Job {
    LONG mode;
    float opacity;
    DWORD flags;
    // Zero makes the test pass a null rectangle and ignore dst; hasSrc does the same for src.
    LONG hasDst;
    RECT dst;
    LONG hasSrc;
    RECT src;
};
#pragma pack(pop)
// Records are copied as raw bytes, so any padding would shift the fields: 4 * 4 + 16 + 4 + 16 =
// 52.
static_assert(sizeof(Job) == 52, "job record");

// The raw files carry no header, so these sizes have to agree with the script that writes them.
const LONG kDstW = 37, kDstH = 23, kSrcW = 29, kSrcH = 19;

}  // namespace

// The DISABLED_ prefix keeps this out of normal runs, since it needs the script's input files.
TEST(DISABLED_CompositeInterop, RunJobs)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    const std::vector<BYTE> jobs = interopRead(dir + "\\jobs.bin");
    ASSERT_EQ(jobs.size() % sizeof(Job), 0u);
    struct Kind {
        const char* name;
        int type;
        int bpp;
    } kinds[] = {{"8", 29, 4}, {"f", 32, 16}};
    for (const Kind& kind : kinds) {
        const std::vector<BYTE> src = interopRead(dir + "\\src" + kind.name + ".raw");
        const std::vector<BYTE> dst = interopRead(dir + "\\dst" + kind.name + ".raw");
        ASSERT_EQ(src.size(), (size_t)kSrcW * kSrcH * kind.bpp);
        ASSERT_EQ(dst.size(), (size_t)kDstW * kDstH * kind.bpp);
        // Pixels of 4 and 16 bytes leave no row padding, so a whole image can be copied in one
        // piece.
        TestDib s(kind.type, kSrcW, kSrcH), d(kind.type, kDstW, kDstH);
        memcpy(s.bits(), src.data(), src.size());
        for (size_t i = 0; i < jobs.size() / sizeof(Job); ++i) {
            Job j;
            memcpy(&j, jobs.data() + i * sizeof(Job), sizeof(Job));
            // Compositing writes into the destination, so each job starts from a fresh copy.
            memcpy(d.bits(), dst.data(), dst.size());
            tYQCOMPOSITEPARAMS p = {0, j.mode, j.opacity};
            const HRESULT hr = YqDibComposite(d.h, nullptr, j.hasDst ? &j.dst : nullptr, nullptr, s.h, nullptr,
                                              j.hasSrc ? &j.src : nullptr, nullptr, &p, j.flags);
            ASSERT_EQ(hr, S_OK) << "job " << i;
            ASSERT_TRUE(interopWrite(dir + "\\out" + kind.name + "_" + std::to_string(i) + ".raw", d.bits(),
                                     dst.size()));
        }
    }
}
