// commandprops.cpp - the Command Properties dialog (414) with which command
// markers are made and edited: the command type (a list of known types, or
// any typed one), its parameter, the comment and the position in the
// program's time format.  UI thread (markerbar.h).
#include <limits.h>
#include <initializer_list>
#include "markerbar.h"
#include "talunk.h"

namespace {

// The known types are consecutive strings from this id, kTypeCount of them: 20020 up to 20032. A
// further type needs both its string and a higher count.
constexpr UINT kFirstTypeString = 20020;
constexpr int kTypeCount = 13;
constexpr int kTypeBytes = 20;
constexpr DWORD kCenterFlags = 0x8001;

// The dialog that runs now, or none: one at a time.
HWND g_open = nullptr;
// Set before the dialog exists, while g_open is filled in by WM_INITDIALOG. A call that comes in
// between is still turned away, with no window to close yet.
bool g_running = false;

const YQHELPMAP kHelp[] = {{IDC_CMDPROPS_TYPE, 33500}, {IDC_CMDPROPS_PARAM, 33550},
                           {IDC_CMDPROPS_COMMENT, 33600}, {IDC_CMDPROPS_POS, 33650}, {0, 0}};

tCOMMANDPROPS* recordOf(HWND dialog)
{
    return reinterpret_cast<tCOMMANDPROPS*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// Runs for Cancel as well as OK, so the record holds the dialog's last text either way; the caller
// tells the two apart by the result of CommandProps_Run.
void readBack(HWND dialog, tCOMMANDPROPS* r)
{
    GetDlgItemTextA(dialog, IDC_CMDPROPS_PARAM, r->parameter, sizeof r->parameter);
    GetDlgItemTextA(dialog, IDC_CMDPROPS_COMMENT, r->comment, sizeof r->comment);
    GetDlgItemTextA(dialog, IDC_CMDPROPS_TYPE, r->type, sizeof r->type);
    char position[260] = "";
    GetDlgItemTextA(dialog, IDC_CMDPROPS_POS, position, sizeof position);
    r->position = YqTextToNanoTimeTokenEx(position, &r->format, FALSE, r->position, 0, LLONG_MAX, nullptr);
}

void init(HWND dialog, tCOMMANDPROPS* r)
{
    // From here on recordOf finds the record. Messages that arrive earlier get null from it, which
    // is why the dialog procedure tests the pointer before each use.
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
    r->dialog = dialog;
    for (int id : {IDC_CMDPROPS_PARAM, IDC_CMDPROPS_COMMENT, IDC_CMDPROPS_POS})
        YqSetEditCtrlFont(GetDlgItem(dialog, id), nullptr);
    // One less than the field, which leaves room for the terminating zero when readBack fetches
    // the text.
    SendDlgItemMessageA(dialog, IDC_CMDPROPS_PARAM, EM_LIMITTEXT, sizeof r->parameter - 1, 0);
    SendDlgItemMessageA(dialog, IDC_CMDPROPS_COMMENT, EM_LIMITTEXT, sizeof r->comment - 1, 0);
    SendDlgItemMessageA(dialog, IDC_CMDPROPS_TYPE, CB_LIMITTEXT, sizeof r->type - 1, 0);
    SetDlgItemTextA(dialog, IDC_CMDPROPS_PARAM, r->parameter);
    SetDlgItemTextA(dialog, IDC_CMDPROPS_COMMENT, r->comment);
    for (int i = 0; i < kTypeCount; ++i) {
        char type[kTypeBytes] = "";
        // A string that cannot be loaded is left out, so the list gets no blank entry.
        if (YqLoadString(App_GetLanguage(), kFirstTypeString + i, type, sizeof type) > 0)
            SendDlgItemMessageA(dialog, IDC_CMDPROPS_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    }
    // Set as text rather than as a list selection, so that a type outside the list shows too.
    SetDlgItemTextA(dialog, IDC_CMDPROPS_TYPE, r->type);
    char position[260] = "";
    YqNanoTimeToText(position, &r->format, r->position, FALSE);
    SetDlgItemTextA(dialog, IDC_CMDPROPS_POS, position);
    YqWndCenter(dialog, MainFrame_GetWindow(), nullptr, kCenterFlags);
}

}  // namespace

INT_PTR CALLBACK CommandProps_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        init(dialog, reinterpret_cast<tCOMMANDPROPS*>(lParam));
        g_open = dialog;
        return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && HIWORD(wParam) == 0) {
            if (tCOMMANDPROPS* r = recordOf(dialog))
                readBack(dialog, r);
            ModalLoop_EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_ACTIVATE:
        ModalLoop_SetModelessDialog(LOWORD(wParam) == WA_INACTIVE ? nullptr : dialog);
        return FALSE;
    case WM_HELP: {
        const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info)
            YqHelp_ContextPopupHelp(0, static_cast<HWND>(info->hItemHandle), 0, info->iCtrlId, kHelp, nullptr);
        return TRUE;
    }
    case WM_DESTROY:
        // The record belongs to the caller and outlives the window, so it must not keep the dead
        // handle.
        if (tCOMMANDPROPS* r = recordOf(dialog))
            r->dialog = nullptr;
        if (g_open == dialog)
            g_open = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

// A second call closes the running dialog and reports a cancel for itself. The first call is ended
// with IDCANCEL from outside the dialog procedure, so readBack does not run on that path.
HRESULT CommandProps_Run(HWND, tCOMMANDPROPS* record)
{
    if (g_running) {
        if (g_open)
            ModalLoop_EndDialog(g_open, IDCANCEL);
        return MARKER_E_CANCELLED;
    }
    g_running = true;
    const int result = ModalLoop_RunDialog(IDD_COMMANDPROPS, CommandProps_DialogProc, reinterpret_cast<LPARAM>(record),
                                           FALSE, nullptr, nullptr);
    g_running = false;
    g_open = nullptr;
    // Tested before IDOK so that a dialog that failed to open is not reported as cancelled by the
    // user.
    if (result == -1)
        return MARKER_E_NODIALOG;
    return result == IDOK ? S_OK : MARKER_E_CANCELLED;
}
