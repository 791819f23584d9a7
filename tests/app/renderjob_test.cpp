// Tests of the render job with the kernel's own transport, mixer manager
// and mixer, the file library's WAV and AIFF types and the background job
// thread: the command line's render and its refusals, a cancel half way
// through, and (the Windows half of interop/renderjob_test.py) renders of a
// three-track project whose frames the script compares with what the play
// engine gives the mixer for the same project.
#include <gtest/gtest.h>
#include <shlobj.h>
#include "renderfixture.h"
#include "renderreach.h"
#include "talun/viewservices.h"

// The command line's render of the current project: the type from the
// output's extension, the template by name.
TEST_F(RenderJob, CommandLineRendersTheCurrentProject)
{
    storeStereo24(0, "Stereo 24");
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    struct Case {
        const char* name;
        const char* templateName;
        int exitCode;
        WORD bits;  // of the written file, 0: none written
    };
    const Case cases[] = {
        {"plain.wav", nullptr, 0, 16},     // the type's first template, the project's format
        {"chosen.wav", "Stereo 24", 0, 24},
        {"chosencase.wav", "stereo 24", 0, 24},  // the name in any case
        {"unknown.wav", "No Such Template", 2, 0},
        {"unknown.xyz", nullptr, 2, 0},    // no writable type of that extension
        {"unknown.abc", "Stereo 24", 2, 0},
    };
    for (const Case& c : cases) {
        const std::string path = folder + c.name;
        ASSERT_EQ(S_OK, Render_QueueCommandLineRegion(path.c_str(), c.templateName, nullptr)) << c.name;
        ASSERT_TRUE(runJobs()) << c.name;
        EXPECT_EQ(c.exitCode, Job_GetExitCode()) << c.name;
        const std::string bytes = fileText(path);
        if (!c.bits) {
            EXPECT_TRUE(bytes.empty()) << c.name;
            continue;
        }
        ASSERT_GT(bytes.size(), 44u) << c.name;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << c.name;
        const size_t fmt = bytes.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        WORD bits = 0;
        memcpy(&bits, bytes.data() + fmt + 8 + 14, 2);
        EXPECT_EQ(c.bits, bits) << c.name;
    }
    EXPECT_TRUE(filesWith(folder, ".rendering").empty()) << "no work file is left";
}

// The shell hears of every file a render writes: at once in a run with a
// window, from a thread of its own in a run without one (waited for by
// Render_EndNotices, as shut-down does).
TEST_F(RenderJob, TheShellIsToldOfTheWrittenFile)
{
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    constexpr UINT kNotice = WM_APP + 77;
    struct Heard {
        static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
        {
            if (m == kNotice) {
                LONG event = 0;
                LPITEMIDLIST* items = nullptr;
                HANDLE lock = SHChangeNotification_Lock((HANDLE)wp, (DWORD)lp, &items, &event);
                char path[MAX_PATH] = "";
                if (lock && items && items[0] && (event & SHCNE_CREATE))
                    SHGetPathFromIDListA(items[0], path);
                if (lock)
                    SHChangeNotification_Unlock(lock);
                if (path[0])
                    paths().push_back(path);
                return 0;
            }
            return DefWindowProcA(w, m, wp, lp);
        }
        static std::vector<std::string>& paths()
        {
            static std::vector<std::string> p;
            return p;
        }
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = Heard::proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunRenderNoticeListener";
    RegisterClassA(&wc);
    HWND listener = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, listener);
    LPITEMIDLIST where = ILCreateFromPathA(folder.c_str());
    ASSERT_NE(nullptr, where);
    SHChangeNotifyEntry entry{where, TRUE};
    const ULONG id = SHChangeNotifyRegister(listener, SHCNRF_ShellLevel | SHCNRF_NewDelivery, SHCNE_CREATE,
                                            kNotice, 1, &entry);
    ASSERT_NE(0u, id);
    auto heard = [&](const std::string& path) {
        for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 5000;) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            for (const std::string& p : Heard::paths())
                if (!lstrcmpiA(p.c_str(), path.c_str()))
                    return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    };
    const DWORD flags = appdoubles::shell().appFlags;
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "with a window" : "without a window");
        appdoubles::shell().appFlags = window ? (flags & ~APPF_NOWINDOW) : (flags | APPF_NOWINDOW);
        Heard::paths().clear();
        const std::string path = folder + (window ? "shown.wav" : "batch.wav");
        ASSERT_EQ(S_OK, Render_QueueCommandLineRegion(path.c_str(), nullptr, nullptr));
        ASSERT_TRUE(runJobs());
        EXPECT_EQ(0, Job_GetExitCode());
        Render_EndNotices();
        EXPECT_TRUE(heard(path)) << Heard::paths().size() << " notices";
    }
    appdoubles::shell().appFlags = flags;
    SHChangeNotifyDeregister(id);
    ILFree(where);
    DestroyWindow(listener);
}

// A read-only output is refused before anything is rendered, and stays as it was.
TEST_F(RenderJob, ReadOnlyOutputFailsTheBatch)
{
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    const std::string path = folder + "locked.wav";
    ASSERT_TRUE(writeWholeFile(path, "old", 3));
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(S_OK, Render_QueueCommandLineRegion(path.c_str(), nullptr, nullptr));
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(2, Job_GetExitCode());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), YqErrorHandler_GetLastError())
        << "the refusal is in the error details";
    EXPECT_EQ("old", fileText(path));
    EXPECT_EQ(0, playdoubles::play().framesRequested) << "nothing was rendered";
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A cancel half way through ends the job as cancelled; the file that was
// at the output's name before stays as it was and no half file is left.
TEST_F(RenderJob, CancelHalfWayLeavesTheEarlierFile)
{
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject(4);
    const std::string path = folder + "half.wav";
    ASSERT_TRUE(writeWholeFile(path, "earlier", 7));
    static LONGLONG half;
    half = projectFrames() / 2;
    playdoubles::play().renderHook = [](LONGLONG frames) {
        if (frames >= half)
            Job_RequestCancel();
    };
    EXPECT_EQ(YQ_E_CANCELLED, render(path, "wav", nullptr));
    EXPECT_EQ(1, Job_GetExitCode());
    EXPECT_LT(playdoubles::play().framesRequested, 2 * projectFrames()) << "the render stopped early";
    EXPECT_EQ("earlier", fileText(path));
    EXPECT_TRUE(filesWith(folder, ".rendering").empty());
    EXPECT_FALSE(Render_IsRunning());

    // Without an earlier file nothing at all is left.
    playdoubles::play().framesRequested = 0;
    const std::string fresh = folder + "fresh.wav";
    EXPECT_EQ(YQ_E_CANCELLED, render(fresh, "wav", nullptr));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(fresh.c_str()));
    EXPECT_TRUE(filesWith(folder, ".rendering").empty());
}

// A render of several files puts them in place together: cancelled during
// the third of four files, every old file keeps its bytes; the two files
// written complete under names that held nothing stay.  A file that cannot
// be replaced at the end (another program holds it) fails the render and
// gives every old file back.
TEST_F(RenderJob, SeveralFilesAreReplacedAllOrNone)
{
    ASSERT_EQ(S_OK, applyLayout(2));
    buildProject();
    const char* sides[] = {"Bus A Left", "Bus A Right", "Bus B Left", "Bus B Right"};
    auto pathOf = [&](const char* base, int i) { return folder + base + " " + sides[i] + ".wav"; };
    auto renderAll = [&](const char* base) {
        tRENDERSETTINGS settings{};
        lstrcpynA(settings.szPath, (folder + base + ".wav").c_str(), MAX_PATH);
        EXPECT_EQ(S_OK, Render_SettingsFromText(doc, "wav", "Multiple Mono, 44,100 Hz, 16 bit PCM", &settings));
        EXPECT_EQ(4, settings.cOutputs);
        settings.fReplaceAsked = TRUE;
        EXPECT_EQ(S_OK, Render_QueueJob(doc, &settings));
        EXPECT_TRUE(runJobs());
        return Job_GetExitCode();
    };
    auto old = [](int i) { return "old file " + std::to_string(i); };
    auto leftovers = [&] {
        std::vector<std::string> left = filesWith(folder, ".rendering"), aside = filesWith(folder, ".old");
        left.insert(left.end(), aside.begin(), aside.end());
        return left;
    };
    // What one output asks of the mix, counted with nothing cancelled.
    ASSERT_EQ(0, renderAll("whole"));
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(fileText(pathOf("whole", i)).size(), 44u) << sides[i];
    static LONGLONG third;
    third = playdoubles::play().framesRequested / 4 * 2 + 16;
    ASSERT_GT(third, 16);

    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over old files" : "new files");
        const char* base = existing ? "over" : "fresh";
        for (int i = 0; i < 4 && existing; ++i)
            ASSERT_TRUE(writeWholeFile(pathOf(base, i), old(i).data(), old(i).size()));
        playdoubles::play().framesRequested = 0;
        playdoubles::play().renderHook = [](LONGLONG frames) {
            if (frames >= third)
                Job_RequestCancel();
        };
        EXPECT_EQ(1, renderAll(base)) << "cancelled";
        playdoubles::play().renderHook = nullptr;
        for (int i = 0; i < 4; ++i) {
            const std::string bytes = fileText(pathOf(base, i));
            if (existing)
                EXPECT_TRUE(bytes == old(i)) << sides[i] << ": the old file stays (" << bytes.size() << " bytes)";
            else if (i < 2)
                EXPECT_TRUE(bytes == fileText(pathOf("whole", i))) << sides[i] << ": written whole before the cancel";
            else
                EXPECT_EQ(GetFileAttributesA(pathOf(base, i).c_str()), INVALID_FILE_ATTRIBUTES) << sides[i];
        }
        EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
    }

    // The third old file is held open without leave to move it.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(writeWholeFile(pathOf("held", i), old(i).data(), old(i).size()));
    HANDLE held = CreateFileA(pathOf("held", 2).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(2, renderAll("held")) << "the render fails";
    CloseHandle(held);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(fileText(pathOf("held", i)) == old(i)) << sides[i] << ": given back";
    EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
    EXPECT_FALSE(Render_IsRunning());
}

// Per-bus renders refuse to replace a derived file the user was not asked about.
TEST_F(RenderJob, ExistingPerBusFileIsNotReplaced)
{
    ASSERT_EQ(S_OK, applyLayout(2));
    buildProject();
    const std::string taken = folder + "buses Bus B Right.wav";
    ASSERT_TRUE(writeWholeFile(taken, "mine", 4));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS),
              [&] {
                  tRENDERSETTINGS settings{};
                  lstrcpynA(settings.szPath, (folder + "buses.wav").c_str(), MAX_PATH);
                  HRESULT hr = Render_SettingsFromText(doc, "wav", "Multiple Mono, 44,100 Hz, 16 bit PCM", &settings);
                  EXPECT_EQ(S_OK, hr);
                  return Render_QueueJob(doc, &settings);
              }());
    EXPECT_EQ("mine", fileText(taken));
    EXPECT_EQ(1u, filesWith(folder, "buses").size()) << "nothing else was written";
    EXPECT_FALSE(Render_IsRunning());
}

// The Windows half of interop/renderjob_test.py: the project rendered by
// the job into "mix24.wav" (WAV, the 24-bit template), "mix24.aif" (AIFF,
// the same) and, with two buses, "mono.wav" as one mono file per bus side;
// beside them the play engine's own frames of each bus ("bus0.f32",
// "bus1.f32", float stereo), driven in the mixer's place.
using DISABLED_RenderJobFiles = RenderJob;

TEST_F(DISABLED_RenderJobFiles, WritesTheProject)
{
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    const std::string base = std::string(outDir) + "\\";
    storeStereo24(0, "Stereo 24");
    storeStereo24(2, "Stereo 24");
    ManagerTypes types;
    std::string aiff;
    for (IYqFileTypeObject* o : types.types) {
        char ext[16] = "";
        if (o->GetDefaultExtension(ext, sizeof(ext)) == S_OK && !strncmp(ext, "aif", 3))
            aiff = ext;
    }
    ASSERT_FALSE(aiff.empty());

    ASSERT_EQ(S_OK, applyLayout(2));
    buildProject();
    const LONG total = projectFrames();
    for (LONG bus = 0; bus < 2; ++bus) {
        const std::vector<float> frames = PlayRenderDocument::render(0, total, bus);
        stop();
        ASSERT_TRUE(writeWholeFile(base + "bus" + std::to_string(bus) + ".f32", frames.data(), frames.size() * 4));
    }
    EXPECT_EQ(S_OK, render(base + "mono.wav", "wav", "Multiple Mono, 44,100 Hz, 16 bit PCM"));

    // One bus: the whole mix is bus A.
    ASSERT_EQ(S_OK, applyLayout(1));
    sineTrack->Audio.ixOut = 0;
    rebuild();
    const std::vector<float> mix = PlayRenderDocument::render(0, total, 0);
    stop();
    ASSERT_TRUE(writeWholeFile(base + "mix.f32", mix.data(), mix.size() * 4));
    EXPECT_EQ(S_OK, render(base + "mix24.wav", "wav", "Stereo 24"));
    EXPECT_EQ(S_OK, render(base + "mix24." + aiff, aiff.c_str(), "Stereo 24"));
    FILE* f = fopen((base + "frames.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%ld %s\n", (long)total, aiff.c_str());
    fclose(f);
}
