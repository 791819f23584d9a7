// Windows half of the interop check of the copy and peak kernels: runs the
// jobs listed in jobs.txt of the scratch folder on the WAV and raw sample
// files that the script made with sox, and writes the results beside them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "audiowfx.h"
#include "test_paths.h"

namespace {

std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return data;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    return data;
}

// The samples of a file: the data chunk of a WAV (the script's WAVs come
// from sox), or a raw file whole.  An empty result when no data is found.
std::vector<unsigned char> samplesOf(const std::string& path)
{
    std::vector<unsigned char> file = readFile(path);
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".wav") != 0)
        return file;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        uint32_t size;
        memcpy(&size, &file[pos + 4], 4);
        const size_t body = pos + 8;
        if (memcmp(&file[pos], "data", 4) == 0) {
            const size_t end = body + std::min<size_t>(size, file.size() - body);
            return std::vector<unsigned char>(file.begin() + body, file.begin() + end);
        }
        pos = body + size + (size & 1);
    }
    return std::vector<unsigned char>();
}

bool writeFile(const std::string& path, const void* p, size_t n)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(p, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

} // namespace

TEST(DISABLED_AudioKernels, RunJobs)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty()) << "TALUN_OUT is not set";
    FILE* jobs = fopen((dir + "\\jobs.txt").c_str(), "r");
    ASSERT_NE(jobs, nullptr);
    char kind[16], in[128], out[128];
    int stype, dtype, channels, count = 0;
    while (fscanf(jobs, "%15s %127s %d %d %d %127s", kind, in, &stype, &channels, &dtype, out) == 6) {
        const std::vector<unsigned char> src = samplesOf(dir + "\\" + in);
        ASSERT_FALSE(src.empty()) << in;
        WAVEFORMATEX ws = wfxOfType(stype, channels);
        const DWORD frames = (DWORD)(src.size() / ws.nBlockAlign);
        if (std::string(kind) == "convert") {
            WAVEFORMATEX wd = wfxOfType(dtype, channels);
            std::vector<unsigned char> dst((size_t)frames * wd.nBlockAlign);
            ASSERT_EQ(YqAudio_Copy(&wd, dst.data(), &ws, src.data(), frames, 1.0f), S_OK) << in << " to " << dtype;
            ASSERT_TRUE(writeFile(dir + "\\" + out, dst.data(), dst.size()));
        } else {
            std::vector<tYQPEAKINFO> peaks(channels);
            ASSERT_EQ(YqAudio_FindPeaks(&ws, 3, src.data(), frames, peaks.data()), S_OK) << in;
            std::string text;
            char line[96];
            for (const tYQPEAKINFO& p : peaks) {
                snprintf(line, sizeof line, "%.9g %ld %ld\n", p.flPeak, (long)p.nPos, (long)p.fClipped);
                text += line;
            }
            ASSERT_TRUE(writeFile(dir + "\\" + out, text.data(), text.size()));
        }
        ++count;
    }
    fclose(jobs);
    EXPECT_GT(count, 0);
}
