// recordfixture.h - a current document with an armed audio track whose
// take files go to a scratch record folder, and the record callback's codes
// as the mixer sends them: the port's format (17), its input buffers (19)
// and the flush at a stop (1).
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "mediafixture.h"
#include "talun/engine.h"
#include "talun/playengine.h"
#include "talun/recording.h"
#include "talunk/peakfile.h"

class RecordDocument : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "talun_rec_" + std::to_string(GetCurrentProcessId()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setFolder(folder);
        user.pProject = doc;
        user.pPreviewStream = nullptr;
        track = addArmedTrack("Vox", 0);
    }
    void TearDown() override
    {
        MediaDocument::TearDown();
        removeFolder(folder);
    }
    void setFolder(const std::string& f)
    {
        CreateDirectoryA(f.c_str(), nullptr);
        lstrcpynA(doc->szRecordFolder, f.c_str(), MAX_PATH);
    }
    static void removeFolder(const std::string& f)
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((f + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((f + "\\" + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(f.c_str());
    }
    YQTRACK* addArmedTrack(const char* name, LONG port)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, -1, name));
        if (!t)
            return nullptr;
        t->Audio.ixIn = port;
        EXPECT_EQ(S_OK, RecordTrack_Arm(t, TRUE));
        return t;
    }
    LONG code(DWORD c, LONG port, const WAVEFORMATEX* f, const void* data = nullptr, LONG frames = 0,
              LONGLONG position = 0)
    {
        return PlayEngine_RecordCallback(nullptr, c, reinterpret_cast<DWORD_PTR>(&user), f,
                                         const_cast<void*>(data), port, 0, position, frames);
    }
    // Hands the frames to the record callback in buffers of `chunk` frames
    // from the position; positions wrap to `loopStart` at `loopEnd` (frames) when given.
    void deliver(LONG port, const WAVEFORMATEX& f, const std::vector<BYTE>& data, LONG chunk, LONGLONG position,
                 LONGLONG loopStart = -1, LONGLONG loopEnd = -1)
    {
        const LONG frames = (LONG)(data.size() / f.nBlockAlign);
        for (LONG done = 0; done < frames;) {
            LONG n = frames - done < chunk ? frames - done : chunk;
            if (loopEnd > 0 && position + n > loopEnd)
                n = (LONG)(loopEnd - position);
            code(19, port, &f, data.data() + (size_t)done * f.nBlockAlign, n, position);
            done += n;
            position += n;
            if (loopEnd > 0 && position >= loopEnd)
                position = loopStart;
        }
    }
    static std::vector<BYTE> readFile(const std::string& path)
    {
        std::vector<BYTE> out;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return out;
        BYTE buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        fclose(f);
        return out;
    }
    static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::string peakPath(std::string take) { return take.substr(0, take.size() - 4) + ".yqk"; }
    // Whether the kernel accepts the take's peak file as matching the take.
    static int peaksValid(const std::string& take)
    {
        IAudioPeak* p = nullptr;
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        HRESULT hr = YqAudioPeak_CreateInstance(&p, nullptr, take.c_str(), temp, 512, 0, YQPEAK_READONLY);
        if (FAILED(hr) || !p)
            return -1;
        int valid = hr == S_OK ? p->IsValid() : 0;
        p->Release();
        return valid;
    }
    // A take's bytes after its 512-byte header.
    static std::vector<BYTE> takeData(const std::string& path)
    {
        std::vector<BYTE> all = readFile(path);
        return all.size() > 512 ? std::vector<BYTE>(all.begin() + 512, all.end()) : std::vector<BYTE>();
    }

    std::string folder;
    tMIXUSERVALUE user{};
    YQTRACK* track = nullptr;
};

// Stereo 16-bit frames of a ramp on the left and a slower falling ramp on the right.
inline std::vector<BYTE> rampFrames(LONG frames, int seed = 0)
{
    std::vector<BYTE> out((size_t)frames * 4);
    for (LONG i = 0; i < frames; ++i) {
        const short l = (short)(((i + seed) * 7) % 60000 - 30000);
        const short r = (short)(25000 - ((i + seed) * 3) % 50000);
        memcpy(&out[(size_t)i * 4], &l, 2);
        memcpy(&out[(size_t)i * 4 + 2], &r, 2);
    }
    return out;
}
