// filetypelist.cpp - the file types of the Open and Save As dialogs, their
// filter string, and the recent folders of the dialogs' panels.
#include "filetypelist.h"
#include <commdlg.h>
#include <algorithm>

namespace yqfileio {
namespace {

// Texts of the library's string table.
const UINT kAllMedia = 10007, kAllFiles = 28;
// The dialog's own file name box: a combo box of recent names, or an edit.
const int kNameBox = 1152, kNameCombo = 1148;

// The recent-folder jump under way (one dialog at a time).
struct Jump {
    bool active = false;
    char savedName[MAX_PATH] = {};
} g_jump;

HWND nameBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, kNameCombo);
    return box ? box : GetDlgItem(dialog, kNameBox);
}

}  // namespace

std::string filterPattern(const char* filterString)
{
    const char* bar = strchr(filterString, '|');
    if (!bar)
        return std::string();
    const char* end = strchr(bar + 1, '|');
    return end ? std::string(bar + 1, end) : std::string(bar + 1);
}

DialogTypes::~DialogTypes()
{
    for (YQFILETYPEINFO& t : types_)
        YqFreeFileTypeInfo(&t);
}

HRESULT DialogTypes::collect(HWND owner, DWORD caps, DWORD kinds)
{
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (owner)
        SetCapture(owner);
    HRESULT hr = S_OK;
    try {
        types_.reserve((size_t)filterCount());
        IYqFileTypeEnum* e = nullptr;
        if (SUCCEEDED(YqGetFileTypeEnum(&e)) && e) {
            const LONG directShowAvi = directShowAviCookie();
            YQFILETYPEINFO t;
            while (e->Next(&t) == S_OK) {
                const bool kindFits = kinds == 0 || t.streamKinds == 0 || (t.streamKinds & kinds) != 0;
                if ((t.caps & caps) && kindFits && t.filterIndex != directShowAvi)
                    types_.push_back(t);
                else
                    YqFreeFileTypeInfo(&t);
            }
            e->Release();
        }
        std::stable_sort(types_.begin(), types_.end(), [](const YQFILETYPEINFO& a, const YQFILETYPEINFO& b) {
            return lstrcmpA(a.filterString, b.filterString) < 0;
        });
        std::string all, patterns;
        for (const YQFILETYPEINFO& t : types_) {
            all += t.filterString;
            const std::string p = filterPattern(t.filterString);
            patterns_.push_back(p);
            if (!p.empty())
                patterns += (patterns.empty() ? "" : ";") + p;
        }
        char text[260];
        loadText(kAllMedia, text, sizeof(text));
        all += std::string(text) + "|" + patterns + "|";
        patterns_.push_back(patterns);
        loadText(kAllFiles, text, sizeof(text));
        all += text;
        patterns_.push_back("*.*");
        filter_.assign(all.begin(), all.end());
        filter_.push_back(0);
        filter_.push_back(0);
        for (char& c : filter_)
            if (c == '|')
                c = 0;
    } catch (...) {
        hr = E_FAIL;
    }
    if (owner)
        ReleaseCapture();
    SetCursor(previous);
    return hr;
}

int DialogTypes::entryOfExtension(LPCSTR extension) const
{
    if (!extension)
        return 0;
    const std::string wanted = std::string(extension).substr(0, 18);
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const std::string p = patterns_[i].substr(0, 18);
        const size_t dot = p.find('.');
        if (dot != std::string::npos && p.substr(dot + 1) == wanted)
            return (int)i + 1;
    }
    return 0;
}

std::string DialogTypes::defaultExtension(LONG i) const
{
    if (i < 0 || i >= count())
        return std::string();
    const std::string& p = patterns_[(size_t)i];
    const size_t dot = p.find('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = p.substr(dot + 1, 18);
    const size_t semicolon = ext.find(';');
    return semicolon == std::string::npos ? ext : ext.substr(0, semicolon);
}

void fillRecentFolders(HWND combo)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const int n = YqGetMRUNum(YQMRU_FOLDERS);
    if (n <= 0)
        return;
    std::vector<LPSTR> names((size_t)n, nullptr);
    const int got = YqLoadMRUNames(YQMRU_FOLDERS, names.data(), n);
    for (int i = 0; i < got; ++i) {
        if (!names[(size_t)i])
            continue;
        if (names[(size_t)i][0])
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)names[(size_t)i]);
        HGLOBAL h = GlobalHandle(names[(size_t)i]);
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

void addRecentFolder(LPCSTR folder)
{
    const DWORD a = GetFileAttributesA(folder);
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        YqAddMRUNames(YQMRU_FOLDERS, folder);
}

void jumpToRecentFolder(HWND dialog, HWND combo)
{
    const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return;
    char folder[MAX_PATH] = {};
    if (SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0) >= MAX_PATH)
        return;
    SendMessageA(combo, CB_GETLBTEXT, sel, (LPARAM)folder);
    const DWORD a = GetFileAttributesA(folder);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return;
    HWND box = nameBox(dialog);
    if (!box)
        return;
    GetWindowTextA(box, g_jump.savedName, sizeof(g_jump.savedName));
    g_jump.active = true;
    SetWindowTextA(box, folder);
    SetFocus(box);
    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(box, WM_KEYUP, VK_RETURN, 0xC0000001);
}

void folderChanged(HWND dialog, HWND combo)
{
    char folder[MAX_PATH * 2] = {};
    if (SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof(folder), (LPARAM)folder) > 0) {
        const LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)folder);
        SendMessageA(combo, CB_SETCURSEL, i == CB_ERR ? (WPARAM)-1 : (WPARAM)i, 0);
    }
    if (g_jump.active)
        PostMessageA(GetParent(combo), kRestoreTypedName, 0, 0);
}

void restoreTypedName(HWND dialog)
{
    if (!g_jump.active)
        return;
    if (HWND box = nameBox(dialog))
        SetWindowTextA(box, g_jump.savedName);
    g_jump.active = false;
    g_jump.savedName[0] = 0;
}

}  // namespace yqfileio
