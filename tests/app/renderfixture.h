// renderfixture.h - the render job's tests: a document with three tracks
// on WAV files written here, markers, a region, a command and the cart
// record; the kernel's transport and mixer bound as the program binds
// them; the background job thread on a message-only frame; and a render
// template store of the test's own with a 24-bit stereo template.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "playrender.h"
#include "jobframe.h"
#include "../fileio/templatefixture.h"
#include "talun/job.h"
#include "talun/render.h"
#include "talunk.h"
#include "talunk/errorhandler.h"
#include "yqfileio/markers.h"
#include "renderreach.h"

// Builds a small, repeatable project and drives the render job over it to the end. Free helpers
// make the sample data, the markers and a 24-bit template; the fixture sets up the frame, job
// thread and transport that a job runs with. A test applies a bus layout, builds the project, then
// queues a render and pumps messages until the job system is idle. The outcome is read from the
// job's exit code and from the files left in the temporary folder.
constexpr DWORD kRate = 44100;

// Interleaved 16-bit stereo: noise of the amplitude (seeded), or a sine.
inline std::vector<short> noise(LONG frames, double amplitude, unsigned seed)
{
    // Left and right are separate draws from one sequence, and the same seed repeats the same
    // samples. The generator relies on unsigned wrap-around.
    std::vector<short> s((size_t)frames * 2);
    unsigned x = seed;
    for (short& v : s) {
        x = x * 1664525u + 1013904223u;
        // The top 16 bits scale to 0 up to just under 2, then shift down to centre on zero. At
        // amplitude 0.3, a draw of 0 gives -9830 and 32768 gives 0. Amplitudes above 1 would not
        // fit a short.
        v = (short)((double)(int)(x >> 16) / 32768.0 * amplitude * 32767.0 - amplitude * 32767.0);
    }
    return s;
}

inline std::vector<short> sine(LONG frames, double hz, double amplitude)
{
    std::vector<short> s((size_t)frames * 2);
    for (LONG i = 0; i < frames; ++i) {
        const short v = (short)(sin(2 * 3.14159265358979 * hz * i / kRate) * amplitude * 32767.0);
        s[(size_t)i * 2] = v;
        // The right side is half the left, so swapped or merged channels show up in a comparison.
        s[(size_t)i * 2 + 1] = (short)(v / 2);
    }
    return s;
}

inline NANOTIME seconds(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

// Files of the folder whose names hold the text.
inline std::vector<std::string> filesWith(const std::string& folder, const std::string& text)
{
    // The folder must end in a backslash, since the pattern is appended directly. The match is
    // case-sensitive, and a folder that cannot be listed gives an empty result.
    std::vector<std::string> found;
    WIN32_FIND_DATAA d;
    HANDLE f = FindFirstFileA((folder + "*").c_str(), &d);
    if (f == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (strstr(d.cFileName, text.c_str()))
            found.push_back(d.cFileName);
    } while (FindNextFileA(f, &d));
    FindClose(f);
    return found;
}

inline std::string fileText(const std::string& path)
{
    // Zero bytes are kept, so whole WAV files can be searched and compared. Tests take an empty
    // result to mean that no file was written.
    const std::vector<unsigned char> bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void addMarker(HYQLIST list, NANOTIME at, NANOTIME length, DWORD flags, const char* name, const char* comment)
{
    // The item is variable in length: the header, then the name with its terminator. Zero filling
    // leaves the comment pointer null when there is no comment.
    std::vector<BYTE> item(YQMARKER_HEADER + strlen(name) + 1, 0);
    _yqmarker* m = reinterpret_cast<_yqmarker*>(item.data());
    m->position = at;
    m->length = length;
    m->flags = flags;
    if (comment) {
        m->comment = static_cast<LPSTR>(GlobalAlloc(GPTR, strlen(comment) + 1));
        strcpy(m->comment, comment);
    }
    strcpy(m->name, name);
    // Inserting at the current count appends, so the list keeps the order of the calls, not of the
    // positions.
    ASSERT_EQ(S_OK, YqList_AllocAndInsertItem(list, item.data(), (LONG)item.size(), list->count, nullptr));
}

// A user template of the type's filter (list cookie): the built-in stereo
// one at 24 bits, stored under the name.
inline void storeStereo24(LONG cookie, const char* name)
{
    IYqTemplateFilter* t = listTemplates(cookie);
    ASSERT_NE(t, nullptr);
    WAVEFORMATEX f = projectFormat(2, kRate, 24);
    t->SetProjectFormat(&f, 1, nullptr, nullptr, 0, nullptr, FALSE);
    LONG count = 0;
    t->GetTemplateCount(&count);
    LONG stereo = -1;
    for (LONG i = 0; i < count && stereo < 0; ++i) {
        char text[300] = "";
        t->GetTemplateName(i, text, sizeof(text));
        if (!strncmp(text, "Stereo,", 7))
            stereo = i;
    }
    ASSERT_GE(stereo, 0);
    ASSERT_EQ(S_OK, t->SelectTemplate(stereo));
    YQRENDERTEMPLATE* cur = nullptr;
    ASSERT_EQ(S_OK, t->GetCurrentTemplate(&cur));
    WAVEFORMATEX w = projectFormat(2, kRate, 24);
    // Sixteen bytes cover WAVEFORMATEX up to wBitsPerSample and leave cbSize as the template had
    // it. Both copies of the format have to change together.
    memcpy(cur->audio->format, &w, 16);
    memcpy(cur->audio->formatHeader, &w, 16);
    cur->nameId = cur->descriptionId = 0;
    lstrcpyA(cur->name, name);
    ASSERT_EQ(S_OK, t->SaveCurrentTemplate());
    t->Release();
}

class RenderJob : public PlayRenderDocument {
protected:
    void SetUp() override
    {
        PlayRenderDocument::SetUp();
        CoInitialize(nullptr);
        playdoubles::reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = jobFrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TalunRenderJobFrame";
        // The result is not checked: from the second test in a process on, the class already
        // exists and CreateWindowExA finds it by name.
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        appdoubles::shell().currentProject = doc;
        ASSERT_TRUE(Job_StartThread(0));
        Job_SetQuiet(TRUE);
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&kernel)));
        ASSERT_EQ(S_OK, TransportCtl_Attach(kernel));
        TransportCtl_SetProject(doc);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id keeps test programs running side by side apart. The trailing backslash
        // lets tests append file names directly.
        folder = std::string(temp) + "talun_render_" + std::to_string(GetCurrentProcessId()) + "\\";
        TemplateStoreScope::removeFolder(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        playdoubles::play().renderHook = nullptr;
        // The job thread stops before the transport, frame and document go, so no job can still be
        // using them.
        Job_StopThread(0);
        Job_SetQuiet(FALSE);
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
        if (kernel)
            kernel->Release();
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        PlayRenderDocument::TearDown();
        TemplateStoreScope::removeFolder(folder);
    }
    HRESULT applyLayout(DWORD buses, DWORD bits = 16)
    {
        YQAUDIOSETTINGS layout{1, buses, 0, 0, kRate, bits};
        Project_SetAudioSettings(doc, &layout);
        return Engine_ApplyBusCount(&layout, FALSE, FALSE);
    }
    // Three tracks: noise with volume and pan, a sine with fades on the
    // second bus output (bus 1 when there are two), noise with an offset
    // and half volume; markers, a region, a command and the cart record.
    void buildProject(NANOTIME scale = 1)
    {
        // At scale 1 each file holds 88200 frames, two seconds, and the last event ends at 1.9 s.
        // Scale stretches the files and the events' positions and lengths; fades, the source
        // offset and markers keep their times.
        const LONG frames = (LONG)(2 * kRate * scale);
        const WAVEFORMATEX wf = waveFormat(WAVE_FORMAT_PCM, 2, kRate, 16);
        YQMEDIASTREAM* a = addWav("a.wav", wf, pcm16Bytes(noise(frames, 0.3, 7)));
        YQMEDIASTREAM* b = addWav("b.wav", wf, pcm16Bytes(sine(frames, 440.0, 0.4)));
        YQMEDIASTREAM* c = addWav("c.wav", wf, pcm16Bytes(noise(frames, 0.5, 11)));
        ASSERT_TRUE(a && b && c);
        YQTRACK* t1 = addTrack();
        t1->Audio.flLevel = 0.8f;
        const float pan = 0.25f;
        // The slot receives the float's bit pattern, 0x3E800000 for 0.25, not a converted number.
        memcpy(&t1->Audio.adwMix[0], &pan, sizeof(pan));
        addEvent(t1, media[0], 0, seconds(1.2) * scale);
        YQTRACK* t2 = sineTrack = addTrack();
        // The bus count is read here, so applyLayout has to come before buildProject.
        t2->Audio.ixOut = Engine_GetBusCount(nullptr) > 1 ? 1 : 0;
        YQTRACKEVENT* e = addEvent(t2, media[1], seconds(0.5) * scale, seconds(1.0) * scale);
        // Starting from the event's own fade keeps the fields that are not set below.
        YQFADE fade = e->Fade;
        fade.ntIn = seconds(0.2);
        fade.ntOut = seconds(0.3);
        fade.iCurveIn = 2;
        fade.iCurveOut = 1;
        Event_SetFades(e, &fade);
        Event_SetFadeCurves(e, &fade);
        YQTRACK* t3 = addTrack();
        t3->Audio.flLevel = 0.5f;
        addEvent(t3, media[2], seconds(1.0) * scale, seconds(0.9) * scale, seconds(0.4));
        rebuild();
        Project_UpdateLength(doc);
        // Verse at 0.5 s goes in before Intro at 0.2 s, so the marker list is deliberately not in
        // time order.
        addMarker(doc->hMarkers, seconds(0.5), 0, 0, "Verse", nullptr);
        addMarker(doc->hMarkers, seconds(0.2), seconds(0.4), YQMARKER_REGION, "Intro", nullptr);
        addMarker(doc->hMarkers, seconds(1.5), seconds(1.0), YQMARKER_REGION, "Past the end", nullptr);
        addMarker(doc->hCommands, seconds(1.5), 0, 0, "end of message", "VEREZ:EOM");
        doc->pCartInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YQCART_BYTES);
        ASSERT_NE(doc->pCartInfo, nullptr);
        BYTE* cart = static_cast<BYTE*>(GlobalLock(doc->pCartInfo));
        // Only the 17 characters are copied; the zeroed block supplies the terminator. The memory
        // is movable, so it must be locked for the write.
        memcpy(cart + 2, "Render Test Title", 17);
        GlobalUnlock(doc->pCartInfo);
        doc->fCartInfo = 1;
        YqSummary_SetItem(&doc->Summary, mmioFOURCC('I', 'N', 'A', 'M'), "Three Tracks");
    }
    // Pumps the frame's messages until the job system is idle (two minutes at most).
    bool runJobs()
    {
        // Unsigned subtraction keeps the time limit right even when the tick count wraps.
        for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 120000;) {
            MSG msg;
            // The queue is emptied before the idle check, because the job frame lives on this
            // thread and its messages are handled only here.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (!Job_IsBusy() && !Render_IsRunning())
                return true;
            // Wakes on a new message or after 20 ms, so a job that ends without posting anything
            // is still noticed.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    }
    // Queues the render of the type text's type and template to path and runs it.
    HRESULT render(const std::string& path, const char* type, const char* templ)
    {
        // This overload hides the base class's render, which tests reach as
        // PlayRenderDocument::render. Settings are freed here only when filling them fails; after
        // Render_QueueJob this method leaves them alone, whatever it returns.
        tRENDERSETTINGS settings{};
        lstrcpynA(settings.szPath, path.c_str(), MAX_PATH);
        HRESULT hr = Render_SettingsFromText(doc, type, templ, &settings);
        if (FAILED(hr)) {
            Render_FreeSettings(&settings);
            return hr;
        }
        hr = Render_QueueJob(doc, &settings);
        if (FAILED(hr))
            return hr;
        EXPECT_TRUE(runJobs());
        // Exit code 0 is success and 1 a cancel; others become E_FAIL, such as the 2 that a
        // read-only output gives.
        return Job_GetExitCode() == 0 ? S_OK : Job_GetExitCode() == 1 ? YQ_E_CANCELLED : E_FAIL;
    }
    // Length is in 100 ns units and is rounded to the nearest frame: 1.9 s is 19,000,000 units, or
    // 83,790 frames.
    LONG projectFrames() { return (LONG)(Project_GetLength(doc) * 1e-7 * kRate + 0.5); }

    TemplateStoreScope store;
    HWND frame = nullptr;
    // The fixture's own reference, released only after TransportCtl_Destroy.
    IYQTransport* kernel = nullptr;
    // Set by buildProject, so that a test going from two buses to one can move this track back to
    // bus 0.
    YQTRACK* sineTrack = nullptr;
    std::string folder;
};

