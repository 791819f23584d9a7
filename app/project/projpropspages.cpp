// projpropspages.cpp - the four pages of the project properties sheet:
// summary texts, audio format and record folder, the reference frame rate
// with what the active video file holds, and the ruler.  Each page fills
// its controls from the sheet's working copies, keeps them in step while
// the user edits, and hands them to the sheet's apply routine.  UI thread.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <vfw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "projpropsinternal.h"
#include "projpropsids.h"

using project::markChanged;

namespace {

// The longest text textOf returns, in characters; its buffer has one more for the terminating
// zero.
constexpr int kTextMax = 1024;
// The preference that can lower the bus limit; busMaximum keeps its value within 1 to kBusCeiling.
constexpr LONG kBusMaxSetting = 10151;
constexpr LONG kBusCeiling = 26;
// Nonzero shows the cart information button on the summary page; 1 is the default.
constexpr LONG kCartButtonSetting = 3100;
constexpr DWORD kHelpBase = 0x80000;  // help topics of the sheet's controls
const DWORD kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000};
const DWORD kBits[] = {8, 16, 24};

// Null until WM_INITDIALOG has stored the record. Windows sends a dialog some messages earlier,
// WM_SETFONT for one, so callers test the result.
tPROJPROPSHEET* sheetOf(HWND page) { return reinterpret_cast<tPROJPROPSHEET*>(GetWindowLongPtrA(page, DWLP_USER)); }

std::string textOf(HWND page, int id)
{
    char text[kTextMax + 1] = "";
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
}

void setText(HWND page, int id, const char* text) { SetDlgItemTextA(page, id, text); }

// Fills the entries "text\tvalue\t..." of a string into a list, each with
// its value; the entry of `selected` is chosen.
void fillValueList(HWND list, UINT textId, LONG selected)
{
    char table[512] = "";
    YqLoadString(App_GetLanguage(), textId, table, sizeof(table));
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // Stays -1 when no entry has the wanted value, and CB_SETCURSEL with -1 leaves the list
    // without a choice. For "Quarter\t4\tEighth\t8\t" and 8, the second entry is chosen.
    int chosen = -1;
    project::forEachEntry(table, [&](const char* text, const char* value) {
        const int at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
        SendMessageA(list, CB_SETITEMDATA, at, atol(value));
        if (atol(value) == selected)
            chosen = at;
    });
    SendMessageA(list, CB_SETCURSEL, chosen, 0);
}

// With nothing chosen in the list the caller's fallback comes back; callers pass the stored value,
// so an empty choice changes nothing.
LONG selectedValue(HWND page, int id, LONG fallback)
{
    HWND list = GetDlgItem(page, id);
    const int at = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
    return at < 0 ? fallback : (LONG)SendMessageA(list, CB_GETITEMDATA, at, 0);
}

// A number typed into a field: false when the text holds none.
bool typedLong(HWND page, int id, LONG* out)
{
    const std::string t = textOf(page, id);
    char* end = nullptr;
    const long v = strtol(t.c_str(), &end, 10);
    // strtol did not move, so there was no number at all. Text after a number is ignored: "12
    // bits" gives 12. On false, the caller's variable is left untouched.
    if (end == t.c_str())
        return false;
    *out = v;
    return true;
}
bool typedDouble(HWND page, int id, double* out)
{
    const std::string t = textOf(page, id);
    char* end = nullptr;
    const double v = strtod(t.c_str(), &end);
    if (end == t.c_str())
        return false;
    *out = v;
    return true;
}

// The spinner covers minimum to maximum in its own whole units; the frame rate page uses
// thousandths for this.
void setSpinner(HWND page, int id, int buddy, int limit, LONG minimum, LONG maximum, LONG position)
{
    HWND s = GetDlgItem(page, id);
    SendMessageA(s, YQSM_SETBUDDY, (WPARAM)GetDlgItem(page, buddy), limit);
    SendMessageA(s, YQCM_SETMIN, 0, minimum);
    SendMessageA(s, YQCM_SETMAX, 0, maximum);
    SendMessageA(s, YQCM_SETPOS, 0, position);
}

// The spinner's new position after one of its actions, stepping from the
// typed value.
int spinnerStep(UINT msg, WPARAM wp, HWND spinner, int line, int pageStep, int typed)
{
    // The spinner's own position may lag behind what was typed, so it is brought into line before
    // the step is worked out. The callers for buses, tempo and beats clamp the result themselves.
    SendMessageA(spinner, YQCM_SETPOS, 0, typed);
    return Spinner_DefScrollProc(msg, wp, spinner, line, pageStep, typed);
}

// ---- What every page does ----

// The common part of a page's messages; true when handled.
bool commonMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp, LONG tPROJPROPSHEET::*applied,
                   void (*read)(HWND, tPROJPROPSHEET*), INT_PTR* result)
{
    // With no record yet, the message is passed over, and pageProc then returns FALSE as well.
    tPROJPROPSHEET* sheet = sheetOf(page);
    if (!sheet)
        return false;
    switch (msg) {
    case WM_HELP: {
        // F1 and the what's-this button: the control's pop-up help, its
        // topic numbered after the control.
        const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lp);
        // Labels usually have the id -1 and get no help. The map holds the one control asked about
        // and ends with a pair of zeros; control 1001 leads to topic 0x80000 + 1001.
        if (info && info->iContextType == HELPINFO_WINDOW && info->iCtrlId > 0) {
            const YQHELPMAP map[] = {{(DWORD)info->iCtrlId, kHelpBase + (DWORD)info->iCtrlId}, {0, 0}};
            YqHelp_ContextPopupHelp(YQHELP_HTMLHELP, static_cast<HWND>(info->hItemHandle), (DWORD)info->dwContextId,
                                    info->iCtrlId, map, nullptr);
        }
        *result = TRUE;
        return true;
    }
    case WM_COMMAND:
        // Each page has its own copy of this box, but all share one flag in the sheet.
        // PSN_SETACTIVE sets the box from the flag, so a tick made on one page shows on the next.
        if (LOWORD(wp) == IDC_PP_DEFAULTS && HIWORD(wp) == BN_CLICKED) {
            sheet->fDefaultsBox = IsDlgButtonChecked(page, IDC_PP_DEFAULTS) == BST_CHECKED;
            *result = TRUE;
            return true;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
        switch (h->code) {
        case PSN_SETACTIVE:
            CheckDlgButton(page, IDC_PP_DEFAULTS, sheet->fDefaultsBox ? BST_CHECKED : BST_UNCHECKED);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
            *result = TRUE;
            return true;
        case PSN_RESET:
            sheet->fChangedSinceApply = 0;
            *result = TRUE;
            return true;
        case PSN_APPLY:
            // The flag tells the apply routine which page is calling, so it is set before the
            // call. read comes in between, to pick up text still in the fields, for example when
            // Enter was pressed before a field lost the focus.
            sheet->*applied = 1;
            if (read)
                read(page, sheet);
            sheet->pfnApply(sheet);
            // A property sheet takes its answer from DWLP_MSGRESULT, while the dialog procedure's
            // TRUE just says that one was set. The apply routine's own result does not hold the
            // sheet open.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            *result = TRUE;
            return true;
        }
        break;
    }
    }
    return false;
}

// The first message of a page: its record, the edit font, the centring,
// the controls filled without marking anything, the localised texts.
void openPage(HWND page, LPARAM lp, void (*fill)(HWND, tPROJPROPSHEET*))
{
    const PROPSHEETPAGEA* p = reinterpret_cast<const PROPSHEETPAGEA*>(lp);
    tPROJPROPSHEET* sheet = reinterpret_cast<tPROJPROPSHEET*>(p->lParam);
    // Stored before anything is filled, because filling sends WM_COMMAND back to this page at
    // once, and its handler looks the record up.
    SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)sheet);
    project::pageOpened(page, sheet);
    // The flag covers the whole fill, so that the change notifications it causes do not enable
    // Apply.
    sheet->fInitialising = 1;
    fill(page, sheet);
    sheet->fInitialising = 0;
    YqLang_Presto(page, YQPRESTO_EXPAND);
}

// What a page fills, which applied flag is its own, and what it reads.
struct PageKind {
    void (*fill)(HWND, tPROJPROPSHEET*);
    LONG tPROJPROPSHEET::*applied;
    void (*read)(HWND, tPROJPROPSHEET*);
};

// A page's dialog procedure: the messages every page handles alike, then
// the page's own (Own) once the page has its record.
template <const PageKind& Kind, INT_PTR (*Own)(HWND, UINT, WPARAM, LPARAM, tPROJPROPSHEET*)>
INT_PTR CALLBACK pageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handled before commonMessage, which needs the record that openPage stores. TRUE lets Windows
    // give the focus to the first control.
    if (msg == WM_INITDIALOG) {
        openPage(page, lp, Kind.fill);
        return TRUE;
    }
    INT_PTR result = FALSE;
    if (commonMessage(page, msg, wp, lp, Kind.applied, Kind.read, &result))
        return result;
    tPROJPROPSHEET* sheet = sheetOf(page);
    return sheet ? Own(page, msg, wp, lp, sheet) : FALSE;
}

// ---- Summary ----

const int kSummaryControls[] = {IDC_PP_TITLE, IDC_PP_ARTIST, IDC_PP_ENGINEER, IDC_PP_COPYRIGHT, IDC_PP_COMMENTS};

void fillSummary(HWND page, tPROJPROPSHEET* sheet)
{
    const FOURCC* ids = project::summaryIds();
    for (int i = 0; i < 5; ++i) {
        const char* text = YqSummary_GetItemText(&sheet->Summary, ids[i]);
        // The comments, last in the list, may be longer than the other four texts.
        SendDlgItemMessageA(page, kSummaryControls[i], EM_LIMITTEXT, i == 4 ? 1024 : 260, 0);
        setText(page, kSummaryControls[i], text ? text : "");
    }
    // The button acts on an open project, so a new project's sheet hides it whatever the
    // preference says.
    const bool cart = !sheet->fNewProject && Prefs_Long(kCartButtonSetting, 1) != 0;
    ShowWindow(GetDlgItem(page, IDC_PP_CARTINFO), cart ? SW_SHOW : SW_HIDE);
}

// Writes all five items back, changed or not; applySummary then compares the whole summary and
// decides whether anything is stored.
void readSummary(HWND page, tPROJPROPSHEET* sheet)
{
    const FOURCC* ids = project::summaryIds();
    for (int i = 0; i < 5; ++i) {
        char text[1024] = "";
        GetDlgItemTextA(page, kSummaryControls[i], text, sizeof(text));
        YqSummary_SetItem(&sheet->Summary, ids[i], text);
    }
}

const PageKind kSummaryKind{fillSummary, &tPROJPROPSHEET::fSummaryApplied, readSummary};

INT_PTR summaryMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp, tPROJPROPSHEET* sheet)
{
    if (msg == WM_COMMAND) {
        // The range test relies on the five text fields having consecutive ids, from IDC_PP_TITLE
        // to IDC_PP_COMMENTS.
        if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) >= IDC_PP_TITLE && LOWORD(wp) <= IDC_PP_COMMENTS) {
            markChanged(page, sheet);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_PP_CARTINFO && HIWORD(wp) == BN_CLICKED && !sheet->fNewProject) {
            // The cast holds because fNewProject was tested: in a new project's sheet pTarget is a
            // tNEWPROJECTRECORD.
            ProjProps_GetBroadcastInfo(GetParent(page), static_cast<YQPROJECT*>(sheet->pTarget));
            return TRUE;
        }
    }
    return FALSE;
}

// ---- Audio ----

LONG busMaximum()
{
    LONG m = Prefs_Long(kBusMaxSetting, kBusCeiling);
    // A stored 0 gives 1 and a stored 40 gives 26.
    return m < 1 ? 1 : m > kBusCeiling ? kBusCeiling : m;
}

void showBuses(HWND page, tPROJPROPSHEET* sheet)
{
    // The bus count can be edited in mixer configuration 1; in the others the field is blank and
    // disabled together with its spinner.
    const bool stereo = sheet->Audio.dwMixerConfig == 1;
    char text[16] = "";
    if (stereo)
        snprintf(text, sizeof(text), "%lu", (unsigned long)sheet->Audio.cBuses);
    setText(page, IDC_PP_BUSES, text);
    EnableWindow(GetDlgItem(page, IDC_PP_BUSES), stereo);
    EnableWindow(GetDlgItem(page, IDC_PP_BUSSPIN), stereo);
}

// The typed bus count: no number or 0 gives 1, above the maximum the maximum.
void readBuses(HWND page, tPROJPROPSHEET* sheet, bool rewrite)
{
    // Outside configuration 1 the field is blank, and reading it would turn the stored count into
    // 1.
    if (sheet->Audio.dwMixerConfig != 1)
        return;
    LONG n = 0;
    if (!typedLong(page, IDC_PP_BUSES, &n) || n <= 0)
        n = 1;
    if (n > busMaximum())
        n = busMaximum();
    // Marks a real change and nothing else. This also ends the round trip when showBuses rewrites
    // the field and its EN_CHANGE leads back here with the same number.
    if ((DWORD)n != sheet->Audio.cBuses) {
        sheet->Audio.cBuses = (DWORD)n;
        markChanged(page, sheet);
    }
    SendDlgItemMessageA(page, IDC_PP_BUSSPIN, YQCM_SETPOS, 0, n);
    // Rewriting is left for when the field loses the focus; during typing it would replace the
    // text under the caret.
    if (rewrite)
        showBuses(page, sheet);
}

void fillRates(HWND page, tPROJPROPSHEET* sheet)
{
    HWND list = GetDlgItem(page, IDC_PP_RATE);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    std::vector<DWORD> rates(kRates, kRates + 8);
    // Adds the current rate and the one the sheet opened with when the table lacks them, so both
    // can be picked. 12000 goes in between 11025 and 22050; zero and rates already present are
    // skipped, which keeps the list ascending without duplicates.
    for (DWORD extra : {sheet->Audio.nSampleRate, sheet->InitialAudio.nSampleRate}) {
        if (!extra)
            continue;
        auto at = rates.begin();
        while (at != rates.end() && *at < extra)
            ++at;
        if (at == rates.end() || *at != extra)
            rates.insert(at, extra);
    }
    int chosen = -1;
    for (DWORD r : rates) {
        char text[16];
        snprintf(text, sizeof(text), "%lu", (unsigned long)r);
        const int at = (int)SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
        SendMessageA(list, CB_SETITEMDATA, at, r);
        if (r == sheet->Audio.nSampleRate)
            chosen = at;
    }
    SendMessageA(list, CB_SETCURSEL, chosen, 0);
}

// The rate typed into the list's field, kept within 2000..96000.
void readRate(HWND page, tPROJPROPSHEET* sheet)
{
    LONG typed = 0;
    // A field without a number keeps the present rate, while a number out of range moves to the
    // nearest limit: 500 gives 2000, 192000 gives 96000.
    if (!typedLong(page, IDC_PP_RATE, &typed))
        typed = (LONG)sheet->Audio.nSampleRate;
    if (typed < 2000)
        typed = 2000;
    if (typed > 96000)
        typed = 96000;
    if ((DWORD)typed != sheet->Audio.nSampleRate) {
        sheet->Audio.nSampleRate = (DWORD)typed;
        // The list is built anew so that a typed rate becomes an entry of its own and is the
        // chosen one.
        fillRates(page, sheet);
        LONG back = 0;
        if (typedLong(page, IDC_PP_RATE, &back))
            sheet->Audio.nSampleRate = (DWORD)back;
        markChanged(page, sheet);
    }
}

void showFolder(HWND page, tPROJPROPSHEET* sheet)
{
    setText(page, IDC_PP_RECFOLDER, sheet->szRecordFolder);
    char space[128] = "";
    // Without a folder there is no disk to ask about, and the free space stays blank.
    if (sheet->szRecordFolder[0])
        YqFormatDiskFreeSpace(sheet->szRecordFolder, space);
    setText(page, IDC_PP_FREESPACE, space);
}

void fillAudio(HWND page, tPROJPROPSHEET* sheet)
{
    IYQMixer* mixer = nullptr;
    // The reference is given back at once; nothing below uses the mixer, and a failure does not
    // stop the page from filling.
    if (SUCCEEDED(Engine_GetMixerForConfig(&mixer, sheet->Audio.dwMixerConfig, sheet->Audio.cBuses)) && mixer)
        mixer->Release();
    setSpinner(page, IDC_PP_BUSSPIN, IDC_PP_BUSES, 9, 0, busMaximum(), (LONG)sheet->Audio.cBuses);
    showBuses(page, sheet);
    fillRates(page, sheet);
    HWND bits = GetDlgItem(page, IDC_PP_BITS);
    int chosen = 0;
    for (DWORD b : kBits) {
        char text[8];
        snprintf(text, sizeof(text), "%lu", (unsigned long)b);
        const int at = (int)SendMessageA(bits, CB_ADDSTRING, 0, (LPARAM)text);
        SendMessageA(bits, CB_SETITEMDATA, at, b);
        if (b == sheet->Audio.nBitsPerSample)
            chosen = at;
    }
    SendMessageA(bits, CB_SETCURSEL, chosen, 0);
    showFolder(page, sheet);
}

void browseFolder(HWND page, tPROJPROPSHEET* sheet)
{
    char title[64] = "Recorded Files Folder", filter[64] = "Temporary Files\t*.zyz\t";
    YqLoadString(App_GetLanguage(), IDS_PP_FOLDERTITLE, title, sizeof(title));
    YqLoadString(App_GetLanguage(), IDS_PP_FOLDERFILTER, filter, sizeof(filter));
    // The filter is stored with tabs and the dialog gets zeros in their place. The tab at the end
    // becomes the first of the two zeros that close such a list.
    for (char* p = filter; *p; ++p)
        if (*p == '\t')
            *p = 0;
    char path[MAX_PATH] = "";
    // Gives the dialog a file name inside the folder, adding a backslash if the folder does not
    // end in one: "D:\Rec" and "D:\Rec\" both give "D:\Rec\zYz.zzx", and an empty folder gives the
    // bare name.
    snprintf(path, sizeof(path), "%s%szYz.zzx", sheet->szRecordFolder,
             sheet->szRecordFolder[0] && sheet->szRecordFolder[strlen(sheet->szRecordFolder) - 1] != '\\' ? "\\"
                                                                                                     : "");
    int index = 1;
    // Any result but S_OK, such as a cancelled dialog, leaves the folder as it was. On success,
    // path holds the choice.
    if (YqSelectDirectoryDlg(page, title, path, sizeof(path), filter, &index, nullptr, 0, nullptr, nullptr,
                             FALSE) != S_OK)
        return;
    lstrcpynA(sheet->szRecordFolder, path, sizeof(sheet->szRecordFolder));
    showFolder(page, sheet);
    markChanged(page, sheet);
}

// Reads the two fields that accept typing. Bit depth and folder are put into the sheet when they
// are chosen.
void readAudio(HWND page, tPROJPROPSHEET* sheet)
{
    readBuses(page, sheet, false);
    readRate(page, sheet);
}

const PageKind kAudioKind{fillAudio, &tPROJPROPSHEET::fAudioApplied, readAudio};

INT_PTR audioMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp, tPROJPROPSHEET* sheet)
{
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
        HWND spinner = reinterpret_cast<HWND>(lp);
        if (spinner != GetDlgItem(page, IDC_PP_BUSSPIN) || sheet->Audio.dwMixerConfig != 1)
            return FALSE;
        int n = spinnerStep(msg, wp, spinner, 1, 2, (int)sheet->Audio.cBuses);
        // The spinner's range starts at 0, so the lower limit of one bus is kept here.
        n = n < 1 ? 1 : n > busMaximum() ? busMaximum() : n;
        if ((DWORD)n != sheet->Audio.cBuses) {
            sheet->Audio.cBuses = (DWORD)n;
            markChanged(page, sheet);
        }
        showBuses(page, sheet);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wp)) {
    case IDC_PP_BUSES:
        if (HIWORD(wp) == EN_CHANGE && !sheet->fInitialising && sheet->Audio.dwMixerConfig == 1) {
            // A field that is empty for a moment is left alone: clearing "4" to type "6" does not
            // store 1 in between. If it is still empty on losing the focus, readBuses makes it 1
            // and shows that.
            LONG n = 0;
            if (typedLong(page, IDC_PP_BUSES, &n))
                readBuses(page, sheet, false);
        } else if (HIWORD(wp) == EN_KILLFOCUS) {
            readBuses(page, sheet, true);
        }
        return TRUE;
    case IDC_PP_RATE:
        if (HIWORD(wp) == CBN_SELCHANGE) {
            // Taken from the list entry, because at CBN_SELCHANGE the combo box's edit field still
            // shows the previous text.
            const LONG r = selectedValue(page, IDC_PP_RATE, (LONG)sheet->Audio.nSampleRate);
            sheet->Audio.nSampleRate = (DWORD)r;
            markChanged(page, sheet);
        } else if (HIWORD(wp) == CBN_EDITCHANGE) {
            // Half-typed rates are not stored. Typing enables Apply, and readRate takes the value
            // when the field loses the focus or the page is applied.
            markChanged(page, sheet);
        } else if (HIWORD(wp) == CBN_KILLFOCUS) {
            readRate(page, sheet);
        }
        return TRUE;
    case IDC_PP_BITS:
        if (HIWORD(wp) == CBN_SELCHANGE) {
            const LONG b = selectedValue(page, IDC_PP_BITS, (LONG)sheet->Audio.nBitsPerSample);
            // Picking the depth already in use does not count as an edit.
            if ((DWORD)b != sheet->Audio.nBitsPerSample) {
                sheet->Audio.nBitsPerSample = (DWORD)b;
                markChanged(page, sheet);
            }
        }
        return TRUE;
    case IDC_PP_BROWSE:
        if (HIWORD(wp) == BN_CLICKED)
            browseFolder(page, sheet);
        return TRUE;
    }
    return FALSE;
}

// ---- Video ----

void showRate(HWND page, double rate)
{
    char text[32];
    snprintf(text, sizeof(text), "%.3f", rate);
    setText(page, IDC_PP_REFRATE, text);
}

double typedRate(HWND page, tPROJPROPSHEET* sheet)
{
    const std::string t = textOf(page, IDC_PP_REFRATE);
    // The limits 0.05 and 1000 are those of the spinner, which counts in thousandths from 50 to
    // 1000000.
    return YqTextToDoubleTokenEx(t.c_str(), sheet->dOverrideRate, 0.05, 1000.0, nullptr);
}

void enableRate(HWND page, tPROJPROPSHEET* sheet)
{
    EnableWindow(GetDlgItem(page, IDC_PP_REFRATE), sheet->fOverride != 0);
    EnableWindow(GetDlgItem(page, IDC_PP_REFSPIN), sheet->fOverride != 0);
}

// The codec's name of a compression code, or "Unknown".
void codecName(DWORD compression, char* out, size_t size, const char* unknown)
{
    // Written first, so each early return below leaves a usable name in the buffer.
    lstrcpynA(out, unknown, (int)size);
    // Uncompressed frames have no codec to look up and keep the text for unknown.
    if (compression == BI_RGB || compression == BI_BITFIELDS)
        return;
    HIC codec = ICOpen(ICTYPE_VIDEO, compression, ICMODE_QUERY);
    if (!codec)
        return;
    ICINFO info{};
    info.dwSize = sizeof(info);
    // ICINFO holds its description in wide characters even in an ANSI program, so it is converted
    // before it goes into the field.
    if (ICGetInfo(codec, &info, sizeof(info)) && info.szDescription[0])
        WideCharToMultiByte(CP_ACP, 0, info.szDescription, -1, out, (int)size, nullptr, nullptr);
    ICClose(codec);
}

void fillVideoInfo(HWND page, tPROJPROPSHEET* sheet)
{
    YQTRACKEVENT* event = sheet->pRulerEvent;
    YQREGION* take = event ? event->pActiveTake : nullptr;
    YQMEDIASTREAM* stream = take ? Take_GetStream(take, YQMT_VIDEO) : nullptr;
    // Without an event, an active take or a video stream there is nothing to describe, and the
    // fields keep the dialog's own texts. A new project's sheet ends here, since its pRulerEvent
    // stays null.
    if (!stream || !stream->Video.Format.pbi)
        return;
    char unknown[32] = "Unknown";
    YqLoadString(App_GetLanguage(), IDS_PP_UNKNOWN, unknown, sizeof(unknown));
    const BITMAPINFOHEADER* bi = stream->Video.Format.pbi;
    char text[MAX_PATH + 8];
    // The height is negative in a bitmap stored from the top down, so its absolute value is shown:
    // 1920 by -1080 at 24 bits gives "1920x1080x24".
    snprintf(text, sizeof(text), "%ldx%ldx%d", (long)bi->biWidth, (long)labs(bi->biHeight), (int)bi->biBitCount);
    setText(page, IDC_PP_FRAMESIZE, text);
    char format[32] = "%I64d Frames";
    YqLoadString(App_GetLanguage(), IDS_PP_FRAMES, format, sizeof(format));
    // The text loaded from the resources is the format itself, so a translation must keep one
    // 64-bit number in it, like the built-in "%I64d Frames".
    wsprintfA(text, format, stream->Video.cfLength);
    setText(page, IDC_PP_VIDEOLENGTH, text);
    const double fps = stream->Video.Format.vex.dFPS;
    snprintf(text, sizeof(text), "%.3f", fps);
    setText(page, IDC_PP_FRAMERATE, text);
    codecName(bi->biCompression, text, sizeof(text), unknown);
    setText(page, IDC_PP_COMPRESSION, text);

    const YQMEDIA* media = take->pMedia;
    const char* path = media && media->szFilePath[0] ? media->szFilePath : nullptr;
    // KB per second over the file's length in seconds; "Unknown" for a file
    // that cannot be read or a length of no seconds.
    LONGLONG rate = 0;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (path && GetFileAttributesExA(path, GetFileExInfoStandard, &attributes) && fps > 0 &&
        stream->Video.cfLength > 0) {
        // Example: 300 frames at 30 per second last 10 seconds; a file of 5120000 bytes is 5000
        // KB, which gives 500 KB per second. The size is that of the whole file, including any
        // sound in it.
        const double seconds = (double)stream->Video.cfLength / fps;
        const ULONGLONG bytes = ((ULONGLONG)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow;
        if (seconds > 0)
            rate = (LONGLONG)((double)(bytes / 1024) / seconds);
    }
    char dataFormat[32] = "%d KB/Sec";
    YqLoadString(App_GetLanguage(), IDS_PP_DATARATE, dataFormat, sizeof(dataFormat));
    // The rate is cut to a whole number, so less than 1 KB per second also shows as unknown.
    if (rate > 0)
        wsprintfA(text, dataFormat, (int)rate);
    else
        lstrcpynA(text, unknown, sizeof(text));
    setText(page, IDC_PP_DATARATE, text);

    HWND field = GetDlgItem(page, IDC_PP_VIDEOFILE);
    if (!path) {
        setText(page, IDC_PP_VIDEOFILE, unknown);
        return;
    }
    RECT r{};
    GetClientRect(field, &r);
    HDC dc = GetDC(field);
    // A fresh device context has the system font. The field's font is selected so that the
    // measured width is the drawn one, and the old font is put back before the context is
    // released.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(field, WM_GETFONT, 0, 0));
    char shown[MAX_PATH + 4];
    project::shortenPath(dc, path, r.right - r.left, shown, sizeof(shown));
    SelectObject(dc, old);
    ReleaseDC(field, dc);
    setText(page, IDC_PP_VIDEOFILE, shown);
}

void fillVideo(HWND page, tPROJPROPSHEET* sheet)
{
    CheckDlgButton(page, IDC_PP_OVERRIDE, sheet->fOverride ? BST_CHECKED : BST_UNCHECKED);
    // The spinner works in thousandths of a frame per second; adding 0.5 rounds, so 29.97 becomes
    // 29970.
    setSpinner(page, IDC_PP_REFSPIN, IDC_PP_REFRATE, 260, 50, 1000000, (LONG)(sheet->dOverrideRate * 1000 + 0.5));
    showRate(page, sheet->dOverrideRate);
    enableRate(page, sheet);
    fillVideoInfo(page, sheet);
}

void readVideo(HWND page, tPROJPROPSHEET* sheet) { sheet->dOverrideRate = typedRate(page, sheet); }

const PageKind kVideoKind{fillVideo, &tPROJPROPSHEET::fVideoApplied, readVideo};

INT_PTR videoMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp, tPROJPROPSHEET* sheet)
{
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
        HWND spinner = reinterpret_cast<HWND>(lp);
        if (spinner != GetDlgItem(page, IDC_PP_REFSPIN))
            return FALSE;
        const int code = LOWORD(wp);
        // Takes the typed text into the sheet as a spin starts and ends, so the steps set out from
        // what the field shows.
        if (code == YQSB_PRESS || code == YQSB_ENDSCROLL)
            sheet->dOverrideRate = typedRate(page, sheet);
        // The steps are 10 and 1000 thousandths: from 29.970 a small step up gives 29.980 and a
        // large one 30.970.
        const int p =
            spinnerStep(msg, wp, spinner, 10, 1000, (int)(sheet->dOverrideRate * 1000 + 0.5));
        const double rate = p * 0.001;
        if (rate != sheet->dOverrideRate) {
            sheet->dOverrideRate = rate;
            showRate(page, rate);
            markChanged(page, sheet);
        }
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wp)) {
    case IDC_PP_REFRATE:
        // While the user types, the sheet and the spinner follow but the text is left alone. It is
        // rewritten with three decimals when the field loses the focus.
        if (HIWORD(wp) == EN_CHANGE && !sheet->fInitialising) {
            const double v = typedRate(page, sheet);
            if (v != sheet->dOverrideRate) {
                sheet->dOverrideRate = v;
                markChanged(page, sheet);
                SendDlgItemMessageA(page, IDC_PP_REFSPIN, YQCM_SETPOS, 0, (LPARAM)(LONG)(v * 1000 + 0.5));
            }
        } else if (HIWORD(wp) == EN_KILLFOCUS) {
            sheet->dOverrideRate = typedRate(page, sheet);
            showRate(page, sheet->dOverrideRate);
        }
        return TRUE;
    case IDC_PP_OVERRIDE:
        if (HIWORD(wp) == BN_CLICKED) {
            sheet->fOverride = IsDlgButtonChecked(page, IDC_PP_OVERRIDE) == BST_CHECKED;
            enableRate(page, sheet);
            markChanged(page, sheet);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- Ruler ----

_yqposfmt rulerFormat(const tPROJPROPSHEET* sheet)
{
    _yqposfmt f{};
    f.type = sheet->Time.eFormat;
    // A ruler without a sample rate of its own counts in the project's audio rate.
    f.sampleRate = sheet->Time.nSampleRate ? sheet->Time.nSampleRate : sheet->Audio.nSampleRate;
    f.frameRate = sheet->Time.dFrameRate;
    f.tempo = sheet->Time.dTempo;
    f.offset = 0;
    // The time signature keeps the beats in its high word and the beat note in its low word: 3/4
    // is 0x00030004.
    f.beatsPerMeasure = HIWORD(sheet->Time.dwTimeSignature);
    f.reserved = LOWORD(sheet->Time.dwTimeSignature);
    return f;
}

void showStart(HWND page, tPROJPROPSHEET* sheet)
{
    const _yqposfmt f = rulerFormat(sheet);
    char text[64] = "";
    // The project stores the offset and the page shows the start, which is its negation. The
    // format's own offset is 0, so nothing is added a second time.
    YqNanoTimeToText(text, &f, -sheet->Time.ntRulerOffset, FALSE);
    // Setting the text sends EN_CHANGE at once, and rulerMessage ignores it while the flag is set;
    // otherwise the shown text would be read back as an edit. The old value is restored, not
    // cleared, because fillRuler calls this with the flag already set.
    const int before = sheet->fInitialising;
    sheet->fInitialising = 1;
    setText(page, IDC_PP_RULERSTART, text);
    sheet->fInitialising = before;
}

// The typed start time: the ruler offset is its negation.
void readStart(HWND page, tPROJPROPSHEET* sheet)
{
    const std::string t = textOf(page, IDC_PP_RULERSTART);
    // An empty field keeps the present offset and does not count as a start of zero.
    if (t.empty())
        return;
    const _yqposfmt f = rulerFormat(sheet);
    const LONGLONG offset = -YqTextToNanoTimeToken(t.c_str(), &f, FALSE, nullptr);
    if (offset != sheet->Time.ntRulerOffset) {
        sheet->Time.ntRulerOffset = offset;
        markChanged(page, sheet);
    }
}

double limitTempo(double t) { return t < 1.0 ? 1.0 : t > 240.0 ? 240.0 : t; }

void showTempo(HWND page, double tempo)
{
    char text[32];
    snprintf(text, sizeof(text), "%.3f", tempo);
    setText(page, IDC_PP_TEMPO, text);
}

void readTempo(HWND page, tPROJPROPSHEET* sheet)
{
    double t = 0;
    // The text is not corrected here, since a tempo passes through other values while it is typed:
    // 120 goes by way of 1 and 12. The field shows the limited value when it loses the focus.
    if (!typedDouble(page, IDC_PP_TEMPO, &t) || t == sheet->Time.dTempo)
        return;
    sheet->Time.dTempo = limitTempo(t);
    markChanged(page, sheet);
}

void showBeats(HWND page, tPROJPROPSHEET* sheet)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", (int)HIWORD(sheet->Time.dwTimeSignature));
    const int before = sheet->fInitialising;
    sheet->fInitialising = 1;
    setText(page, IDC_PP_BEATS, text);
    sheet->fInitialising = before;
}

void storeBeats(HWND page, tPROJPROPSHEET* sheet, LONG beats)
{
    // Clamped before the cast to WORD, so a large or negative number cannot wrap into the range:
    // 99 gives 64 and -1 gives 1.
    beats = beats < 1 ? 1 : beats > 64 ? 64 : beats;
    if ((WORD)beats != HIWORD(sheet->Time.dwTimeSignature)) {
        // Replaces the high word and keeps the beat note: 4/4 with 3 beats becomes 0x00030004.
        sheet->Time.dwTimeSignature = MAKELONG(LOWORD(sheet->Time.dwTimeSignature), (WORD)beats);
        markChanged(page, sheet);
    }
    SendDlgItemMessageA(page, IDC_PP_BEATSPIN, YQCM_SETPOS, 0, beats);
}

void readBeats(HWND page, tPROJPROPSHEET* sheet)
{
    LONG beats = 0;
    if (!typedLong(page, IDC_PP_BEATS, &beats) || beats <= 0)
        beats = 1;
    storeBeats(page, sheet, beats);
}

void fillRuler(HWND page, tPROJPROPSHEET* sheet)
{
    fillValueList(GetDlgItem(page, IDC_PP_TIMEFORMAT), IDS_PP_FORMATS, sheet->Time.eFormat);
    fillValueList(GetDlgItem(page, IDC_PP_BEATNOTE), IDS_PP_NOTES, LOWORD(sheet->Time.dwTimeSignature));
    showStart(page, sheet);
    setSpinner(page, IDC_PP_TEMPOSPIN, IDC_PP_TEMPO, 7, 1, 240, (LONG)sheet->Time.dTempo);
    showTempo(page, sheet->Time.dTempo);
    // Two digits are enough for the maximum of 64 beats.
    SendDlgItemMessageA(page, IDC_PP_BEATS, EM_LIMITTEXT, 2, 0);
    setSpinner(page, IDC_PP_BEATSPIN, IDC_PP_BEATS, 2, 1, 64, HIWORD(sheet->Time.dwTimeSignature));
    showBeats(page, sheet);
}

void readRuler(HWND page, tPROJPROPSHEET* sheet)
{
    // Beats, note and format are read before the start time, because readStart interprets its text
    // by them through rulerFormat.
    readBeats(page, sheet);
    const LONG note = selectedValue(page, IDC_PP_BEATNOTE, LOWORD(sheet->Time.dwTimeSignature));
    sheet->Time.dwTimeSignature = MAKELONG((WORD)note, HIWORD(sheet->Time.dwTimeSignature));
    sheet->Time.eFormat = selectedValue(page, IDC_PP_TIMEFORMAT, sheet->Time.eFormat);
    readStart(page, sheet);
    double t = 1.0;
    if (!typedDouble(page, IDC_PP_TEMPO, &t))
        t = 1.0;
    sheet->Time.dTempo = limitTempo(t);
}

void tempoSpin(HWND page, tPROJPROPSHEET* sheet, UINT msg, WPARAM wp, HWND spinner)
{
    double typed = 0;
    if (!typedDouble(page, IDC_PP_TEMPO, &typed) || typed < 1.0)
        typed = 1.0;
    // Keeps the conversion to int below within its range however large the typed number is.
    if (typed > 65536.0)
        typed = 65536.0;
    const int whole = (int)typed;
    // The spinner steps the whole part, and the difference is added to the typed value so that its
    // fraction survives: from 120.5 a step to 121 gives 121.5. From a typed 300 the spinner starts
    // at 240, and a step to 239 gives 300 + (239 - 300) = 239.
    int next = spinnerStep(msg, wp, spinner, 1, 2, whole < 240 ? whole : 240);
    next = next < 1 ? 1 : next > 240 ? 240 : next;
    const double tempo = limitTempo(typed + (next - whole));
    showTempo(page, tempo);  // the field's change stores it
    markChanged(page, sheet);
}

const PageKind kRulerKind{fillRuler, &tPROJPROPSHEET::fRulerApplied, readRuler};

INT_PTR rulerMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp, tPROJPROPSHEET* sheet)
{
    if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
        HWND spinner = reinterpret_cast<HWND>(lp);
        if (spinner == GetDlgItem(page, IDC_PP_TEMPOSPIN)) {
            tempoSpin(page, sheet, msg, wp, spinner);
            return TRUE;
        }
        if (spinner == GetDlgItem(page, IDC_PP_BEATSPIN)) {
            const int beats = spinnerStep(msg, wp, spinner, 1, 2, HIWORD(sheet->Time.dwTimeSignature));
            storeBeats(page, sheet, beats);
            showBeats(page, sheet);
            // A start shown in measures depends on the beats in each, so its text is written
            // again; the offset itself does not change.
            showStart(page, sheet);
            return TRUE;
        }
        return FALSE;
    }
    // This test is what showStart and showBeats count on when they set fInitialising around their
    // own changes to the fields.
    if (msg != WM_COMMAND || sheet->fInitialising)
        return FALSE;
    const int code = HIWORD(wp);
    switch (LOWORD(wp)) {
    case IDC_PP_TIMEFORMAT:
        if (code == CBN_SELCHANGE) {
            sheet->Time.eFormat = selectedValue(page, IDC_PP_TIMEFORMAT, sheet->Time.eFormat);
            markChanged(page, sheet);
            // The same start time is shown in the newly chosen format.
            showStart(page, sheet);
        }
        return TRUE;
    case IDC_PP_RULERSTART:
        if (code == EN_CHANGE) {
            readStart(page, sheet);
        } else if (code == EN_KILLFOCUS) {
            readStart(page, sheet);
            showStart(page, sheet);
        }
        return TRUE;
    case IDC_PP_TEMPO:
        if (code == EN_CHANGE) {
            readTempo(page, sheet);
        } else if (code == EN_KILLFOCUS) {
            readTempo(page, sheet);
            showTempo(page, sheet->Time.dTempo);
        }
        return TRUE;
    case IDC_PP_BEATS:
        if (code == EN_CHANGE || code == EN_KILLFOCUS) {
            LONG beats = 0;
            // During typing an empty field is passed over; once the field loses the focus it is
            // read anyway and becomes 1 beat.
            if (typedLong(page, IDC_PP_BEATS, &beats) || code == EN_KILLFOCUS)
                readBeats(page, sheet);
            if (code == EN_KILLFOCUS)
                showBeats(page, sheet);
            showStart(page, sheet);
        }
        return TRUE;
    case IDC_PP_BEATNOTE:
        if (code == CBN_SELCHANGE) {
            const LONG note = selectedValue(page, IDC_PP_BEATNOTE, LOWORD(sheet->Time.dwTimeSignature));
            sheet->Time.dwTimeSignature = MAKELONG((WORD)note, HIWORD(sheet->Time.dwTimeSignature));
            markChanged(page, sheet);
        }
        return TRUE;
    }
    return FALSE;
}

// The order is that of the tabs, and ProjProps_ShowSheet creates the pages by this index. Each
// entry has a pageProc of its own, built from the page's kind and its message routine.
const project::PageInfo kPages[] = {
    {IDD_PROJPROPS_SUMMARY, pageProc<kSummaryKind, summaryMessage>},
    {IDD_PROJPROPS_AUDIO, pageProc<kAudioKind, audioMessage>},
    {IDD_PROJPROPS_VIDEO, pageProc<kVideoKind, videoMessage>},
    {IDD_PROJPROPS_RULER, pageProc<kRulerKind, rulerMessage>},
};

}  // namespace

// An index out of range gives the nearest page, so the reference returned is valid for any number.
const project::PageInfo& project::pageInfo(int index) { return kPages[index < 0 ? 0 : index > 3 ? 3 : index]; }

void project::shortenPath(HDC dc, const char* path, int width, char* out, size_t size)
{
    // Copied first, so a path that fits, or one with no separator to cut before, is returned whole
    // as far as the buffer allows.
    lstrcpynA(out, path, (int)size);
    auto fits = [&](const char* text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &s);
        return s.cx <= width;
    };
    if (fits(path))
        return;
    const size_t length = strlen(path);
    // Each separator after the third character in turn; before it, one more
    // character cut at a time, keeping the head, "..." and the tail.
    for (size_t sep = 3; sep < length; ++sep) {
        if (path[sep] != '\\' && path[sep] != '/')
            continue;
        // For "C:\Media\Takes\a.avi" the first tries are "C:\Medi...\Takes\a.avi",
        // "C:\Med...\Takes\a.avi" and so on to "...\Takes\a.avi"; then the next separator is used.
        // The first that fits wins, and if none does, the last one tried, "...\a.avi", stays in
        // out.
        for (size_t head = sep; head-- > 0;) {
            char form[MAX_PATH * 2];
            snprintf(form, sizeof(form), "%.*s...%s", (int)head, path, path + sep);
            lstrcpynA(out, form, (int)size);
            if (fits(form))
                return;
        }
    }
}
