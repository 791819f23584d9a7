// settingsdialog.cpp - the codec's settings dialog: the bit rate, the
// encoder's quality and mono output of a template's parameters.
#include "codec.h"
#include "settingsdialog.h"

#include <stdio.h>

namespace mp3codec {

namespace {

// Runs a modal dialog that edits an EncoderChoice in place. runSettingsDialog passes a DialogState
// to the dialog procedure, which keeps the pointer in the window and has fill set the controls
// from it. On OK, take reads the controls back into the caller's choice before the dialog ends; on
// cancel the choice stays untouched.
struct QualityEntry {
    const char* name;
    int quality;
};
const QualityEntry kQualities[] = {{"Best (slowest)", 0}, {"High", 2}, {"Normal", 5}, {"Fast", 7}};
const int kQualityCount = sizeof kQualities / sizeof kQualities[0];

struct DialogState {
    EncoderChoice* choice;
    const WAVEFORMATEX* format;
};

void fill(HWND w, const DialogState& s)
{
    HWND rates = GetDlgItem(w, IDC_MP3_BITRATE);
    for (int i = 0; i < kBitrateCount; ++i) {
        char text[32];
        snprintf(text, sizeof text, "%lu kbps", (unsigned long)(kBitrates[i] / 1000));
        const LRESULT at = SendMessageA(rates, CB_ADDSTRING, 0, (LPARAM)text);
        // The rate travels with its entry, so take doesn't depend on the entry's position in the
        // list.
        SendMessageA(rates, CB_SETITEMDATA, at, (LPARAM)kBitrates[i]);
        if (kBitrates[i] == s.choice->bitrate)
            SendMessageA(rates, CB_SETCURSEL, at, 0);
    }
    HWND qualities = GetDlgItem(w, IDC_MP3_QUALITY);
    int nearest = 0;
    for (int i = 0; i < kQualityCount; ++i) {
        SendMessageA(qualities, CB_ADDSTRING, 0, (LPARAM)kQualities[i].name);
        // Picks the closest named quality, the earlier one on a tie: 6 is one away from both
        // Normal (5) and Fast (7) and shows Normal. Accepting the dialog then stores 5, even if
        // the user changed nothing.
        if (abs(kQualities[i].quality - s.choice->quality) < abs(kQualities[nearest].quality - s.choice->quality))
            nearest = i;
    }
    SendMessageA(qualities, CB_SETCURSEL, nearest, 0);
    CheckDlgButton(w, IDC_MP3_MONO, s.choice->mono ? BST_CHECKED : BST_UNCHECKED);
    if (s.format && s.format->nSamplesPerSec) {
        char text[96];
        snprintf(text, sizeof text, "Source: %lu Hz, %s", (unsigned long)s.format->nSamplesPerSec,
                 s.format->nChannels == 1 ? "mono" : "stereo");
        SetDlgItemTextA(w, IDC_MP3_FORMAT, text);
    }
}

void take(HWND w, const DialogState& s)
{
    HWND rates = GetDlgItem(w, IDC_MP3_BITRATE);
    const LRESULT rate = SendMessageA(rates, CB_GETCURSEL, 0, 0);
    // With nothing selected, the choice keeps its earlier bit rate.
    if (rate != CB_ERR)
        s.choice->bitrate = (DWORD)SendMessageA(rates, CB_GETITEMDATA, rate, 0);
    const LRESULT q = SendMessageA(GetDlgItem(w, IDC_MP3_QUALITY), CB_GETCURSEL, 0, 0);
    // The list position is the index into kQualities, so entries must stay in table order. The
    // lower bound also rejects CB_ERR, which is -1.
    if (q >= 0 && q < kQualityCount)
        s.choice->quality = kQualities[q].quality;
    s.choice->mono = IsDlgButtonChecked(w, IDC_MP3_MONO) == BST_CHECKED;
}

INT_PTR CALLBACK dialogProc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG stores it, since some messages arrive earlier; hence the test of s
    // before take.
    DialogState* s = (DialogState*)GetWindowLongPtrA(w, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(w, DWLP_USER, lp);
        fill(w, *(DialogState*)lp);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK && s) {
            take(w, *s);
            EndDialog(w, IDOK);
        } else if (LOWORD(wp) == IDCANCEL) {
            EndDialog(w, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

HRESULT runSettingsDialog(HWND parent, EncoderChoice* choice, const WAVEFORMATEX* format)
{
    // The state can live on the stack because DialogBoxParamA returns only after the dialog has
    // ended.
    DialogState state = {choice, format};
    const INT_PTR r = DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(IDD_MP3_CODEC_SETTINGS), parent,
                                      dialogProc, (LPARAM)&state);
    if (r == -1)
        return HRESULT_FROM_WIN32(GetLastError());
    return r == IDOK ? S_OK : S_FALSE;
}

}  // namespace mp3codec
