// Windows half of the bitmap interop test: writes every pixel type as a .bmp
// file beside the pixels the kernel's fetch gives, and reads .bmp files made
// by another program.  Run by tests/kernel/interop/dib_test.py.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "dib_fixture.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

bool writeFile(const std::string& path, const void* data, size_t n)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

std::vector<BYTE> readFile(const std::string& path)
{
    std::vector<BYTE> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return v;
    BYTE buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

// File header plus the packed DIB.
bool writeBmp(const std::string& path, const BITMAPINFOHEADER* h)
{
    const DWORD head = 40 + 4 * (h->biCompression == BI_BITFIELDS ? 3 : h->biClrUsed);
    const DWORD image = (DWORD)(((h->biBitCount * h->biWidth + 31) / 32) * 4 * h->biHeight);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + head;
    fh.bfSize = fh.bfOffBits + image;
    std::vector<BYTE> out(sizeof(fh) + head + image);
    memcpy(out.data(), &fh, sizeof(fh));
    memcpy(out.data() + sizeof(fh), h, head + image);
    return writeFile(path, out.data(), out.size());
}

// Every pixel through YqDibGetPixel, top row first, as 8-byte tYQPIXEL64s.
std::vector<BYTE> fetchAll(const BITMAPINFOHEADER* h, const void* bits)
{
    std::vector<BYTE> out;
    for (LONG y = 0; y < h->biHeight; ++y)
        for (LONG x = 0; x < h->biWidth; ++x) {
            tYQPIXEL64 p = {};
            EXPECT_EQ(YqDibGetPixel(h, bits, nullptr, x, y, &p), S_OK);
            const BYTE* b = (const BYTE*)&p;
            out.insert(out.end(), b, b + 8);
        }
    return out;
}

}  // namespace

TEST(DISABLED_DibInterop, WriteEveryType)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    const LONG W = 13, H = 7;
    for (int t = 16; t <= 32; ++t) {
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i)
            pal[i] = {(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)(i * 13 + 5), 0};
        if (t == 16) {
            pal[0] = {0, 0, 0, 0};
            pal[1] = {255, 255, 255, 0};
        }
        const bool indexed = t == 16 || t == 23 || t == 24;
        TestDib d(t, W, H, indexed ? pal : nullptr, indexed ? (t == 16 ? 2 : t == 23 ? 16 : 256) : 0);
        unsigned seed = (unsigned)t * 2654435761u;
        for (size_t i = 0; i < d.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            d.bits()[i] = (BYTE)(seed >> 16);
        }
        if (t == 22 || t == 32) {
            float* f = (float*)d.bits();
            for (size_t i = 0; i < d.size() / 4; ++i)
                f[i] = (float)((i * 37) % 101) / 100.0f;
        }
        char name[64];
        sprintf(name, "\\type%d", t);
        const std::vector<BYTE> px = fetchAll(d.h, nullptr);
        ASSERT_TRUE(writeFile(dir + name + ".pix", px.data(), px.size()));
        // Types a .bmp reader knows are written as they are; the others go
        // through the kernel's copy into a 32-bit bitmap first.
        const bool native = t == 16 || (t >= 23 && t <= 28);
        if (native) {
            ASSERT_TRUE(writeBmp(dir + name + ".bmp", d.h));
        } else {
            TestDib c(28, W, H);
            ASSERT_EQ(YqDibCopy(c.h, nullptr, nullptr, nullptr, d.h, nullptr, nullptr, nullptr, 0x13), S_OK);
            ASSERT_TRUE(writeBmp(dir + name + ".bmp", c.h));
        }
    }
}

// Reads the .bmp files listed in "made.txt" (one name a line) and writes the
// kernel's fetch of each as <name>.pix; refused headers give <name>.refused.
TEST(DISABLED_DibInterop, ReadMadeFiles)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    std::vector<BYTE> list = readFile(dir + "\\made.txt");
    ASSERT_FALSE(list.empty());
    std::string all(list.begin(), list.end());
    size_t pos = 0;
    while (pos < all.size()) {
        size_t e = all.find('\n', pos);
        if (e == std::string::npos)
            e = all.size();
        std::string name = all.substr(pos, e - pos);
        pos = e + 1;
        if (name.empty())
            continue;
        std::vector<BYTE> file = readFile(dir + "\\" + name + ".bmp");
        ASSERT_GT(file.size(), sizeof(BITMAPFILEHEADER) + 40) << name;
        BITMAPFILEHEADER fh;
        memcpy(&fh, file.data(), sizeof(fh));
        const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)(file.data() + sizeof(fh));
        const int type = YqGetPixelType(h);
        // The header must also fit the file: the kernel trusts the block it is given.
        const LONGLONG need = (LONGLONG)fh.bfOffBits + ((LONGLONG)h->biBitCount * h->biWidth + 31) / 32 * 4 *
                              (h->biHeight > 0 ? h->biHeight : 0);
        if (type == 0 || fh.bfOffBits > file.size() || need > (LONGLONG)file.size()) {
            ASSERT_TRUE(writeFile(dir + "\\" + name + ".refused", "", 0));
            continue;
        }
        const std::vector<BYTE> px = fetchAll(h, file.data() + fh.bfOffBits);
        ASSERT_TRUE(writeFile(dir + "\\" + name + ".pix", px.data(), px.size()));
    }
}
