// renderdialog.cpp - the Render As command and its dialog: the system's
// Save As dialog with the program's template child (the render template,
// its description and the render options), and the question asked once
// before the files of a render replace existing ones.
//
// Threads: everything here runs on the UI thread.  The dialog remembers,
// for the program's run, the last folder, type (by its extension) and
// template name.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <string.h>
#include <string>
#include <vector>
#include "talun/project.h"
#include "talun/render.h"
#include "talun/viewservices.h"
#include "talun/envelope.h"
#include "talunk/errorhandler.h"
#include "talunk/filedialogs.h"
#include "talunk/help.h"
#include "talunk/msgbox.h"
#include "talunk/paths.h"
#include "talunk/printf.h"
#include "talunk/windowhelpers.h"

namespace {

// These three outlive a dialog and are shared by Render As and the mix dialog. showDialog writes
// them only after Save, so a cancelled dialog leaves them as they were.
std::string g_lastFolder;
std::string g_lastExtension;
std::string g_lastTemplate;

struct TypeEntry {
    // Holds the reference the enumerator handed out; releaseTypes gives it back.
    IYqFileTypeObject* type;
    std::string extension;
    DWORD kinds;
};

struct DialogState {
    // Points to showDialog's working copy, not the caller's request, so what the hook stores is
    // lost on Cancel.
    tRENDERREQUEST* request = nullptr;
    std::vector<TypeEntry> types;
    // Zero-based, while OPENFILENAME's nFilterIndex counts from 1. It may be out of range, so read
    // the type through chosenType, which returns null then.
    LONG chosen = 0;               // index into types
    bool mix = false;              // a Mix command uses the dialog
    std::string templateName;      // the template to select after a type change
};

// A string that cannot be loaded gives an empty text, so callers can use the buffer without
// checking.
void loadText(UINT id, LPSTR buffer, int size)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        buffer[0] = 0;
}

// Null until WM_INITDIALOG has stored the pointer; the hook has to test for it because messages
// can arrive earlier.
DialogState* stateOf(HWND hook) { return reinterpret_cast<DialogState*>(GetWindowLongPtrA(hook, DWLP_USER)); }

const TypeEntry* chosenType(const DialogState* s)
{
    return s->chosen >= 0 && s->chosen < (LONG)s->types.size() ? &s->types[(size_t)s->chosen] : nullptr;
}

bool isProjectKind(DWORD kinds) { return (kinds & (YQRENDER_OFFERPROJECT | YQRENDER_OFFEREDL)) != 0; }

// The file name the dialog shows, with its extension made the type's.
void followType(HWND dlg, const TypeEntry& t)
{
    // With no name typed there is nothing to change, and the field is left empty rather than
    // filled with a bare extension.
    char name[MAX_PATH] = "";
    if (SendMessageA(dlg, CDM_GETSPEC, sizeof(name), (LPARAM)name) <= 0 || !name[0])
        return;
    // Large enough for any type in the list: listTypes reads extensions through a 16-byte buffer,
    // so the dot, 15 characters and the terminator take 17 bytes.
    char ext[40];
    YqPrintF(ext, ".%s", t.extension.c_str());
    YqChangeOutputName(name, ext);
    // The name field is the combo box cmb13 or, where the dialog has none, the edit control edt1;
    // CDM_SETCONTROLTEXT needs the ID of the one present.
    SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1, (LPARAM)name);
}

// Fills the template list from the chosen type, selecting the template of the name.
void fillTemplates(HWND hook, DialogState* s, const std::string& name)
{
    const TypeEntry* t = chosenType(s);
    // Index 0 is only the fallback: a template whose name matches wins over it.
    Render_FillTemplateList(hook, t ? t->type : nullptr, s->request, name.c_str(), 0);
}

// The options as the chosen type and the request allow them.
void updateOptions(HWND hook, DialogState* s)
{
    const TypeEntry* t = chosenType(s);
    const tRENDERREQUEST* r = s->request;
    const bool media = (r->fdwContent & (YQRENDER_AUDIO | YQRENDER_VIDEO)) != 0;
    const bool project = t && isProjectKind(t->kinds);
    EnableWindow(GetDlgItem(hook, IDC_RENDER_CUSTOM), t && !project);
    HWND copy = GetDlgItem(hook, IDC_RENDER_COPYMEDIA);
    ShowWindow(copy, s->mix ? SW_HIDE : SW_SHOW);
    EnableWindow(copy, t && (t->kinds & YQRENDER_OFFERPROJECT));
    // "Entire" is a choice only when a time selection exists; without one the whole length is the
    // only range, which onFileOk enforces as well.
    EnableWindow(GetDlgItem(hook, IDC_RENDER_ENTIRE), media && r->ntSelLength > 0 && !project);
    EnableWindow(GetDlgItem(hook, IDC_RENDER_MARKERS), media && !project);
}

// The index has to be stored first, since the template list and the options are both worked out
// from s->chosen. An index outside the list leaves the file name alone, empties the template list
// and disables the options that need a type.
void onTypeChange(HWND hook, DialogState* s, LONG index)
{
    s->chosen = index;
    const TypeEntry* t = chosenType(s);
    if (t)
        followType(GetParent(hook), *t);
    fillTemplates(hook, s, s->templateName);
    updateOptions(hook, s);
}

void onFileOk(HWND hook, DialogState* s)
{
    tRENDERREQUEST* r = s->request;
    // The list position doubles as the template's index in the type, so the combo box has to keep
    // the order in which Render_FillTemplateList adds the names. CB_GETCURSEL gives -1 when
    // nothing is selected.
    const LONG position = (LONG)SendDlgItemMessageA(hook, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
    r->ixTemplate = position;
    if (const TypeEntry* t = chosenType(s)) {
        if (position >= 0)
            t->type->SelectTemplate(position);
        char name[260] = "";
        if (position >= 0)
            t->type->GetTemplateName(position, name, sizeof(name));
        // Empty when no template is selected, and then the next fill falls back to the first
        // template.
        s->templateName = name;
    }
    r->fCopyMedia = IsDlgButtonChecked(hook, IDC_RENDER_COPYMEDIA) == BST_CHECKED;
    r->fSaveMarkers = IsDlgButtonChecked(hook, IDC_RENDER_MARKERS) == BST_CHECKED;
    // The check box says the opposite of the field: checked means the entire project. With a
    // selection length of 0 the result is false whatever the box shows.
    r->fSelectionOnly = r->ntSelLength > 0 && IsDlgButtonChecked(hook, IDC_RENDER_ENTIRE) != BST_CHECKED;
}

// The type the dialog's type list shows (its filter index when the list
// cannot tell).
LONG chosenIndex(HWND hook, const OFNOTIFYA* note)
{
    // The type list belongs to the Save As dialog, the parent of this template child. Its position
    // is zero-based, the filter index one-based: filter index 3 is entry 2.
    const LRESULT i = SendDlgItemMessageA(GetParent(hook), cmb1, CB_GETCURSEL, 0, 0);
    return i >= 0 ? (LONG)i : (LONG)note->lpOFN->nFilterIndex - 1;
}

UINT_PTR CALLBACK hookProc(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        const OPENFILENAMEA* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        // showDialog passes its state through lCustData. It lives on that function's stack, which
        // is sound because GetSaveFileNameA returns only after the dialog has closed.
        DialogState* s = reinterpret_cast<DialogState*>(ofn->lCustData);
        SetWindowLongPtrA(hook, DWLP_USER, (LONG_PTR)s);
        const tRENDERREQUEST* r = s->request;
        CheckDlgButton(hook, IDC_RENDER_COPYMEDIA, r->fCopyMedia ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hook, IDC_RENDER_ENTIRE, r->fSelectionOnly ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(hook, IDC_RENDER_MARKERS, r->fSaveMarkers ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    DialogState* s = stateOf(hook);
    if (!s)
        return FALSE;
    switch (msg) {
    case WM_NOTIFY: {
        const OFNOTIFYA* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        switch (note->hdr.code) {
        case CDN_INITDONE:
            // The first fill waits for CDN_INITDONE, when the system has finished arranging its
            // own controls, and takes the same path as a later type change.
            onTypeChange(hook, s, chosenIndex(hook, note));
            YqWndCenter(GetParent(hook), nullptr, nullptr, 0x8001);
            break;
        case CDN_TYPECHANGE:
            onTypeChange(hook, s, chosenIndex(hook, note));
            break;
        case CDN_FILEOK:
            // The values are read here while the controls still exist. The FALSE returned at the
            // end lets the dialog accept the name and close.
            onFileOk(hook, s);
            break;
        }
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_RENDER_TEMPLATE && HIWORD(wParam) == CBN_SELCHANGE) {
            const LONG position = (LONG)SendDlgItemMessageA(hook, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
            const TypeEntry* t = chosenType(s);
            if (t && position >= 0) {
                t->type->SelectTemplate(position);
                char name[260] = "";
                t->type->GetTemplateName(position, name, sizeof(name));
                // Remembered at once, so that after a change of type a template of the same name
                // is selected again if the new type has one.
                s->templateName = name;
            }
            Render_ShowTemplateDescription(hook, t ? t->type : nullptr, position);
        } else if (LOWORD(wParam) == IDC_RENDER_CUSTOM && HIWORD(wParam) == BN_CLICKED) {
            const TypeEntry* t = chosenType(s);
            LONG position = (LONG)SendDlgItemMessageA(hook, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
            // The position goes in by address and is used afterwards to read the name, so the
            // template the editor leaves in it is the one selected next.
            if (t && t->type->EditTemplates(GetParent(hook), &position, 0, nullptr, YQRENDER_MAXRATE,
                                            YQRENDER_MAXBITS) == S_OK) {
                char name[260] = "";
                t->type->GetTemplateName(position, name, sizeof(name));
                s->templateName = name;
            }
            // Refilled even when the editor did not return S_OK; the remembered name then restores
            // the earlier choice.
            fillTemplates(hook, s, s->templateName);
        }
        break;
    case WM_HELP:
        Render_ShowControlHelp(reinterpret_cast<const HELPINFO*>(lParam));
        return TRUE;
    }
    return FALSE;
}

// The writable types for the request's content, in the file library's order.
HRESULT listTypes(const tRENDERREQUEST* r, std::vector<TypeEntry>* out)
{
    // Each failing return leaves the vector empty: the early ones come before the first push, the
    // last one is the empty case itself. That is why showDialog can return on failure without
    // calling releaseTypes.
    IYqFileFilterManager* manager = nullptr;
    HRESULT hr = YqGetFileIOManager(&manager, YQFILETYPES_PROJECT | YQFILETYPES_NODSCACHE);
    if (FAILED(hr) || !manager)
        return FAILED(hr) ? hr : E_FAIL;
    IYqEnumFileTypeFilters* e = nullptr;
    hr = manager->GetFilterEnum(&e, YQFILECAPS_WRITE, r->fdwContent, FALSE);
    manager->Release();
    if (FAILED(hr) || !e)
        return FAILED(hr) ? hr : E_FAIL;
    IYqFileTypeObject* t = nullptr;
    while (e->Next(1, &t, nullptr) == S_OK) {
        char ext[16] = "";
        DWORD kinds = 0;
        t->GetStreamKinds(&kinds, nullptr);
        // A type without an extension is dropped here and not later, because the vector's order
        // must match the dialog's type list entry for entry.
        if (t->GetDefaultExtension(ext, sizeof(ext)) != S_OK) {
            t->Release();
            continue;
        }
        // The reference from Next moves into the vector and is not released here.
        out->push_back(TypeEntry{t, ext, kinds});
    }
    e->Release();
    return out->empty() ? E_FAIL : S_OK;
}

void releaseTypes(std::vector<TypeEntry>& types)
{
    for (TypeEntry& t : types)
        t.type->Release();
    types.clear();
}

// "display\0pattern\0..." of the types' filter strings ("display|pattern|").
std::string filterText(const std::vector<TypeEntry>& types)
{
    // The string carries embedded null characters, so it has to be built and appended as
    // std::string; C string functions would stop at the first one.
    std::string text;
    for (const TypeEntry& t : types) {
        char f[512] = "";
        t.type->GetFilterString(f, sizeof(f));
        std::string one = f;
        // A filter string without a separator is replaced by one made from the type's name: "Wave"
        // with extension "wav" gives "Wave|*.wav|".
        if (one.find('|') == std::string::npos) {
            char name[256] = "";
            t.type->GetName(name, sizeof(name));
            one = std::string(name) + "|*." + t.extension + "|";
        }
        for (char& c : one)
            if (c == '|')
                c = '\0';
        text += one;
        // Closes a pattern that came without its last separator: "Wave|*.wav" would otherwise run
        // into the next type's display name.
        if (one.empty() || one.back() != '\0')
            text += '\0';
    }
    // The extra null after the last pair ends the list, as lpstrFilter requires.
    text += '\0';
    return text;
}

// Returns S_OK after Save, 1 on Cancel and a failure code otherwise. As 1 passes SUCCEEDED,
// callers must compare with S_OK. The caller's request is replaced only on S_OK.
HRESULT showDialog(HWND owner, tRENDERREQUEST* request, bool useProjectType, const char* title, bool mix,
                   const char* folder, const char* initialExtension)
{
    DialogState s;
    tRENDERREQUEST edited = *request;
    // The copy starts without a type; the chosen one is put into the request after Save, with a
    // reference of its own.
    edited.pType = nullptr;
    s.request = &edited;
    s.mix = mix;
    s.templateName = g_lastTemplate;
    HCURSOR wait = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    HRESULT hr = listTypes(&edited, &s.types);
    const std::string filter = SUCCEEDED(hr) ? filterText(s.types) : std::string();
    SetCursor(wait);
    if (FAILED(hr))
        return hr;
    // The project type's extension comes first, then the one the caller names, then the one used
    // last.
    const std::string wanted = useProjectType ? "tal" : initialExtension ? initialExtension : g_lastExtension;
    // Stays 1, the first type, when no extension matches. If several types share the extension the
    // last one wins: a match at i = 2 gives filter index 3 and s.chosen 2.
    DWORD index = 1;
    for (size_t i = 0; i < s.types.size(); ++i)
        if (!lstrcmpiA(s.types[i].extension.c_str(), wanted.c_str()))
            index = (DWORD)(i + 1);
    s.chosen = (LONG)index - 1;
    char file[MAX_PATH] = "";
    {
        char base[MAX_PATH];
        lstrcpynA(base, YqGetFileNamePtr(request->szPath), MAX_PATH);
        // Cuts at the last dot only, so "mix.v2.tal" offered as a wav file becomes "mix.v2.wav".
        if (char* dot = strrchr(base, '.'))
            *dot = 0;
        // The 16 extra bytes are for the dot and the extension: 259 + 1 + 15 characters and the
        // terminator make exactly 276. The copy into file then cuts the result to MAX_PATH.
        char text[MAX_PATH + 16];
        YqPrintF(text, "%s.%s", base, s.types[index - 1].extension.c_str());
        lstrcpynA(file, text, MAX_PATH);
    }
    // The caller's folder wins over the remembered one; when both are missing, the folder part of
    // the request's path is used.
    std::string start = folder ? folder : g_lastFolder;
    if (start.empty()) {
        char dir[MAX_PATH];
        lstrcpynA(dir, request->szPath, MAX_PATH);
        *YqGetFileNamePtr(dir) = 0;
        start = dir;
    }
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // The template child is a resource of the language module, so hInstance names that module and
    // not the program.
    ofn.hInstance = YqLang_InstFromLang(App_GetLanguage());
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = index;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_OVERWRITEPROMPT;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_RENDER_TEMPLATE);
    ofn.lpfnHook = hookProc;
    ofn.lCustData = reinterpret_cast<LPARAM>(&s);
    if (!GetSaveFileNameA(&ofn)) {
        // GetSaveFileNameA returns 0 for Cancel and for an error alike; only an extended error of
        // 0 means that the user cancelled.
        const DWORD error = CommDlgExtendedError();
        releaseTypes(s.types);
        return error ? YqErrorHandler_TranslateCommDlgError(error) : 1;
    }
    const TypeEntry* t = chosenType(&s);
    if (!t) {
        releaseTypes(s.types);
        return E_UNEXPECTED;
    }
    char dir[MAX_PATH];
    lstrcpynA(dir, file, MAX_PATH);
    *YqGetFileNamePtr(dir) = 0;
    g_lastFolder = dir;
    g_lastExtension = t->extension;
    g_lastTemplate = s.templateName;
    Render_FreeRequest(request);
    *request = edited;
    lstrcpynA(request->szPath, file, MAX_PATH);
    request->pType = t->type;
    // Must come before releaseTypes, which drops the list's reference to the same object.
    request->pType->AddRef();
    // The project flag is tested first, so a type carrying both flags counts as the project's. For
    // any other type the kind is its stream kinds as they are.
    request->eTypeKind = (t->kinds & YQRENDER_OFFERPROJECT) ? YQRENDER_KIND_PROJECT
                         : (t->kinds & YQRENDER_OFFEREDL)  ? YQRENDER_KIND_EDL
                                                           : (LONG)t->kinds;
    releaseTypes(s.types);
    return S_OK;
}

}  // namespace

void Render_ShowTemplateDescription(HWND dlg, IYqFileTypeObject* type, LONG position)
{
    char text[260] = "";
    if (type && position >= 0)
        type->GetTemplateDescription(position, text, sizeof(text));
    SetDlgItemTextA(dlg, IDC_RENDER_DESCRIPTION, text);
    EnableWindow(GetDlgItem(dlg, IDC_RENDER_DESCRIPTION), text[0] != 0);
}

// Returns the position selected, or -1 for an empty list. A name match, which ignores case, beats
// the index, and an index out of range falls back to 0.
LONG Render_FillTemplateList(HWND dlg, IYqFileTypeObject* type, const tRENDERREQUEST* request, LPCSTR name,
                             LONG index)
{
    HWND list = GetDlgItem(dlg, IDC_RENDER_TEMPLATE);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    LONG count = 0;
    if (type) {
        Render_GiveProjectFormat(type, request);
        type->GetTemplateCount(&count);
    }
    LONG select = index >= 0 && index < count ? index : (count > 0 ? 0 : -1);
    for (LONG i = 0; i < count; ++i) {
        char text[260] = "";
        type->GetTemplateName(i, text, sizeof(text));
        SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
        // The loop runs on after a match, so of two templates with the same name the later one is
        // selected.
        if (name && *name && !lstrcmpiA(text, name))
            select = i;
    }
    SendMessageA(list, CB_SETCURSEL, (WPARAM)select, 0);
    // The type object keeps a current template of its own, so it has to be told what the list now
    // shows.
    if (type && select >= 0)
        type->SelectTemplate(select);
    EnableWindow(list, count > 0);
    Render_ShowTemplateDescription(dlg, type, select);
    return select;
}

void Render_ShowControlHelp(const HELPINFO* info)
{
    // Only for HELPINFO_WINDOW is hItemHandle a window; for a menu item it is a menu handle, and
    // the cast would be wrong.
    if (info && info->iContextType == HELPINFO_WINDOW)
        YqHelp_ContextPopupHelp(YQHELP_HTMLHELP, static_cast<HWND>(info->hItemHandle), (DWORD)info->dwContextId,
                                info->iCtrlId, nullptr, nullptr);
}

HRESULT Render_BeginCommand(YQPROJECT* project, tRENDERREQUEST* request)
{
    if (!project || !request)
        return E_INVALIDARG;
    // Playback and recording are stopped before the selection is read; if the stop fails, the
    // request is left unchanged.
    HRESULT hr = TransportCtl_StopAll(TRUE);
    if (FAILED(hr))
        return hr;
    TrackView_GetSelection(MainFrame_GetTracksView(), &request->ntSelStart, &request->ntSelLength);
    // Success codes other than S_OK pass through too: Render_RenderAs looks for YQ_S_NOTHINGDONE
    // here.
    return Render_FillRequest(project, request);
}

HRESULT Render_ShowSaveDialog(HWND owner, tRENDERREQUEST* request, BOOL useProjectType)
{
    if (!request)
        return E_INVALIDARG;
    char title[128];
    loadText(IDS_RENDER_SAVEAS, title, sizeof(title));
    return showDialog(owner, request, useProjectType != FALSE, title, false, nullptr, nullptr);
}

HRESULT Render_ShowMixDialog(YQPROJECT* project, HWND owner, tRENDERREQUEST* request, LPCSTR extension)
{
    if (!project || !request)
        return E_INVALIDARG;
    char title[128];
    loadText(IDS_RENDER_MIXTITLE, title, sizeof(title));
    // A mix yields a media file, so the project and edit list types are taken out of the content
    // listTypes asks for. This changes the caller's request itself, even if the dialog is
    // cancelled.
    request->fdwContent &= ~(DWORD)(YQRENDER_OFFERPROJECT | YQRENDER_OFFEREDL);
    return showDialog(owner, request, false, title, true, project->szRecordFolder[0] ? project->szRecordFolder : nullptr,
                      extension ? extension : "wav");
}

// Returns S_OK when nothing would be replaced or the user agrees, and 1 when the user declines, so
// callers must test for S_OK and not for failure.
HRESULT Render_ConfirmReplace(HWND owner, tRENDERSETTINGS* settings)
{
    if (!settings)
        return E_INVALIDARG;
    std::string existing;
    // An output with the settings' own path is left out, as the Save As dialog asks about that
    // file through OFN_OVERWRITEPROMPT. The comparison ignores case, as Windows file names do.
    for (tRENDEROUTPUT* o = settings->pOutputs; o; o = o->pNext)
        if (lstrcmpiA(o->szPath, settings->szPath) && GetFileAttributesA(o->szPath) != INVALID_FILE_ATTRIBUTES)
            existing += std::string(YqGetFileNamePtr(o->szPath)) + "\n";
    if (existing.empty())
        return S_OK;
    char format[512];
    loadText(IDS_RENDER_EXISTS, format, sizeof(format));
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, existing);
    // The file names are shown as they stand, never read as a format.
    if (YqMsgBox(owner, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, "%s", text.c_str()) != IDYES)
        return 1;
    // Set only after a Yes; when no file existed the function has returned earlier with the flag
    // untouched.
    settings->fReplaceAsked = TRUE;
    return S_OK;
}
