// locatemedia.cpp - the search for the media files a project names but
// that are not where it says: each missing file is asked for in the file
// library's Open dialog, and the folder the user chose is where the next
// missing files are looked for first, so that media moved together are
// found again with one answer.
//
// UI thread only (the load's and the edit-list import's completions, which
// hold the job thread until they return).  The pool is changed only
// through Media_Open, which takes the document's exclusive lock.
#include <windows.h>
#include <string.h>
#include <set>
#include <string>
#include <vector>
#include "talunk.h"
#include "yqfileio.h"
#include "talun/projectcmd.h"
#include "talun/mainframe.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/projfile.h"
#include "talun/viewservices.h"

namespace {

// A record the pool holds without any stream: its file was not found when
// the record was made.
bool isMissing(const YQMEDIA* m)
{
    return m && m->szFilePath[0] && (!m->hStreams || m->hStreams->count == 0);
}

// Whether the pool still holds the record: while a question or the dialog
// is up, the frame's refresh may take unused media out of the pool.
bool inPool(YQPROJECT* project, const YQMEDIA* m)
{
    HYQLIST pool = project->hMediaPool;
    for (LONG i = 0; pool && i < pool->count; ++i)
        if (reinterpret_cast<YQMEDIA**>(pool->storage)[i] == m)
            return true;
    return false;
}

// The next record that is missing and not yet looked for.
YQMEDIA* nextMissing(YQPROJECT* project, const std::set<const YQMEDIA*>& done)
{
    HYQLIST pool = project->hMediaPool;
    for (LONG i = 0; pool && i < pool->count; ++i) {
        YQMEDIA* m = reinterpret_cast<YQMEDIA**>(pool->storage)[i];
        if (isMissing(m) && !done.count(m))
            return m;
    }
    return nullptr;
}

std::string text(UINT id, const char* fallback)
{
    char buffer[512] = "";
    YqLoadString(App_GetLanguage(), id, buffer, sizeof(buffer));
    return buffer[0] ? buffer : fallback;
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The extension without its dot, or "" (a dot in a folder name is not one).
std::string extensionOf(const std::string& path)
{
    const std::string name = nameOf(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

struct Search {
    YQPROJECT* project;
    HWND owner;
    bool skipAll;          // "No to All" answered, or no one to ask
    std::string folder;    // the folder of the last file the user chose
    char oldBase[MAX_PATH];
    char newBase[MAX_PATH];
    bool relinked;
    // The files not found, named in the error details once nothing more is
    // asked: a command run while a question is up starts its details anew.
    std::vector<std::string> unfound;
};

void noteMissing(Search* s, const YQMEDIA* m) { s->unfound.push_back(m->szFilePath); }

// The record reads the file found from now on.
HRESULT relink(Search* s, YQMEDIA* m, LPCSTR path)
{
    char stored[MAX_PATH];
    lstrcpynA(stored, m->szFilePath, MAX_PATH);
    const HRESULT hr = Media_Open(s->project, path, nullptr, m);
    // A file that did not open leaves the record naming what the project named.
    if (FAILED(hr) && isMissing(m))
        lstrcpynA(m->szFilePath, stored, MAX_PATH);
    if (SUCCEEDED(hr)) {
        m->fdwMedia &= ~YQMF_REPORTED;
        s->relinked = true;
        // The paths the project stores changed: it is saved again.
        s->project->Undo.fForceModified = 1;
        Project_AddRefresh(s->project, YQPR_TITLE | YQPR_MEDIAPOOL | YQPR_EVENTBODY | YQPR_PEAKS);
    }
    return hr;
}

// Looks for the record's file in the folder an earlier answer gave, and
// where the same move of folders takes its stored path; true when it was
// found there (the relink's result in result).
bool lookWhereChosen(Search* s, YQMEDIA* m, HRESULT* result)
{
    if (s->folder.empty())
        return false;
    char path[MAX_PATH];
    lstrcpynA(path, m->szFilePath, MAX_PATH);
    DWORD out = 0;
    const HRESULT hr = ProjFile_LocateMediaFile(s->project->szFilePath, path, s->oldBase[0] ? s->oldBase : nullptr,
                                                s->newBase[0] ? s->newBase : nullptr, s->folder.c_str(), &out);
    if (FAILED(hr) || hr == YQ_S_MEDIAOFFLINE)
        return false;
    // A file another record already reads is not this one.
    YQMEDIA* held = nullptr;
    if (MediaPool_FindByPath(s->project, path, &held) == S_OK && held != m)
        return false;
    *result = relink(s, m, path);
    if (FAILED(*result))
        noteMissing(s, m);
    return true;
}

// Asks whether to look for the file, then shows the Open dialog until the
// user chooses a file the pool does not hold yet or cancels.
HRESULT askUser(Search* s, YQMEDIA* m)
{
    Splash_Close();
    if (s->skipAll) {
        noteMissing(s, m);
        return YQ_S_MEDIAOFFLINE;
    }
    const std::string question =
        text(IDS_PROJ_LOOKFORMEDIA, "%s\n\nThis file could not be found in the specified folder. It may be on the "
                                    "$(AppName) CD-ROM.\n\nWould you like to look in a new location for this file?");
    const std::string stored = m->szFilePath;
    const int answer = YqMsgBox_Custom(s->owner, YQMB_LOOKFORMEDIA, nullptr, question.c_str(), stored.c_str());
    if (!inPool(s->project, m))
        return S_OK;
    if (answer == IDCANCEL)
        return YQ_E_CANCELLED;
    if (answer == YQMB_ID_NOTOALL)
        s->skipAll = true;
    if (answer != IDYES) {
        noteMissing(s, m);
        return YQ_S_MEDIAOFFLINE;
    }
    const std::string extension = extensionOf(stored);
    std::string title = text(IDS_PROJ_FINDMISSING, "Find Missing File: %s");
    const size_t slot = title.find("%s");
    if (slot != std::string::npos)
        title.replace(slot, 2, nameOf(stored));
    for (;;) {
        char path[MAX_PATH];
        lstrcpynA(path, nameOf(stored).c_str(), MAX_PATH);
        YQFILE_DLG_PARAMS params = {};
        params.title = title.c_str();
        params.extension = extension.empty() ? nullptr : extension.c_str();
        const HRESULT chosen = YqFileOpenDlgEx(s->owner, path, &params, nullptr);
        if (!inPool(s->project, m))
            return S_OK;
        if (chosen != S_OK) {
            noteMissing(s, m);
            return YQ_S_MEDIAOFFLINE;
        }
        YQMEDIA* held = nullptr;
        if (MediaPool_FindByPath(s->project, path, &held) == S_OK && held != m) {
            YqMsgBox(s->owner, MB_ICONEXCLAMATION,
                     text(IDS_PROJ_MEDIAINUSE, "The file '%s' is already in use by other events in the project. \r\n"
                                               "Please select a different file.\n").c_str(),
                     path);
            continue;
        }
        s->folder = folderOf(path);
        // The same name in another folder: the folders the two paths do
        // not share are the move the other files made too.
        s->oldBase[0] = s->newBase[0] = 0;
        if (lstrcmpiA(nameOf(path).c_str(), nameOf(stored).c_str()) == 0 &&
            (FAILED(YqGetBasePathRelative(path, stored.c_str(), s->oldBase, MAX_PATH)) ||
             FAILED(YqGetBasePathRelative(stored.c_str(), path, s->newBase, MAX_PATH))))
            s->oldBase[0] = s->newBase[0] = 0;
        return relink(s, m, path);
    }
}

}  // namespace

HRESULT ProjectCmd_LocateMissingMedia(YQPROJECT* project)
{
    if (!project)
        return E_INVALIDARG;
    Search s = {};
    s.project = project;
    s.owner = MainFrame_GetWindow();
    // Without a window no one answers: every missing file is named.
    s.skipAll = (App_GetFlags() & APPF_NOWINDOW) != 0 || !s.owner;
    HRESULT result = S_OK;
    bool cancelled = false;
    bool stopped = false;  // cancelled, or a chosen file did not open: the rest are only named
    std::set<const YQMEDIA*> done;
    while (YQMEDIA* m = nextMissing(project, done)) {
        done.insert(m);
        if (stopped) {
            noteMissing(&s, m);
            continue;
        }
        // A file found where an earlier answer pointed that does not open
        // is named and the search goes on.
        HRESULT hr = S_OK;
        if (lookWhereChosen(&s, m, &hr)) {
            result = hr;
            continue;
        }
        hr = askUser(&s, m);
        if (FAILED(hr)) {
            cancelled = hr == YQ_E_CANCELLED;
            stopped = true;
            noteMissing(&s, m);
        }
        result = hr;
    }
    const std::string format = text(IDS_PROJ_MEDIAMISSING, "Media file %s could not be located.");
    for (const std::string& path : s.unfound)
        YqErrorHandler_DetailsAddString(YQ_S_MEDIAOFFLINE, format.c_str(), path.c_str());
    if (s.relinked)
        Project_UpdateTitle(project);
    return cancelled ? YQ_E_CANCELLED : result;
}
