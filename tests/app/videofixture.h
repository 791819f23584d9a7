// videofixture.h - a document with the program's own video side registered
// for the test (in place of the recording table of recordingservices.cpp),
// the engine's video outputs listed first so that the document has its
// video output slots, and helpers to put media on the video ruler track and
// to write pictures as BMP files.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "appdoubles.h"
#include "talun/framerender.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "yqfileio.h"

#include "videosubsystemreach.h"
// The scratch folder of an interop script (with its backslash), or empty.
inline std::string videoOutDir()
{
    const char* out = getenv("TALUN_OUT");
    return out ? std::string(out) + "\\" : std::string();
}

// A packed DIB of the pixel type and size, zero-filled.
struct Dib {
    BITMAPINFOHEADER* h = nullptr;
    Dib(LONG w, LONG hgt, int type = YQPIXEL_RGB24) { EXPECT_EQ(S_OK, YqDibAlloc(&h, type, w, hgt, nullptr, 0, 1)); }
    ~Dib() { YqDibFree(h, 0); }
    BYTE* bits() const { return reinterpret_cast<BYTE*>(h) + h->biSize; }
    size_t size() const { return (size_t)((h->biWidth * h->biBitCount + 31) / 32 * 4) * (size_t)abs(h->biHeight); }
    // The bytes of the pixel at x, y (rows from the top).
    const BYTE* at(LONG x, LONG y) const
    {
        const LONG pitch = (h->biWidth * h->biBitCount + 31) / 32 * 4;
        return bits() + (size_t)(abs(h->biHeight) - 1 - y) * pitch + (size_t)x * (h->biBitCount / 8);
    }
    bool save(const std::string& path) const
    {
        BITMAPFILEHEADER f{};
        f.bfType = 0x4D42;
        f.bfOffBits = sizeof(f) + sizeof(BITMAPINFOHEADER);
        f.bfSize = (DWORD)(f.bfOffBits + size());
        FILE* out = fopen(path.c_str(), "wb");
        if (!out)
            return false;
        fwrite(&f, sizeof(f), 1, out);
        fwrite(h, sizeof(BITMAPINFOHEADER), 1, out);
        fwrite(bits(), 1, size(), out);
        return fclose(out) == 0;
    }
};

class VideoDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdoubles::clearPrefs();
        appdoubles::shell() = appdoubles::Shell{};
        previous = Video_RegisterServices(Video_GetOwnServices());
        VideoDevices_Enumerate();
        YqFindFileTypes(0x101);
        doc = Project_Create();
        ASSERT_NE(doc, nullptr);
        appdoubles::shell().currentProject = doc;
    }
    void TearDown() override
    {
        Project_Destroy(doc);
        appdoubles::shell().currentProject = nullptr;
        YqReleaseFileTypes();
        VideoDevices_Free();
        Video_RegisterServices(previous);
    }
    // The project's video format: a frame of the size and rate.
    void setFormat(LONG w, LONG h, double fps, LONG interlace = 0)
    {
        YQVIDEOEXTENSION vex{};
        vex.cbSize = sizeof(vex);
        vex.eSpace = 1;
        vex.dFPS = fps;
        vex.dPixelAspect = 1.0;
        vex.dGamma = 1.0;
        vex.eInterlace = interlace;
        SIZE size{w, h};
        ASSERT_EQ(S_OK, Project_SetVideoFormat(doc, YQPIXEL_RGB24, &vex, &size, fps));
    }
    YQMEDIA* addMedia(const std::string& path)
    {
        YQMEDIA* m = nullptr;
        EXPECT_EQ(S_OK, MediaPool_AddFile(doc, path.c_str(), nullptr, &m)) << path;
        return m;
    }
    // An event on the video ruler track playing the media's video from
    // offset for takeLength, its stream opened.
    YQTRACKEVENT* addRulerEvent(YQMEDIA* m, NANOTIME start, NANOTIME length, NANOTIME offset, NANOTIME takeLength)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, Project_GetVideoRulerTrack(doc), start, length));
        if (!e || !m)
            return e;
        YQREGION templ{};
        templ.ntStrmStart = offset;
        templ.ntStrmLength = takeLength;
        EXPECT_EQ(S_OK, Event_CreateAndAddTake(doc, e, m, &templ, 0, TRUE, TRUE));
        std::string streams;
        for (LONG i = 0; m->hStreams && i < m->hStreams->count; ++i)
            streams += std::to_string(reinterpret_cast<YQMEDIASTREAM**>(m->hStreams->storage)[i]->eType) + " ";
        EXPECT_EQ(S_OK, VideoEvent_OpenStream(e)) << "media streams of types " << streams << "event type "
                                                   << e->eMediaType;
        EXPECT_NE(nullptr, e->hVideoStream);
        e->Video.fdwVideo |= YQVF_PLACE;
        return e;
    }

    const VIDEOSERVICES* previous = nullptr;
    YQPROJECT* doc = nullptr;
};
