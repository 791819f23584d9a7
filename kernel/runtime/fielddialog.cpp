// fielddialog.cpp - the kernel's field dialog: one record's fields in a
// field grid, with OK and Cancel; shown modally or modeless.  The owner may
// answer the grid's notifications through its callback.
//
// THREADS: the dialog runs on the thread that shows it.
#include <windows.h>
#include <new>
#include "talunk.h"
#include "talunk/viewfield.h"
#include "kernelstate.h"

namespace talunk {

namespace {

// Carries one dialog's fields, record and callback from the two exported entry points to a shared
// dialog procedure, which reaches them through the window's DWLP_USER slot. The modal entry keeps
// this struct on its stack, since the call lasts as long as the dialog; the modeless entry
// allocates it and the window frees it in WM_NCDESTROY. Only pointers are held, so a modeless
// caller must keep the fields, record and defaults alive until the window is gone.
struct FieldDialog {
    const _yqviewfield* fields;
    int count;
    void* record;
    const void* defaults;
    LPCSTR title;
    YQVIEWFIELDNOTIFY callback;
    LONG_PTR callbackData;
    bool modeless;  // a heap copy, freed with the window
};

// For a modeless dialog DestroyWindow sends WM_NCDESTROY before it returns, which deletes d, so
// callers must not touch d afterwards. The button reaches a caller only in the modal case, as the
// result of EndDialog.
void close(HWND dlg, const FieldDialog* d, int button)
{
    if (d && d->modeless)
        DestroyWindow(dlg);
    else
        EndDialog(dlg, button);
}

INT_PTR CALLBACK fieldDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG stores it, so messages that arrive earlier must cope with that.
    auto* d = reinterpret_cast<FieldDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<FieldDialog*>(lp);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)d);
        YqWndCenter(dlg, nullptr, nullptr, YQWC_PARENT | YQWC_CENTER);
        if (d->title)
            SetDlgItemTextA(dlg, YQVF_ID_TITLE, d->title);
        if (d->modeless)
            d->title = nullptr;  // the caller's text need not outlive the call
        // The template's placeholder only marks where the grid goes: its screen rectangle is
        // mapped to client coordinates, then it is destroyed so that the grid can take over its
        // id. Without a placeholder the rectangle stays empty.
        HWND placeholder = GetDlgItem(dlg, YQVF_ID_GRID);
        RECT r{};
        if (placeholder) {
            GetWindowRect(placeholder, &r);
            MapWindowPoints(nullptr, dlg, (POINT*)&r, 2);
            DestroyWindow(placeholder);
        }
        HWND grid = YqViewField_CreateSpread(dlg, &r, YQVF_ID_GRID, d->record, d->defaults, d->fields, d->count);
        if (grid) {
            SendMessageA(grid, SPM_SETCURRENTCELL, 0, 1);
            SetFocus(grid);
        }
        // TRUE would let the dialog manager move the focus to its default control.
        return FALSE;  // the focus is set
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
        if (!d || !n || n->idFrom != YQVF_ID_GRID)
            return FALSE;
        if (d->callback) {
            const LRESULT r = d->callback(n, d->record, d->fields, d->count, d->callbackData);
            if (r) {
                // A dialog procedure's return value only says whether the message was handled; the
                // callback's answer travels in DWLP_MSGRESULT. A nonzero answer also suppresses
                // the double-click editing below.
                SetWindowLongPtrA(dlg, DWLP_MSGRESULT, r);
                return TRUE;
            }
        }
        if (n->code == SPN_DBLCLK)
            SendMessageA(n->hwndFrom, SPM_BEGINEDIT, 0, 0);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            // Must come before close, while the grid and the record still exist; Cancel skips it.
            if (HWND grid = GetDlgItem(dlg, YQVF_ID_GRID))
                SendMessageA(grid, SPM_ENDEDIT, 0, 0);
            close(dlg, d, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            close(dlg, d, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        close(dlg, d, IDCANCEL);
        return TRUE;
    case WM_NCDESTROY:
        if (d && d->modeless)
            delete d;
        SetWindowLongPtrA(dlg, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

}  // namespace talunk

using namespace talunk;

YQEXPORT INT_PTR YQAPI YqViewField_DialogBoxEx(HWND parent, const _yqviewfield* fields, int count, void* record,
                                               const void* defaults, LPCSTR title, YQVIEWFIELDNOTIFY callback,
                                               LONG_PTR callbackData)
{
    if (!fields || count < 0 || !record)
        return IDCANCEL;
    FieldDialog d{fields, count, record, defaults, title, callback, callbackData, false};
    const INT_PTR r = YqDialogBoxParam(kernelState().language, MAKEINTRESOURCEA(158), parent, fieldDialogProc,
                                       (LPARAM)&d);
    // Any other result, such as the -1 or 0 of a dialog that failed to open, counts as a cancel.
    return r == IDOK ? IDOK : IDCANCEL;
}

YQEXPORT HWND YQAPI YqViewField_ShowDialog(HWND parent, const _yqviewfield* fields, int count, void* record,
                                           const void* defaults, LPCSTR title, YQVIEWFIELDNOTIFY callback,
                                           LONG_PTR callbackData)
{
    if (!fields || count < 0 || !record)
        return nullptr;
    auto* d = new (std::nothrow) FieldDialog{fields, count, record, defaults, title, callback, callbackData, true};
    if (!d)
        return nullptr;
    HWND w = YqCreateDialogParam(kernelState().language, MAKEINTRESOURCEA(158), parent, fieldDialogProc, (LPARAM)d);
    if (!w)
        delete d;
    else
        ShowWindow(w, SW_SHOW);
    return w;
}
