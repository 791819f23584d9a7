/* eventprops.h - two small modal dialogs of the timeline: Event
 * Properties (the active take's name, the pitch shift that is the event's
 * play rate, the Mute, Lock, Loop and Normalize switches and the normalise
 * gain, applied as one undoable action); the colour chooser is
 * talun/colorchooser.h.  UI thread only. */
#ifndef TALUN_SHELL_EVENTPROPS_H
#define TALUN_SHELL_EVENTPROPS_H

#include <windows.h>
#include <mmreg.h>
#include "talun/records.h"
#include "talun/viewservices.h"
#include "talun/colorchooser.h"

/* The Event Properties dialog's working record. */
typedef struct tEVENTPROPS {
    HWND          window;     /* the dialog, null when closed */
    YQTRACKEVENT* event;
    LONG          semitones;  /* -24 .. 24 */
    LONG          cents;      /* -100 .. 100 */
    char          takeName[260];
    const WAVEFORMATEX* format; /* the active take's audio format, or null */
    LONG          hasTake;
    LPCSTR        filePath;   /* the active take's media file, or null */
    DWORD         switches;   /* EVP_ */
    float         normalizeGain; /* linear; 1.0 while not computed */
} tEVENTPROPS;

#define EVP_MUTE      0x1
#define EVP_LOOP      0x2
#define EVP_LOCK      0x4
#define EVP_NORMALIZE 0x8

/* The dialog on an event is opened by EventProps_Open, a frame service
 * (talun/viewservices.h). */
/* Runs dialog 794 over the record: 0 for OK, 0x8004E00C for Cancel or when
 * another one was running (that one is ended as cancelled), 0x8004E00F
 * when it cannot be created. */
HRESULT EventProps_RunDialog(HWND owner, tEVENTPROPS* props);
/* The pitch shift of a play rate: t = 12 log2(rate), whole semitones of
 * round(100 t) toward zero, the rest in rounded cents. */
void    EventProps_PitchOfRate(double rate, LONG* semitones, LONG* cents);
/* The play rate of a pitch shift: 2^((semitones + cents / 100) / 12). */
double  EventProps_RateOfPitch(LONG semitones, LONG cents);
/* Tenths of a decibel of a linear gain as the dialogs show it: 0 for 1,
 * -720 for 0, else 200 log10(gain) moved 0.1 away from zero and truncated. */
LONG    Gain_ToTenthsOfDb(double gain);

/* Shortens a path with "..." at a separator until it fits width pixels of
 * the DC's font (text: a buffer of size bytes); the text that was shown. */
void    Text_CompactPath(HDC dc, LPSTR text, int size, int width);

/* Controls of the dialogs. */
#define IDD_EVENTPROPS        794
#define IDC_EVP_TAKENAME      1080
#define IDC_EVP_FILENAME      1161
#define IDC_EVP_ATTRIBUTES    1163
#define IDC_EVP_SEMITONES     1156
#define IDC_EVP_SEMISPIN      1088
#define IDC_EVP_CENTS         1157
#define IDC_EVP_CENTSPIN      1089
#define IDC_EVP_MUTE          1138
#define IDC_EVP_LOCK          1136
#define IDC_EVP_LOOP          1137
#define IDC_EVP_NORMALIZE     1160
#define IDC_EVP_GAINLABEL     1175
#define IDC_EVP_GAIN          1166
#define IDC_EVP_RECALC        1081

#endif
