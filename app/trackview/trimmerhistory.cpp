// trimmerhistory.cpp - the Trimmer's history of media files: one list per
// project (kept through the project's Trimmer state), newest first, paths
// unique without regard to case, at most TRIMMER_HISTORY_MAX entries.  The
// order of the entries also lives in the program's settings (one string a
// value, newest first), so that a new run lists the files of the last one
// after those of its own project.  The list is searched from the job
// thread (media joining a project while it loads) and changed only on the
// UI thread, under its own critical section, a leaf lock.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "talun/trimmer.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk/list.h"
#include "talunk/metrics.h"
#include "talunk/language.h"
#include "talunk/uiresources.h"
#include "talun/mediapool.h"

namespace {

const UINT kNoneText = 20464;  // "(None)"
const UINT kMissingText = 20470;  // "%s (missing)"

struct History {
    CRITICAL_SECTION cs;
    std::vector<std::string> paths;
    History() { InitializeCriticalSection(&cs); }
    ~History() { DeleteCriticalSection(&cs); }
};

class Hold {
public:
    explicit Hold(History* h) : h_(h) { EnterCriticalSection(&h_->cs); }
    ~Hold() { LeaveCriticalSection(&h_->cs); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    History* h_;
};

HYQMETRIC g_store = nullptr;

History* historyOf(YQPROJECT* doc) { return doc ? static_cast<History*>(Project_GetTrimmerState(doc)) : nullptr; }

LONG findLocked(const History* h, LPCSTR path)
{
    for (size_t i = 0; i < h->paths.size(); ++i)
        if (lstrcmpiA(h->paths[i].c_str(), path) == 0)
            return (LONG)i;
    return -1;
}

bool onUiThread() { return GetCurrentThreadId() == App_GetUIThreadId(); }

bool fileExists(LPCSTR path)
{
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A path the stored list may hold: not empty, shorter than MAX_PATH and
// whole (a drive and a colon and a backslash, or a UNC start).
bool storablePath(LPCSTR path, size_t length)
{
    if (length == 0 || length >= MAX_PATH)
        return false;
    for (size_t i = 0; i < length; ++i)
        if ((unsigned char)path[i] < 0x20)
            return false;
    const bool drive = length >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    const bool unc = length >= 3 && path[0] == '\\' && path[1] == '\\';
    return drive || unc;
}

// The combo's text of an entry: its path, marked when the file is gone.
std::string rowText(const std::string& path)
{
    if (fileExists(path.c_str()))
        return path;
    char format[64] = "";
    if (YqLoadString(App_GetLanguage(), kMissingText, format, sizeof(format)) <= 0)
        lstrcpynA(format, "%s (missing)", sizeof(format));
    char text[MAX_PATH + 80];
    _snprintf(text, sizeof(text), format, path.c_str());
    text[sizeof(text) - 1] = 0;
    return text;
}

HWND openCombo(YQPROJECT* doc)
{
    tTRIMMER* t = Trimmer_Get();
    return t && t->historyCombo && doc == App_GetCurrentProject() ? t->historyCombo : nullptr;
}

// Puts a path at the front of the stored order (the program's, across
// projects and runs), keeping at most the limit.
void storeFront(LPCSTR path)
{
    if (!g_store || !storablePath(path, strlen(path)))
        return;
    char paths[TRIMMER_HISTORY_MAX][MAX_PATH];
    const LONG n = TrimmerHistory_LoadStored(paths, TRIMMER_HISTORY_MAX);
    LONG out = 0;
    YqSetMetricString(g_store, TRIMMER_PREF_HISTORY + out++, path);
    for (LONG i = 0; i < n && out < TRIMMER_HISTORY_MAX; ++i)
        if (lstrcmpiA(paths[i], path) != 0)
            YqSetMetricString(g_store, TRIMMER_PREF_HISTORY + out++, paths[i]);
    for (LONG i = out; i < TRIMMER_HISTORY_MAX; ++i)
        YqDeleteMetric(g_store, TRIMMER_PREF_HISTORY + i, YQMETRIC_STRING);
}

BOOL svcIsEligible(YQMEDIA* media) { return TrimmerHistory_IsEligibleMedia(media); }
HRESULT svcAdd(YQPROJECT* doc, LPCSTR path, DWORD, DWORD, DWORD, DWORD, DWORD)
{
    return TrimmerHistory_AddPath(doc, path, nullptr);
}
// A project goes away: the Trimmer lets go of its media (remembering the
// file for the next project) and its history is freed.
void svcShowMediaFile(YQPROJECT* doc, void* media)
{
    if (!media)
        Trimmer_DetachProject(doc);
}

const TRIMMERSERVICES kServices = {
    .ShowMediaFile = svcShowMediaFile,
    .HistoryIsEligible = svcIsEligible,
    .HistoryAdd = svcAdd,
};

}  // namespace

void Trimmer_SetSettingsStore(HYQMETRIC store) { g_store = store; }

void Trimmer_RegisterWindowServices(void) { Trimmer_RegisterServices(&kServices); }

BOOL TrimmerHistory_IsEligibleMedia(YQMEDIA* media)
{
    if (!media)
        return FALSE;
    return Media_FindStream(media, 3) && !Media_FindStream(media, 2) ? FALSE : TRUE;
}

HRESULT TrimmerHistory_AddPath(YQPROJECT* doc, LPCSTR path, LONG* index)
{
    if (index)
        *index = -1;
    History* h = historyOf(doc);
    if (!h)
        return S_FALSE;
    if (!path || !path[0] || strlen(path) >= MAX_PATH)
        return E_INVALIDARG;
    Hold hold(h);
    const LONG found = findLocked(h, path);
    if (found >= 0) {
        if (index)
            *index = found;
        return 1;
    }
    if (!onUiThread())
        return E_FAIL;
    try {
        h->paths.insert(h->paths.begin(), std::string(path));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const bool dropped = h->paths.size() > TRIMMER_HISTORY_MAX;
    if (dropped)
        h->paths.pop_back();
    if (index)
        *index = 0;
    if (HWND combo = openCombo(doc)) {
        if (dropped)
            SendMessageA(combo, CB_DELETESTRING, TRIMMER_HISTORY_MAX, 0);
        SendMessageA(combo, CB_INSERTSTRING, 1, (LPARAM)rowText(h->paths[0]).c_str());
    }
    storeFront(path);
    return S_OK;
}

LONG TrimmerHistory_FillCombo(YQPROJECT* doc, HWND combo, LONG row)
{
    if (!combo)
        return 0;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_LIMITTEXT, MAX_PATH, 0);
    char none[64] = "";
    if (YqLoadString(App_GetLanguage(), kNoneText, none, sizeof(none)) <= 0)
        lstrcpynA(none, "(None)", sizeof(none));
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)none);
    LONG count = 0;
    if (History* h = historyOf(doc)) {
        Hold hold(h);
        for (const std::string& p : h->paths)
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)rowText(p).c_str());
        count = (LONG)h->paths.size();
    }
    const LONG selected = row >= 0 && row <= count ? row : 0;
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)selected, 0);
    return selected;
}

void TrimmerHistory_Clear(YQPROJECT* doc)
{
    History* h = historyOf(doc);
    if (!doc)
        return;
    Project_SetTrimmerState(doc, nullptr);
    delete h;
    if (HWND combo = openCombo(doc))
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
}

HRESULT TrimmerHistory_Rebuild(YQPROJECT* doc)
{
    if (!doc)
        return 0;
    TrimmerHistory_Clear(doc);
    History* h = new (std::nothrow) History;
    if (!h)
        return E_OUTOFMEMORY;
    Project_SetTrimmerState(doc, h);
    // The project's media in the stored order, then its others in pool
    // order, then the stored files the project does not hold.
    std::vector<std::string> pool;
    const LONG n = doc->hMediaPool ? doc->hMediaPool->count : 0;
    for (LONG i = 0; i < n; ++i) {
        YQMEDIA* m = reinterpret_cast<YQMEDIA**>(doc->hMediaPool->storage)[i];
        if (m && !(m->fdwMedia & YQMF_HELD) && TrimmerHistory_IsEligibleMedia(m))
            pool.push_back(m->szFilePath);
    }
    char stored[TRIMMER_HISTORY_MAX][MAX_PATH];
    const LONG s = TrimmerHistory_LoadStored(stored, TRIMMER_HISTORY_MAX);
    auto add = [h](const std::string& p) {
        if (h->paths.size() < TRIMMER_HISTORY_MAX && findLocked(h, p.c_str()) < 0)
            h->paths.push_back(p);
    };
    {
        Hold hold(h);
        for (LONG i = 0; i < s; ++i)
            for (const std::string& p : pool)
                if (lstrcmpiA(p.c_str(), stored[i]) == 0)
                    add(p);
        for (const std::string& p : pool)
            add(p);
        for (LONG i = 0; i < s; ++i)
            add(stored[i]);
    }
    if (HWND combo = openCombo(doc))
        TrimmerHistory_FillCombo(doc, combo, 0);
    return S_OK;
}

LONG TrimmerHistory_Count(YQPROJECT* doc)
{
    History* h = historyOf(doc);
    if (!h)
        return 0;
    Hold hold(h);
    return (LONG)h->paths.size();
}

HRESULT TrimmerHistory_GetPath(YQPROJECT* doc, LONG index, LPSTR path, int size)
{
    if (!path || size <= 0)
        return E_INVALIDARG;
    path[0] = 0;
    History* h = historyOf(doc);
    if (!h)
        return E_FAIL;
    Hold hold(h);
    if (index < 0 || index >= (LONG)h->paths.size())
        return E_INVALIDARG;
    lstrcpynA(path, h->paths[(size_t)index].c_str(), size);
    return S_OK;
}

LONG TrimmerHistory_LoadStored(char (*paths)[MAX_PATH], LONG max)
{
    if (!g_store || !paths || max <= 0)
        return 0;
    if (max > TRIMMER_HISTORY_MAX)
        max = TRIMMER_HISTORY_MAX;
    LONG n = 0;
    for (LONG i = 0; i < TRIMMER_HISTORY_MAX && n < max; ++i) {
        // One byte more than a path may have tells an over-long value.
        char text[MAX_PATH + 1] = "";
        const int length = YqGetMetricStringEx(g_store, TRIMMER_PREF_HISTORY + i, text, sizeof(text), "", TRUE);
        if (length <= 0 || !storablePath(text, strlen(text)) || strlen(text) != (size_t)length)
            continue;
        bool repeated = false;
        for (LONG j = 0; j < n && !repeated; ++j)
            repeated = lstrcmpiA(paths[j], text) == 0;
        if (!repeated)
            lstrcpynA(paths[n++], text, MAX_PATH);
    }
    return n;
}

HWND Trimmer_CreateHistoryCombo(tTRIMMER* trimmer, HWND parent)
{
    LONG row = 0;
    if (trimmer->historyCombo) {
        const LRESULT current = SendMessageA(trimmer->historyCombo, CB_GETCURSEL, 0, 0);
        row = current >= 1 ? (LONG)current : 0;
        DestroyWindow(trimmer->historyCombo);
        trimmer->historyCombo = nullptr;
    }
    HFONT font = YqGetUIFont(100);
    TEXTMETRICA tm{};
    if (HDC dc = GetDC(parent)) {
        HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(parent, dc);
    }
    // A drop-down list in history order (not sorted: the order is the point).
    HWND combo = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "COMBOBOX", "",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST,
                                 0, 0, 100, 20 * (tm.tmHeight ? tm.tmHeight : 16), parent,
                                 (HMENU)(INT_PTR)TRIMMER_ID_HISTORY, GetModuleHandleA(nullptr), nullptr);
    if (!combo)
        return nullptr;
    SendMessageA(combo, WM_SETFONT, (WPARAM)(font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    trimmer->historyCombo = combo;
    TrimmerHistory_FillCombo(App_GetCurrentProject(), combo, row);
    return combo;
}
