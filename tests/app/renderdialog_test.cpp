// The Render As command as a user drives it: the system's Save As dialog
// with the program's template child (type list, template list, options),
// then the render job it queues; and the one question asked before the
// files of a per-bus render replace existing files.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <string>
#include <vector>
#include "renderfixture.h"
#include "talun/mediapool.h"
#include "talun/projfile.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"
#include "renderdialogdriver.h"
#include "../plugintestfilters/registration.h"
#include "renderreach.h"

namespace {

// The template child of the file dialog: the child dialog holding the template list.
HWND templateChild(HWND dlg) { return renderdialog::templateChild(dlg, IDC_RENDER_TEMPLATE); }

using renderdialog::chooseItem;

using RenderDialog = RenderJob;

}  // namespace

// The dialog offers the project, edit list and media types; choosing WAV
// and the 24-bit template, a name and OK queues the render, which writes
// that file with that template.
TEST_F(RenderDialog, RendersWhatTheDialogChose)
{
    storeStereo24(0, "Stereo 24");
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    const std::string path = folder + "chosen.wav";
    dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Save As", 20000);
        if (!drv.expect(dlg != nullptr, "the Save As dialog opened"))
            return;
        HWND child = nullptr;
        dialogtest::waitFor([&] { return (child = templateChild(dlg)) != nullptr; });
        if (!drv.expect(child != nullptr, "the template child is in the dialog"))
            return;
        const std::vector<std::string> types = dialogtest::comboItems(dlg, cmb1);
        std::string all;
        for (const std::string& t : types)
            all += t + "; ";
        drv.expect(all.find(".wav") != std::string::npos && all.find(".tal") != std::string::npos,
                   "media and project types are offered: " + all);
        drv.expect(chooseItem(dlg, cmb1, ".wav"), "the WAV type is chosen");
        dialogtest::waitFor([&] { return dialogtest::comboItems(child, IDC_RENDER_TEMPLATE).size() > 2; });
        drv.expect(chooseItem(child, IDC_RENDER_TEMPLATE, "Stereo 24"), "the 24-bit template is chosen");
        drv.expect(IsWindowEnabled(GetDlgItem(child, IDC_RENDER_MARKERS)) != FALSE, "markers can be saved");
        drv.expect(IsDlgButtonChecked(child, IDC_RENDER_MARKERS) == BST_CHECKED, "markers are saved at first");
        drv.expect(!IsWindowEnabled(GetDlgItem(child, IDC_RENDER_COPYMEDIA)), "copying media is for projects");
        drv.expect(!IsWindowEnabled(GetDlgItem(child, IDC_RENDER_ENTIRE)), "no selection: the whole project");
        // The whole dialog, and the template child with its controls (whose
        // numbers the system's own controls use too).
        drv.expectEq(guitest::shoot(dlg, "render_saveas", {cmb1, IDOK}), "", "the dialog as shown");
        drv.expectEq(guitest::shoot(child, "render_saveas_template",
                                    {IDC_RENDER_TEMPLATE, IDC_RENDER_CUSTOM, IDC_RENDER_DESCRIPTION,
                                     IDC_RENDER_COPYMEDIA, IDC_RENDER_ENTIRE, IDC_RENDER_MARKERS}),
                     "", "the template child as shown");
        SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1, (LPARAM)path.c_str());
        dialogtest::pressButton(dlg, IDOK);
    });
    // What Render As does for a media type: the request, the dialog, the job.
    tRENDERREQUEST request{};
    lstrcpynA(request.szPath, (folder + "untitled.tal").c_str(), MAX_PATH);
    ASSERT_EQ(S_OK, Render_FillRequest(doc, &request));
    EXPECT_EQ(S_OK, Render_ShowSaveDialog(frame, &request, FALSE));
    EXPECT_EQ("", d.failures());
    EXPECT_STRCASEEQ(path.c_str(), request.szPath);
    EXPECT_NE(request.eTypeKind, YQRENDER_KIND_PROJECT);
    EXPECT_EQ(S_OK, Render_StartJob(doc, &request));
    Render_FreeRequest(&request);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(0, Job_GetExitCode());
    const std::string bytes = fileText(path);
    ASSERT_GT(bytes.size(), 512u);
    WORD bits = 0;
    memcpy(&bits, bytes.data() + 20 + 14, 2);
    EXPECT_EQ(24, bits) << "the chosen template's sample size";
}

// Render As with the project's own type saves the project; with
// close-after the main frame is asked to close once the file is written,
// without it the frame stays.
int g_closeRequests = 0;
LRESULT CALLBACK countingFrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CLOSE) {
        ++g_closeRequests;
        return 0;
    }
    return jobFrameProc(w, m, wp, lp);
}

TEST_F(RenderDialog, ProjectTypeSavesTheProjectAndClosesOnlyWhenAsked)
{
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    appdoubles::setPref(10298, (LONG)0);
    const LONG_PTR previous = SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)countingFrameProc);
    for (const BOOL closeAfter : {FALSE, TRUE}) {
        SCOPED_TRACE(closeAfter);
        const std::string path = folder + (closeAfter ? "closing.tal" : "staying.tal");
        dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, "Save As", 20000);
            if (!drv.expect(dlg != nullptr, "the Save As dialog opened"))
                return;
            drv.expect(chooseItem(dlg, cmb1, ".tal"), "the project type is chosen");
            SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1, (LPARAM)path.c_str());
            dialogtest::pressButton(dlg, IDOK);
        });
        g_closeRequests = 0;
        EXPECT_EQ(S_OK, Render_RenderAs(doc, nullptr, TRUE, closeAfter));
        EXPECT_EQ("", d.failures());
        ASSERT_TRUE(runJobs());
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "the save wrote the file";
        EXPECT_TRUE(ProjFile_IsProjectFile(h, nullptr));
        CloseHandle(h);
        EXPECT_EQ(g_closeRequests, closeAfter ? 1 : 0);
    }
    SetWindowLongPtrA(frame, GWLP_WNDPROC, previous);
}

// The MP3 type is offered once its codec component is installed; its
// "160 kbps Mono" template and a name make a mono MP3 file that the MP3
// reader reads back at the project's length.
TEST_F(RenderDialog, RendersMp3WithTheChosenTemplate)
{
    ASSERT_TRUE(registerTestDll("yqmp3codec.dll"));
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    const std::string path = folder + "chosen.mp3";
    dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Save As", 20000);
        if (!drv.expect(dlg != nullptr, "the Save As dialog opened"))
            return;
        HWND child = nullptr;
        dialogtest::waitFor([&] { return (child = templateChild(dlg)) != nullptr; });
        if (!drv.expect(child != nullptr, "the template child is in the dialog"))
            return;
        drv.expect(chooseItem(dlg, cmb1, ".mp3"), "the MP3 type is offered and chosen");
        dialogtest::waitFor([&] { return dialogtest::comboItems(child, IDC_RENDER_TEMPLATE).size() >= 10; });
        drv.expect(chooseItem(child, IDC_RENDER_TEMPLATE, "160 kbps Mono"), "the 160 kbps mono template is chosen");
        drv.expectEq(guitest::shoot(child, "render_saveas_mp3", {IDC_RENDER_TEMPLATE, IDC_RENDER_DESCRIPTION}), "",
                     "the MP3 template as shown");
        SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1, (LPARAM)path.c_str());
        dialogtest::pressButton(dlg, IDOK);
    });
    tRENDERREQUEST request{};
    lstrcpynA(request.szPath, (folder + "untitled.tal").c_str(), MAX_PATH);
    ASSERT_EQ(S_OK, Render_FillRequest(doc, &request));
    EXPECT_EQ(S_OK, Render_ShowSaveDialog(frame, &request, FALSE));
    EXPECT_EQ("", d.failures());
    EXPECT_STRCASEEQ(path.c_str(), request.szPath);
    EXPECT_EQ(S_OK, Render_StartJob(doc, &request));
    Render_FreeRequest(&request);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(0, Job_GetExitCode());
    const std::string bytes = fileText(path);
    ASSERT_GT(bytes.size(), 1000u);
    HYQFILE file = nullptr;
    ASSERT_EQ(S_OK, YqOpenFile(&file, path.c_str(), 0));
    YQSTREAMINFO si;
    ASSERT_EQ(S_OK, YqGetStreamInfo(file, 0, &si, 0));
    const WAVEFORMATEX* f = (const WAVEFORMATEX*)si.format;
    EXPECT_EQ(1, f->nChannels) << "the template's mono";
    EXPECT_EQ(44100u, f->nSamplesPerSec);
    EXPECT_EQ((LONGLONG)projectFrames(), si.sampleCount) << "the encoder's delay and padding are left out";
    YqFreeStreamInfo(&si);
    YqCloseFile(file);
}

// A per-bus render whose derived names exist asks once for all of them:
// No leaves them and renders nothing, Yes replaces them.
TEST_F(RenderDialog, AsksOnceBeforeReplacingDerivedFiles)
{
    ASSERT_EQ(S_OK, applyLayout(2));
    buildProject();
    const std::string left = folder + "buses Bus A Left.wav", right = folder + "buses Bus B Right.wav";
    for (int answer : {IDNO, IDYES}) {
        ASSERT_TRUE(writeWholeFile(left, "mine", 4));
        ASSERT_TRUE(writeWholeFile(right, "mine", 4));
        int boxes = 0;
        std::string question;
        dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
            HWND box = dialogtest::waitForDialog(thread, nullptr, 20000);
            if (!drv.expect(box != nullptr, "the question was asked"))
                return;
            ++boxes;
            EnumChildWindows(
                box,
                [](HWND w, LPARAM lp) {
                    *reinterpret_cast<std::string*>(lp) += dialogtest::windowText(w) + "\n";
                    return TRUE;
                },
                (LPARAM)&question);
            drv.expectEq(guitest::shoot(box, answer == IDYES ? "render_replace_yes" : "render_replace_no", {}), "",
                         "the question as shown");
            dialogtest::pressButton(box, answer);
            drv.expect(!dialogtest::waitForDialog(thread, nullptr, 1500) ||
                           !IsWindowVisible(dialogtest::waitForDialog(thread, nullptr, 0)),
                       "no second question");
        });
        tRENDERSETTINGS settings{};
        lstrcpynA(settings.szPath, (folder + "buses.wav").c_str(), MAX_PATH);
        ASSERT_EQ(S_OK, Render_SettingsFromText(doc, "wav", "Multiple Mono, 44,100 Hz, 16 bit PCM", &settings));
        ASSERT_EQ(S_OK, Render_NameOutputs(doc, &settings));
        const HRESULT asked = Render_ConfirmReplace(frame, &settings);
        EXPECT_EQ("", d.failures());
        EXPECT_EQ(1, boxes);
        EXPECT_NE(question.find("buses Bus A Left.wav"), std::string::npos) << question;
        EXPECT_NE(question.find("buses Bus B Right.wav"), std::string::npos) << question;
        if (answer == IDNO) {
            EXPECT_EQ(1, asked);
            Render_FreeSettings(&settings);
            EXPECT_EQ("mine", fileText(left));
            continue;
        }
        ASSERT_EQ(S_OK, asked);
        ASSERT_EQ(S_OK, Render_QueueJob(doc, &settings));
        ASSERT_TRUE(runJobs());
        EXPECT_EQ(0, Job_GetExitCode());
        EXPECT_GT(fileText(left).size(), 44u) << "replaced by the render";
        EXPECT_GT(fileText(right).size(), 44u);
    }
}

// Mix to Preview renders into "~PRV000" of the chosen type in the
// temporary folder and hands the file to the type's player; the next
// preview deletes that file and uses the number again, and files it did not
// make stay.
TEST_F(RenderDialog, MixToPreviewMakesNumberedPreviewFiles)
{
    char setting[MAX_PATH] = {};
    lstrcpynA(setting, folder.c_str(), MAX_PATH);
    appdoubles::setPref(YQPREF_TEMPFOLDERSETTING, setting, sizeof(setting));
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    ASSERT_TRUE(writeWholeFile(folder + "~PRV001.wav", "foreign", 7));
    ASSERT_TRUE(writeWholeFile(folder + "Helper.class", "foreign", 7));
    FILETIME first{};
    for (int round = 0; round < 2; ++round) {
        dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, "Mix to Preview", 20000);
            if (!drv.expect(dlg != nullptr, "the Mix to Preview dialog opened"))
                return;
            const std::vector<std::string> types = dialogtest::comboItems(dlg, IDC_PREVIEW_TYPE);
            drv.expect(!types.empty(), "media types are offered");
            for (const std::string& t : types)
                drv.expect(t.find("(*.tal") == std::string::npos, "no project type: " + t);
            drv.expect(chooseItem(dlg, IDC_PREVIEW_TYPE, "wav"), "the WAV type is chosen");
            drv.expect(dialogtest::comboItems(dlg, IDC_RENDER_TEMPLATE).size() > 1, "its templates are listed");
            if (round == 0)
                drv.expectEq(guitest::shoot(dlg, "render_mixpreview",
                                            {IDC_PREVIEW_TYPE, IDC_RENDER_TEMPLATE, IDC_RENDER_CUSTOM, IDOK,
                                             IDCANCEL}),
                             "", "the dialog as shown");
            dialogtest::pressButton(dlg, IDOK);
        });
        EXPECT_EQ(S_OK, Render_MixToPreview(doc));
        EXPECT_EQ("", d.failures());
        ASSERT_TRUE(runJobs());
        // Without a player for the type the job reports it.
        if (Job_GetExitCode() != 0) {
            EXPECT_EQ(YQ_E_NOPLAYER, YqErrorHandler_GetLastError());
        }
        const std::string preview = folder + "~PRV000.wav";
        WIN32_FILE_ATTRIBUTE_DATA a{};
        ASSERT_TRUE(GetFileAttributesExA(preview.c_str(), GetFileExInfoStandard, &a)) << round;
        EXPECT_GT(a.nFileSizeLow, 44u);
        if (round == 0)
            first = a.ftCreationTime;
        Sleep(20);
    }
    EXPECT_EQ("foreign", fileText(folder + "~PRV001.wav"));
    EXPECT_EQ("foreign", fileText(folder + "Helper.class"));
    EXPECT_TRUE(filesWith(folder, "~PRV002").empty()) << "the number was used again";
    Render_DeletePreviewFiles();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "~PRV000.wav").c_str()));
    EXPECT_EQ("foreign", fileText(folder + "~PRV001.wav"));
}

// Mix to New Track proposes "New Track 4.wav" for three tracks, renders the
// mix there and adds the file as a new track named after it.
TEST_F(RenderDialog, MixToNewTrackAddsTheRenderedFile)
{
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    lstrcpynA(doc->szRecordFolder, folder.c_str(), MAX_PATH);
    const LONG before = doc->hTracks->count;
    std::string proposed;
    dialogtest::Driver d([&](dialogtest::Driver& drv, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Mix to New Track", 20000);
        if (!drv.expect(dlg != nullptr, "the Mix to New Track dialog opened"))
            return;
        char name[MAX_PATH] = "";
        SendMessageA(dlg, CDM_GETSPEC, sizeof(name), (LPARAM)name);
        proposed = name;
        HWND child = templateChild(dlg);
        drv.expect(child && !IsWindowVisible(GetDlgItem(child, IDC_RENDER_COPYMEDIA)), "no media copying here");
        drv.expectEq(guitest::shoot(dlg, "render_mixnewtrack", {cmb1, IDOK}), "", "the dialog as shown");
        if (child)
            drv.expectEq(guitest::shoot(child, "render_mixnewtrack_template",
                                        {IDC_RENDER_TEMPLATE, IDC_RENDER_ENTIRE, IDC_RENDER_MARKERS}),
                         "", "the template child as shown");
        SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1,
                     (LPARAM)(folder + "New Track 4.wav").c_str());
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(S_OK, Render_MixToNewTrack(doc, 1, 1));
    EXPECT_EQ("", d.failures());
    EXPECT_EQ("New Track 4.wav", proposed);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(0, Job_GetExitCode());
    ASSERT_EQ(before + 1, doc->hTracks->count);
    YQTRACK* added = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[doc->hTracks->count - 1];
    EXPECT_STREQ("New Track 4", added->pszName);
    ASSERT_EQ(1, added->hEvents ? added->hEvents->count : 0);
    YQMEDIA* used = nullptr;
    EXPECT_EQ(S_OK, MediaPool_FindByPath(doc, (folder + "New Track 4.wav").c_str(), &used));

    // The file the project now uses is refused as the target of the next mix.
    dialogtest::Driver again([&](dialogtest::Driver& drv, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Mix to New Track", 20000);
        if (!drv.expect(dlg != nullptr, "the dialog opened again"))
            return;
        SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1,
                     (LPARAM)(folder + "New Track 4.wav").c_str());
        dialogtest::pressButton(dlg, IDOK);
        // The system asks before the existing file is chosen.
        HWND ask = nullptr;
        dialogtest::waitFor([&] {
            ask = dialogtest::waitForDialog(thread, nullptr, 0);
            return ask && ask != dlg;
        });
        if (ask && ask != dlg)
            dialogtest::pressButton(ask, IDYES);
    });
    EXPECT_EQ(YQ_E_FILEINUSE, Render_MixToNewTrack(doc, 1, 1));
    EXPECT_EQ("", again.failures());
    EXPECT_FALSE(Render_IsRunning()) << "nothing is rendered";
}
