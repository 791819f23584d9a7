// mixcommands.cpp - Mix to New Track and Mix to Preview: the render job
// run into a media file that joins the project as a new track, or into
// temporary preview files that open in the type's player; the preview
// dialog.
//
// Threads: the UI thread.  The preview files this run made are the only
// ones ever deleted: the list of their names is kept for the program's run.
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/render.h"
#include "talun/segments.h"
#include "talun/viewservices.h"
#include "talun/envelope.h"
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/paths.h"
#include "talunk/printf.h"
#include "talunk/windowhelpers.h"

namespace {

// Renders the project to media on the UI thread, either as a new track's file or as temporary
// previews. Both commands fill a tRENDERREQUEST through Render_BeginCommand, let a dialog complete
// it, set the flags that tell them apart and then hand it on to be rendered. The preview path also
// turns the request into settings, deletes the earlier previews, picks free file names and queues
// the job itself. The globals carry the last dialog choices and the preview names from one command
// to the next.
std::vector<std::string> g_previewFiles;  // made by this run, deleted before the next preview
LONG g_previewType = 0, g_previewTemplate = 0;
std::string g_newTrackExtension;

// Leaves an empty string when the resource can't be loaded, which callers can test to fall back to
// a built-in text.
void loadText(UINT id, LPSTR buffer, int size)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        buffer[0] = 0;
}

// The folder of the preview files, with its backslash.
std::string previewFolder()
{
    char folder[MAX_PATH] = "";
    Prefs_Read(YQPREF_TEMPFOLDERSETTING, folder, sizeof(folder));
    folder[MAX_PATH - 1] = 0;
    // An empty preference means no folder was chosen, so the system's temporary folder is used.
    if (!folder[0])
        GetTempPathA(MAX_PATH, folder);
    std::string f = folder;
    if (!f.empty() && f.back() != '\\')
        f += '\\';
    return f;
}

// ---- the preview dialog ----

struct PreviewState {
    tRENDERREQUEST* request;
    std::vector<IYqFileTypeObject*> types;
};

// Null until WM_INITDIALOG has stored the state, because DWLP_USER starts out as zero.
PreviewState* previewOf(HWND dlg) { return reinterpret_cast<PreviewState*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

// The combo position doubles as an index into types, so the list must keep the order in which the
// names were added. With no selection CB_GETCURSEL gives CB_ERR (-1), and the result is null. The
// pointer is borrowed: types keeps the reference.
IYqFileTypeObject* selectedType(HWND dlg, PreviewState* s)
{
    const LRESULT i = SendDlgItemMessageA(dlg, IDC_PREVIEW_TYPE, CB_GETCURSEL, 0, 0);
    return i >= 0 && (size_t)i < s->types.size() ? s->types[(size_t)i] : nullptr;
}

// Must run after each change of type, since the templates belong to the selected type. Customizing
// is enabled only while a type is selected.
void fillPreviewTemplates(HWND dlg, PreviewState* s, LONG select)
{
    IYqFileTypeObject* t = selectedType(dlg, s);
    Render_FillTemplateList(dlg, t, s->request, nullptr, select);
    EnableWindow(GetDlgItem(dlg, IDC_RENDER_CUSTOM), t != nullptr);
}

INT_PTR CALLBACK previewProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        PreviewState* s = reinterpret_cast<PreviewState*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)s);
        for (IYqFileTypeObject* t : s->types) {
            char name[256] = "";
            t->GetName(name, sizeof(name));
            SendDlgItemMessageA(dlg, IDC_PREVIEW_TYPE, CB_ADDSTRING, 0, (LPARAM)name);
        }
        // The remembered index may come from a longer list, as the types offered depend on the
        // request's content. With 3 types now and a remembered 5, the first type is selected.
        const LONG type = g_previewType < (LONG)s->types.size() ? g_previewType : 0;
        SendDlgItemMessageA(dlg, IDC_PREVIEW_TYPE, CB_SETCURSEL, (WPARAM)type, 0);
        fillPreviewTemplates(dlg, s, g_previewTemplate < 0 ? 0 : g_previewTemplate);
        YqWndCenter(dlg, GetParent(dlg), nullptr, 0);
        return TRUE;
    }
    PreviewState* s = previewOf(dlg);
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG; they get the default
    // handling.
    if (!s)
        return FALSE;
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PREVIEW_TYPE:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                fillPreviewTemplates(dlg, s, 0);
            return TRUE;
        case IDC_RENDER_TEMPLATE:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const LONG position = (LONG)SendDlgItemMessageA(dlg, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
                IYqFileTypeObject* t = selectedType(dlg, s);
                if (t && position >= 0)
                    t->SelectTemplate(position);
                Render_ShowTemplateDescription(dlg, t, position);
            }
            return TRUE;
        case IDC_RENDER_CUSTOM: {
            IYqFileTypeObject* t = selectedType(dlg, s);
            LONG position = (LONG)SendDlgItemMessageA(dlg, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
            // EditTemplates takes the position by address, so the list is refilled with whatever
            // position it leaves there. Any result other than S_OK leaves the list as it was.
            if (t && t->EditTemplates(dlg, &position, 0, nullptr, YQRENDER_MAXRATE, YQRENDER_MAXBITS) == S_OK)
                fillPreviewTemplates(dlg, s, position);
            return TRUE;
        }
        case IDOK: {
            IYqFileTypeObject* t = selectedType(dlg, s);
            if (!t)
                return TRUE;
            const LONG position = (LONG)SendDlgItemMessageA(dlg, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
            if (position >= 0)
                t->SelectTemplate(position);
            // Remembered for the program's run only on OK; cancelling keeps the earlier choice.
            g_previewType = (LONG)SendDlgItemMessageA(dlg, IDC_PREVIEW_TYPE, CB_GETCURSEL, 0, 0);
            g_previewTemplate = position;
            Render_FreeRequest(s->request);
            s->request->pType = t;
            // The request needs a reference of its own, because Render_ShowPreviewDialog releases
            // those held in types once the dialog has closed.
            t->AddRef();
            s->request->ixTemplate = position;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_HELP:
        Render_ShowControlHelp(reinterpret_cast<const HELPINFO*>(lParam));
        return TRUE;
    }
    return FALSE;
}

// The first free preview name: "~PRV" and a three-digit number, with the
// per-bus names of several outputs all free too.
HRESULT choosePreviewName(YQPROJECT* project, tRENDERSETTINGS* s)
{
    const std::string folder = previewFolder();
    char ext[16] = "";
    s->pType->GetDefaultExtension(ext, 7);
    // Tries 000 to 999. A preview that could not be deleted, for instance because a player still
    // holds it open, keeps its number taken and the search moves on to the next.
    for (unsigned n = 0; n < 1000; ++n) {
        char name[MAX_PATH];
        YqPrintF(name, "%s~PRV%.03u.%s", folder.c_str(), n, ext);
        lstrcpynA(s->szPath, name, MAX_PATH);
        Render_SplitPath(s);
        // The output names derive from the path, so they are built anew for each number before
        // they are tested.
        HRESULT hr = Render_NameOutputs(project, s);
        if (FAILED(hr))
            return hr;
        bool free = true;
        // One existing output rejects the whole number, so all outputs of a job share the same
        // one.
        for (tRENDEROUTPUT* o = s->pOutputs; o && free; o = o->pNext)
            free = GetFileAttributesA(o->szPath) == INVALID_FILE_ATTRIBUTES;
        if (free)
            return S_OK;
    }
    return E_FAIL;
}

}  // namespace

// Returns S_OK with the chosen type and template in the request, 1 when the user cancels, or a
// failure code. Callers must therefore compare with S_OK, as SUCCEEDED would also accept a cancel.
HRESULT Render_ShowPreviewDialog(HWND owner, tRENDERREQUEST* request)
{
    if (!request)
        return E_INVALIDARG;
    PreviewState s{request, {}};
    IYqFileFilterManager* manager = nullptr;
    HRESULT hr = YqGetFileIOManager(&manager, YQFILETYPES_PROJECT | YQFILETYPES_NODSCACHE);
    if (FAILED(hr) || !manager)
        return FAILED(hr) ? hr : E_FAIL;
    IYqEnumFileTypeFilters* e = nullptr;
    hr = manager->GetFilterEnum(&e, YQFILECAPS_WRITE, request->fdwContent & (YQRENDER_AUDIO | YQRENDER_VIDEO), FALSE);
    manager->Release();
    if (FAILED(hr) || !e)
        return FAILED(hr) ? hr : E_FAIL;
    IYqFileTypeObject* t = nullptr;
    while (e->Next(1, &t, nullptr) == S_OK) {
        // Types that write a project or an edit list produce no playable media, so they are left
        // out. Each reference from Next is either released here or kept in types until the dialog
        // is done.
        DWORD kinds = 0;
        t->GetStreamKinds(&kinds, nullptr);
        if (kinds & (YQRENDER_OFFERPROJECT | YQRENDER_OFFEREDL))
            t->Release();
        else
            s.types.push_back(t);
    }
    e->Release();
    // The dialog edits a copy; only OK hands it back with the chosen type.
    tRENDERREQUEST copy = *request;
    copy.pType = nullptr;
    s.request = &copy;
    // With no type to offer the dialog is not opened, and -1 reports this just like a dialog that
    // failed to open: both become E_FAIL.
    const INT_PTR answer = s.types.empty()
                               ? -1
                               : YqDialogBoxParam(App_GetLanguage(), MAKEINTRESOURCEA(IDD_RENDER_PREVIEW), owner,
                                                  previewProc, (LPARAM)&s);
    for (IYqFileTypeObject* type : s.types)
        type->Release();
    if (answer != IDOK) {
        Render_FreeRequest(&copy);
        return answer == -1 ? E_FAIL : 1;
    }
    Render_FreeRequest(request);
    *request = copy;
    return S_OK;
}

// Touches only names recorded by Render_MixToPreview, so other files in the temporary folder stay,
// even those named alike.
HRESULT Render_DeletePreviewFiles(void)
{
    for (const std::string& path : g_previewFiles)
        DeleteFileA(path.c_str());
    g_previewFiles.clear();
    return S_OK;
}

HRESULT Render_MixToPreview(YQPROJECT* project)
{
    if (!project)
        return E_INVALIDARG;
    tRENDERREQUEST request{};
    HRESULT hr = Render_BeginCommand(project, &request);
    if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
        return hr;
    request.fdwContent &= ~(DWORD)(YQRENDER_OFFERPROJECT | YQRENDER_OFFEREDL);
    hr = Render_ShowPreviewDialog(MainFrame_GetWindow(), &request);
    if (hr != S_OK) {
        Render_FreeRequest(&request);
        return hr;
    }
    if (HWND frame = MainFrame_GetWindow())
        UpdateWindow(frame);
    // A selection limits the preview to its length; without one the whole project is rendered.
    request.fSelectionOnly = request.ntSelLength > 0;
    request.fSaveMarkers = FALSE;
    request.fAddToProject = FALSE;
    request.fPlayAfter = TRUE;
    tRENDERSETTINGS settings{};
    hr = Render_PrepareSettings(&request, &settings);
    Render_FreeRequest(&request);
    if (SUCCEEDED(hr)) {
        // Deleting comes before choosing, so that the numbers of the old previews become free
        // again.
        Render_DeletePreviewFiles();
        hr = choosePreviewName(project, &settings);
    }
    if (FAILED(hr)) {
        Render_FreeSettings(&settings);
        return hr;
    }
    // The names are copied before queuing because settings is not read again after
    // Render_QueueJob. They join the list only if the job was accepted.
    std::vector<std::string> made;
    for (tRENDEROUTPUT* o = settings.pOutputs; o; o = o->pNext)
        made.push_back(o->szPath);
    hr = Render_QueueJob(project, &settings);
    if (SUCCEEDED(hr))
        g_previewFiles.insert(g_previewFiles.end(), made.begin(), made.end());
    return hr;
}

HRESULT Render_MixToNewTrack(YQPROJECT* project, LONG passedOn, LONG typeIndex)
{
    (void)passedOn;
    (void)typeIndex;
    if (!project)
        return E_INVALIDARG;
    tRENDERREQUEST request{};
    char format[128], name[MAX_PATH + 64];
    loadText(IDS_RENDER_NEWTRACK, format, sizeof(format));
    LONG tracks = 0;
    // The video ruler sits in the track list but is not counted. With three other tracks the
    // suggested name is "New Track 4.wav", unless the language has its own format.
    for (LONG i = 0; project->hTracks && i < project->hTracks->count; ++i)
        if (reinterpret_cast<YQTRACK**>(project->hTracks->storage)[i] != project->pVideoRuler)
            ++tracks;
    YqPrintF(name, format[0] ? format : "New Track %d.wav", (int)(tracks + 1));
    lstrcpynA(request.szPath, name, MAX_PATH);
    HRESULT hr = Render_BeginCommand(project, &request);
    if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
        return hr;
    hr = Render_ShowMixDialog(project, MainFrame_GetWindow(), &request,
                              g_newTrackExtension.empty() ? nullptr : g_newTrackExtension.c_str());
    if (hr != S_OK) {
        Render_FreeRequest(&request);
        return hr;
    }
    // Repaints the area the dialog covered now, before the render work begins.
    if (HWND frame = MainFrame_GetWindow())
        UpdateWindow(frame);
    char ext[16] = "";
    request.pType->GetDefaultExtension(ext, sizeof(ext));
    g_newTrackExtension = ext;
    // Purging first means that a path found below belongs to media the project still uses;
    // rendering over that file is refused with YQ_E_FILEINUSE.
    MediaPool_PurgeUnused(project, nullptr, nullptr);
    YQMEDIA* used = nullptr;
    if (MediaPool_FindByPath(project, request.szPath, &used) == S_OK && used) {
        Render_FreeRequest(&request);
        return YQ_E_FILEINUSE;
    }
    // Unlike a preview, the new track covers the whole project whatever is selected, and the file
    // is added to the project instead of played.
    request.fSelectionOnly = FALSE;
    request.fSaveMarkers = FALSE;
    request.fAddToProject = TRUE;
    request.fPlayAfter = FALSE;
    hr = Render_StartJob(project, &request);
    Render_FreeRequest(&request);
    return hr;
}
