// mediafixture.h - a current document with the file library's list and the
// process-wide disk reader, and WAV files written for the media tests.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "talun/diskreader.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "appdoubles.h"
#include "../fileio/wavfixture.h"

// A WAV file of the format holding the bytes, at path (deleted afterwards).
class WavFile {
public:
    WavFile(const std::string& path, const WAVEFORMATEX& format, const std::vector<unsigned char>& data,
            size_t fmtBytes = 16)
        : path_(path)
    {
        write(format, data, fmtBytes);
    }
    ~WavFile() { DeleteFileA(path_.c_str()); }
    void write(const WAVEFORMATEX& format, const std::vector<unsigned char>& data, size_t fmtBytes = 16)
    {
        WavBuilder b;
        b.fmt(format, fmtBytes).chunk("data", data);
        const std::vector<unsigned char> bytes = b.bytes();
        ASSERT_TRUE(writeWholeFile(path_, bytes.data(), bytes.size())) << path_;
    }
    // Moves the file's last-write time by seconds.
    void touch(int seconds)
    {
        HANDLE h = CreateFileA(path_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME ft;
        GetFileTime(h, nullptr, nullptr, &ft);
        ULARGE_INTEGER t;
        t.LowPart = ft.dwLowDateTime;
        t.HighPart = ft.dwHighDateTime;
        t.QuadPart += (ULONGLONG)seconds * 10000000ULL;
        ft.dwLowDateTime = t.LowPart;
        ft.dwHighDateTime = t.HighPart;
        SetFileTime(h, nullptr, nullptr, &ft);
        CloseHandle(h);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A scratch path in the temporary folder with the name.
inline std::string scratchPath(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "talun_media_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// An extensible format of the plain tag (the layout sox writes for more
// than two channels or more than 16 bits).
inline std::vector<unsigned char> extensibleFormat(WORD tag, WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEXTENSIBLE x{};
    x.Format = waveFormat(tag, channels, rate, bits);
    x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = bits;
    x.dwChannelMask = (1u << channels) - 1;
    static const BYTE tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                  0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    BYTE* g = (BYTE*)&x.SubFormat;
    g[0] = (BYTE)tag;
    g[1] = (BYTE)(tag >> 8);
    memcpy(g + 2, tail, sizeof(tail));
    const BYTE* p = (const BYTE*)&x;
    return std::vector<unsigned char>(p, p + sizeof(x));
}

class MediaDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdoubles::clearPrefs();
        appdoubles::shell() = appdoubles::Shell{};
        YqFindFileTypes(0x101);
        doc = Project_Create();
        ASSERT_NE(doc, nullptr);
        appdoubles::shell().currentProject = doc;
        ASSERT_EQ(DiskReader_Create(&reader), S_OK);
    }
    void TearDown() override
    {
        Project_Destroy(doc);
        appdoubles::shell().currentProject = nullptr;
        DiskReader_Destroy(reader);
        YqReleaseFileTypes();
    }
    LONG poolCount() const { return doc->hMediaPool ? doc->hMediaPool->count : 0; }
    YQMEDIA* poolAt(LONG i) const { return reinterpret_cast<YQMEDIA**>(doc->hMediaPool->storage)[i]; }

    // The bytes the disk reader gives for frames frame.. (up to count), waiting for the read.
    std::vector<unsigned char> block(YQMEDIASTREAM* s, int mode, LONGLONG frame, LONG count,
                                     HRESULT* result = nullptr)
    {
        HRESULT error = S_OK;
        DiskRequest* q = DiskReader_Request(reader, s, mode, frame, &error);
        EXPECT_NE(q, nullptr) << std::hex << error;
        if (!q)
            return {};
        EXPECT_TRUE(DiskReader_Wait(q, 20000));
        const BYTE* data = nullptr;
        LONG n = DiskRequest_GetFrames(q, frame, &data);
        if (n > count)
            n = count;
        std::vector<unsigned char> out;
        if (n > 0 && data)
            out.assign(data, data + (size_t)n * q->nBlockAlign);
        if (result)
            *result = q->hrResult;
        DiskReader_Release(q);
        return out;
    }

    YQPROJECT* doc = nullptr;
    DiskReader* reader = nullptr;
};
