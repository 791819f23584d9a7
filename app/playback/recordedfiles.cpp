// recordedfiles.cpp - the Recorded Files dialog: after a recording session
// it lists the take files just recorded, and lets the user rename them or
// mark them for deletion before the takes are made.  Done keeps what was
// decided; Cancel keeps every file under its recorded name.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include <vector>
#include "recordinternal.h"
#include "recordedfiles.h"
#include "playprefs.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/metrics.h"

namespace {

using playback::RecordFile;

// The dialog's working copy of one take. recordedEntries fills it, the dialog procedure changes
// only newName and discard, and RecordedFiles_Show copies those two back to the RecordFile after
// Done. Until then no file and no RecordFile is touched, which is why Cancel has nothing to undo.
struct Entry {
    // Borrowed, not owned: it is written through after the dialog has closed, so the RecordFile
    // must outlive the dialog.
    RecordFile* rf;
    std::string name;     // the file name shown
    // Empty means the recorded name stays.
    std::string newName;  // given in the dialog
    bool discard = false;
};

// Lives on the stack of RecordedFiles_Show for as long as the modal dialog runs. The list's item
// data are indexes into entries, so entries must not be removed or reordered meanwhile; deletion
// only sets a flag.
struct Dialog {
    YQPROJECT* project;
    std::vector<Entry> entries;
};

const char* fileNameOf(const char* path)
{
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

std::vector<Entry> recordedEntries(YQPROJECT* project)
{
    std::vector<Entry> out;
    HYQLIST tracks = Project_GetTrackList(project);
    // A null track list gives an empty result, and tracks without a record state or without
    // recorded media are passed over.
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        RecordFile* rf = playback::stateOf(t);
        if (rf && rf->media && (rf->media->fdwMedia & YQMF_RECORDED)) {
            Entry e;
            e.rf = rf;
            e.name = fileNameOf(rf->path);
            out.push_back(e);
        }
    }
    return out;
}

HWND list(HWND dlg) { return GetDlgItem(dlg, IDC_RECFILES_LIST); }

// The list shows the entries not marked for deletion; item data is the entry's index.
void fillList(HWND dlg, Dialog* d)
{
    HWND lv = list(dlg);
    ListView_DeleteAllItems(lv);
    int row = 0;
    // Row and index drift apart once an entry is marked: with entry 1 of 0, 1, 2 discarded, rows 0
    // and 1 carry item data 0 and 2. Use entryOf to get from a row to its entry.
    for (size_t i = 0; i < d->entries.size(); ++i) {
        const Entry& e = d->entries[i];
        if (e.discard)
            continue;
        std::string shown = e.newName.empty() ? e.name : e.newName;
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = row++;
        item.pszText = const_cast<char*>(shown.c_str());
        item.lParam = (LPARAM)i;
        item.iImage = 0;
        SendMessageA(lv, LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    // Refilling loses the selection, so the first row is selected again to give Rename and Delete
    // a target.
    if (row > 0) {
        ListView_SetItemState(lv, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    const BOOL any = row > 0;
    EnableWindow(GetDlgItem(dlg, IDC_RECFILES_DELETE), any);
    EnableWindow(GetDlgItem(dlg, IDC_RECFILES_DELETEALL), any);
    EnableWindow(GetDlgItem(dlg, IDC_RECFILES_RENAME), any);
}

// Null when the row does not exist or its item data is no valid index; callers must test for it.
Entry* entryOf(HWND dlg, Dialog* d, int row)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list(dlg), LVM_GETITEMA, 0, (LPARAM)&item))
        return nullptr;
    return item.lParam >= 0 && (size_t)item.lParam < d->entries.size() ? &d->entries[item.lParam] : nullptr;
}

void markDeleted(HWND dlg, Dialog* d, bool all)
{
    HWND lv = list(dlg);
    const int n = ListView_GetItemCount(lv);
    // All marks are set before the list is refilled, because refilling renumbers the rows and
    // drops the selection this loop reads. Nothing in the dialog clears a mark; only Cancel drops
    // it.
    for (int row = 0; row < n; ++row)
        if (all || (ListView_GetItemState(lv, row, LVIS_SELECTED) & LVIS_SELECTED))
            if (Entry* e = entryOf(dlg, d, row))
                e->discard = true;
    fillList(dlg, d);
}

// A new name from the label editor: a plain file name in the record folder
// that no file has yet; ".wav" is added when it has no extension.
bool acceptName(HWND dlg, Dialog* d, Entry* e, const char* text)
{
    if (!text)
        return false;
    std::string name = text;
    // Windows drops trailing blanks from file names, so they go before the name is checked and
    // stored.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty())
        return false;
    // Refusing separators and the colon also keeps the name inside the record folder.
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 23, E_INVALIDARG, name.c_str());
        return false;
    }
    // "Drums" becomes "Drums.wav"; a name with a dot is left as typed.
    if (!strchr(name.c_str(), '.'))
        name += ".wav";
    std::string folder = d->project->szRecordFolder;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    const std::string path = folder + name;
    // The take's own file exists already, so its recorded name is let through whatever its case.
    if (lstrcmpiA(name.c_str(), e->name.c_str()) != 0 && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 23, YQ_E_NAMEEXISTS, name.c_str());
        return false;
    }
    // Typing the recorded name again cancels an earlier rename; a change of case alone counts as
    // no rename.
    e->newName = lstrcmpiA(name.c_str(), e->name.c_str()) == 0 ? std::string() : name;
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, FALSE);
    fillList(dlg, d);
    return true;
}

void startRename(HWND dlg)
{
    HWND lv = list(dlg);
    int row = -1;
    // With none or several rows selected, the focused row is the one edited.
    if (ListView_GetSelectedCount(lv) == 1)
        row = ListView_GetNextItem(lv, -1, LVNI_SELECTED);
    else
        row = ListView_GetNextItem(lv, -1, LVNI_FOCUSED);
    if (row >= 0) {
        // The list view edits a label only while it has the focus, which a click on the Rename
        // button has taken away.
        SetFocus(lv);
        ListView_EditLabel(lv, row);
    }
}

BOOL initDialog(HWND dlg, Dialog* d)
{
    // Later messages find the state here; those that arrive before WM_INITDIALOG see null.
    SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)d);
    SetDlgItemTextA(dlg, IDC_RECFILES_FOLDER, d->project->szRecordFolder);
    CheckDlgButton(dlg, IDC_RECFILES_SHOWAFTER,
                   Prefs_Dword(YQPREF_POSTRECORDDIALOG, 1) ? BST_CHECKED : BST_UNCHECKED);
    HWND lv = list(dlg);
    HIMAGELIST images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                         ILC_COLOR32 | ILC_MASK, 1, 1);
    if (images) {
        HICON icon = (HICON)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_RECFILES_FILE), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
        if (icon) {
            ImageList_AddIcon(images, icon);
            // The image list keeps its own copy of the icon.
            DestroyIcon(icon);
        }
        ListView_SetImageList(lv, images, LVSIL_SMALL);
    }
    RECT r;
    GetClientRect(lv, &r);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    // Room is left for the vertical scroll bar, so a long list does not need a horizontal one: 300
    // pixels less a 17 pixel bar gives 283.
    column.cx = r.right - r.left - GetSystemMetrics(SM_CXVSCROLL);
    SendMessageA(lv, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
    fillList(dlg, d);
    SetFocus(lv);
    // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its default
    // control.
    return FALSE;
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    Dialog* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        return initDialog(dlg, reinterpret_cast<Dialog*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_RECFILES_RENAME:
            startRename(dlg);
            return TRUE;
        case IDC_RECFILES_DELETE:
            markDeleted(dlg, d, false);
            return TRUE;
        case IDC_RECFILES_DELETEALL:
            markDeleted(dlg, d, true);
            return TRUE;
        // Stored at the click, so Cancel does not take this setting back.
        case IDC_RECFILES_SHOWAFTER: {
            LONG on = IsDlgButtonChecked(dlg, IDC_RECFILES_SHOWAFTER) == BST_CHECKED;
            Prefs_WriteLong(YQPREF_POSTRECORDDIALOG, on);
            return TRUE;
        }
        case IDOK:
        case IDCANCEL:
            EndDialog(dlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (!d || h->idFrom != IDC_RECFILES_LIST)
            break;
        if (h->code == LVN_BEGINLABELEDITA) {
            // A dialog procedure answers a notification through DWLP_MSGRESULT; FALSE here lets
            // the edit begin, and the returned TRUE only says the message was handled.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        if (h->code == LVN_ENDLABELEDITA) {
            const NMLVDISPINFOA* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
            Entry* e = entryOf(dlg, d, info->item.iItem);
            // The text is null when the user abandoned the edit. A refused name leaves the entry
            // as it was, so the result is not needed.
            if (e && info->item.pszText)
                acceptName(dlg, d, e, info->item.pszText);
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, FALSE);  // the list is filled again with the stored names
            return TRUE;
        }
        if (h->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_F2) {
            startRename(dlg);
            return TRUE;
        }
        break;
    }
    case WM_HELP: {
        const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info)
            YqHelp_ContextPopupHelp(0, dlg, (DWORD)info->dwContextId, info->iCtrlId, nullptr, nullptr);
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace

// Returns 0 without showing anything when there is no project or no recorded take, otherwise the
// dialog's result.
INT_PTR RecordedFiles_Show(HWND owner, YQPROJECT* project)
{
    if (!project)
        return 0;
    Dialog d;
    d.project = project;
    // Held only while the entries are gathered, not while the dialog waits for the user.
    Project_Lock(project, TRUE);
    d.entries = recordedEntries(project);
    Project_Unlock(project, TRUE);
    if (d.entries.empty())
        return 0;
    // The list view class must be registered before a dialog that contains one is created.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    INT_PTR answer = YqDialogBoxParam(App_GetLanguage(), MAKEINTRESOURCEA(IDD_RECORDEDFILES), owner, dialogProc,
                                      (LPARAM)&d);
    if (answer != IDOK)
        return answer;
    // What was decided goes to the take files' states for the close.
    talun::Lock l(playback::recordLock());
    for (const Entry& e : d.entries) {
        e.rf->discard = e.discard;
        // An empty name is copied too and clears any earlier one; longer names are cut to MAX_PATH
        // - 1 characters.
        lstrcpynA(e.rf->newName, e.newName.c_str(), MAX_PATH);
    }
    return answer;
}
