// The project and track commands in the running program: Save and Open
// through the background jobs (the loaded file's mixer layout and effect
// chains reach the mixer), a save that fails keeps the previous file and
// the modified state, New and Close through the dispatcher with the
// question about changes, the Save dialog's save kinds, the track commands
// with their undo, and the command line's SAVEAS in a batch without a
// window.  The program runs in children of this test program, as the
// other shell suites do.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <stdlib.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/dispatcher.h"
#include "talun/engine.h"
#include "talun/fileopen.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/projectcmd.h"
#include "talun/projfile.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/trackview.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "childrun.h"
#include "programrun.h"
#include "shellfiles.h"

#include "dispatcherreach.h"
#include "../app/projfilereach.h"
#include "recentfiles.h"
#include "fileopensubmit.h"
#include "../app/trackcmdreach.h"
namespace {

const char kTitle[] = "Halvorn Ostrel Talun";

std::string tempPath(const std::string& name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    return std::string(dir) + "talun_projcmd_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

std::string env(const char* name)
{
    char value[1024] = "";
    GetEnvironmentVariableA(name, value, sizeof(value));
    return value;
}

std::string readAll(const std::string& path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

void writeAll(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    CloseHandle(h);
}

void removeFile(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

YQTRACK* trackAt(YQPROJECT* project, LONG i)
{
    HYQLIST list = Project_GetTrackList(project);
    return list && i < list->count ? reinterpret_cast<YQTRACK**>(list->storage)[i] : nullptr;
}

// The track names of the project, in order, joined by blanks.
std::string trackNames(YQPROJECT* project)
{
    std::string names;
    for (LONG i = 0; YQTRACK* t = trackAt(project, i); ++i)
        names += (names.empty() ? "" : " ") + std::string(t->pszName ? t->pszName : "?");
    return names;
}

void addTracks(YQPROJECT* project, const std::vector<const char*>& names)
{
    for (const char* name : names) {
        YQTRACK* t = nullptr;
        ASSERT_EQ(Project_AddTrack(&t, project, 2, -1, name), S_OK);
    }
}

void clearTracks(YQPROJECT* project)
{
    while (YQTRACK* t = trackAt(project, 0))
        Project_DeleteTrack(project, t, TRUE);
}

// The label of bus or assignable chain 0 of the program's mixer.
std::string nodeLabel(bool chain)
{
    IMixerNode* node = nullptr;
    if (chain)
        Engine_GetNode(&node, YQ_NODES_FX, 0);
    else
        Engine_FindBus(&node, 0, nullptr);
    if (!node)
        return "<no node>";
    char text[128] = "";
    node->GetLabel(text, sizeof(text));
    node->Release();
    return text;
}

void setNodeLabel(bool chain, const char* label)
{
    IMixerNode* node = nullptr;
    if (chain)
        Engine_GetNode(&node, YQ_NODES_FX, 0);
    else
        Engine_FindBus(&node, 0, nullptr);
    ASSERT_NE(node, nullptr);
    node->SetLabel(label);
    node->Release();
}

// Answers the program's questions (YqMsgBox) and counts them.
int g_answer = IDNO;
int g_questions = 0;
std::string g_question;
int CALLBACK answerQuestion(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    ++g_questions;
    g_question = text ? text : "";
    return g_answer;
}

void command(UINT id) { SendMessageA(MainFrame_GetWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// The New Project sheet that New opens, confirmed with OK.
void confirmNewProjectSheet(dialogtest::Driver& d, DWORD thread)
{
    HWND sheet = dialogtest::waitForDialog(thread, "New Project", 20000);
    if (d.expect(sheet != nullptr, "New opens the New Project sheet"))
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

// New as the user confirms it.
void newProject()
{
    dialogtest::Driver driver(confirmNewProjectSheet);
    command(TALUN_CMD_NEW);
    EXPECT_EQ(driver.failures(), "");
}

// Presses OK in every error box the thread shows while the driver runs;
// each box is checked as the user sees it.
struct BoxWatch {
    int boxes = 0;
    std::string texts;
    std::string problems;
};

class DISABLED_ProjectCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_frame = App_Init(GetModuleHandleA(nullptr)); }
    static void TearDownTestSuite()
    {
        g_answer = IDNO;  // the changes of the last test are not kept
        closeProgram(g_frame);
    }
    void SetUp() override
    {
        ASSERT_NE(g_frame, nullptr);
        ASSERT_TRUE(YqMsgBoxSetHook(answerQuestion, 0));
        g_answer = IDNO;
        g_questions = 0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Runs the queued jobs to their end while the watcher presses OK in the
    // error boxes they show.
    static BoxWatch runJobs(int expectedBoxes)
    {
        BoxWatch watch;
        dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
            for (int i = 0; i < expectedBoxes; ++i) {
                HWND box = dialogtest::waitForDialog(thread, kTitle, 30000);
                if (!d.expect(box != nullptr, "an error box appears"))
                    return;
                ++watch.boxes;
                watch.problems += guitest::shoot(box, "talun_projcmd_error_" + std::to_string(watch.boxes),
                                                 guitest::visibleControls(box));
                watch.texts += dialogtest::windowText(box) + "|";
                EnumChildWindows(
                    box,
                    [](HWND w, LPARAM lp) -> BOOL {
                        *reinterpret_cast<std::string*>(lp) += dialogtest::windowText(w) + "|";
                        return TRUE;
                    },
                    (LPARAM)&watch.texts);
                dialogtest::pressButton(box, IDOK);
                d.expect(dialogtest::waitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 20000),
                         "the box closes");
            }
            if (dialogtest::waitForDialog(thread, kTitle, 1000))
                d.fail("more error boxes than expected");
        });
        Job_RunModalLoop();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(driver.failures(), "");
        return watch;
    }
    static HWND g_frame;
};
HWND DISABLED_ProjectCommands::g_frame = nullptr;

}  // namespace

// The file menu's project commands have their actions.
TEST_F(DISABLED_ProjectCommands, FileMenuOffersTheProjectCommands)
{
    HMENU file = GetSubMenu(GetMenu(g_frame), 0);
    SendMessageA(g_frame, WM_INITMENUPOPUP, (WPARAM)file, MAKELPARAM(0, FALSE));
    for (UINT id : {TALUN_CMD_NEW, TALUN_CMD_OPEN, TALUN_CMD_CLOSE, TALUN_CMD_SAVE, TALUN_CMD_SAVEAS}) {
        const UINT state = GetMenuState(file, id, MF_BYCOMMAND);
        ASSERT_NE(state, (UINT)-1) << id;
        EXPECT_EQ(state & MF_GRAYED, 0u) << id;
    }
    EXPECT_TRUE(Command_HasAction(TALUN_CMD_DELETETRACKS));
}

// Save writes the project through the save job; Open loads it through the
// load job, which makes it current with the mixer layout and the chains
// its file holds, names it in the title and the recent files and takes it
// as saved.
TEST_F(DISABLED_ProjectCommands, SaveThenOpenBringsBackTracksMixerAndTitle)
{
    // New makes its project current with the mixer of its bus layout.
    newProject();
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    addTracks(project, {"Lead", "Bass"});
    ASSERT_EQ(Engine_CreateNode(nullptr, 1, 0), S_OK);
    setNodeLabel(false, "Saved Mains");
    setNodeLabel(true, "Saved Hall");
    const std::string path = tempPath("round trip.tal");
    removeFile(path);

    ASSERT_EQ(ProjectCmd_QueueSave(project, path.c_str(), YQSAVE_PROJECT), S_OK);
    BoxWatch none = runJobs(0);
    EXPECT_EQ(none.boxes, 0);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "the save wrote the file";
    EXPECT_TRUE(ProjFile_IsProjectFile(h, nullptr));
    CloseHandle(h);
    EXPECT_FALSE(Project_IsModified(project)) << "a save that wrote the file leaves the project saved";
    EXPECT_EQ(guitest::windowText(g_frame), std::string(kTitle) + " - talun_projcmd_" +
                                                 std::to_string(GetCurrentProcessId()) + "_round trip.tal");

    // The mixer changes after the save; the open brings the saved state back.
    setNodeLabel(false, "Changed Mains");
    setNodeLabel(true, "Changed Hall");
    clearTracks(project);
    g_answer = IDNO;  // keep nothing of the changes
    ASSERT_EQ(ProjectCmd_OpenProject(nullptr, path.c_str(), 0), S_OK);
    BoxWatch open = runJobs(0);
    EXPECT_EQ(open.boxes, 0) << open.texts;
    YQPROJECT* loaded = App_GetCurrentProject();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, project) << "the loaded document is a new one";
    EXPECT_EQ(trackNames(loaded), "Lead Bass");
    EXPECT_STREQ(loaded->szFilePath, path.c_str());
    EXPECT_FALSE(loaded->fUntitled);
    EXPECT_FALSE(Project_IsModified(loaded));
    EXPECT_EQ(loaded->pfdwRefresh, MainFrame_GetPendingRefreshWord()) << "its refresh goes to the frame";
    EXPECT_EQ(nodeLabel(false), "Saved Mains") << "the file's bus table reached the mixer";
    EXPECT_EQ(nodeLabel(true), "Saved Hall") << "the file's assignable chains reached the mixer";
    EXPECT_EQ(guitest::windowText(g_frame), std::string(kTitle) + " - talun_projcmd_" +
                                                 std::to_string(GetCurrentProcessId()) + "_round trip.tal");
    LONG index = -1;
    EXPECT_EQ(RecentFiles_Find(path.c_str(), &index, RecentFiles_Get()), S_OK) << "the recent files name it";
    EXPECT_GE(index, 0);

    // An edit shows in the title once the title's refresh bit is applied.
    addTracks(loaded, {"Extra"});
    MainFrame_AddRefresh(YQPR_TITLE);
    MainFrame_FlushPendingRefreshNow();
    EXPECT_EQ(guitest::windowText(g_frame), std::string(kTitle) + " - talun_projcmd_" +
                                                 std::to_string(GetCurrentProcessId()) + "_round trip.tal *");
    removeFile(path);
}

// Files opened by the shell go by their bytes: a project file (whatever
// its name) loads as the current project, an edit list is imported into
// the current project as one more job.
TEST_F(DISABLED_ProjectCommands, OpenedFilesGoToTheLoadAndTheImport)
{
    YQPROJECT* project = App_GetCurrentProject();
    clearTracks(project);
    addTracks(project, {"Kept"});
    const std::string projectFile = tempPath("saved project.dat");
    ASSERT_EQ(ProjFile_SaveAs(project, projectFile.c_str(), 0, nullptr), S_OK);
    g_answer = IDNO;
    EXPECT_EQ(FileOpen_OpenFile(projectFile.c_str(), 0, -1), S_OK);
    runJobs(0);
    YQPROJECT* loaded = App_GetCurrentProject();
    ASSERT_NE(loaded, project);
    EXPECT_EQ(trackNames(loaded), "Kept");

    const std::string media = tempPath("tone.wav");
    const std::vector<unsigned char> wave = shellfiles::wav(8000);
    writeAll(media, std::string(wave.begin(), wave.end()));
    const std::string edl =
        "\"ID\";\"Track\";\"StartTime\";\"Length\";\"PlayRate\";\"Locked\";\"Normalized\";\"Stretched\";"
        "\"Looped\";\"OnRuler\";\"MediaType\";\"FileName\";\"Stream\";\"StreamStart\";\"StreamLength\";"
        "\"FadeTimeIn\";\"FadeTimeOut\";\"SustainGain\";\"CurveIn\";\"GainIn\";\"CurveOut\";\"GainOut\";"
        "\"Layer\";\"Color\"\r\n"
        "1; 0; 250; 500; 1; FALSE; FALSE; FALSE; FALSE; FALSE; AUDIO; \"" + media +
        "\"; 0; 0; 500; 0; 0; 1; 2; 0; -2; 0; 0; -1\r\n";
    const std::string edlFile = tempPath("list.txt");
    writeAll(edlFile, edl);
    EXPECT_EQ(FileOpen_OpenFile(edlFile.c_str(), 0, -1), S_OK);
    BoxWatch watch = runJobs(0);
    EXPECT_EQ(watch.boxes, 0);
    EXPECT_EQ(App_GetCurrentProject(), loaded) << "an edit list goes into the current project";
    YQTRACK* first = trackAt(loaded, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->hEvents->count, 1);
    const YQTRACKEVENT* event = reinterpret_cast<YQTRACKEVENT**>(first->hEvents->storage)[0];
    EXPECT_EQ(event->ntStart, 2500000);
    EXPECT_EQ(event->ntLength, 5000000);

    // Media that no event uses leave the pool; the imported event's stays.
    const std::string spare = tempPath("spare.wav");
    writeAll(spare, std::string(wave.begin(), wave.end()));
    YQMEDIA* added = nullptr;
    ASSERT_EQ(MediaPool_AddFile(loaded, spare.c_str(), nullptr, &added), S_OK);
    const LONG pooled = Project_GetMediaPool(loaded)->count;
    EXPECT_EQ(ProjectCmd_RefreshChangedMedia(loaded), S_OK);
    EXPECT_EQ(Project_GetMediaPool(loaded)->count, pooled - 1);
    YQMEDIA* found = nullptr;
    MediaPool_FindByPath(loaded, media.c_str(), &found);
    EXPECT_NE(found, nullptr) << "the event's media stays";
    found = nullptr;
    MediaPool_FindByPath(loaded, spare.c_str(), &found);
    EXPECT_EQ(found, nullptr) << "the unused media left";
    removeFile(spare);
    removeFile(projectFile);
    removeFile(edlFile);
    removeFile(media);
}

// A save whose place is taken by a folder, or whose folder does not exist,
// leaves what was there and the project modified under its old name;
// the failure shows once, in the error box that names the file.  A file
// that is no project does not open and the current project stays.
TEST_F(DISABLED_ProjectCommands, FailedSaveOrOpenKeepsWhatWasThere)
{
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    addTracks(project, {"Unsaved"});
    ASSERT_TRUE(Project_IsModified(project));
    const std::string oldPath = project->szFilePath;
    const std::string names = trackNames(project);
    // A folder where the file should go cannot be replaced by the file.
    const std::string folder = tempPath("folder.tal");
    CreateDirectoryA(folder.c_str(), nullptr);
    writeAll(folder + "\\inside.txt", "the previous content");
    const std::string noFolder = tempPath("no such folder\\song.tal");
    const std::string cases[] = {folder, noFolder};
    for (const std::string& target : cases) {
        SCOPED_TRACE(target);
        ASSERT_EQ(ProjectCmd_QueueSave(project, target.c_str(), YQSAVE_PROJECT), S_OK);
        BoxWatch watch = runJobs(1);
        EXPECT_EQ(watch.boxes, 1);
        EXPECT_EQ(watch.problems, "");
        EXPECT_NE(watch.texts.find("An error occurred while saving the project file"), std::string::npos)
            << watch.texts;
        EXPECT_NE(watch.texts.find(YqGetFileNamePtr(target.c_str())), std::string::npos) << watch.texts;
        EXPECT_TRUE(Project_IsModified(project)) << "the failed save did not take the project as saved";
        EXPECT_EQ(std::string(project->szFilePath), oldPath);
        EXPECT_EQ(App_GetCurrentProject(), project);
    }
    EXPECT_EQ(readAll(folder + "\\inside.txt"), "the previous content");
    EXPECT_EQ(GetFileAttributesA(noFolder.c_str()), INVALID_FILE_ATTRIBUTES);

    const std::string text = tempPath("not a project.tal");
    writeAll(text, "just words");
    g_answer = IDNO;
    ASSERT_EQ(ProjectCmd_OpenProject(nullptr, text.c_str(), 0), S_OK);
    BoxWatch open = runJobs(1);
    EXPECT_EQ(open.boxes, 1);
    EXPECT_NE(open.texts.find("An error occurred while loading the project file"), std::string::npos) << open.texts;
    EXPECT_EQ(App_GetCurrentProject(), project) << "the current project stays";
    EXPECT_EQ(trackNames(project), names);
    removeFile(folder + "\\inside.txt");
    RemoveDirectoryA(folder.c_str());
    removeFile(text);
}

// New and Close ask about the changes first: Cancel keeps the project and
// reports nothing, No replaces it with an empty, saved, untitled one.
TEST_F(DISABLED_ProjectCommands, NewAndCloseAskAboutChangesFirst)
{
    YQPROJECT* project = App_GetCurrentProject();
    addTracks(project, {"Edited"});
    ASSERT_TRUE(Project_IsModified(project));
    const struct {
        UINT command;
        int answer;
        bool replaced;
    } rows[] = {{TALUN_CMD_NEW, IDCANCEL, false}, {TALUN_CMD_CLOSE, IDCANCEL, false},
                {TALUN_CMD_CLOSE, IDNO, true}, {TALUN_CMD_NEW, IDNO, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.command << " answered " << r.answer);
        YQPROJECT* before = App_GetCurrentProject();
        if (!Project_IsModified(before))
            addTracks(before, {"Edited again"});
        g_answer = r.answer;
        g_questions = 0;
        BoxWatch watch;
        {
            dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
                if (r.command == TALUN_CMD_NEW && r.answer == IDNO)
                    confirmNewProjectSheet(d, thread);
                d.expect(dialogtest::waitForDialog(thread, kTitle, 1000) == nullptr, "no error box");
            });
            command(r.command);
            EXPECT_EQ(driver.failures(), "");
        }
        EXPECT_EQ(g_questions, 1) << "the question about the changes";
        EXPECT_NE(g_question.find("save changes"), std::string::npos) << g_question;
        YQPROJECT* after = App_GetCurrentProject();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after != before, r.replaced);
        if (r.replaced) {
            EXPECT_EQ(Project_GetTrackList(after)->count, 0);
            EXPECT_FALSE(Project_IsModified(after));
            EXPECT_EQ(guitest::windowText(g_frame), std::string(kTitle) + " - Untitled");
        }
    }
    // An unmodified project is replaced without a question.
    YQPROJECT* clean = App_GetCurrentProject();
    g_questions = 0;
    newProject();
    EXPECT_EQ(g_questions, 0);
    EXPECT_NE(App_GetCurrentProject(), clean);

    // A project made current gives back the previous one (none when it is
    // the same) and has its video ruler's segments built again.
    YQPROJECT* fresh = Project_Create();
    ASSERT_NE(fresh, nullptr);
    YQTRACK* ruler = Project_GetVideoRulerTrack(fresh);
    ASSERT_NE(ruler, nullptr);
    ruler->fdwState &= ~YQTS_REBUILD;
    YQPROJECT* current = App_GetCurrentProject();
    EXPECT_EQ(Project_MakeCurrent(fresh), current);
    EXPECT_NE(ruler->fdwState & YQTS_REBUILD, 0u) << "the video ruler is built again";
    EXPECT_EQ(App_GetCurrentProject(), fresh);
    EXPECT_EQ(Project_MakeCurrent(fresh), nullptr);
    Project_Destroy(current);
}

// The Save dialog as the user sees it: the name of the project with the
// project extension, the "Copy all media" check box giving save kind 2,
// the edit-list file type giving -1; Cancel gives the cancelled code.
TEST_F(DISABLED_ProjectCommands, SaveDialogReportsTheSaveKind)
{
    struct Row {
        const char* name;
        bool copyMedia;
        int type;  // filter index to choose, 0 to keep
        HRESULT result;
        LONG kind;
    } rows[] = {{"plain", false, 0, S_OK, YQSAVE_PROJECT},
                {"with media", true, 0, S_OK, YQSAVE_COPYMEDIA},
                {"edit list", false, 2, S_OK, YQSAVE_EDL},
                {"cancelled", false, 0, YQ_E_CANCELLED, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string target = tempPath(std::string(r.name) + (r.type == 2 ? ".txt" : ".tal"));
        std::string seenName, problems;
        bool checkBoxSeen = false;
        dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, nullptr, 30000);
            if (!d.expect(dlg != nullptr, "the Save dialog appears"))
                return;
            HWND name = GetDlgItem(dlg, cmb13) ? GetDlgItem(dlg, cmb13) : GetDlgItem(dlg, edt1);
            if (!d.expect(name != nullptr, "the file name field"))
                return;
            seenName = dialogtest::windowText(name);
            HWND box = nullptr;
            EnumChildWindows(
                dlg,
                [](HWND w, LPARAM lp) -> BOOL {
                    if (GetDlgCtrlID(w) == IDC_PROJ_COPYMEDIA && dialogtest::className(w) == "Button") {
                        *reinterpret_cast<HWND*>(lp) = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                (LPARAM)&box);
            checkBoxSeen = box && IsWindowVisible(box) && dialogtest::windowText(box) == "Copy all &media with project";
            problems = guitest::shoot(dlg, std::string("talun_projcmd_save_") + r.name, {});
            if (r.result == YQ_E_CANCELLED) {
                dialogtest::pressButton(dlg, IDCANCEL);
                return;
            }
            if (r.copyMedia && box)
                SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
            if (r.type) {
                HWND types = GetDlgItem(dlg, cmb1);
                SendMessageA(types, CB_SETCURSEL, r.type - 1, 0);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)types);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), (LPARAM)types);
            }
            SetWindowTextA(name, target.c_str());
            dialogtest::pressButton(dlg, IDOK);
        });
        char path[MAX_PATH] = "";
        LONG kind = 99;
        const HRESULT hr = ProjectCmd_AskSaveFileName(g_frame, path, sizeof(path), &kind, TRUE);
        EXPECT_EQ(driver.failures(), "");
        EXPECT_EQ(hr, r.result);
        EXPECT_EQ(seenName, "Untitled.tal") << "an untitled project is offered as Untitled.tal";
        EXPECT_TRUE(checkBoxSeen) << "the check box of the template shows";
        EXPECT_EQ(problems, "");
        if (r.result == S_OK) {
            EXPECT_EQ(kind, r.kind);
            EXPECT_EQ(lstrcmpiA(path, target.c_str()), 0) << path;
        }
    }
}

namespace {

// The question about a missing file once it shows (the kernel's own box),
// or null; the box's text in *text.
struct QuestionSearch {
    HWND box = nullptr;
    std::string text;
};

BOOL CALLBACK findQuestion(HWND w, LPARAM data)
{
    QuestionSearch* q = reinterpret_cast<QuestionSearch*>(data);
    const std::string t = IsWindowVisible(w) && GetDlgItem(w, YQMB_ID_TEXT) ? dialogtest::itemText(w, YQMB_ID_TEXT) : "";
    if (t.find("could not be found in the specified folder") == std::string::npos)
        return TRUE;
    q->box = w;
    q->text = t;
    return FALSE;
}

HWND waitForMissingQuestion(DWORD thread, int timeoutMs, std::string* text)
{
    QuestionSearch q;
    dialogtest::waitFor(
        [&] {
            q = QuestionSearch{};
            EnumThreadWindows(thread, findQuestion, reinterpret_cast<LPARAM>(&q));
            return q.box != nullptr;
        },
        timeoutMs);
    *text = q.text;
    return q.box;
}

// The file library's Open dialog of the search, once it shows with its title.
HWND waitForFindDialog(DWORD thread, const std::string& title)
{
    return dialogtest::waitForDialog(thread, title.c_str(), 30000);
}

void chooseInDialog(HWND dlg, const std::string& path)
{
    HWND name = GetDlgItem(dlg, cmb13) ? GetDlgItem(dlg, cmb13) : GetDlgItem(dlg, edt1);
    SetWindowTextA(name, path.c_str());
    dialogtest::pressButton(dlg, IDOK);
}

std::string detailsText()
{
    char text[8192] = "";
    YqErrorHandler_GetText(YQERR_CTX_PROJECTLOAD, YQ_S_MEDIAOFFLINE, "x.tal", FALSE, text, sizeof(text));
    return text;
}

bool hasStreams(const YQMEDIA* m) { return m && m->hStreams && m->hStreams->count > 0; }

}  // namespace

// The search for missing media: each file the pool holds without streams
// is asked for; No names it and goes on, No to All names the rest without
// asking, Cancel stops and names every one.  Yes shows the Open dialog
// titled for the file; a file the pool already holds is refused and the
// dialog shows again; the file chosen in another folder is opened, and
// the others are found from it without a question: beside it, and in the
// same layout of folders below it.
TEST_F(DISABLED_ProjectCommands, MissingMediaAreAskedForAndFoundFromTheChosenFolder)
{
    newProject();
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    const std::string base = tempPath("moved");
    const std::string old = base + "\\recorded\\", now = base + "\\elsewhere\\takes\\";
    for (const std::string& folder : {base, base + "\\elsewhere", now, now + "sub"})
        CreateDirectoryA(folder.c_str(), nullptr);
    const std::vector<unsigned char> wave = shellfiles::wav(8000);
    const std::string bytes(wave.begin(), wave.end());
    const char* names[] = {"one.wav", "sub\\two.wav", "three.wav"};
    for (const char* name : names)
        writeAll(now + name, bytes);
    const std::string spare = base + "\\spare.wav";
    writeAll(spare, bytes);
    // Each file an event's take on a track of its own (media no event
    // uses leave the pool).
    YQMEDIA* media[4] = {};
    const std::string paths[4] = {old + names[0], old + names[1], old + names[2], spare};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(MediaPool_AddFile(project, paths[i].c_str(), nullptr, &media[i]), i < 3 ? YQ_S_MEDIAOFFLINE : S_OK);
        YQTRACK* track = nullptr;
        ASSERT_EQ(Project_AddTrack(&track, project, YQMT_AUDIO, -1, names[i % 3]), S_OK);
        YQTRACKEVENT* event = nullptr;
        ASSERT_EQ(Event_CreateWithLength(&event, project, track, 0, 5000000), S_OK);
        YQREGION take{};
        take.ntStrmLength = 5000000;
        ASSERT_EQ(Event_CreateAndAddTake(project, event, media[i], &take, 0, TRUE, TRUE), S_OK);
    }
    YQMEDIA* held = media[3];
    Project_SaveCleanState(project);
    Project_AdjustEditCount(project, 0);

    struct Row {
        const char* name;
        std::vector<int> answers;  // the buttons pressed, one question each
        HRESULT result;
    } rows[] = {{"no, then no to all", {IDNO, YQMB_ID_NOTOALL}, YQ_S_MEDIAOFFLINE},
                {"no to every one", {IDNO, IDNO, IDNO}, YQ_S_MEDIAOFFLINE},
                {"cancel", {IDCANCEL}, YQ_E_CANCELLED}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        YqErrorHandler_DetailsInit();
        std::string first;
        dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
            for (size_t i = 0; i < r.answers.size(); ++i) {
                std::string text;
                HWND box = waitForMissingQuestion(thread, 30000, &text);
                if (!d.expect(box != nullptr, "question " + std::to_string(i + 1)))
                    return;
                if (i == 0)
                    first = text;
                d.expect(text.find(old + names[i]) == 0, "the question names " + old + names[i] + ": " + text);
                dialogtest::pressButton(box, r.answers[i]);
                dialogtest::waitFor([box] { return !IsWindow(box); }, 10000);
            }
            std::string more;
            d.expect(waitForMissingQuestion(thread, 1000, &more) == nullptr, "no more questions: " + more);
        });
        EXPECT_EQ(ProjectCmd_LocateMissingMedia(project), r.result);
        EXPECT_EQ(driver.failures(), "");
        const std::string details = detailsText();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(details.find("Media file " + old + names[i] + " could not be located."), std::string::npos)
                << details;
            EXPECT_FALSE(hasStreams(media[i]));
            EXPECT_EQ(std::string(media[i]->szFilePath), old + names[i]);
        }
        EXPECT_FALSE(Project_IsModified(project));
    }

    // Yes: the file is looked for in the Open dialog.
    YqErrorHandler_DetailsInit();
    g_questions = 0;
    g_question.clear();
    int dialogs = 0;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        std::string text;
        HWND box = waitForMissingQuestion(thread, 30000, &text);
        if (!d.expect(box != nullptr, "the first file is asked for"))
            return;
        dialogtest::pressButton(box, IDYES);
        // A file of the pool is refused (the hook answers the message), and
        // the dialog comes back for another choice.
        for (const std::string& choice : {spare, now + names[0]}) {
            HWND dlg = waitForFindDialog(thread, "Find Missing File: one.wav");
            if (!d.expect(dlg != nullptr, "the Open dialog titled for one.wav"))
                return;
            ++dialogs;
            chooseInDialog(dlg, choice);
            dialogtest::waitFor([dlg] { return !IsWindow(dlg); }, 10000);
        }
        std::string more;
        d.expect(waitForMissingQuestion(thread, 1500, &more) == nullptr, "the others are not asked for: " + more);
    });
    EXPECT_EQ(ProjectCmd_LocateMissingMedia(project), S_OK);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(g_questions, 1) << "one refusal";
    EXPECT_NE(g_question.find("The file '" + spare + "' is already in use"), std::string::npos) << g_question;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hasStreams(media[i])) << names[i] << " is read from its new place";
        EXPECT_EQ(lstrcmpiA(media[i]->szFilePath, (now + names[i]).c_str()), 0) << media[i]->szFilePath;
        EXPECT_FALSE(media[i]->fdwMedia & YQMF_REPORTED);
    }
    EXPECT_STREQ(held->szFilePath, spare.c_str()) << "the refused file's record is untouched";
    EXPECT_EQ(detailsText().find("Media file"), std::string::npos) << detailsText();
    EXPECT_TRUE(Project_IsModified(project)) << "the new paths are to be saved";
    // Nothing is missing any more: nothing is asked.
    EXPECT_EQ(ProjectCmd_LocateMissingMedia(project), S_OK);

    clearTracks(project);
    ProjectCmd_RefreshChangedMedia(project);
    for (const char* name : names)
        removeFile(now + name);
    removeFile(spare);
    for (const std::string& folder : {now + "sub", now, base + "\\elsewhere", base})
        RemoveDirectoryA(folder.c_str());
    g_answer = IDNO;
}

// An edit list whose media moved: its import asks for the file, and the
// event plays the file chosen; nothing is reported once it is found.
TEST_F(DISABLED_ProjectCommands, AnImportedEditListLooksForItsMedia)
{
    newProject();
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    const std::string gone = tempPath("gone\\voice.wav");
    const std::string found = tempPath("voice.wav");
    const std::vector<unsigned char> wave = shellfiles::wav(8000);
    writeAll(found, std::string(wave.begin(), wave.end()));
    const std::string list = tempPath("moved list.txt");
    writeAll(list,
             "\"ID\";\"Track\";\"StartTime\";\"Length\";\"PlayRate\";\"Locked\";\"Normalized\";\"Stretched\";"
             "\"Looped\";\"OnRuler\";\"MediaType\";\"FileName\";\"Stream\";\"StreamStart\";\"StreamLength\";"
             "\"FadeTimeIn\";\"FadeTimeOut\";\"SustainGain\";\"CurveIn\";\"GainIn\";\"CurveOut\";\"GainOut\";"
             "\"Layer\";\"Color\"\r\n"
             "1; 0; 0; 500; 1; FALSE; FALSE; FALSE; FALSE; FALSE; AUDIO; \"" + gone +
             "\"; 0; 0; 500; 0; 0; 1; 2; 0; -2; 0; 0; -1\r\n");
    std::string asked, title;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND box = waitForMissingQuestion(thread, 30000, &asked);
        if (!d.expect(box != nullptr, "the import asks for the file"))
            return;
        dialogtest::pressButton(box, IDYES);
        HWND dlg = waitForFindDialog(thread, "Find Missing File: voice.wav");
        if (!d.expect(dlg != nullptr, "the Open dialog titled for voice.wav"))
            return;
        chooseInDialog(dlg, found);
        dialogtest::waitFor([dlg] { return !IsWindow(dlg); }, 10000);
        d.expect(dialogtest::waitForDialog(thread, nullptr, 2000) == nullptr, "nothing is reported");
    });
    ASSERT_EQ(ProjectCmd_ImportEdl(nullptr, list.c_str(), project), S_OK);
    Job_RunModalLoop();
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(asked.find(gone), 0u) << asked;
    YQTRACK* track = trackAt(project, 0);
    ASSERT_TRUE(track && track->hEvents && track->hEvents->count == 1);
    const YQTRACKEVENT* event = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    const YQREGION* take = event->pActiveTake;
    ASSERT_TRUE(take && take->pMedia);
    EXPECT_TRUE(hasStreams(take->pMedia)) << "the event's media is read from the file chosen";
    EXPECT_EQ(lstrcmpiA(take->pMedia->szFilePath, found.c_str()), 0) << take->pMedia->szFilePath;
    clearTracks(project);
    ProjectCmd_RefreshChangedMedia(project);
    removeFile(found);
    removeFile(list);
}

// The track commands: mute and solo on the track or on every selected
// track, exclusive solo, moves kept inside the list, and duplicate and
// delete as undoable actions.
TEST_F(DISABLED_ProjectCommands, TrackCommandsOnSelectedTracks)
{
    g_answer = IDNO;
    newProject();
    YQPROJECT* p = App_GetCurrentProject();
    addTracks(p, {"A", "B", "C", "D", "E"});
    auto t = [p](LONG i) { return trackAt(p, i); };
    auto field = [](YQTRACK* track) { return track->fdwState & YQTS_MUTESOLO; };
    auto select = [&](std::vector<LONG> which) {
        for (LONG i = 0; t(i); ++i)
            t(i)->fdwState &= ~YQTS_SELECTED;
        for (LONG i : which)
            t(i)->fdwState |= YQTS_SELECTED;
    };

    select({1, 3});
    EXPECT_GE(TrackCmd_SetMute(p, t(1), TRUE), 0);
    EXPECT_EQ(field(t(1)), 2u);
    EXPECT_EQ(field(t(3)), 2u) << "the other selected track";
    EXPECT_EQ(field(t(0)), 0u);
    EXPECT_GE(TrackCmd_SetMute(p, t(0), TRUE), 0);
    EXPECT_EQ(field(t(0)), 2u) << "an unselected track alone";
    EXPECT_GE(TrackCmd_SetSolo(p, nullptr, TRUE), 0);
    EXPECT_EQ(field(t(1)), 1u);
    EXPECT_EQ(field(t(3)), 1u);
    EXPECT_EQ(field(t(0)), 2u);
    EXPECT_GE(TrackCmd_ToggleSolo(p, t(2), TRUE), 0);
    for (LONG i = 0; i < 5; ++i)
        EXPECT_EQ(field(t(i)), i == 2 ? 1u : 0u) << "exclusive solo of C, track " << i;
    EXPECT_GE(TrackCmd_ToggleSolo(p, t(2), TRUE), 0);
    EXPECT_EQ(field(t(2)), 0u) << "a soloed track toggles off";
    EXPECT_GE(TrackCmd_ToggleSolo(p, t(4), FALSE), 0);
    EXPECT_EQ(field(t(4)), 1u);

    // Hidden (state bit 0x4) and locked (0x8) follow the same rule, each
    // leaving the other bits alone.
    select({1, 3});
    EXPECT_GE(TrackCmd_SetHidden(p, t(1), TRUE), 0);
    EXPECT_GE(TrackCmd_SetLocked(p, t(0), TRUE), 0);
    for (LONG i = 0; i < 5; ++i) {
        EXPECT_EQ((t(i)->fdwState & YQTS_NOTNUMBERED) != 0, i == 1 || i == 3) << "hidden, track " << i;
        EXPECT_EQ((t(i)->fdwState & YQTS_KEPT) != 0, i == 0) << "locked, track " << i;
    }
    EXPECT_EQ(field(t(4)), 1u) << "the solo of E stays";
    EXPECT_GE(TrackCmd_SetHidden(p, nullptr, FALSE), 0);
    EXPECT_EQ(t(1)->fdwState & YQTS_NOTNUMBERED, 0u);
    EXPECT_EQ(t(3)->fdwState & YQTS_NOTNUMBERED, 0u);
    EXPECT_GE(TrackCmd_SetLocked(p, t(0), FALSE), 0);
    EXPECT_EQ(t(0)->fdwState & YQTS_KEPT, 0u);

    // Empty events over the time selection: on the selected tracks, one
    // undo action; without a time selection nothing happens.
    auto events = [](YQTRACK* track) { return track->hEvents ? track->hEvents->count : 0; };
    HTRACKVIEW view = MainFrame_GetTracksView();
    ASSERT_NE(view, nullptr);
    TrackView_SetSelection(view, YQ_NT_SECOND, 0, 0);
    EXPECT_EQ(TrackCmd_InsertEmptyEvents(p, nullptr), 1);
    TrackView_SetSelection(view, YQ_NT_SECOND, 2 * YQ_NT_SECOND, 0);
    const LONG before = Project_GetEditCount(p);
    ASSERT_EQ(TrackCmd_InsertEmptyEvents(p, t(0)), S_OK) << "an unselected track given: the selected ones";
    for (LONG i = 0; i < 5; ++i)
        EXPECT_EQ(events(t(i)), i == 1 || i == 3 ? 1 : 0) << "track " << i;
    EXPECT_EQ(Project_GetEditCount(p), before + 1);
    if (events(t(1)) == 1) {
        const YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(t(1)->hEvents->storage)[0];
        EXPECT_EQ(e->ntStart, YQ_NT_SECOND);
        EXPECT_EQ(e->ntLength, 2 * YQ_NT_SECOND);
    }
    ASSERT_EQ(TrackCmd_InsertEmptyEvents(p, t(3)), S_OK) << "a selected track given: that track alone";
    EXPECT_EQ(events(t(3)), 2);
    EXPECT_EQ(events(t(1)), 1);
    ASSERT_EQ(Undo_OnCommand(IDM_EDIT_UNDO, 1), S_OK);
    runJobs(0);
    ASSERT_EQ(Undo_OnCommand(IDM_EDIT_UNDO, 1), S_OK);
    runJobs(0);
    for (LONG i = 0; i < 5; ++i)
        EXPECT_EQ(events(t(i)), 0) << "undone, track " << i;
    TrackView_SetSelection(view, 0, 0, 0);

    const struct {
        LONG first, count, distance;
        const char* order;
        HRESULT hr;
    } moves[] = {{1, 2, -5, "B C A D E", S_OK}, {0, 2, 10, "A D E B C", S_OK}, {1, 1, 2, "A E B D C", S_OK},
                 {0, 0, 1, "A E B D C", 1},     {4, 3, -1, "A E B C D", S_OK}};
    for (const auto& m : moves) {
        SCOPED_TRACE(::testing::Message() << m.first << " " << m.count << " " << m.distance);
        EXPECT_EQ(TrackCmd_MoveTracks(p, t(m.first), m.count, m.distance), m.hr);
        EXPECT_EQ(trackNames(p), m.order);
        for (LONG i = 0; t(i); ++i)
            EXPECT_EQ(Project_GetTrackIndex(p, t(i)), i);
    }

    // Delete the selected tracks (command 40231), then undo brings them back.
    select({1, 3});
    const LONG edits = Project_GetEditCount(p);
    command(TALUN_CMD_DELETETRACKS);
    EXPECT_EQ(trackNames(p), "A B D");
    EXPECT_EQ(Project_GetEditCount(p), edits + 1);
    ASSERT_EQ(Undo_OnCommand(IDM_EDIT_UNDO, 1), S_OK);
    runJobs(0);
    EXPECT_EQ(trackNames(p), "A E B C D");

    select({0, 2});
    ASSERT_EQ(TrackCmd_DuplicateTracks(p, nullptr), S_OK);
    EXPECT_EQ(trackNames(p), "A Copy of A E B Copy of B C D") << "each copy right below its track";
    ASSERT_EQ(Undo_OnCommand(IDM_EDIT_UNDO, 1), S_OK);
    runJobs(0);
    EXPECT_EQ(trackNames(p), "A E B C D");

    // A track deleted with a selected event: the Tracks view lets go of it
    // on the refresh that follows, and keeps the other track's event.
    select({0, 2});
    TrackView_SetSelection(view, 0, YQ_NT_SECOND, 0);
    ASSERT_EQ(TrackCmd_InsertEmptyEvents(p, nullptr), S_OK);
    TrackView_SetSelection(view, 0, 0, 0);
    ASSERT_EQ(events(t(0)), 1);
    ASSERT_EQ(events(t(2)), 1);
    YQTRACKEVENT* kept = reinterpret_cast<YQTRACKEVENT**>(t(2)->hEvents->storage)[0];
    Timeline_SelectEvent(view, reinterpret_cast<YQTRACKEVENT**>(t(0)->hEvents->storage)[0]);
    Timeline_SelectEvent(view, kept);
    ASSERT_EQ(Timeline_CountSelectedEvents(view), 2);
    ASSERT_EQ(Project_DeleteTrack(p, t(0), FALSE), S_OK);
    MainFrame_FlushPendingRefresh();
    EXPECT_EQ(trackNames(p), "E B C D");
    ASSERT_EQ(Timeline_CountSelectedEvents(view), 1) << "the deleted track's event left the selection";
    HYQLIST chosen = Timeline_GetSelectedEvents(view);
    EXPECT_EQ(reinterpret_cast<YQTRACKEVENT**>(chosen->storage)[0], kept);

    // Deleting every track lets no track stay maximised; undo brings them back.
    view->flags |= 0x8000u;
    select({0, 1});
    ASSERT_EQ(TrackCmd_DeleteTracks(p, nullptr), S_OK);
    EXPECT_NE(view->flags & 0x8000u, 0u) << "tracks are left: the flag stays";
    select({0, 1});
    ASSERT_EQ(TrackCmd_DeleteTracks(p, nullptr), S_OK);
    EXPECT_EQ(trackNames(p), "");
    EXPECT_EQ(view->flags & 0x8000u, 0u);
    ASSERT_EQ(Undo_OnCommand(IDM_EDIT_UNDO, 1), S_OK);
    runJobs(0);
    EXPECT_EQ(trackNames(p), "C D");
}

namespace {

// What a track command leaves: the track order, each track's state bits
// (mute-solo, hidden, locked, selected) and event count, the undo steps
// added and the newest one's name, the Tracks view's maximised flag and
// its focus track.
struct TrackWorld {
    std::string names;
    std::vector<DWORD> states;
    std::vector<LONG> events;
    LONG undoSteps = 0;
    std::string undoName;
    DWORD maximised = 0;
    LONG focus = -1;
};

LONG undoSteps(YQPROJECT* p)
{
    DWORD n = 0;
    UndoHist_GetActionInfo(p, 0, 0, &n);
    return (LONG)n;
}

TrackWorld trackWorld(YQPROJECT* p, HTRACKVIEW view, DWORD stateMask)
{
    TrackWorld w;
    w.names = trackNames(p);
    for (LONG i = 0; YQTRACK* t = trackAt(p, i); ++i) {
        w.states.push_back(t->fdwState & stateMask);
        w.events.push_back(t->hEvents ? t->hEvents->count : 0);
    }
    w.undoSteps = undoSteps(p);
    LONG code = -1;
    char name[128] = "";
    if (UndoHist_GetNewestActionCode(p, &code) == S_OK)
        UndoHist_GetActionName(code, name, sizeof name);
    w.undoName = name;
    w.maximised = view->flags & 0x8000u;
    w.focus = Timeline_GetFocusTrack(view);
    return w;
}

std::string describe(const TrackWorld& w, bool withFocus)
{
    std::string out = "[" + w.names + "] states";
    for (DWORD s : w.states)
        out += " " + std::to_string(s);
    out += " events";
    for (LONG e : w.events)
        out += " " + std::to_string(e);
    out += " undo " + std::to_string(w.undoSteps) + " '" + w.undoName + "' maximised " + std::to_string(w.maximised);
    if (withFocus)
        out += " focus " + std::to_string(w.focus);
    return out;
}

}  // namespace

// Every track command gives the same from each place a user reaches it:
// the main menu (or the TrackCmd_ entry its keys call), the Tracks
// window's menu and the track header's buttons and menu: the same tracks in
// the same order and state, one undo step of the same name that brings back
// what was there, the same maximised flag and focus.  The header's Delete
// also focuses and selects the track that took the focused place, as the
// headers do; the other places leave the focus and selection to the refresh.
TEST_F(DISABLED_ProjectCommands, EachTrackCommandIsTheSameFromEveryMenu)
{
    g_answer = IDNO;
    newProject();
    YQPROJECT* p = App_GetCurrentProject();
    HTRACKVIEW view = MainFrame_GetTracksView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->panes[TVPANE_HEADERS], nullptr);
    using Run = std::function<void()>;
    auto B = [p]() { return trackAt(p, 1); };
    // The header's own handler on track B, with its state as its menu showed it.
    auto header = [&](UINT id) {
        return Run([&, id]() { TrackHeader_OnCommand(view, view->panes[TVPANE_HEADERS], id, B()->fdwState, B()); });
    };
    // The Tracks window's menu on track B (the view's command routing).
    auto tracksMenu = [&](UINT id) {
        return Run([&, id]() {
            tTIMELINESTATE* s = Timeline_State(view);
            s->hit.track = B();
            s->hit.ixTrack = 1;
            SendMessageA(view->hwnd, WM_COMMAND, id, 0);
        });
    };
    auto mainMenu = [&](UINT id) {
        return Run([&, id]() {
            Timeline_State(view)->hit.track = B();
            Timeline_State(view)->hit.ixTrack = 1;
            command(id);
        });
    };
    auto entry = [](Run run) { return run; };
    const DWORD kAll = YQTS_MUTESOLO | YQTS_NOTNUMBERED | YQTS_KEPT | YQTS_SELECTED;
    const struct Case {
        const char* name;
        std::vector<LONG> selected;
        bool maximised;
        DWORD stateMask;
        bool sameFocus;
        std::vector<std::pair<const char*, Run>> ways;
    } cases[] = {
        {"delete", {1, 3}, false, kAll & ~YQTS_SELECTED, false,
         {{"TrackCmd", entry([&]() { TrackCmd_DeleteTracks(p, B()); })},
          {"main menu", mainMenu(TALUN_CMD_DELETETRACKS)},
          {"tracks menu", tracksMenu(41152)},
          {"header menu", header(41152)}}},
        {"delete all", {0, 1, 2, 3, 4}, true, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_DeleteTracks(p, nullptr); })},
          {"main menu", mainMenu(TALUN_CMD_DELETETRACKS)},
          {"tracks menu", tracksMenu(41152)},
          {"header menu", header(41152)}}},
        {"duplicate", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_DuplicateTracks(p, B()); })},
          {"tracks menu", tracksMenu(41158)},
          {"header menu", header(41158)}}},
        {"mute", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_SetMute(p, B(), TRUE); })},
          {"tracks menu", tracksMenu(41153)},
          {"header button", header(197)},
          {"header menu", header(41153)}}},
        {"solo", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_SetSolo(p, B(), TRUE); })},
          {"tracks menu", tracksMenu(41154)},
          {"header button", header(198)},
          {"header menu", header(41154)}}},
        {"hidden", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_SetHidden(p, B(), TRUE); })}, {"header menu", header(41155)}}},
        {"locked", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_SetLocked(p, B(), TRUE); })}, {"header menu", header(41156)}}},
        {"move up", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_MoveTracks(p, B(), 1, -1); })}, {"header", header(256)}}},
        {"move down", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_MoveTracks(p, B(), 1, 1); })}, {"header", header(257)}}},
        {"empty event", {1, 3}, false, kAll, true,
         {{"TrackCmd", entry([&]() { TrackCmd_InsertEmptyEvents(p, B()); })},
          {"main menu", mainMenu(41425)},
          {"header menu", header(41425)}}},
    };
    for (const Case& c : cases) {
        std::string first;
        for (const auto& way : c.ways) {
            SCOPED_TRACE(::testing::Message() << c.name << " from the " << way.first);
            // Tracks A to E, the case's selection, the focus on B, a time
            // selection of one to three seconds.
            clearTracks(p);
            MainFrame_FlushPendingRefreshNow();
            addTracks(p, {"A", "B", "C", "D", "E"});
            for (LONG i = 0; YQTRACK* t = trackAt(p, i); ++i)
                t->fdwState &= ~(YQTS_SELECTED | YQTS_MUTESOLO);
            for (LONG i : c.selected)
                trackAt(p, i)->fdwState |= YQTS_SELECTED;
            MainFrame_FlushPendingRefreshNow();
            Timeline_State(view)->ixFocusedTrack = 1;
            view->flags = c.maximised ? (view->flags | 0x8000u) : (view->flags & ~0x8000u);
            TrackView_SetSelection(view, YQ_NT_SECOND, 2 * YQ_NT_SECOND, 0);
            const TrackWorld before = trackWorld(p, view, kAll);
            way.second();
            MainFrame_FlushPendingRefreshNow();
            TrackWorld after = trackWorld(p, view, c.stateMask);
            EXPECT_EQ(after.undoSteps, before.undoSteps + 1) << "one undo step";
            EXPECT_NE(describe(after, false), describe(before, false)) << "the command changed something";
            after.undoSteps -= before.undoSteps;
            const std::string seen = describe(after, c.sameFocus);
            if (first.empty())
                first = seen;
            else
                EXPECT_EQ(seen, first);
            if (c.name == std::string("delete") && way.first == std::string("header menu")) {
                // A C E are left; the focused place (B's) now holds C, alone selected.
                EXPECT_EQ(Timeline_GetFocusTrack(view), 1);
                for (LONG i = 0; YQTRACK* t = trackAt(p, i); ++i)
                    EXPECT_EQ((t->fdwState & YQTS_SELECTED) != 0, i == 1) << "selected, track " << i;
            }
            ASSERT_EQ(Undo_OnCommand(IDM_EDIT_UNDO, 1), S_OK);
            Job_RunModalLoop();
            MainFrame_FlushPendingRefreshNow();
            const TrackWorld undone = trackWorld(p, view, kAll);
            EXPECT_EQ(undone.names, before.names) << "undo brings back the order";
            EXPECT_EQ(undone.events, before.events) << "and the events";
            ASSERT_EQ(undone.states.size(), before.states.size());
            const DWORD kept = YQTS_MUTESOLO | YQTS_NOTNUMBERED | YQTS_KEPT;
            for (size_t i = 0; i < before.states.size(); ++i)
                EXPECT_EQ(undone.states[i] & kept, before.states[i] & kept) << "and the state of track " << i;
        }
    }
    TrackView_SetSelection(view, 0, 0, 0);
    clearTracks(p);
}

// Batch runs without a window: the command line's OPEN loads the project
// and its SAVEAS writes it under the new name; a SAVEAS that cannot write
// shows no box, leaves the previous file and ends the run with code 2.
TEST(DISABLED_ProjectBatch, SaveAsWritesTheOpenedProject)
{
    HWND frame = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(App_GetFlags() & APPF_NOWINDOW, 0u);
    int boxes = 0;
    dialogtest::Driver driver([&](dialogtest::Driver&, DWORD thread) {
        // Any box would stop an unattended run: it is counted and closed.
        const DWORD until = GetTickCount() + 8000;
        while ((LONG)(until - GetTickCount()) > 0 && MainFrame_GetWindow()) {
            if (HWND box = dialogtest::waitForDialog(thread, nullptr, 200)) {
                ++boxes;
                dialogtest::pressButton(box, IDOK);
                Sleep(500);
            }
        }
    });
    const int code = App_MessageLoop();
    App_Shutdown(code);
    driver.join();
    EXPECT_EQ(boxes, 0) << "no box waits for an answer";
    EXPECT_EQ(code, atoi(env("TALUN_PROJCMD_EXPECT").c_str()));
}

TEST(ProjectBatchRun, SaveAsOfTheCommandLine)
{
    // The project the runs open, made by the project file's own writer.
    const std::string in = tempPath("batch in.tal");
    YQPROJECT* project = Project_Create();
    ASSERT_NE(project, nullptr);
    addTracks(project, {"Verse", "Chorus"});
    ASSERT_EQ(ProjFile_SaveAs(project, in.c_str(), 0, nullptr), S_OK);
    Project_Destroy(project);

    const std::string out = tempPath("batch out.tal");
    // A folder in the place of the file: the save cannot replace it.
    const std::string taken = tempPath("batch taken.tal");
    removeFile(out);
    CreateDirectoryA(taken.c_str(), nullptr);
    writeAll(taken + "\\keep.txt", "keep me");
    const struct {
        std::string target;
        int code;
    } runs[] = {{out, 0}, {taken, 2}, {tempPath("missing folder\\x.tal"), 2}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.target);
        SetEnvironmentVariableA("TALUN_PROJCMD_EXPECT", std::to_string(r.code).c_str());
        const std::string switches = " /NOWINDOW /OPEN:\"" + in + "\" /SAVEAS:\"" + r.target + "\"";
        int ran = 0;
        EXPECT_EQ(runShellChild("DISABLED_ProjectBatch.*", switches.c_str(), &ran), 0u);
        EXPECT_EQ(ran, 1);
    }
    SetEnvironmentVariableA("TALUN_PROJCMD_EXPECT", nullptr);
    EXPECT_EQ(readAll(taken + "\\keep.txt"), "keep me") << "a failed save keeps what was there";

    // What the batch wrote is the opened project.
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, out.c_str(), MAX_PATH);
    YQPROJECT* back = nullptr;
    ASSERT_EQ(ProjFile_OpenPath(&job, &back), S_OK);
    ProjFile_FreeJobResults(&job);
    EXPECT_EQ(trackNames(back), "Verse Chorus");
    Project_Destroy(back);
    removeFile(in);
    removeFile(out);
    removeFile(taken + "\\keep.txt");
    RemoveDirectoryA(taken.c_str());
}

TEST(ProjectCommandsRun, InTheRunningProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_ProjectCommands.*", "", &ran), 0u);
    EXPECT_EQ(ran, 10);
}
