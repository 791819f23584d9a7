// cartinfo.cpp - the broadcast cart record of a project: the dialog that
// edits its text fields, hours and song ending, a new record's defaults,
// and the file name a cart number proposes.  UI thread.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "talunk.h"
#include "talun/projprops.h"
#include "talun/viewservices.h"
#include "yqfileio/markers.h"
#include "projpropsids.h"
#include "projpropsinternal.h"

namespace {

// Text fields of the record: offset, width, control.
struct CartField {
    int offset;
    int width;
    int control;
};
const CartField kFields[] = {
    {4, 43, IDC_CART_TITLE},      {47, 4, IDC_CART_ID},        {65, 6, IDC_CART_STARTDATE},
    {71, 6, IDC_CART_ENDDATE},    {267, 34, IDC_CART_ARTIST},  {301, 34, IDC_CART_TRIVIA},
    {335, 2, IDC_CART_VOCALS},    {344, 6, IDC_CART_RECORDED},
};
constexpr int kStartHour = 77, kEndHour = 78, kEnding = 337, kEndOfMessage = 84;
constexpr BYTE kHourBase = 0x80;
constexpr int kEndSetting = 3101;    // the new record's value at offset 84
constexpr int kFileNameMax = 64;

struct CartDialog {
    BYTE* record;
    LONG* store;
};

// The field's characters without the trailing spaces (the final run of
// spaces found on double-byte-aware characters).
void trimmedText(const BYTE* record, const CartField& f, char* out)
{
    memcpy(out, record + f.offset, (size_t)f.width);
    out[f.width] = 0;
    char* end = nullptr;
    for (char* p = out; *p; p = CharNextA(p)) {
        if (*p == ' ') {
            if (!end)
                end = p;
        } else {
            end = nullptr;
        }
    }
    if (end)
        *end = 0;
}

void enableFields(HWND dlg, bool on)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        if (id != IDC_CART_STORE && id != IDOK && id != IDCANCEL)
            EnableWindow(c, on);
    }
}

void fillHours(HWND list, BYTE value)
{
    char all[32] = "All";
    YqLoadString(App_GetLanguage(), IDS_CART_HOURALL, all, sizeof(all));
    int chosen = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)all);
    SendMessageA(list, CB_SETITEMDATA, chosen, 0);
    for (int h = 0; h < 24; ++h) {
        char text[8];
        snprintf(text, sizeof(text), "%d", h);
        const int at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
        SendMessageA(list, CB_SETITEMDATA, at, kHourBase + h);
        if (value == kHourBase + h)
            chosen = at;
    }
    SendMessageA(list, CB_SETCURSEL, chosen, 0);
}

void fillEndings(HWND list, BYTE value)
{
    char table[64] = "Cold\tC\tFade\tF\t";
    YqLoadString(App_GetLanguage(), IDS_CART_ENDINGS, table, sizeof(table));
    int chosen = -1;
    // Entries of "text\tvalue\t" pairs; the list is sorted.
    project::forEachEntry(table, [&](const char* text, const char* v) {
        const int at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
        SendMessageA(list, CB_SETITEMDATA, at, (BYTE)v[0]);
        if ((BYTE)v[0] == value || (value == 0 && v[0] == 'C'))
            chosen = at;
    });
    // The sorted list moved the entries: find the chosen one by its value.
    for (int i = 0, n = (int)SendMessageA(list, CB_GETCOUNT, 0, 0); i < n && chosen >= 0; ++i)
        if ((BYTE)SendMessageA(list, CB_GETITEMDATA, i, 0) == (value ? value : 'C'))
            chosen = i;
    if (chosen < 0) {
        // Another character is an entry of its own.
        const char own[2] = {(char)value, 0};
        chosen = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)own);
        SendMessageA(list, CB_SETITEMDATA, chosen, value);
    }
    SendMessageA(list, CB_SETCURSEL, chosen, 0);
}

BYTE selectedByte(HWND list)
{
    const int at = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : (BYTE)SendMessageA(list, CB_GETITEMDATA, at, 0);
}

void initDialog(HWND dlg, const CartDialog* d)
{
    YqLang_Presto(dlg, YQPRESTO_EXPAND);
    YqWndCenter(dlg, nullptr, nullptr, YQWC_CENTER);
    CheckDlgButton(dlg, IDC_CART_STORE, *d->store ? BST_CHECKED : BST_UNCHECKED);
    for (const CartField& f : kFields) {
        char text[64];
        trimmedText(d->record, f, text);
        HWND edit = GetDlgItem(dlg, f.control);
        YqSetEditCtrlFont(edit, nullptr);
        SendMessageA(edit, EM_LIMITTEXT, (WPARAM)f.width, 0);
        SetWindowTextA(edit, text);
    }
    fillHours(GetDlgItem(dlg, IDC_CART_STARTHOUR), d->record[kStartHour]);
    fillHours(GetDlgItem(dlg, IDC_CART_ENDHOUR), d->record[kEndHour]);
    fillEndings(GetDlgItem(dlg, IDC_CART_ENDING), d->record[kEnding]);
    enableFields(dlg, *d->store != 0);
}

void readDialog(HWND dlg, CartDialog* d)
{
    *d->store = IsDlgButtonChecked(dlg, IDC_CART_STORE) == BST_CHECKED ? 1 : 0;
    for (const CartField& f : kFields) {
        char text[64] = "";
        GetDlgItemTextA(dlg, f.control, text, sizeof(text));
        memset(d->record + f.offset, ' ', (size_t)f.width);
        const size_t n = strlen(text);
        memcpy(d->record + f.offset, text, n < (size_t)f.width ? n : (size_t)f.width);
    }
    d->record[kStartHour] = selectedByte(GetDlgItem(dlg, IDC_CART_STARTHOUR));
    d->record[kEndHour] = selectedByte(GetDlgItem(dlg, IDC_CART_ENDHOUR));
    HWND ending = GetDlgItem(dlg, IDC_CART_ENDING);
    if (SendMessageA(ending, CB_GETCURSEL, 0, 0) >= 0) {
        d->record[kEnding] = selectedByte(ending);
    } else {
        char text[8] = "";
        GetWindowTextA(ending, text, sizeof(text));
        d->record[kEnding] = (BYTE)text[0];
    }
}

INT_PTR CALLBACK cartProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    CartDialog* d = reinterpret_cast<CartDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        initDialog(dlg, reinterpret_cast<CartDialog*>(lp));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDC_CART_STORE:
            if (HIWORD(wp) == BN_CLICKED)
                enableFields(dlg, IsDlgButtonChecked(dlg, IDC_CART_STORE) == BST_CHECKED);
            return TRUE;
        case IDOK:
            if (d)
                readDialog(dlg, d);
            EndDialog(dlg, 0);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 1); return TRUE;
        }
        break;
    }
    return FALSE;
}

// The record's cart number as it names a file: "0000" when it is empty or
// all spaces, else its characters without trailing spaces, kept to what a
// file name may hold.
void cartNumber(const BYTE* record, char* out)
{
    const BYTE* id = record + 47;
    bool blank = id[0] == 0 || (id[0] == ' ' && id[1] == ' ' && id[2] == ' ' && id[3] == ' ');
    if (blank) {
        strcpy(out, "0000");
        return;
    }
    char text[8];
    trimmedText(record, CartField{47, 4, 0}, text);
    int n = 0;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c < 32 || strchr("\\/:*?\"<>|.", c))
            continue;
        out[n++] = (char)c;
    }
    out[n] = 0;
    if (!n)
        strcpy(out, "0000");
}

}  // namespace

void CartInfo_InitRecord(BYTE* record)
{
    memset(record, 0, YQCART_BYTES);
    LONG end = Prefs_Long(kEndSetting, -3);
    if (end < -3000 || end > 3000)
        end = -3;
    memcpy(record + kEndOfMessage, &end, sizeof(end));
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof(date), "%02d%02d%02d", now.wMonth % 100, now.wDay % 100, now.wYear % 100);
    memcpy(record + 344, date, 6);
    memcpy(record + 65, "000000", 6);
    memcpy(record + 71, "000000", 6);
    memcpy(record + 47, "0000", 4);
    memcpy(record + 335, "00", 2);
}

int CartInfo_RunDialog(HWND owner, BYTE* record, LONG* store)
{
    if (!record || !store)
        return 1;
    CartDialog d{record, store};
    const INT_PTR answer =
        YqDialogBoxParam(App_GetLanguage(), MAKEINTRESOURCEA(IDD_CARTINFO), owner, cartProc, (LPARAM)&d);
    return answer == 0 ? 0 : 1;
}

BOOL ProjProps_GetBroadcastInfo(HWND owner, YQPROJECT* project)
{
    if (!project)
        return FALSE;
    BYTE record[YQCART_BYTES];
    LONG store = project->fCartInfo;
    bool have = false;
    if (project->pCartInfo && GlobalSize(project->pCartInfo) >= YQCART_BYTES) {
        if (const void* p = GlobalLock(project->pCartInfo)) {
            memcpy(record, p, YQCART_BYTES);
            GlobalUnlock(project->pCartInfo);
            have = true;
        }
    }
    if (!have) {
        CartInfo_InitRecord(record);
        store = 1;
    }
    if (CartInfo_RunDialog(owner, record, &store) != 0)
        return FALSE;
    project->fCartInfo = store;
    if (!project->pCartInfo)
        project->pCartInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YQCART_BYTES);
    if (project->pCartInfo) {
        if (void* p = GlobalLock(project->pCartInfo)) {
            memcpy(p, record, YQCART_BYTES);
            GlobalUnlock(project->pCartInfo);
        }
    }
    return TRUE;
}

BOOL ProjProps_GetBroadcastFileName(LPSTR out, int size, YQPROJECT* project)
{
    if (!out || size <= 0)
        return FALSE;
    char number[kFileNameMax] = "0000";
    if (project && project->pCartInfo && GlobalSize(project->pCartInfo) >= YQCART_BYTES) {
        if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(project->pCartInfo))) {
            cartNumber(p, number);
            GlobalUnlock(project->pCartInfo);
        }
    }
    snprintf(out, (size_t)size, "SP%s.WAV", number);
    return TRUE;
}
